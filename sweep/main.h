// quorl-sweep: experiments of many runs, on every core or spread further.
#pragma once

namespace quorl::sweep {

int sweepmain(int argc, char** argv);

}  // namespace quorl::sweep
