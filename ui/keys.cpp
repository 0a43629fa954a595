// Placeholder until this module is built.
#include "ui/keys.h"

#include "platform/platform.h"

namespace quorl {

void handlekey(World& w) {
    if (!w.platform.kbhit()) return;
    int k = w.platform.getch();
    if (k == 0) k = 256 + w.platform.getch();
    docommand(w, k);
}
void docommand(World& w, int code) {
    if (code == 27 || code == 'q' || code == 'Q') {
        w.quitrequested = 1;
        w.panelopen = 0;
    }
}
void resetants(World&) {}

}  // namespace quorl
