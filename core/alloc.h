// The allocation seam: the colonies, the ants and the records a world file
// is read into are allocated here, so that a test can make any one of them
// fail and see the program tell it and change nothing.
#pragma once

#include <functional>
#include <memory>
#include <new>

namespace quorl {

enum class AllocKind {
    Colony,       // number: the colony, 0..5
    Ant,          // number: the ant counted over all colonies, from 1
    WorldRecord,  // the record a world file is read into; number 0
    AntRecords,   // room for its ants; number: how many
};

// Asked before each allocation through the seam; true fails it.
using AllocFault = std::function<bool(AllocKind kind, int number)>;

// Sets the failure injection point of this thread (empty: none); returns
// the one it replaces.
AllocFault setallocfault(AllocFault fault);
// Whether the allocation of kind and number is to fail.
bool allocfails(AllocKind kind, int number);

// A new T, or null when memory is short or the seam fails it.
template <class T>
T* allocate(AllocKind kind, int number) {
    return allocfails(kind, number) ? nullptr : new (std::nothrow) T;
}

// Sets an allocation fault for a scope.
class ScopedAllocFault {
  public:
    explicit ScopedAllocFault(AllocFault fault) : old_(setallocfault(std::move(fault))) {}
    ~ScopedAllocFault() { setallocfault(std::move(old_)); }
    ScopedAllocFault(const ScopedAllocFault&) = delete;
    ScopedAllocFault& operator=(const ScopedAllocFault&) = delete;

  private:
    AllocFault old_;
};

}  // namespace quorl
