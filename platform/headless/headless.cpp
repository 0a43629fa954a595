#include "platform/headless/headless.h"

#include <ctime>

namespace quorl {

HeadlessPlatform::HeadlessPlatform(const HeadlessOptions& options, std::vector<ScriptItem> script)
    : options_(options), script_(script.begin(), script.end()) {
    clockstart_ = options.clockgiven ? options.clock : static_cast<int64_t>(std::time(nullptr));
    if (!options_.textfile.empty()) {
        text_ = std::fopen(options_.textfile.c_str(), "w");
        if (!text_) outputerror_ = "cannot write " + options_.textfile;
    }
}

HeadlessPlatform::~HeadlessPlatform() {
    if (text_ && std::fclose(text_) != 0 && outputerror_.empty()) outputerror_ = "cannot write " + options_.textfile;
}

void HeadlessPlatform::detectgraph(int16_t& driver, int16_t& mode) {
    driver = options_.driver;
    mode = options_.mode;
}

bool HeadlessPlatform::keyready() {
    for (;;) {
        if (forcedquit_) return true;
        // Once the script is used up every request gets ESC, after any wait
        // that ends the script.
        if (script_.empty() || script_.front().kind == ScriptItem::Key) {
            if (textmode()) return true;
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
            if (!inpauseloop_ && !textmode()) waitcycles_ += static_cast<uint64_t>(head.a);
            script_.pop_front();
            continue;
        case ScriptItem::Sleep:
            if (!textmode()) virtualms_ += static_cast<uint64_t>(head.a);
            script_.pop_front();
            continue;
        case ScriptItem::Move:
        case ScriptItem::Click:
            if (!textmode()) return false;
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
        return 27;
    }
    int k = script_.front().a;
    script_.pop_front();
    // The second half of an extended key belongs to the same reading.
    if (k != 0) {
        lastkeycycle_ = cycle_;
        waitcycles_ = 0;
    }
    return k;
}

void HeadlessPlatform::textwait() {
    if (!text_) return;
    std::string snap = console.text();
    snap += "\f\n";
    if (std::fwrite(snap.data(), 1, snap.size(), text_) != snap.size() && outputerror_.empty())
        outputerror_ = "cannot write " + options_.textfile;
}

void HeadlessPlatform::mousecall(MouseRegs& r) {
    if (!options_.mouse) return;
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

void HeadlessPlatform::pauseloop(bool entering) {
    inpauseloop_ = entering;
}

void HeadlessPlatform::cycledone(World&) {
    ++cycle_;
    if (options_.cycles && cycle_ >= options_.cycles) forcedquit_ = true;
}

void HeadlessPlatform::beforeclose() {
    if (options_.screenfile.empty()) return;
    std::string error;
    if (!writepng(surface, options_.screenfile, error) && outputerror_.empty()) outputerror_ = error;
}

void HeadlessPlatform::writestdout(std::string_view text) {
    if (capture) {
        capture->append(text);
        return;
    }
    Platform::writestdout(text);
}

}  // namespace quorl
