// The world file: its layout, round trips, white space, damaged files and
// failed saves.
#include "persist/worldfile.h"

#include <gtest/gtest.h>

#include <cctype>

#include "filetest.h"
#include "harness.h"
#include "ui/applyfile.h"
#include "ui/filedialogs.h"

namespace quorl::test {
namespace {

// The two strings are joined by the compiler, so QUORL_SOURCE_DIR has to be defined as a string
// literal.
const std::string fixtures = QUORL_SOURCE_DIR "/tests/fixtures/world/";

// Fills the active part of the world with values that tell every field
// and every slot apart.
void fillworld(World& w, int16_t colonies, int16_t ants, int16_t states) {
    w.sim.params.colonycount = colonies;
    w.sim.params.antspercolony = ants;
    w.sim.params.statesperant = states;
    // Negative, so that a load which reset the count or read it without its sign would show in the
    // round trip.
    w.sim.cyclecount = -1234;
    // A fixed start value makes each run fill the world alike. The unsigned arithmetic wraps by
    // definition, and a draw is 15 bits from the upper half, 0 to 32767.
    uint32_t r = 99;
    auto next = [&r]() {
        r = r * 1103515245u + 12345u;
        return (r >> 16) & 0x7fff;
    };
    // All colonies and slots are filled, not only the active ones, because the reversed ranking
    // below makes saved ants come from slots past the active count.
    for (int i = 0; i < MAXCOLONIES; ++i) {
        Colony& c = *w.sim.colonies[i];
        c.antcount = ants;
        // The ranking runs against the slots, so a save in slot order could not pass for one in
        // rank order. With 5 ants a colony, ranks 0 to 4 name the five highest slots.
        for (int j = 0; j < MAXANTS; ++j) c.rank[j] = static_cast<int16_t>(MAXANTS - 1 - j);  // worst slot first
        for (int k = 0; k < MAXANTS; ++k) {
            Ant& a = *c.ants[k];
            a.x = static_cast<int16_t>(next() % 640);
            // 31 + 0 to 448 keeps y between 31 and 479, the rows below the score band. A load
            // leaves such places as they are, so they can be compared exactly.
            a.y = static_cast<int16_t>(31 + next() % 449);
            a.direction = static_cast<uint8_t>(next());
            a.footprint = static_cast<uint8_t>(next() % 7);
            a.readcolor = static_cast<uint8_t>(next());
            // Both ends of the allowed range, -16000 and 16000, can occur. The cast to int comes
            // before the subtraction, since an unsigned difference would wrap instead of going
            // below zero.
            a.energy = static_cast<int16_t>(static_cast<int>(next() % 32001) - 16000);
            a.state = static_cast<uint8_t>(k + 10 * i);
            a.writecode = static_cast<uint8_t>(k + 1);
            for (int s = 0; s < MAXSTATES; ++s) {
                for (int f = 0; f < FOOTPRINTS; ++f) {
                    // A next state must be below the state count, or the file would be refused
                    // when it is read back.
                    a.newstate[s][f] = static_cast<uint8_t>(next() % states);
                    a.turn[s][f] = static_cast<uint8_t>(next());
                }
                a.ownwrite[s] = static_cast<uint8_t>(next() & 1);
            }
        }
    }
}

TEST(WorldFile, LayoutOfHeaderColonyAndAntLines) {
    ScratchDir dir;
    Recorded w = startrecorded("", {}, 12);
    World& ww = *w;
    ww.sim.cyclecount = 0;
    ww.sim.params.colonycount = 2;
    ww.sim.params.antspercolony = 2;
    ww.sim.params.statesperant = 1;
    for (int i = 0; i < 2; ++i) {
        Colony& c = *ww.sim.colonies[i];
        // Slot 1 is ranked first, so it is written as Ant 0, and its x of 1 and energy of -1 stand
        // in the first block of the file. The number after Ant is the rank, not the slot.
        c.rank[0] = 1;
        c.rank[1] = 0;
        for (int k = 0; k < MAXANTS; ++k) {
            Ant& a = *c.ants[k];
            a.x = static_cast<int16_t>(100 * i + k);
            a.y = 140;
            a.direction = 5;
            // Footprint 2 and read colour 9 come out under each other's word: the text expected
            // below says readcolor 2 and footprint 9. Differing values make that exchange visible.
            a.footprint = 2;
            a.readcolor = 9;
            a.energy = static_cast<int16_t>(-k);
            for (int f = 0; f < FOOTPRINTS; ++f) {
                a.newstate[0][f] = 0;
                a.turn[0][f] = static_cast<uint8_t>(f + k);
            }
            a.ownwrite[0] = static_cast<uint8_t>(k & 1);
        }
    }
    saveworld(ww, "two.wld");
    // A row is old state, footprint, new state and turn. The row of footprint 1 alone has a fifth
    // number, the state's ownwrite flag. These rows belong to slot 1, whose turns start at 1 and
    // whose flag is set.
    std::string rows1 = "0 0 0 1 \n0 1 0 2 1 \n0 2 0 3 \n0 3 0 4 \n0 4 0 5 \n0 5 0 6 \n0 6 0 7 \n";
    std::string rows0 = "0 0 0 0 \n0 1 0 1 0 \n0 2 0 2 \n0 3 0 3 \n0 4 0 4 \n0 5 0 5 \n0 6 0 6 \n";
    std::string head = "OldState  ReadColor   NewState  Turn  Writecolor\n";
    // The layout is held byte for byte, with the space before each line end and the empty line
    // before each ant. The header has 39 numbers; the tenth is the colony count and the eleventh
    // the states per ant.
    EXPECT_EQ(readtext("two.wld"),
              "0 2 -1 3 -5 0 1 300 2 2 1 2047 0 4 7 7 7 7 7 7 12 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 \n"
              " Colony 0 \n"
              "\n Ant 0 of Colony 0:  x 1 y 140 direction 5 readcolor 2 footprint 9 energy -1\n" +
                  head + rows1 + "\n Ant 1 of Colony 0:  x 0 y 140 direction 5 readcolor 2 footprint 9 energy 0\n" +
                  head + rows0 +
                  "\n Colony 1 \n"
                  "\n Ant 0 of Colony 1:  x 101 y 140 direction 5 readcolor 2 footprint 9 energy -1\n" +
                  head + rows1 + "\n Ant 1 of Colony 1:  x 100 y 140 direction 5 readcolor 2 footprint 9 energy 0\n" +
                  head + rows0);
    EXPECT_TRUE(w.screens().empty());
}

// Saves a filled world, loads it into another and compares slot by slot.
void roundtrip(int16_t colonies, int16_t ants, int16_t states) {
    ScratchDir dir;
    Recorded a = startrecorded();
    fillworld(*a, colonies, ants, states);
    // A negative parameter, to see that its sign survives the file.
    a->sim.params.breedcycles = -1;
    saveworld(*a, "rt.wld");
    ASSERT_TRUE(a.screens().empty());

    // The receiving world is given other counts and marked tables, so a field the load fails to
    // set cannot agree with the saved one by luck.
    Recorded b = startrecorded();
    fillworld(*b, 1, 2, 1);
    // Marks in every genome row, to see which rows the load touches.
    for (Colony* c : b->sim.colonies)
        for (Ant* t : c->ants) {
            // 0xEE is 238, above the states in use and neither 0 nor 1 as a flag, so a row that
            // still holds it was not written by the load.
            std::memset(t->newstate, 0xEE, sizeof t->newstate);
            std::memset(t->turn, 0xEE, sizeof t->turn);
            std::memset(t->ownwrite, 0xEE, sizeof t->ownwrite);
            // State and write code are not part of the file. These two values must still be in
            // their slots after the load.
            t->state = 77;
            t->writecode = 6;
        }
    b->sim.params.colonycount = 6;  // more than the file: the colony ranking stays
    // Names the last colony first, an order that differs from the plain one, so the final check
    // can tell whether the load kept the ranking or set it anew.
    b->sim.colonyrank[0] = 5;
    b->sim.colonyrank[5] = 0;
    loadworld(*b, "rt.wld");
    // What is streamed after a check is evaluated only when the check fails, so screens()[0] is
    // not reached while the list is empty.
    ASSERT_TRUE(b.screens().empty()) << b.screens()[0];

    std::string pa, pb;
    writeparamfields(*a, pa);
    writeparamfields(*b, pb);
    // One comparison covers all the fields writeparamfields puts out, including the breedcycles of
    // -1 set above.
    EXPECT_EQ(pb, pa);
    EXPECT_EQ(b->sim.cyclecount, -1234) << "the cycle count is kept, not set to 0";
    // A seed other than 0 restarts the random numbers from its low 16 bits. With a seed of 0 the
    // value is compared with itself, so nothing is asked of it.
    EXPECT_EQ(b->sim.randstate, a->sim.seed == 0 ? b->sim.randstate : static_cast<uint16_t>(a->sim.seed));
    for (int i = 0; i < MAXCOLONIES; ++i) {
        Colony& ca = *a->sim.colonies[i];
        Colony& cb = *b->sim.colonies[i];
        // The ant count of the file goes to each colony, also to those the file has no ants for.
        EXPECT_EQ(cb.antcount, ants);
        for (int j = 0; j < MAXANTS; ++j) {
            const Ant& t = *cb.ants[j];
            bool read = i < colonies && j < ants;
            if (read) {
                // The file lists ants by rank and the load puts them into slots 0, 1, 2 and on, so
                // the ranking afterwards is the plain order.
                EXPECT_EQ(cb.rank[j], j);
            } else {
                // Not in the file: the genome stays, its moves brought within
                // the state count read.
                EXPECT_EQ(t.turn[0][0], 0xEE) << "colony " << i << " slot " << j << " is not in the file";
                // Next states left over from before must still be valid under the new state count.
                // With 8 states 238 becomes 6, with a single state it becomes 0; turns have no
                // such limit and stay.
                EXPECT_EQ(t.newstate[0][0], 0xEE % b->sim.params.statesperant) << "colony " << i << " slot " << j;
                continue;
            }
            // The ant now in slot j is the one that had rank j in the saved world, so the
            // comparison goes through the old ranking and not slot to slot.
            const Ant& s = *ca.ants[ca.rank[j]];
            EXPECT_EQ(t.x, s.x);
            EXPECT_EQ(t.y, s.y);
            EXPECT_EQ(t.direction, s.direction);
            EXPECT_EQ(t.footprint, s.footprint);
            EXPECT_EQ(t.readcolor, s.readcolor);
            EXPECT_EQ(t.energy, s.energy);
            EXPECT_EQ(t.state, 77) << "state stays with the slot";
            EXPECT_EQ(t.writecode, 6) << "write code stays with the slot";
            for (int st = 0; st < MAXSTATES; ++st) {
                bool inuse = st < states;
                for (int f = 0; f < FOOTPRINTS; ++f) {
                    // For an ant from the file, rows at and past the state count keep their marks
                    // unreduced; only the rows in use are written.
                    EXPECT_EQ(t.newstate[st][f], inuse ? s.newstate[st][f] : 0xEE);
                    EXPECT_EQ(t.turn[st][f], inuse ? s.turn[st][f] : 0xEE);
                }
                EXPECT_EQ(t.ownwrite[st], inuse ? s.ownwrite[st] : 0xEE);
            }
        }
    }
    // With fewer colonies in the file than the six set before, the ranking starts again with
    // colony 0, since colony 5 would lie outside the new world. With six in the file the earlier
    // order stays.
    EXPECT_EQ(b->sim.colonyrank[0], colonies < 6 ? 0 : 5);
}

// Four colonies of five ants leave colonies, slots and states that are not in the file, so this
// run also checks what a load must leave alone.
TEST(WorldFile, RoundTripPutsAntsBackInRankOrder) { roundtrip(4, 5, 8); }
TEST(WorldFile, RoundTripWith128StatesFillsTheTables) { roundtrip(6, 7, 128); }
TEST(WorldFile, RoundTripOfTheSmallestWorld) { roundtrip(1, 2, 1); }

// The fixture does not come from saveworld within the test, so a mistake made alike in writing and
// reading, which a round trip would miss, shows here.
TEST(WorldFile, ReadsAFileWrittenToTheLetter) {
    Recorded w = startrecorded();
    loadworld(*w, fixtures + "tiny.wld");
    ASSERT_TRUE(w.screens().empty()) << w.screens()[0];
    EXPECT_EQ(w->sim.cyclecount, 77);
    EXPECT_EQ(w->sim.params.colonycount, 1);
    EXPECT_EQ(w->sim.params.antspercolony, 2);
    EXPECT_EQ(w->sim.params.statesperant, 1);
    EXPECT_EQ(w->sim.seed, 12);
    const Ant& a = *w->sim.colonies[0]->ants[0];
    EXPECT_EQ(a.x, 311);
    EXPECT_EQ(a.y, 140);
    EXPECT_EQ(a.direction, 5);
    EXPECT_EQ(a.footprint, 2) << "the number after the word readcolor";
    EXPECT_EQ(a.readcolor, 9) << "the number after the word footprint";
    EXPECT_EQ(a.energy, 12);
    EXPECT_EQ(a.turn[0][4], 250);
    EXPECT_EQ(a.ownwrite[0], 1);
    const Ant& b = *w->sim.colonies[0]->ants[1];
    EXPECT_EQ(b.x, 639);
    EXPECT_EQ(b.y, 479);
    EXPECT_EQ(b.energy, -16000);
    EXPECT_EQ(b.readcolor, 255);
    EXPECT_EQ(b.turn[0][6], 66);
    // The file holds a single colony, yet all of them get its count of two ants.
    for (Colony* c : w->sim.colonies) EXPECT_EQ(c->antcount, 2);
}

// The fixture with every run of white space replaced, or, where a word or
// the colon stands beside it, removed.
std::string respace(const std::string& text, const std::string& gap) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        // The cast matters: isspace is undefined for a negative value, which a plain char above
        // 127 can be.
        if (!std::isspace(static_cast<unsigned char>(text[i]))) {
            out += text[i++];
            continue;
        }
        size_t j = i;
        while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        auto wordlike = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == ':'; };
        // Where a word or the colon meets a number, the reader can part them without a space, so
        // "x 311 y" may become "x311y". Between two numbers one space has to remain, or 77 and 2
        // would read as 772.
        bool besideword = (i > 0 && wordlike(text[i - 1])) || (j < text.size() && wordlike(text[j]));
        if (!gap.empty())
            out += gap;
        else if (!besideword && i > 0 && j < text.size())
            out += ' ';
        i = j;
    }
    return out;
}

TEST(WorldFile, AnyWhiteSpaceAlsoNoneWhereTheLayoutHasSome) {
    std::string text = readtext(fixtures + "tiny.wld");
    Recorded ref = startrecorded();
    loadworld(*ref, fixtures + "tiny.wld");
    for (const std::string gap : {"\t", "\r\n", "\n\n  \t\v\f", ""}) {
        ScratchDir dir;
        writetext("ws.wld", respace(text, gap));
        if (gap.empty()) {
            // Makes sure the packed text really has no spaces there; otherwise the case would pass
            // without having tested anything new.
            ASSERT_NE(readtext("ws.wld").find("Colony0:x311y140direction5readcolor2"), std::string::npos);
        }
        Recorded w = startrecorded();
        loadworld(*w, "ws.wld");
        EXPECT_TRUE(w.screens().empty()) << testing::PrintToString(gap) << "\n" << w.screens()[0];
        // Compared with the untouched fixture loaded the same way, so the spacing has to make no
        // difference to the world at all.
        EXPECT_EQ(worldpicture(*w), worldpicture(*ref)) << testing::PrintToString(gap);
    }
}

// An x above 639 is taken modulo 639 and a y outside 31 to 479 becomes 31 + y modulo 449. So x
// 4000 gives 166, y 4000 gives 439 and y 5 gives 36. An x of exactly 639 stays, though the modulo
// would make it 0.
TEST(WorldFile, PositionsFromALargerScreenAreFoldedBelowTheScoreBand) {
    struct Case {
        const char* position;
        int16_t x, y;
    } cases[] = {
        {"x 4000 y 4000", 4000 % 639, static_cast<int16_t>(31 + 4000 % 449)},
        {"x 0 y 5", 0, 36},
        {"x 0 y 30", 0, 61},
        {"x 639 y 31", 639, 31},
        {"x 640 y 480", 1, static_cast<int16_t>(31 + 480 % 449)},
    };
    std::string text = readtext(fixtures + "tiny.wld");
    for (const Case& c : cases) {
        ScratchDir dir;
        std::string t = text;
        // The 11 is the length of the text searched for. Only the first ant's place is changed; a
        // fixture without this text would make replace throw.
        t.replace(t.find("x 311 y 140"), 11, c.position);
        writetext("fold.wld", t);
        Recorded w = startrecorded();
        loadworld(*w, "fold.wld");
        EXPECT_TRUE(w.screens().empty());
        EXPECT_EQ(w->sim.colonies[0]->ants[0]->x, c.x) << c.position;
        EXPECT_EQ(w->sim.colonies[0]->ants[0]->y, c.y) << c.position;
    }
}

TEST(WorldFile, DamagedFilesChangeNothingAndSayWhatIsWrong) {
    struct Case {
        const char* from;  // the first occurrence is replaced
        const char* to;
        const char* message;
    };
    // Numbers are counted through the whole file: 39 in the header, one on the colony line, eight
    // on an ant's line and 29 in its rows for one state. So ant 0 starts at 41 and ant 1 at 78. A
    // number too many or too few is noticed at the next one that cannot fit.
    const Case cases[] = {
        {"77 2 -1", "65536 2 -1", "bad.wld: number 1 (cyclecount) is 65536, outside -32768..32767."},
        {"300 2 1 1", "300 2 7 1", "bad.wld: number 10 (colonycount) is 7, outside 1..6."},
        {"300 2 1 1", "300 2 1 3", "bad.wld: number 11 (statesperant) is 3, not a power of two."},
        {"Colony 0 \n", "Colonie 0 \n", "bad.wld: \"Colony\" should follow number 39 (linetrails), not \"Colonie\"."},
        {"Colony 0 \n", "Colony zero \n", "bad.wld: number 40 (colony 0, colony line) is \"zero\", not a number."},
        {"Ant 1 of", "Ant 99999 of",
         "bad.wld: number 78 (ant 1 of colony 0, ant number) is 99999, outside -32768..32767."},
        {"0:  x 311", "0  x 311",
         "bad.wld: \":\" should follow number 42 (ant 0 of colony 0, colony number), not \"x\"."},
        {"x 311", "x 4096", "bad.wld: number 43 (ant 0 of colony 0, x) is 4096, outside 0..4095."},
        {"y 140", "y -1", "bad.wld: number 44 (ant 0 of colony 0, y) is -1, outside 0..4095."},
        {"direction 5 ", "direction 256 ", "bad.wld: number 45 (ant 0 of colony 0, direction) is 256, outside 0..255."},
        {"readcolor 2 footprint 9", "footprint 2 readcolor 9",
         "bad.wld: \"readcolor\" should follow number 45 (ant 0 of colony 0, direction), not \"footprint\"."},
        {"readcolor 2 ", "readcolor 7 ",
         "bad.wld: number 46 (ant 0 of colony 0, footprint, after the word readcolor) is 7, outside 0..6."},
        {"footprint 9 ", "footprint 256 ",
         "bad.wld: number 47 (ant 0 of colony 0, readcolor, after the word footprint) is 256, outside 0..255."},
        {"energy 12\n", "energy 99999\n",
         "bad.wld: number 48 (ant 0 of colony 0, energy) is 99999, outside -16000..16000."},
        {"energy -16000", "energy -16001",
         "bad.wld: number 85 (ant 1 of colony 0, energy) is -16001, outside -16000..16000."},
        {"Writecolor", "WriteColor",
         "bad.wld: \"Writecolor\" should follow number 48 (ant 0 of colony 0, energy), not \"WriteColor\"."},
        {"0 0 0 7 \n", "0 0 0 7 1 \n",
         "bad.wld: number 53 (ant 0 of colony 0, row of state 0 footprint 1, old state) is 1, where 0 belongs."},
        {"0 1 0 2 1 \n", "0 1 1 2 1 \n",
         "bad.wld: number 55 (ant 0 of colony 0, row of state 0 footprint 1, newstate) is 1, outside 0..0."},
        {"0 1 0 2 1 \n", "0 1 0 2 2 \n",
         "bad.wld: number 57 (ant 0 of colony 0, row of state 0 footprint 1, ownwrite) is 2, outside 0..1."},
        {"0 1 0 2 1 \n", "0 1 0 2 \n",
         "bad.wld: number 58 (ant 0 of colony 0, row of state 0 footprint 2, old state) is 2, where 0 belongs."},
        {"0 3 0 4 \n", "1 3 0 4 \n",
         "bad.wld: number 62 (ant 0 of colony 0, row of state 0 footprint 3, old state) is 1, where 0 belongs."},
        {"0 3 0 4 \n", "0 4 0 4 \n",
         "bad.wld: number 63 (ant 0 of colony 0, row of state 0 footprint 3, footprint) is 4, where 3 belongs."},
        {"0 4 0 250 \n", "0 4 0 256 \n",
         "bad.wld: number 69 (ant 0 of colony 0, row of state 0 footprint 4, turn) is 256, outside 0..255."},
    };
    const std::string text = readtext(fixtures + "tiny.wld");
    auto check = [](const std::string& damaged, const std::string& message) {
        ScratchDir dir;
        writetext("bad.wld", damaged);
        Recorded w = startrecorded();
        w->sim.cyclecount = 5;
        std::string before = worldpicture(*w);
        loadworld(*w, "bad.wld");
        // The file must be checked to its end before the world is touched: a bad number in the
        // second ant may not leave the header or the first ant already loaded.
        EXPECT_EQ(worldpicture(*w), before) << message;
        // A failed ASSERT leaves only this lambda, which therefore must return nothing; the cases
        // after it still run.
        ASSERT_EQ(w.screens().size(), 1u) << message;
        std::string m = message + " Press ENTER to continue. ";
        EXPECT_EQ(head(screenline(w.screens()[0]), m), m);
    };
    for (const Case& c : cases) {
        std::string t = text;
        size_t at = t.find(c.from);
        // A change to the fixture that removes the searched text stops the test here, so no case
        // runs on an undamaged file.
        ASSERT_NE(at, std::string::npos) << c.from;
        t.replace(at, std::strlen(c.from), c.to);
        check(t, c.message);
    }
    // Cut short at several points.
    struct Cut {
        const char* after;  // the file ends right after the first occurrence
        const char* message;
    } cuts[] = {
        {"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ",
         "bad.wld: the file ends after number 39 (linetrails), where \"Colony\" should follow."},
        {"x 311 y", "bad.wld: the file ends before number 44 (ant 0 of colony 0, y)."},
        {"0 2 0", "bad.wld: the file ends before number 61 (ant 0 of colony 0, row of state 0 footprint 2, turn)."},
        {"0 5 0 33 \n",
         "bad.wld: the file ends before number 111 (ant 1 of colony 0, row of state 0 footprint 6, old state)."},
    };
    for (const Cut& c : cuts) {
        size_t at = text.find(c.after);
        ASSERT_NE(at, std::string::npos) << c.after;
        // The cut keeps the searched text itself. After "x 311 y" the word is there but its number
        // is missing, so the message names number 44 and not the word.
        check(text.substr(0, at + std::strlen(c.after)), c.message);
    }
    check("", "bad.wld: the file ends before number 1 (cyclecount).");
}

TEST(WorldFile, MissingFileKeepsItsMessage) {
    ScratchDir dir;
    Recorded w = startrecorded();
    std::string before = worldpicture(*w);
    loadworld(*w, "nothere.wld");
    // A file that cannot be opened must leave the world as it was, just like a damaged one, but it
    // gets the general failure message.
    EXPECT_EQ(worldpicture(*w), before);
    ASSERT_EQ(w.screens().size(), 1u);
    EXPECT_EQ(head(w.screens()[0], failmessage), failmessage);
}

TEST(WorldFile, PromptAndEsc) {
    const std::string prompt =
        "Give the name of the world file you wish write or read.\n"
        "Specify the name as up to eight characters, followed by a period,\n"
        "followed by the three letters wld.  Like: wobrel.wld\n"
        "Press ENTER when you are done.\n";
    {
        Recorded w = startrecorded("type:wobrel.wld");
        EXPECT_TRUE(askworldname(*w));
        EXPECT_EQ(w->prompts.worldfilename, "wobrel.wld");
        ASSERT_FALSE(w.screens().empty());
        EXPECT_EQ(head(w.screens()[0], prompt), prompt);
    }
    {
        Recorded w = startrecorded("w o ESC");
        EXPECT_FALSE(askworldname(*w));
        // The two letters typed before ESC are thrown away, so no half a name is left behind.
        EXPECT_EQ(w->prompts.worldfilename, "");
    }
}

bool secondwritefails(int step) {
    static int writes = 0;
    // Only calls with step 0 are counted, and only the second of them fails. The counter is static
    // and runs on for the whole process, so later writes go through.
    return step == 0 && ++writes == 2;
}

TEST(WorldFile, FailedSaveKeepsTheOldFile) {
    ScratchDir dir;
    writetext("keep.wld", "old world");
    Recorded w = startrecorded();
    // The world has to be large enough to need a second write; a small one could be saved in a
    // single piece and never meet the failure.
    fillworld(*w, 6, 7, 16);  // a file of many pieces; the second one fails
    {
        // The failure is in force only inside this block, so the checks and the second save below
        // run without it.
        ScopedWriteFault fault(secondwritefails);
        saveworld(*w, "keep.wld");
    }
    EXPECT_EQ(readtext("keep.wld"), "old world");
    // The old file must be the only entry: a failed save may leave no partly written file beside
    // it.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.wld"});
    ASSERT_EQ(w.screens().size(), 1u);
    EXPECT_EQ(head(w.screens()[0], failmessage), failmessage);

    Recorded v = startrecorded();
    // Here the directory does not exist, so the save fails without any injected failure and must
    // show the same message.
    saveworld(*v, "nodir/x.wld");
    ASSERT_EQ(v.screens().size(), 1u);
    EXPECT_EQ(head(v.screens()[0], failmessage), failmessage);
}

}  // namespace
}  // namespace quorl::test
