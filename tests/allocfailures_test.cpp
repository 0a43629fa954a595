// Running out of memory at every allocation the seam knows, one after the
// other: starting a world, and reading a world file from a key or the
// command line. Each failure is told and leaves nothing half done.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/alloc.h"
#include "filetest.h"
#include "harness.h"
#include "persist/filekind.h"
#include "persist/worldfile.h"
#include "ui/filedialogs.h"

namespace quorl::test {
namespace {

struct Point {
    AllocKind kind;
    int number;
};

// The allocations an operation makes through the seam, in order.
template <class F>
std::vector<Point> allocationsof(F operation) {
    std::vector<Point> seen;
    {
        ScopedAllocFault watch([&seen](AllocKind kind, int number) {
            seen.push_back({kind, number});
            return false;
        });
        operation();
    }
    return seen;
}

// Fails the nth allocation (from 0) of what runs while it lives.
struct FailNth : ScopedAllocFault {
    explicit FailNth(size_t nth)
        : ScopedAllocFault([nth, count = size_t{0}](AllocKind, int) mutable { return count++ == nth; }) {}
};

TEST(AllocFailures, StartingTheWorldTellsEveryFailureAndEndsCleanly) {
    const std::vector<Point> points = allocationsof([] { runprogram("ENTER"); });
    // Each colony, then its seven ants.
    ASSERT_EQ(points.size(), size_t{MAXCOLONIES * (1 + MAXANTS)});
    int ants = 0;
    for (size_t n = 0; n < points.size(); ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n + 1) + " fails");
        const bool colony = points[n].kind == AllocKind::Colony;
        EXPECT_EQ(colony, n % (1 + MAXANTS) == 0) << "colonies and ants come in order";
        if (!colony) ++ants;
        ProgramRun r;
        {
            FailNth fail(n);
            r = runprogram("ENTER");
        }
        EXPECT_EQ(r.status, 1);
        const std::string told = colony ? std::string("Out of memory in ant colony allocation.\n\n")
                                        : "Out of memory in allocating space for ant #" + std::to_string(ants) +
                                              ".\nProgram needs memory space for 42 ants to run.\n\n";
        ASSERT_GE(r.out.size(), told.size());
        EXPECT_EQ(r.out.substr(r.out.size() - told.size()), told) << "the message is the last thing printed";
        EXPECT_FALSE(r.platform->graphicsup()) << "graphics closed";
        // What was made before the failure is whole and the rest is absent:
        // no colony without its ants (the world frees what it holds).
        for (int i = 0; i < MAXCOLONIES; ++i) {
            const Colony* c = r.world->sim.colonies[i];
            const int made = static_cast<int>(n / (1 + MAXANTS));
            if (i > made || (i == made && colony)) {
                EXPECT_EQ(c, nullptr) << "colony " << i;
            } else {
                ASSERT_NE(c, nullptr) << "colony " << i;
            }
        }
    }
}

TEST(AllocFailures, ReadingAWorldFileTellsEveryFailureAndChangesNothing) {
    ScratchDir dir;
    {
        Started other = startworld("", {}, 999);
        other->sim.cyclecount = 4321;
        writetext("other.wld", worldtext(*other));
    }
    struct Op {
        const char* name;
        // Runs the read on w; returns what it told.
        std::string (*run)(Recorded& w);
    };
    const Op ops[] = {
        {"the load key",
         [](Recorded& w) {
             w.screens().clear();
             loadworld(*w, "other.wld");
             return w.screens().empty() ? std::string() : w.screens().back();
         }},
        {"the command line's check",
         [](Recorded&) {
             FileKind kind{};
             std::string message;
             return checkloadable("other.wld", kind, message) ? std::string() : message;
         }},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        Recorded watched = startrecorded();
        const std::vector<Point> points = allocationsof([&] { op.run(watched); });
        // The record, then room for its ants.
        ASSERT_EQ(points.size(), 2u);
        for (size_t n = 0; n < points.size(); ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n + 1) + " fails");
            Recorded w = startrecorded();
            const std::string before = worldtext(*w);
            std::string told;
            {
                FailNth fail(n);
                told = op.run(w);
            }
            EXPECT_NE(told.find("other.wld: there is not enough memory to read the file."), std::string::npos) << told;
            EXPECT_EQ(worldtext(*w), before) << "nothing of the file is in the world";
        }
        // Without a failure the same read goes through.
        Recorded w = startrecorded();
        const std::string before = worldtext(*w);
        EXPECT_EQ(op.run(w), "");
        if (op.run == ops[0].run) {
            EXPECT_NE(worldtext(*w), before) << "the file differs from the world";
        }
    }
}

}  // namespace
}  // namespace quorl::test
