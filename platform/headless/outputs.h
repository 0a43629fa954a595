// The output files of a headless run, checked before anything runs so that
// a name that cannot be written refuses the run at once, with nothing made.
#pragma once

#include <string>

namespace quorl {

struct HeadlessOptions;

// Whether every output the run names can be written: the text file, the
// score log, the screen picture and the frame directory (which may be
// missing, or hold no frames, or replace says its frames go). Creates
// nothing; false with a message.
bool checkoutputs(const HeadlessOptions& options, const std::string& scoresfile, bool replaceframes,
                  std::string& error);

// Whether dir can take the files of an output (what names it: "frame"),
// or, when it is missing, whether the nearest folder that is there can take
// it; present tells which. Creates nothing; false with a message.
bool checkoutputfolder(const std::string& dir, const char* what, bool& present, std::string& error);

// Makes the frame directory, and with replace removes the frames it holds
// (nothing else); false with a message.
bool prepareframes(const std::string& dir, bool replace, std::string& error);

// Whether name is one of the frame files the runner writes.
bool isframename(const std::string& name);

}  // namespace quorl
