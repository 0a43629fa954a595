// Ending the program from deep inside it.
#pragma once

namespace quorl {

// Ends the program at once with this status (a fatal failure); the program's
// top catches it, closes graphics and returns the status.
struct ProgramExit {
    int status;
};

}  // namespace quorl
