#include "platform/headless/headless.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstring>
#include <ctime>

#include "platform/files.h"

namespace quorl {

HeadlessPlatform::HeadlessPlatform(const HeadlessOptions& options, std::vector<ScriptItem> script)
    : options_(options), script_(script.begin(), script.end()) {
    clockstart_ = options.clockgiven ? options.clock : static_cast<int64_t>(std::time(nullptr));
    if (!options_.textfile.empty()) {
        std::string why;
        text_ = openstream(options_.textfile, why);
        if (!text_) adderror("cannot write " + options_.textfile + " (" + why + ")");
    }
    nextframe_ = options_.framesdir.empty() ? 0 : options_.every;
}

void HeadlessPlatform::adderror(const std::string& e) {
    outputerror_ += e;
    outputerror_ += '\n';
}

HeadlessPlatform::~HeadlessPlatform() { closeoutputs(); }

void HeadlessPlatform::closeoutputs() {
    if (!text_) return;
    // The last snapshots may still sit in the buffer: the close is checked too.
    int failed = std::fclose(text_) != 0 ? errno : 0;
    text_ = nullptr;
    if (failed) adderror("cannot write " + options_.textfile + " (" + std::strerror(failed) + ")");
}

void HeadlessPlatform::setscript(std::vector<ScriptItem> script) {
    script_.assign(script.begin(), script.end());
    lastkeycycle_ = cycle_;
    waitcycles_ = 0;
    forcedquit_ = false;
    screenwaiting_ = false;
    clickreadings_ = 0;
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
    for (;;) {
        if (forcedquit_) return true;
        // Once the script is used up every request gets ESC, after any wait
        // that ends the script.
        if (script_.empty() || script_.front().kind == ScriptItem::Key) {
            if (textmode() || screenwaiting_) return true;
            if (inpauseloop_) {
                // A wait cannot pass while nothing runs: it ends at once.
                waitcycles_ = 0;
                return true;
            }
            return cycle_ >= lastkeycycle_ + (waitcycles_ ? waitcycles_ : 1);
        }
        ScriptItem& head = script_.front();
        switch (head.kind) {
            case ScriptItem::Key:
                break;
            case ScriptItem::Wait:
                if (!inpauseloop_ && !textscreen()) waitcycles_ += static_cast<uint64_t>(head.a);
                script_.pop_front();
                continue;
            case ScriptItem::Sleep:
                if (!textscreen()) virtualms_ += static_cast<uint64_t>(head.a);
                script_.pop_front();
                continue;
            case ScriptItem::Move:
            case ScriptItem::Click:
                if (!textscreen()) return false;
                clickreadings_ = 0;
                script_.pop_front();
                continue;
        }
    }
}

bool HeadlessPlatform::kbhit() { return keyready(); }

int HeadlessPlatform::getch() {
    // A read is only made once a key is waiting; should one come early, the
    // items before the next key are passed over.
    while (!keyready() && !script_.empty() && script_.front().kind != ScriptItem::Key) script_.pop_front();
    if (forcedquit_ || script_.empty()) {
        lastkeycycle_ = cycle_;
        waitcycles_ = 0;
        screenwaiting_ = false;
        return 27;
    }
    int k = script_.front().a;
    script_.pop_front();
    // The second half of an extended key belongs to the same reading.
    if (k != 0) {
        lastkeycycle_ = cycle_;
        waitcycles_ = 0;
        screenwaiting_ = false;
    }
    return k;
}

void HeadlessPlatform::textwait() {
    // A text screen waits here; it may stand over a graphics screen (a mode
    // step from inside the panel), and its key comes at once all the same.
    screenwaiting_ = true;
    if (!text_) return;
    std::string snap = console.text();
    snap += "\f\n";
    // Flushed at once, so that a stopped run keeps what it showed and a full
    // disk is told while the run goes on.
    if (std::fwrite(snap.data(), 1, snap.size(), text_) != snap.size() || std::fflush(text_) != 0) {
        adderror("cannot write " + options_.textfile + " (" + std::strerror(errno) + ")");
        std::fclose(text_);
        text_ = nullptr;
    }
}

void HeadlessPlatform::mousecall(MouseRegs& r) {
    if (!options_.mouse) {
        // No driver answers, but the mouse items are still used up where a
        // driver would have read them, so the keys after them come.
        bool motion = r.ax == 11 && !script_.empty() && script_.front().kind == ScriptItem::Move;
        bool button = r.ax == 3 && !script_.empty() && script_.front().kind == ScriptItem::Click;
        if (motion || button) script_.pop_front();
        return;
    }
    switch (r.ax) {
        case 0:
            r.ax = 0xFFFF;
            r.bx = 2;
            break;
        case 3:
            r.bx = 0;
            if (!script_.empty() && script_.front().kind == ScriptItem::Click) {
                r.bx = static_cast<uint16_t>(script_.front().a);
                if (++clickreadings_ >= 2) {
                    clickreadings_ = 0;
                    script_.pop_front();
                }
            }
            r.cx = r.dx = 0;
            break;
        case 11:
            r.cx = r.dx = 0;
            if (!script_.empty() && script_.front().kind == ScriptItem::Move) {
                r.cx = static_cast<uint16_t>(script_.front().a);
                r.dx = static_cast<uint16_t>(script_.front().b);
                script_.pop_front();
            }
            break;
        default:
            break;
    }
}

void HeadlessPlatform::pauseloop(bool entering) { inpauseloop_ = entering; }

void HeadlessPlatform::cycledone(World&) {
    ++cycle_;
    if (cycle_ == nextframe_) {
        nextframe_ += options_.every;
        writeframe();
    }
    // The clock is looked at every so many cycles only.
    if ((cycle_ & 1023) == 0) {
        if (progress.out) progress.update(cycle_);
        if (cyclecounter) cyclecounter->store(cycle_, std::memory_order_relaxed);
    }
    if (options_.cycles && cycle_ >= options_.cycles) forcedquit_ = true;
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
    // What the program prints next goes to the terminal the line is on.
    progress.clear();
    if (options_.screenfile.empty()) return;
    std::string error;
    if (!writepng(surface, options_.screenfile, error)) adderror(error);
}

double nowseconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {

std::string duration(double seconds) {
    long s = static_cast<long>(seconds + 0.5);
    char text[48];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s / 60 % 60);
    else if (s >= 60)
        std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld s", s);
    return text;
}

}  // namespace

void Progress::update(uint64_t done) {
    double now = nowseconds();
    // The first line waits a little, so that its speed means something.
    if (now - (lastshown >= 0 ? lastshown : started) < 0.25) return;
    lastshown = now;
    double elapsed = now - started;
    double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
    char line[128];
    int n;
    if (rate > 0 && total > done) {
        double left = static_cast<double>(total - done) / rate;
        n = std::snprintf(line, sizeof line, "\rcycle %" PRIu64 " of %" PRIu64 ", %.0f cycles/s, %s left", done, total,
                          rate, duration(left).c_str());
    } else {
        n = std::snprintf(line, sizeof line, "\rcycle %" PRIu64 " of %" PRIu64, done, total);
    }
    if (n < 0) return;
    std::string text(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
    size_t width = text.size() - 1;
    // Blanks over what is left of a longer previous line.
    if (width < shownwidth) text.append(shownwidth - width, ' ');
    shownwidth = width;
    std::fputs(text.c_str(), out);
    std::fflush(out);
}

void Progress::clear() {
    if (!out || !shownwidth) return;
    std::string blank = "\r" + std::string(shownwidth, ' ') + "\r";
    std::fputs(blank.c_str(), out);
    std::fflush(out);
    shownwidth = 0;
}

bool ScoreLog::open(const std::string& name) {
    close();
    path = name;
    error.clear();
    std::string why;
    file = openstream(name, why);
    if (!file) {
        error = "cannot write " + name + " (" + why + ")";
        return false;
    }
    if (std::fputs("breeding,cycle,colony,score,zaprate,breedmethods,rank\n", file) < 0 || std::fflush(file) != 0) {
        error = "cannot write " + name + " (" + std::strerror(errno) + ")";
        std::fclose(file);
        file = nullptr;
        return false;
    }
    return true;
}

void ScoreLog::attach(World& w) {
    w.onbreeding = [](World& world, void* self) { static_cast<ScoreLog*>(self)->log(world); };
    w.onbreedingcontext = this;
}

void ScoreLog::log(const World& w) {
    if (!file) return;
    int n = w.params.colonycount;
    for (int i = 0; i < n; ++i) {
        const Colony& c = *w.colonies[i];
        int place = 0;
        while (place < n && w.colonyrank[place] != i) ++place;
        std::fprintf(file, "%" PRIu64 ",%" PRIu64 ",%d,%d,%d,%d,%d\n", w.breedingsrun, w.cyclesrun, i, c.score,
                     c.zaprate, c.breedmethods, place);
    }
    if (std::fflush(file) != 0 || std::ferror(file)) {
        error = "cannot write " + path + " (" + std::strerror(errno) + "); logging stopped";
        std::fclose(file);
        file = nullptr;
    }
}

bool ScoreLog::close() {
    if (!file) return error.empty();
    if (std::fclose(file) != 0 && error.empty()) error = "cannot write " + path + " (" + std::strerror(errno) + ")";
    file = nullptr;
    return error.empty();
}

void HeadlessPlatform::writestdout(std::string_view text) {
    if (capture) {
        capture->append(text);
        return;
    }
    Platform::writestdout(text);
    // Told once; what follows is lost all the same.
    if (stdouterror() && !stdoutfailed_) {
        adderror(std::string("cannot write the standard output (") + std::strerror(stdouterror()) + ")");
        stdoutfailed_ = true;
    }
}

}  // namespace quorl
