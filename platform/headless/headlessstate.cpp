// The headless platform's part of a checkpoint: the screen and console it
// shares with the program, its modes, and its own clock, cycle, frames,
// text file and the place in the script.
#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/headless/headless.h"

namespace quorl {

namespace {

// A script item's kinds as stored; the order is the file's, not the enum's.
constexpr ScriptItem::Kind itemkinds[] = {ScriptItem::Key, ScriptItem::Wait, ScriptItem::Sleep, ScriptItem::Move,
                                          ScriptItem::Click};

uint8_t kindcode(ScriptItem::Kind k) {
    for (uint8_t i = 0; i < 5; ++i)
        if (itemkinds[i] == k) return i;
    return 0;
}

constexpr size_t MAXSCRIPTITEMS = MAXSCRIPTFILE;  // a script file holds fewer
constexpr size_t MAXTEXT = 1 << 20;

void putsurface(const Surface& s, ByteWriter& out) {
    out.i16(s.driver);
    out.i16(s.mode);
    out.i32(s.width);
    out.i32(s.height);
    out.u8(s.colormask);
    out.bytes(s.pixels, sizeof s.pixels);
    out.u8(s.color);
    out.u8(s.fillcolor);
    out.i32(s.linewidth);
    out.u8(static_cast<uint8_t>(s.font));
    out.i32(s.textsize);
    out.bytes(s.palette, sizeof s.palette);
    for (const Rgb& c : s.registers) out.bytes(&c, 3);
    out.u32(s.palettechanges);
}

bool getsurface(Surface& s, ByteReader& in, std::string& error) {
    s.driver = in.i16();
    s.mode = in.i16();
    s.width = in.i32();
    s.height = in.i32();
    s.colormask = in.u8();
    in.bytes(s.pixels, sizeof s.pixels);
    s.color = in.u8();
    s.fillcolor = in.u8();
    s.linewidth = in.i32();
    uint8_t font = in.u8();
    s.font = font ? TextFont::Triplex : TextFont::Bitmap8x8;
    s.textsize = in.i32();
    in.bytes(s.palette, sizeof s.palette);
    for (Rgb& c : s.registers) in.bytes(&c, 3);
    s.palettechanges = in.u32();
    if (in.failed()) return false;
    const ModeInfo m = modeinfo(s.driver, s.mode);
    bool ok = m.width == s.width && m.height == s.height && m.maxcolor == s.colormask && font <= 1 &&
              (s.linewidth == 1 || s.linewidth == 3) && s.textsize >= 1 && s.textsize <= 2;
    for (uint8_t p : s.pixels) ok = ok && p <= Surface::INDEXMASK;
    if (!ok) error = "its screen is not one this program makes";
    return ok;
}

void putconsole(const Console& c, ByteWriter& out) {
    for (const auto& row : c.cells)
        for (const Console::Cell& cell : row) {
            out.u8(static_cast<uint8_t>(cell.ch));
            out.u8(cell.color);
        }
    out.i32(c.row);
    out.i32(c.col);
    out.u8(c.textcolor);
    out.u32(c.changes);
}

bool getconsole(Console& c, ByteReader& in, std::string& error) {
    for (auto& row : c.cells)
        for (Console::Cell& cell : row) {
            cell.ch = static_cast<char>(in.u8());
            cell.color = in.u8();
        }
    c.row = in.i32();
    c.col = in.i32();
    c.textcolor = in.u8();
    c.changes = in.u32();
    if (in.failed()) return false;
    if (c.row < 0 || c.row >= Console::ROWS || c.col < 0 || c.col > Console::COLS) {
        error = "its text console has the cursor off the screen";
        return false;
    }
    return true;
}

void putplay(const ScriptPlay& play, ByteWriter& out) {
    out.u32(static_cast<uint32_t>(play.items.size()));
    for (const ScriptItem& item : play.items) {
        out.u8(kindcode(item.kind));
        out.i32(item.a);
        out.i32(item.b);
    }
    out.u64(play.lastkeycycle);
    out.u64(play.waitcycles);
    out.flag(play.inpauseloop);
    out.flag(play.screenwaiting);
    out.i32(play.clickreadings);
}

void getplay(ScriptPlay& play, ByteReader& in) {
    uint32_t n = in.u32();
    if (n > MAXSCRIPTITEMS) in.fail();
    play.items.clear();
    for (uint32_t i = 0; i < n && !in.failed(); ++i) {
        uint8_t kind = in.u8();
        if (kind >= 5) in.fail();
        ScriptItem item{itemkinds[kind < 5 ? kind : 0]};
        item.a = in.i32();
        item.b = in.i32();
        play.items.push_back(item);
    }
    play.lastkeycycle = in.u64();
    play.waitcycles = in.u64();
    play.inpauseloop = in.flag();
    play.screenwaiting = in.flag();
    play.clickreadings = in.i32();
}

}  // namespace

void HeadlessPlatform::savestate(ByteWriter& out) const {
    putsurface(surface, out);
    putconsole(console, out);
    out.u32(stdrand.next);
    const Modes m = modes();
    out.flag(m.textmode);
    out.flag(m.up);
    out.flag(m.printedingraphics);
    out.i32(m.stdouterror);

    putplay(play_, out);
    // The events begun and the keys of theirs still to come.
    out.u64(nextevent_);
    putplay(eventplay_, out);

    // Taken at a boundary, where no quiet cycle is pending.
    out.u64(cycle());
    out.flag(motionzero_);
    out.flag(forcedquit_);
    out.u64(virtualms_);
    out.i64(clockstart_);
    out.text(outputerror_);
    out.u64(nextframe_);
    out.u64(frame_);
    out.flag(framesfailed_);
    out.flag(stdoutfailed_);
}

bool HeadlessPlatform::restorestate(ByteReader& in, std::string& error) {
    if (!getsurface(surface, in, error) || !getconsole(console, in, error)) return false;
    stdrand.next = in.u32();
    Modes m;
    m.textmode = in.flag();
    m.up = in.flag();
    m.printedingraphics = in.flag();
    m.stdouterror = in.i32();
    setmodes(m);

    getplay(play_, in);
    const uint64_t nextevent = in.u64();
    getplay(eventplay_, in);

    cycle_ = in.u64();
    endquiet();
    motionzero_ = in.flag();
    forcedquit_ = in.flag();
    virtualms_ = in.u64();
    clockstart_ = in.i64();
    outputerror_ = in.text(MAXTEXT);
    nextframe_ = in.u64();
    frame_ = in.u64();
    framesfailed_ = in.flag();
    stdoutfailed_ = in.flag();
    if (in.failed()) return false;
    // Every event up to the cycle begun, none after: the run's own events
    // are set before.
    size_t begun = 0;
    while (begun < events_.size() && events_[begun].cycle <= cycle_) ++begun;
    if (nextevent != begun) {
        error = "its events are not its run's";
        return false;
    }
    nextevent_ = begun;
    // The frames go on where they were, at the interval they had.
    const bool framesright = options_.framesdir.empty() ? nextframe_ == 0 && frame_ == 0
                             : framesfailed_            ? nextframe_ % options_.every == 0
                                                        : nextframe_ == (frame_ + 1) * options_.every;
    if (!framesright) {
        error = "its frames do not match its frame interval";
        return false;
    }
    // A limit reached at the boundary ends the run at its key poll, as it
    // did there; a later limit lets it go on.
    if (options_.cycles && cycle_ >= options_.cycles) forcedquit_ = true;
    return true;
}

int64_t HeadlessPlatform::textplace() const { return text_.length(); }

bool HeadlessPlatform::resumetext(int64_t place, std::string& error) {
    if (place < -1 || options_.textfile.empty()) return true;
    std::string why;
    if (text_.reopen(options_.textfile, place, why)) return true;
    error = "cannot go on writing " + options_.textfile + " (" + why + ")";
    return false;
}

}  // namespace quorl
