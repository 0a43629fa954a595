#include "platform/headless/headless.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <ctime>

#include "platform/files.h"

namespace quorl {

HeadlessPlatform::HeadlessPlatform(const HeadlessOptions& options, std::vector<ScriptItem> script)
    : options_(options), play_(script) {
    clockstart_ = options.clockgiven ? options.clock : static_cast<int64_t>(std::time(nullptr));
    if (!options_.textfile.empty() && !options_.resuming) {
        std::string why;
        if (!text_.open(options_.textfile, why)) adderror("cannot write " + options_.textfile + " (" + why + ")");
    }
    nextframe_ = options_.framesdir.empty() ? 0 : options_.every;
}

void HeadlessPlatform::adderror(const std::string& e) {
    outputerror_ += e;
    outputerror_ += '\n';
}

HeadlessPlatform::~HeadlessPlatform() { closeoutputs(); }

void HeadlessPlatform::closeoutputs() {
    std::string why;
    if (!text_.close(why)) adderror("cannot write " + options_.textfile + " (" + why + ")");
}

void HeadlessPlatform::setscript(std::vector<ScriptItem> script) {
    catchup();
    play_.items.assign(script.begin(), script.end());
    play_.keyread(cycle_);
    play_.clickreadings = 0;
    forcedquit_ = false;
}

void HeadlessPlatform::setevents(std::vector<TimedEvent> events) {
    events_ = std::move(events);
    nextevent_ = 0;
    eventplay_ = ScriptPlay();
}

void HeadlessPlatform::startevents(World& w) {
    while (nextevent_ < events_.size() && events_[nextevent_].cycle <= cycle_) {
        const TimedEvent& e = events_[nextevent_++];
        if (e.action >= 0) {
            if (onevent) onevent(w, e.action, oneventcontext);
            continue;
        }
        // As if the keys were a script that waited its cycle after the
        // title key; after keys still to come they follow at once.
        if (eventplay_.items.empty()) {
            eventplay_.lastkeycycle = 0;
            eventplay_.waitcycles = e.cycle;
        }
        eventplay_.items.insert(eventplay_.items.end(), e.keys.begin(), e.keys.end());
    }
}

void HeadlessPlatform::detectgraph(int16_t& driver, int16_t& mode) {
    driver = options_.driver;
    mode = options_.mode;
}

bool HeadlessPlatform::keyready() {
    if (stoprequest && stoprequest->load(std::memory_order_relaxed)) {
        stopped_ = true;
        forcedquit_ = true;
    }
    fromevent_ = false;
    if (forcedquit_) return true;
    const bool screen = textscreen();
    // An event's keys hold no mouse items, so settling them never waits.
    if (!eventplay_.items.empty() && eventplay_.settle(screen, virtualms_) && !eventplay_.items.empty() &&
        eventplay_.due(screen, cycle_)) {
        fromevent_ = true;
        return true;
    }
    if (!play_.settle(screen, virtualms_)) return false;
    // Once the script is used up every request gets ESC, after any wait
    // that ends the script.
    return play_.due(screen, cycle_);
}

bool HeadlessPlatform::kbhit() {
    catchup();
    if (keyready()) return true;
    if (options_.quietpass) grantquiet();
    return false;
}

void HeadlessPlatform::grantquiet() {
    // Only a key (or the ESC after the script) is still to come and the mouse
    // read nothing: until the next thing due, a cycle would poll the mouse
    // and the keys in vain and count itself.
    if (forcedquit_ || !motionzero_ || textscreen() || play_.inpauseloop) return;
    if (!play_.items.empty() && play_.items.front().kind != ScriptItem::Key) return;
    uint64_t next = play_.lastkeycycle + (play_.waitcycles ? play_.waitcycles : 1);
    if (!eventplay_.items.empty())
        next = std::min(next, eventplay_.lastkeycycle + (eventplay_.waitcycles ? eventplay_.waitcycles : 1));
    if (nextevent_ < events_.size() && events_[nextevent_].cycle > cycle_ && events_[nextevent_].cycle < next)
        next = events_[nextevent_].cycle;
    if (nextframe_ > cycle_ && nextframe_ < next) next = nextframe_;
    if (oncheckpoint && checkpointevery) next = std::min(next, (cycle_ / checkpointevery + 1) * checkpointevery);
    if (options_.cycles && options_.cycles < next) next = options_.cycles;
    // The progress line, the cycle counter and a stop request are looked at
    // every 1024 cycles.
    next = std::min(next, (cycle_ | 1023) + 1);
    if (next > cycle_ + 1) quietfor(static_cast<uint32_t>(next - cycle_ - 1));
}

int HeadlessPlatform::getch() {
    catchup();
    // A read is only made once a key is waiting; should one come early, the
    // items before the next key are passed over.
    while (!keyready() && !play_.items.empty() && play_.items.front().kind != ScriptItem::Key) play_.items.pop_front();
    if (fromevent_) {
        play_.screenwaiting = false;
        return eventplay_.takekey(cycle_);
    }
    if (forcedquit_ || play_.items.empty()) {
        play_.keyread(cycle_);
        return 27;
    }
    return play_.takekey(cycle_);
}

void HeadlessPlatform::textwait() {
    // A text screen waits here; it may stand over a graphics screen (a mode
    // step from inside the panel), and its key comes at once all the same.
    catchup();
    play_.screenwaiting = true;
    if (!text_.isopen()) return;
    std::string snap = console.text();
    snap += "\f\n";
    // Written out at once, so that a stopped run keeps what it showed and a
    // full disk is told while the run goes on.
    std::string why;
    text_.stop = stoprequest;
    if (!text_.write(snap, why)) adderror("cannot write " + options_.textfile + " (" + why + ")");
}

void HeadlessPlatform::mousecall(MouseRegs& r) {
    catchup();
    answermouse(r);
    // All that a quiet cycle's motion reading would have left.
    motionzero_ = r.ax == MOUSEMOTION && r.bx == 0 && r.cx == 0 && r.dx == 0;
}

void HeadlessPlatform::answermouse(MouseRegs& r) {
    const std::deque<ScriptItem>& items = play_.items;
    if (!options_.mouse) {
        // No driver answers, but the mouse items are still used up where a
        // driver would have read them, so the keys after them come.
        bool motion = r.ax == MOUSEMOTION && !items.empty() && items.front().kind == ScriptItem::Move;
        bool button = r.ax == MOUSEBUTTONS && !items.empty() && items.front().kind == ScriptItem::Click;
        if (motion || button) play_.items.pop_front();
        return;
    }
    if (r.ax == MOUSERESET) {
        r.ax = MOUSEPRESENT;
        r.bx = 2;
        return;
    }
    play_.mousecall(r);
}

void HeadlessPlatform::pauseloop(bool entering) {
    catchup();
    play_.inpauseloop = entering;
    eventplay_.inpauseloop = entering;
}

void HeadlessPlatform::cycledone(World& w) {
    catchup();
    ++cycle_;
    if (cycle_ == nextframe_) {
        nextframe_ += options_.every;
        writeframe();
    }
    if (nextevent_ < events_.size()) startevents(w);
    // The clock is looked at every so many cycles only.
    if ((cycle_ & 1023) == 0) {
        if (progress.out) progress.update(cycle_);
        if (cyclecounter) cyclecounter->store(cycle_, std::memory_order_relaxed);
    }
    const bool limit = options_.cycles && cycle_ >= options_.cycles;
    if (oncheckpoint && !forcedquit_) {
        // A stop request is taken here, at a boundary, so that the last
        // checkpoint holds the state the run stopped in.
        const bool stop = stoprequest && stoprequest->load(std::memory_order_relaxed);
        if (limit || stop || (checkpointevery && cycle_ % checkpointevery == 0)) oncheckpoint(w, checkpointcontext);
        if (stop) stopped_ = forcedquit_ = true;
    }
    if (limit) forcedquit_ = true;
}

void HeadlessPlatform::writeframe() {
    if (framesfailed_) return;
    ++frame_;
    char name[32];
    std::snprintf(name, sizeof name, "/frame%05" PRIu64 ".png", frame_);
    std::string error;
    // A fast compression level: frames come often and are read once.
    if (!writepng(surface, options_.framesdir + name, error, 1)) {
        adderror(error + "; no further frames written");
        framesfailed_ = true;
    }
}

void HeadlessPlatform::beforeclose() {
    catchup();
    // What the program prints next goes to the terminal the line is on.
    progress.clear();
    if (options_.screenfile.empty()) return;
    std::string error;
    if (!writepng(surface, options_.screenfile, error)) adderror(error);
}

void HeadlessPlatform::writestdout(std::string_view text) {
    if (capture) {
        capture->append(text);
        return;
    }
    // Told once; what follows is lost all the same. Written as a stream
    // output is, so that a reader that stalls or leaves cannot hang or end
    // the run.
    if (stdoutfailed_) return;
    std::string why;
    if (std::fflush(stdout) != 0 || !writestream(STDOUT_FILENO, text, stoprequest, why)) {
        adderror("cannot write the standard output (" + (why.empty() ? std::string(std::strerror(errno)) : why) + ")");
        stdoutfailed_ = true;
    }
}

}  // namespace quorl
