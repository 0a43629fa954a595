// quorl-headless: the program on the in-memory platform, driven by a script.
#pragma once

namespace quorl {

int headlessmain(int argc, char** argv);

}  // namespace quorl
