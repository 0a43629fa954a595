/*
 * Builds tables of pixel steps per heading at compile time and hands them out: a set number picks
 * a table, installdirections copies it into a colony, and copydirections passes it from the colony
 * to an ant. An ant holds its own copy, so the colony must be installed first and its ants copied
 * again after a change of set. The rest gives ants their predator and prey colours and folds
 * colony colours into a three-colour palette and back. Both colour changes renew the relations in
 * the EATCYCLE game, as these are stored as colours.
 */
#include "core/directions.h"

#include <array>

namespace quorl {

namespace {

// Sized for the largest set; headings a smaller set does not fill stay (0, 0).
struct Table {
    std::array<int16_t, 128> dx{};
    std::array<int16_t, 128> dy{};
};

// In sets 1 to 6 heading 0 points right and, with y growing downwards, each next heading lies
// further clockwise, so adding a turn modulo the count rotates the ant.
constexpr int16_t set1dx[] = {2, 0, -2, 0};
constexpr int16_t set1dy[] = {0, 2, 0, -2};
constexpr int16_t set2dx[] = {2, 1, -1, -2, -1, 1};
constexpr int16_t set2dy[] = {0, 2, 2, 0, -2, -2};
constexpr int16_t set3dx[] = {2, 1, 0, -1, -2, -1, 0, 1};
constexpr int16_t set3dy[] = {0, 1, 2, 1, 0, -1, -2, -1};
constexpr int16_t set4dx[] = {2, 2, 1, 0, -1, -2, -2, -2, -1, 0, 1, 2};
constexpr int16_t set4dy[] = {0, 1, 2, 2, 2, 1, 0, -1, -2, -2, -2, -1};
constexpr int16_t set5dx[] = {2, 2, 1, 1, 0, -1, -1, -2, -2, -2, -1, -1, 0, 1, 1, 2};
constexpr int16_t set5dy[] = {0, 1, 1, 2, 2, 2, 1, 1, 0, -1, -1, -2, -2, -2, -1, -1};
constexpr int16_t set6dx[] = {3, 3, 2, 2, 0, -2, -2, -3, -3, -3, -2, -2, 0, 2, 2, 3};
constexpr int16_t set6dy[] = {0, 2, 2, 3, 3, 3, 2, 2, 0, -2, -2, -3, -3, -3, -2, -2};

// clang-format off
// Headings 16..63 of the 64-heading set: a ring at distance 3, then one at
// distance 4. Heading 25 is (-2, -2), which therefore occurs twice.
constexpr int16_t set8ringdx[] = {3,  3,  3,  2,  2,  1,  0,  -1, -2, -2, -3, -3, -3, -3, -3, -2,
                                  -2, -1, 0,  1,  2,  2,  3,  3,  4,  4,  4,  3,  2,  1,  0,  -1,
                                  -2, -3, -4, -4, -4, -4, -4, -3, -2, -1, 0,  1,  2,  3,  4,  4};
constexpr int16_t set8ringdy[] = {0,  1,  2,  2,  3,  3,  3,  3,  3,  -2, 2,  1,  0,  -1, -2, -2,
                                  -3, -3, -3, -3, -3, -2, -2, -1, 0,  1,  2,  3,  4,  4,  4,  4,
                                  4,  3,  2,  1,  0,  -1, -2, -3, -4, -4, -4, -4, -4, -3, -2, -1};

// Headings 0..63 of the 128-heading set; 64+i is heading i negated.
constexpr int16_t set9halfdx[] = {16, 16,  15,  15,  14,  14,  13,  13,  12,  12,  11,  11,  10,  10,  9,   9,
                                  8,  8,   7,   7,   6,   6,   5,   5,   4,   4,   3,   3,   2,   2,   1,   1,
                                  -1, -1,  -2,  -2,  -3,  -3,  -4,  -4,  -5,  -5,  -6,  -6,  -7,  -7,  -8,  -8,
                                  -9, -9,  -10, -10, -11, -11, -12, -12, -13, -13, -14, -14, -15, -15, -16, -16};
constexpr int16_t set9halfdy[] = {-1, 1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,  7,  7,  8,
                                  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16,
                                  16, 16, 16, 15, 15, 14, 14, 13, 13, 12, 12, 11, 11, 10, 10, 9,
                                  9,  8,  8,  7,  7,  6,  6,  5,  5,  4,  4,  3,  3,  2,  2,  1};
// clang-format on

template <size_t N>
constexpr void put(Table& t, int at, const int16_t (&dx)[N], const int16_t (&dy)[N]) {
    // N is deduced from both arrays, so dx and dy lists of different lengths do not compile.
    for (size_t i = 0; i < N; ++i) {
        t.dx[at + i] = dx[i];
        t.dy[at + i] = dy[i];
    }
}

constexpr Table maketable(int number) {
    Table t;
    switch (number) {
        case 1:
            put(t, 0, set1dx, set1dy);
            break;
        case 2:
            put(t, 0, set2dx, set2dy);
            break;
        case 3:
            put(t, 0, set3dx, set3dy);
            break;
        case 4:
            put(t, 0, set4dx, set4dy);
            break;
        case 5:
            put(t, 0, set5dx, set5dy);
            break;
        case 6:
            put(t, 0, set6dx, set6dy);
            break;
        case 7:
            // Two rings in one set: a turn of 1 from heading 15, (2, -1), leads to heading 16, (3,
            // 0), and so to longer steps.
            put(t, 0, set5dx, set5dy);
            put(t, 16, set6dx, set6dy);
            break;
        case 8:
            put(t, 0, set5dx, set5dy);
            put(t, 16, set8ringdx, set8ringdy);
            break;
        case 9:
            put(t, 0, set9halfdx, set9halfdy);
            // Heading 64 is (16, -1) negated, (-16, 1), the same step as heading 63.
            for (int i = 0; i < 64; ++i) {
                t.dx[64 + i] = static_cast<int16_t>(-set9halfdx[i]);
                t.dy[64 + i] = static_cast<int16_t>(-set9halfdy[i]);
            }
            break;
        default:
            break;
    }
    return t;
}

constexpr Table tables[10] = {maketable(0), maketable(1), maketable(2), maketable(3), maketable(4),
                              maketable(5), maketable(6), maketable(7), maketable(8), maketable(9)};
// Kept by hand beside the tables: set 8 is 16 + 48 = 64. A count above what maketable fills would
// give headings that stand still.
constexpr int16_t counts[10] = {0, 4, 6, 8, 12, 16, 16, 32, 64, 128};

// dirset 0 gives each colony a set of its own.
constexpr int mixedsets[MAXCOLONIES] = {2, 3, 4, 5, 7, 8};

// Maps 0 and up to 1..3, never 0. Folding is not idempotent: 4 becomes 2, and 2 folded again
// becomes 3.
int16_t foldcolor(int16_t color) { return static_cast<int16_t>(color % 3 + 1); }

}  // namespace

// With dirset 0, colony 4 gets set 7; an index out of range returns 0, which directionset answers
// with an empty set.
int colonyset(int dirset, int i) { return dirset == 0 && i >= 0 && i < MAXCOLONIES ? mixedsets[i] : dirset; }

DirectionSet directionset(int number) {
    // The pointers are null here, so callers must check the count before reading a step.
    if (number < 1 || number > 9) return {0, nullptr, nullptr};
    return {counts[number], tables[number].dx.data(), tables[number].dy.data()};
}

void installdirections(Colony& c, int number) {
    DirectionSet set = directionset(number);
    c.directions = set.count;
    for (int i = 0; i < HEADINGSLOTS; ++i) {
        // The test against the count keeps null pointers unread and clears slots left by a larger
        // earlier set.
        c.dx[i] = i < set.count ? set.dx[i] : int16_t{0};
        c.dy[i] = i < set.count ? set.dy[i] : int16_t{0};
    }
}

void copydirections(const Colony& c, Ant& a) {
    a.directions = c.directions;
    for (int i = 0; i < HEADINGSLOTS; ++i) {
        a.dx[i] = c.dx[i];
        a.dy[i] = c.dy[i];
    }
}

void setrelations(World& w) {
    int n = w.sim.params.colonycount;
    // The colonies form a ring: of three, colony 0 has colony 1 as predator and colony 2 as prey.
    // With two, the other colony is both; a single one gets its own colour for both.
    if (n > MAXCOLONIES) n = MAXCOLONIES;
    for (int i = 0; i < n; ++i) {
        int next = i == n - 1 ? 0 : i + 1;
        int previous = i == 0 ? n - 1 : i - 1;
        int16_t predator = w.sim.params.colonycolor[next];
        int16_t prey = w.sim.params.colonycolor[previous];
        // The parameters hold unfolded colours, so they are folded here to match what foldcolors
        // gives the ants.
        if (w.screen.graphdriver == CGA) {
            predator = foldcolor(predator);
            prey = foldcolor(prey);
        }
        for (Ant* a : colony(w, i).ants) {
            a->predator = predator;
            a->prey = prey;
        }
    }
}

// Folds in place, so a second call without unfoldcolors between shifts the colours again, away
// from the relations. The graph driver must already be CGA, or setrelations stores unfolded
// colours.
void foldcolors(World& w) {
    for (int i = 0; i < MAXCOLONIES; ++i) {
        Colony& c = colony(w, i);
        c.color = foldcolor(c.color);
        for (Ant* a : c.ants) a->color = c.color;
    }
    if (w.sim.params.gametype == EATCYCLE) setrelations(w);
}

void unfoldcolors(World& w) {
    for (int i = 0; i < MAXCOLONIES; ++i) {
        Colony& c = colony(w, i);
        // Folding loses information (1 and 4 both give 2), so the colour comes from the
        // parameters; repeating this is harmless.
        c.color = w.sim.params.colonycolor[i];
        for (Ant* a : c.ants) a->color = c.color;
    }
    if (w.sim.params.gametype == EATCYCLE) setrelations(w);
}

}  // namespace quorl
