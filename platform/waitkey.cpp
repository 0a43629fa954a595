#include "platform/waitkey.h"

#include "platform/platform.h"

namespace quorl {

void awaitkey(Platform& platform) {
    platform.textwait();
    while (!platform.kbhit()) {
    }
}

int waitkey(Platform& platform) {
    awaitkey(platform);
    int k = platform.getch();
    // Both halves of an extended key belong to this one wait.
    if (k == 0) k = 256 + platform.getch();
    return k;
}

}  // namespace quorl
