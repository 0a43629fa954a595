#include "platform/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/fonts.h"

namespace quorl {

namespace {

using i64 = int64_t;
using u64 = uint64_t;

constexpr int MAXTEXTSIZE = 10;

void plot(Surface& s, i64 x, i64 y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < s.width && y < s.height) s.putpixel(static_cast<int>(x), static_cast<int>(y), c);
}

// Plots (a, b) in major/minor coordinates, with the two minor-axis
// neighbours when thick.
void plotaxis(Surface& s, bool xmajor, i64 a, i64 b, uint8_t c, bool thick) {
    for (i64 d = thick ? -1 : 0; d <= (thick ? 1 : 0); ++d) {
        if (xmajor)
            plot(s, a, b + d, c);
        else
            plot(s, b + d, a, c);
    }
}

i64 floordiv(i64 n, i64 d) {
    i64 q = n / d;
    return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
}

// Every pixel of the line is fixed by its own position along the major axis,
// so only the visible stretch is walked and a huge line costs no more than
// a screen-wide one. Drawing from the lower end makes a line and its reverse
// the same pixels.
void drawline(Surface& s, i64 x1, i64 y1, i64 x2, i64 y2, uint8_t c, bool thick) {
    bool xmajor = std::llabs(x2 - x1) >= std::llabs(y2 - y1);
    i64 a1 = xmajor ? x1 : y1, b1 = xmajor ? y1 : x1;
    i64 a2 = xmajor ? x2 : y2, b2 = xmajor ? y2 : x2;
    if (a2 < a1) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    u64 da = static_cast<u64>(a2 - a1);
    u64 db = static_cast<u64>(std::llabs(b2 - b1));
    i64 sb = b2 < b1 ? -1 : 1;
    i64 limit = xmajor ? s.width : s.height;
    i64 lo = std::max<i64>(0, -a1);
    i64 hi = std::min<i64>(static_cast<i64>(da), limit - 1 - a1);
    if (lo > hi) return;
    if (da == 0) {
        plotaxis(s, xmajor, a1, b1, c, thick);
        return;
    }
    constexpr u64 small = u64{1} << 31;
    if (static_cast<u64>(hi) < small && da < small) {
        // The same offsets carried from pixel to pixel: one division for the
        // first, then the remainder grows by db, which is at most da. The
        // bounds keep every product below 2^62.
        u64 p = static_cast<u64>(lo) * db;
        u64 q = p / da, r = p % da;
        for (i64 i = lo;;) {
            const i64 step = static_cast<i64>(q + (2 * r >= da ? 1 : 0));
            plotaxis(s, xmajor, a1 + i, b1 + sb * step, c, thick);
            if (++i > hi) break;
            r += db;
            if (r >= da) r -= da, ++q;
        }
        return;
    }
    for (i64 i = lo; i <= hi; ++i) {
        // Minor offset: i * db / da rounded half up, without overflow.
        u64 p = static_cast<u64>(i) * db;
        i64 step = static_cast<i64>(p / da + (2 * (p % da) + da) / (2 * da));
        plotaxis(s, xmajor, a1 + i, b1 + sb * step, c, thick);
    }
}

bool iswide(const Surface& s) { return s.linewidth >= 2; }

u64 isqrt(u64 n) {
    u64 r = static_cast<u64>(std::sqrt(static_cast<long double>(n)));
    while (r > 0 && r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r;
}

// The midpoint circle's x at height t in the octant where x >= t: the
// largest x with x*x - x + t*t < r*r.
i64 circlex(i64 r, i64 t) {
    i64 rest = r * r - t * t;
    if (rest <= 0) return 0;
    i64 x = static_cast<i64>(isqrt(static_cast<u64>(rest)));
    while (x > 0 && x * x - x >= rest) --x;
    while ((x + 1) * x < rest) ++x;
    return x;
}

// Half-width of the ellipse with radii rx+1/2, ry+1/2 at row dy (|dy| <= ry),
// -1 outside it.
i64 ellipsehalfwidth(i64 rx, i64 ry, i64 dy) {
    if (dy < -ry || dy > ry) return -1;
    i64 a = 2 * rx + 1, b = 2 * ry + 1;
    if (a <= 32769 && b <= 32769) {
        // Exact: the largest x with 4 x^2 b^2 + 4 dy^2 a^2 <= a^2 b^2.
        u64 a2 = static_cast<u64>(a * a), b2 = static_cast<u64>(b * b);
        u64 lim = a2 * b2 - 4 * static_cast<u64>(dy * dy) * a2;
        return static_cast<i64>(isqrt(lim / (4 * b2)));
    }
    long double la = static_cast<long double>(a), lb = static_cast<long double>(b);
    long double d2 = 2.0L * static_cast<long double>(dy);
    return static_cast<i64>(std::floor(la * std::sqrt((lb - d2) * (lb + d2)) / (2.0L * lb)));
}

// Stroked text scale at size n: x by 2n/7, y by 3n/8 (a condensed
// face, so a six-character score fits an 80-pixel column and the longest
// line of the score band fits the screen at size 2).
struct Scale {
    i64 xnum, xden, ynum, yden;
};
Scale strokescale(int size) { return Scale{2 * size, 7, 3 * size, 8}; }

i64 scaled(i64 v, i64 num, i64 den) { return floordiv(2 * v * num + den, 2 * den); }

int clampsize(int size) { return std::clamp(size, 1, MAXTEXTSIZE); }

void bitmaptext(Surface& s, i64 x, i64 y, std::string_view text, int n) {
    i64 cell = 8 * n;
    if (y >= s.height || y + cell <= 0) return;
    for (size_t i = 0; i < text.size(); ++i) {
        i64 cx = x + cell * static_cast<i64>(i);
        if (cx >= s.width) break;
        if (cx + cell <= 0) continue;
        const uint8_t* g = bitmapglyph8x8(static_cast<unsigned char>(text[i]));
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 8; ++k)
                if (g[r] & (0x80 >> k))
                    for (int dy = 0; dy < n; ++dy)
                        for (int dx = 0; dx < n; ++dx) plot(s, cx + k * n + dx, y + r * n + dy, s.color);
    }
}

void stroketext(Surface& s, i64 x, i64 y, std::string_view text, int n) {
    Scale sc = strokescale(n);
    i64 top = triplextop();
    if (y >= s.height || y + scaled(triplexbottom() - top, sc.ynum, sc.yden) < 0) return;
    i64 pen = 0;  // font units from the start of the text
    for (char ch : text) {
        StrokeGlyph g = triplexglyph(static_cast<unsigned char>(ch));
        i64 startx = x + scaled(pen, sc.xnum, sc.xden);
        if (startx >= s.width) break;  // ink never starts left of the pen
        bool down = false;
        i64 px = 0, py = 0;
        for (int p = 0; p < g.count; ++p) {
            int vx = g.points[2 * p], vy = g.points[2 * p + 1];
            if (vx == -128) {
                down = false;
                continue;
            }
            i64 qx = x + scaled(pen + vx - g.left, sc.xnum, sc.xden);
            i64 qy = y + scaled(vy - top, sc.ynum, sc.yden);
            if (down && std::min(px, qx) >= 0 && std::min(py, qy) >= 0 && std::max(px, qx) < s.width &&
                std::max(py, qy) < s.height)
                // Text strokes are short: no clipping, no test per pixel.
                insideline<false>(s.pixels, s.width, static_cast<int>(px), static_cast<int>(py), static_cast<int>(qx),
                                  static_cast<int>(qy), s.color & Surface::INDEXMASK);
            else if (down)
                drawline(s, px, py, qx, qy, s.color, false);
            else
                plot(s, qx, qy, s.color);
            px = qx;
            py = qy;
            down = true;
        }
        pen += g.right - g.left;
    }
}

}  // namespace

void setcolor(Surface& s, int color) { s.color = static_cast<uint8_t>(color); }

// Only the two widths exist; anything but 3 draws thin lines.
void setlinestyle(Surface& s, int thickness) { s.linewidth = thickness == 3 ? 3 : 1; }

void line(Surface& s, int x1, int y1, int x2, int y2) {
    const bool wide = iswide(s);
    const int e = wide ? 1 : 0;
    // On the screen with its width, and short enough for int arithmetic.
    if (std::min(x1, x2) >= e && std::min(y1, y2) >= e && std::max(x1, x2) < s.width - e &&
        std::max(y1, y2) < s.height - e) {
        const uint8_t c = s.color & Surface::INDEXMASK;
        if (wide)
            insideline<true>(s.pixels, s.width, x1, y1, x2, y2, c);
        else
            insideline<false>(s.pixels, s.width, x1, y1, x2, y2, c);
        return;
    }
    drawline(s, x1, y1, x2, y2, s.color, wide);
}

void circle(Surface& s, int x, int y, int radius) {
    if (radius < 0) return;
    i64 cx = x, cy = y, r = radius;
    bool wide = iswide(s);
    uint8_t c = s.color;
    if (cx + r + 1 < 0 || cy + r + 1 < 0 || cx - r - 1 >= s.width || cy - r - 1 >= s.height) return;
    if (r == 0) {
        plotaxis(s, true, cx, cy, c, wide);
        plotaxis(s, false, cy, cx, c, wide);
        return;
    }
    // The octant runs from t = 0 to the last t with circlex(t) >= t.
    i64 lo = 0, hi = r;
    while (lo < hi) {
        i64 mid = lo + (hi - lo + 1) / 2;
        if (circlex(r, mid) >= mid)
            lo = mid;
        else
            hi = mid - 1;
    }
    i64 tmax = lo;
    // Each of the eight mirror images walks only the t whose pixel row (or
    // column) is on screen; the width goes across the image's main axis.
    for (int side = 0; side < 2; ++side) {
        i64 sign = side == 0 ? 1 : -1;
        // Steep images (cx +- x, cy + sign t): t along y.
        i64 tlo = std::max<i64>(0, sign > 0 ? -cy : cy - (s.height - 1));
        i64 thi = std::min<i64>(tmax, sign > 0 ? s.height - 1 - cy : cy);
        for (i64 t = tlo; t <= thi; ++t) {
            i64 cxoff = circlex(r, t);
            plotaxis(s, false, cy + sign * t, cx + cxoff, c, wide);
            plotaxis(s, false, cy + sign * t, cx - cxoff, c, wide);
        }
        // Flat images (cx + sign t, cy +- x): t along x.
        tlo = std::max<i64>(0, sign > 0 ? -cx : cx - (s.width - 1));
        thi = std::min<i64>(tmax, sign > 0 ? s.width - 1 - cx : cx);
        for (i64 t = tlo; t <= thi; ++t) {
            i64 cyoff = circlex(r, t);
            plotaxis(s, true, cx + sign * t, cy + cyoff, c, wide);
            plotaxis(s, true, cx + sign * t, cy - cyoff, c, wide);
        }
    }
}

void setfillstyle(Surface& s, int color) { s.fillcolor = static_cast<uint8_t>(color); }

// Scanline fill of the 4-connected region; a visited map keeps it finite
// whatever the fill colour is.
void floodfill(Surface& s, int x, int y, int border) {
    uint8_t edge = static_cast<uint8_t>(border) & Surface::INDEXMASK;
    if (!s.onscreen(x, y) || s.getpixel(x, y) == edge) return;
    int w = s.width, h = s.height;
    // One bit a pixel: a screen's worth is small enough to be made for
    // every fill.
    std::vector<uint64_t> seen((static_cast<size_t>(w) * static_cast<size_t>(h) + 63) / 64, 0);
    auto isseen = [&](int px, int py) {
        const size_t i = static_cast<size_t>(py) * w + px;
        return (seen[i / 64] >> (i % 64) & 1) != 0;
    };
    auto open = [&](int px, int py) { return !isseen(px, py) && s.pixels[py * w + px] != edge; };
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        auto [sx, sy] = stack.back();
        stack.pop_back();
        if (!open(sx, sy)) continue;
        int left = sx, right = sx;
        while (left > 0 && open(left - 1, sy)) --left;
        while (right < w - 1 && open(right + 1, sy)) ++right;
        for (int px = left; px <= right; ++px) {
            const size_t i = static_cast<size_t>(sy) * w + px;
            seen[i / 64] |= uint64_t{1} << (i % 64);
            s.putpixel(px, sy, s.fillcolor);
        }
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= h) continue;
            // One seed per run of open pixels in the neighbouring row.
            for (int px = left; px <= right; ++px)
                if (open(px, ny) && (px == left || !open(px - 1, ny))) stack.emplace_back(px, ny);
        }
    }
}

// The outline is the ring of pixels of the filled shape that touch the
// outside (4-neighbours), one pixel wide whatever the line width.
void fillellipse(Surface& s, int x, int y, int xradius, int yradius) {
    if (xradius < 0 || yradius < 0) return;
    i64 cx = x, cy = y, rx = xradius, ry = yradius;
    i64 rowlo = std::max<i64>(cy - ry, 0), rowhi = std::min<i64>(cy + ry, s.height - 1);
    if (cx + rx < 0 || cx - rx >= s.width) return;
    for (i64 py = rowlo; py <= rowhi; ++py) {
        i64 dy = py - cy;
        i64 w = ellipsehalfwidth(rx, ry, dy);
        i64 inner = std::min({ellipsehalfwidth(rx, ry, dy - 1), ellipsehalfwidth(rx, ry, dy + 1), w - 1});
        i64 xlo = std::max<i64>(cx - w, 0), xhi = std::min<i64>(cx + w, s.width - 1);
        for (i64 px = xlo; px <= xhi; ++px) plot(s, px, py, std::llabs(px - cx) <= inner ? s.fillcolor : s.color);
    }
}

void settextstyle(Surface& s, TextFont font, int size) {
    s.font = font;
    s.textsize = clampsize(size);
}

// Text is always drawn one pixel thin, so its pixels do not depend on the
// line width and an erase in colour 0 hits exactly the same ones.
void outtextxy(Surface& s, int x, int y, std::string_view text) {
    int n = clampsize(s.textsize);
    if (s.font == TextFont::Triplex)
        stroketext(s, x, y, text, n);
    else
        bitmaptext(s, x, y, text, n);
}

int textwidth(const Surface& s, std::string_view text) {
    int n = clampsize(s.textsize);
    i64 w = 0;
    if (s.font == TextFont::Triplex) {
        i64 units = 0;
        for (char ch : text) {
            StrokeGlyph g = triplexglyph(static_cast<unsigned char>(ch));
            units += g.right - g.left;
        }
        Scale sc = strokescale(n);
        w = scaled(units, sc.xnum, sc.xden);
    } else {
        w = static_cast<i64>(text.size()) * 8 * n;
    }
    return static_cast<int>(std::min<i64>(w, INT32_MAX));
}

int textheight(const Surface& s, std::string_view) {
    int n = clampsize(s.textsize);
    if (s.font == TextFont::Triplex) {
        Scale sc = strokescale(n);
        return static_cast<int>(scaled(triplexbottom() - triplextop(), sc.ynum, sc.yden) + 1);
    }
    return 8 * n;
}

void setpalette(Surface& s, int entry, int egacolor) {
    if (entry < 0 || entry > 15) return;
    uint8_t v = static_cast<uint8_t>(egacolor & 63);
    if (s.palette[entry] == v) return;
    s.palette[entry] = v;
    ++s.palettechanges;
}

void setrgbpalette(Surface& s, int reg, int r, int g, int b) {
    if (reg < 0 || reg > 255) return;
    Rgb v{static_cast<uint8_t>(r & 255), static_cast<uint8_t>(g & 255), static_cast<uint8_t>(b & 255)};
    Rgb& cur = s.registers[reg];
    if (cur.r == v.r && cur.g == v.g && cur.b == v.b) return;
    cur = v;
    ++s.palettechanges;
}

void getpalette(const Surface& s, uint8_t entries[16]) {
    for (int i = 0; i < 16; ++i) entries[i] = s.palette[i];
}

}  // namespace quorl
