// The in-memory platform: a frame buffer and console in memory, a scripted
// keyboard and mouse, a virtual clock and a silent speaker.
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/headless/script.h"
#include "platform/platform.h"

namespace quorl {

struct HeadlessOptions {
    int16_t driver = 9;  // VGA; negative for no graphics hardware
    int16_t mode = 2;
    bool clockgiven = false;
    int64_t clock = 0;
    bool mouse = true;
    uint64_t cycles = 0;  // 0: no limit
    std::string textfile;
    std::string screenfile;
};

class HeadlessPlatform : public Platform {
  public:
    HeadlessPlatform(const HeadlessOptions& options, std::vector<ScriptItem> script);
    ~HeadlessPlatform() override;

    void detectgraph(int16_t& driver, int16_t& mode) override;
    bool kbhit() override;
    int getch() override;
    void textwait() override;
    void mousecall(MouseRegs& regs) override;
    void sound(int) override {}
    void nosound() override {}
    void delay(int ms) override { virtualms_ += static_cast<uint64_t>(ms > 0 ? ms : 0); }
    uint32_t ticks() override { return static_cast<uint32_t>(virtualms_ * 182 / 10000); }
    int64_t timeofday() override { return clockstart_ + static_cast<int64_t>(virtualms_ / 1000); }
    void cycledone(World& w) override;
    void pauseloop(bool entering) override;
    void beforeclose() override;

    // Failures of the output files (the runner reports them).
    const std::string& outputerror() const { return outputerror_; }
    uint64_t cycle() const { return cycle_; }
    uint64_t virtualms() const { return virtualms_; }
    // Where the standard output of the program goes; tests capture it.
    std::string* capture = nullptr;

  protected:
    void writestdout(std::string_view text) override;

  private:
    // Settles sleep and wait items at the head; true when a key is at the
    // head and due now.
    bool keyready();

    HeadlessOptions options_;
    std::deque<ScriptItem> script_;
    uint64_t cycle_ = 0;
    uint64_t lastkeycycle_ = 0;
    uint64_t waitcycles_ = 0;  // pending wait: cycles after the last key
    bool forcedquit_ = false;
    bool inpauseloop_ = false;
    int clickreadings_ = 0;
    uint64_t virtualms_ = 0;
    int64_t clockstart_ = 0;
    std::FILE* text_ = nullptr;
    std::string outputerror_;
};

// Writes the surface as an 8-bit indexed PNG with the colours now shown;
// false with a message on failure.
bool writepng(const Surface& s, const std::string& path, std::string& error);

}  // namespace quorl
