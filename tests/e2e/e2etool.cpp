// What the window tests need of X that the stock tools lack: the console
// text read back from a window's pixels, the picture of the graphics screen
// checked for its letterbox and its sharp pixels, a close request as a window
// manager sends it, and whether the pointer is hidden.
//
//   quorl-e2e text WID              the 25 rows shown, trailing blanks removed
//   quorl-e2e picture WID OUT.ppm   checks the 4:3 box; writes it at 640 x 480
//   quorl-e2e close WID             asks the window to close (WM_DELETE_WINDOW)
//   quorl-e2e pointer               "hidden" or "shown": the pointer's image now
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fonts.h"

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * static_cast<size_t>(w) + x]; }
};

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "quorl-e2e: %s\n", message.c_str());
    std::exit(2);
}

Display* opendisplay() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) die("cannot open the display");
    return d;
}

Window windowarg(const char* s) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(s, &end, 0);
    if (!end || *end || id == 0) die(std::string("not a window id: ") + s);
    return static_cast<Window>(id);
}

Image grab(Display* d, Window win) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, win, &a)) die("no such window");
    XImage* xi =
        XGetImage(d, win, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!xi) die("cannot read the window's pixels");
    Image img;
    img.w = a.width;
    img.h = a.height;
    img.rgb.resize(static_cast<size_t>(img.w) * static_cast<size_t>(img.h));
    auto channel = [](unsigned long pixel, unsigned long mask) {
        if (!mask) return 0u;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const unsigned long v = (pixel & mask) >> shift, max = mask >> shift;
        return static_cast<unsigned>(v * 255 / max);
    };
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const unsigned long p = XGetPixel(xi, x, y);
            img.rgb[static_cast<size_t>(y) * static_cast<size_t>(img.w) + x] =
                channel(p, xi->red_mask) << 16 | channel(p, xi->green_mask) << 8 | channel(p, xi->blue_mask);
        }
    XDestroyImage(xi);
    return img;
}

// Where a 4:3 picture lies in an output: the largest whole multiple of
// 640 x 480 that fits, centred; in a smaller output the largest 4:3 box.
Box picturebox(int outw, int outh) {
    Box b;
    const int k = std::min(outw / 640, outh / 480);
    if (k >= 1) {
        b.w = 640 * k;
        b.h = 480 * k;
    } else if (outw * 3 <= outh * 4) {
        b.w = outw;
        b.h = outw * 3 / 4;
    } else {
        b.h = outh;
        b.w = outh * 4 / 3;
    }
    b.x = (outw - b.w) / 2;
    b.y = (outh - b.h) / 2;
    return b;
}

// The colour of source pixel (sx, sy) of a sw x sh picture drawn in box b,
// read at the middle of where it lands.
uint32_t sample(const Image& img, const Box& b, int sw, int sh, int sx, int sy) {
    const int x = b.x + static_cast<int>((sx + 0.5) * b.w / sw);
    const int y = b.y + static_cast<int>((sy + 0.5) * b.h / sh);
    return img.at(std::clamp(x, 0, img.w - 1), std::clamp(y, 0, img.h - 1));
}

// The character whose glyph the cell's 8 x 16 pixels show: every lit pixel
// in one colour, every other one in another. skiprows leaves out the lowest
// rows, where the text cursor lies.
int matchglyph(const uint32_t cell[16][8], int skiprows) {
    const int rows = 16 - skiprows;
    bool uniform = true;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < 8; ++x) uniform = uniform && cell[y][x] == cell[0][0];
    if (uniform) return ' ';
    // Printable characters first, so a glyph shared with a control code reads
    // as the character.
    for (int pass = 0; pass < 2; ++pass)
        for (int c = 0; c < 256; ++c) {
            if ((c >= 32 && c < 127) != (pass == 0)) continue;
            const uint8_t* g = quorl::consoleglyph8x16(static_cast<unsigned char>(c));
            bool ok = true, haveon = false, haveoff = false;
            uint32_t on = 0, off = 0;
            for (int y = 0; y < rows && ok; ++y)
                for (int x = 0; x < 8 && ok; ++x) {
                    const bool lit = (g[y] & (0x80 >> x)) != 0;
                    uint32_t& want = lit ? on : off;
                    bool& have = lit ? haveon : haveoff;
                    if (!have) {
                        want = cell[y][x];
                        have = true;
                    }
                    ok = cell[y][x] == want;
                }
            if (ok && haveon && haveoff && on != off) return c;
        }
    return -1;
}

int text(Window win) {
    Display* d = opendisplay();
    const Image img = grab(d, win);
    const Box b = picturebox(img.w, img.h);
    for (int row = 0; row < 25; ++row) {
        std::string line;
        for (int col = 0; col < 80; ++col) {
            uint32_t cell[16][8];
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 8; ++x) cell[y][x] = sample(img, b, 640, 400, col * 8 + x, row * 16 + y);
            int c = matchglyph(cell, 0);
            if (c < 0) c = matchglyph(cell, 2);
            line += c < 0 ? '?' : static_cast<char>(c);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        std::printf("%s\n", line.c_str());
    }
    XCloseDisplay(d);
    return 0;
}

// The graphics screen must fill the 4:3 box and nothing else, and at a whole
// scale every source pixel must be a solid square: no smoothing, no stretch.
int picture(Window win, const char* out) {
    Display* d = opendisplay();
    const Image img = grab(d, win);
    XCloseDisplay(d);
    const Box b = picturebox(img.w, img.h);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const bool inside = x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
            if (!inside && img.at(x, y) != 0) {
                std::printf("window %dx%d: pixel (%d,%d) outside the picture %dx%d+%d+%d is %06x\n", img.w, img.h, x, y,
                            b.w, b.h, b.x, b.y, img.at(x, y));
                return 1;
            }
        }
    bool lit = false;
    const int k = b.w / 640;
    if (k >= 1) {
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x) {
                const uint32_t p = img.at(b.x + x, b.y + y);
                lit = lit || p != 0;
                if (p != img.at(b.x + x / k * k, b.y + y / k * k)) {
                    std::printf("window %dx%d: the pixel at (%d,%d) of the picture is not sharp\n", img.w, img.h, x, y);
                    return 1;
                }
            }
    }
    FILE* f = std::fopen(out, "wb");
    if (!f) die(std::string("cannot write ") + out);
    std::fprintf(f, "P6\n640 480\n255\n");
    for (int sy = 0; sy < 480; ++sy)
        for (int sx = 0; sx < 640; ++sx) {
            const uint32_t p = sample(img, b, 640, 480, sx, sy);
            lit = lit || p != 0;
            const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                          static_cast<unsigned char>(p)};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
    if (!lit) {
        std::printf("window %dx%d: the picture is black\n", img.w, img.h);
        return 1;
    }
    return 0;
}

int closewindow(Window win) {
    Display* d = opendisplay();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = win;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    if (!XSendEvent(d, win, False, NoEventMask, &e)) die("cannot send the close request");
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
}

int pointer() {
    Display* d = opendisplay();
    int ev = 0, err = 0;
    if (!XFixesQueryExtension(d, &ev, &err)) die("no XFIXES extension");
    XFixesCursorImage* c = XFixesGetCursorImage(d);
    if (!c) die("cannot read the pointer's image");
    bool visible = false;
    for (size_t i = 0; i < static_cast<size_t>(c->width) * c->height; ++i)
        visible = visible || (c->pixels[i] >> 24) != 0;
    XFree(c);
    XCloseDisplay(d);
    std::printf("%s\n", visible ? "shown" : "hidden");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "text" && argc == 3) return text(windowarg(argv[2]));
    if (cmd == "picture" && argc == 4) return picture(windowarg(argv[2]), argv[3]);
    if (cmd == "close" && argc == 3) return closewindow(windowarg(argv[2]));
    if (cmd == "pointer" && argc == 2) return pointer();
    std::fprintf(stderr, "usage: quorl-e2e text WID | picture WID OUT.ppm | close WID | pointer\n");
    return 2;
}
