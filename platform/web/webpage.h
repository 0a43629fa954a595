// What the page around the program gives and takes: the test settings of its
// address, and the screens shown when the program cannot start or has ended.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/web/webplatform.h"

namespace quorl {

// The test mode the address asks for (?clock=SECONDS&keys=SCRIPT), or null
// for none. Settings that cannot be read leave a reason in refusal.
std::unique_ptr<TestMode> testmodefromaddress(std::string& refusal);
// Says on the page why the program did not start.
void showrefusal(const std::string& why);
// The program has ended: its exit screen in the page, with a button to
// start again.
void showexitscreen(const std::string& text);
// The program was stopped by what (an exception it does not handle): the
// exit screen with what it printed, and what stopped it.
void showstopped(const std::string& what, const std::string& text);

// The settings a shared link carries in the address's fragment,
// #NAME=VALUE&NAME=VALUE..., one string each, as typed after --set.
std::vector<std::string> linksettings();
// Says on the page that the link's settings were refused, and why.
void showlinkrefusal(const std::string& why);
// What the page's Share puts in a link's fragment: the settings the world
// runs with now (NAME=VALUE&...). The context is the caller's.
using ShareSettings = std::string (*)(void* context);
void setsharesettings(ShareSettings share, void* context);

// What the page's Upload asks of the file at path: "world" or "parameters"
// when the program can load it, else "!" and what is wrong with it.
using UploadCheck = std::string (*)(const std::string& path);
void setuploadcheck(UploadCheck check);

}  // namespace quorl
