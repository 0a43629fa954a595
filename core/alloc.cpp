#include "core/alloc.h"

#include <utility>

namespace quorl {

namespace {

// Per thread: a sweep's workers allocate while a test on another thread
// fails its own allocations.
thread_local AllocFault allocfault;

}  // namespace

AllocFault setallocfault(AllocFault fault) {
    AllocFault old = std::move(allocfault);
    allocfault = std::move(fault);
    return old;
}

bool allocfails(AllocKind kind, int number) { return allocfault && allocfault(kind, number); }

}  // namespace quorl
