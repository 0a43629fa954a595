#include "platform/waitkey.h"

#include "platform/platform.h"

namespace quorl {

void awaitkey(World& w) {
    w.platform.textwait();
    while (!w.platform.kbhit()) {
    }
}

int waitkey(World& w) {
    awaitkey(w);
    int k = w.platform.getch();
    // Both halves of an extended key belong to this one wait.
    if (k == 0) k = 256 + w.platform.getch();
    return k;
}

}  // namespace quorl
