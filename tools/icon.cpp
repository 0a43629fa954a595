// Draws the program's icon, a colony's ant on black, from one set of shapes:
// an SVG, PNGs at the hicolor sizes and the pixels the window sets as its
// icon; with --web, the SVG and the PNGs a web app's manifest names.
// Usage: icon OUTDIR | icon --web OUTDIR
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// On a 256 x 256 canvas. The ant is colony 1's yellow of the 16-colour
// palette, its trail the same colour behind it.
constexpr double CANVAS = 256;
// Both inbackground() and the rx of the rectangle in svg() take the corner radius from here, so
// the PNGs and the SVG keep the same outline.
constexpr double CORNER = 36;
constexpr unsigned char ANT[3] = {0xFF, 0xFF, 0x55};
// The same colour as ANT, spelled for SVG; the two must change together or the SVG and the PNGs
// differ.
constexpr const char* ANTHEX = "#ffff55";

struct Ellipse {
    double cx, cy, rx, ry;
};
// A straight piece with round ends; width is the full thickness, half of it on either side of the
// line.
struct Stroke {
    double x1, y1, x2, y2, width;
};
struct Square {
    double x, y, size;
};

const Ellipse bodies[] = {
    {150, 70, 22, 20},   // head
    {140, 114, 15, 24},  // thorax
    {122, 176, 30, 42},  // abdomen
};

// Legs and antennae, each in two pieces, left then right.
const Stroke strokes[] = {
    {136, 100, 102, 78, 9},  {102, 78, 88, 44, 8},   {146, 102, 182, 88, 9},  {182, 88, 204, 58, 8},
    {134, 114, 94, 120, 9},  {94, 120, 62, 104, 8},  {146, 116, 186, 126, 9}, {186, 126, 216, 116, 8},
    {134, 126, 108, 154, 9}, {108, 154, 86, 196, 8}, {146, 128, 176, 160, 9}, {176, 160, 190, 204, 8},
    {142, 56, 128, 32, 6},   {128, 32, 104, 22, 6},  {160, 56, 180, 34, 6},   {180, 34, 206, 30, 6},
};

// The trail the ant leaves, pixel by pixel, fading out behind it.
const Square trail[] = {{92, 222, 14}, {70, 232, 12}, {48, 228, 10}, {30, 214, 8}};

bool inside(const Ellipse& e, double x, double y) {
    double dx = (x - e.cx) / e.rx, dy = (y - e.cy) / e.ry;
    return dx * dx + dy * dy <= 1;
}

// Projects the point onto the segment and compares squared distances, which saves a square root.
// Clamping t to 0..1 makes points beyond an end measure from that end, giving the round caps that
// svg() asks for with stroke-linecap. A width of 9 accepts squared distances up to 81 / 4 = 20.25,
// that is 4.5 units. The two end points must differ, since the squared length is a divisor.
bool inside(const Stroke& s, double x, double y) {
    double vx = s.x2 - s.x1, vy = s.y2 - s.y1;
    double t = std::clamp(((x - s.x1) * vx + (y - s.y1) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    double dx = x - (s.x1 + t * vx), dy = y - (s.y1 + t * vy);
    return dx * dx + dy * dy <= s.width * s.width / 4;
}

// The right and bottom edges are excluded, so squares that touch would share no point.
bool inside(const Square& q, double x, double y) {
    return x >= q.x && x < q.x + q.size && y >= q.y && y < q.y + q.size;
}

bool inbackground(double x, double y) {
    // The nearest point of the inner square 36..220. Along a straight side only one coordinate
    // moves, so (10, 128) is 26 away and inside; near a corner both move, so (10, 10) is about
    // 36.8 away and outside.
    double cx = std::clamp(x, CORNER, CANVAS - CORNER), cy = std::clamp(y, CORNER, CANVAS - CORNER);
    return x >= 0 && y >= 0 && x < CANVAS && y < CANVAS && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= CORNER * CORNER;
}

// All shapes have one colour, so overlaps need no drawing order and the first hit settles the
// answer.
bool onant(double x, double y) {
    for (const auto& e : bodies)
        if (inside(e, x, y)) return true;
    for (const auto& s : strokes)
        if (inside(s, x, y)) return true;
    for (const auto& q : trail)
        if (inside(q, x, y)) return true;
    return false;
}

// RGBA rows, each pixel the mean of 8 x 8 samples.
std::vector<unsigned char> render(int size) {
    constexpr int SUB = 8;
    std::vector<unsigned char> rgba(static_cast<size_t>(size) * size * 4);
    // Canvas units per pixel: 16 for a 16-pixel icon, 0.5 for a 512-pixel one.
    double scale = CANVAS / size;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            int back = 0, ant = 0;
            for (int sy = 0; sy < SUB; ++sy) {
                for (int sx = 0; sx < SUB; ++sx) {
                    // The added 0.5 puts each sample in the middle of its subcell, so the samples
                    // lie evenly within the pixel.
                    double x = (px + (sx + 0.5) / SUB) * scale, y = (py + (sy + 0.5) / SUB) * scale;
                    // Samples outside the rounded square count for neither total, which keeps ant
                    // <= back and each colour value within a byte.
                    if (!inbackground(x, y)) continue;
                    ++back;
                    if (onant(x, y)) ++ant;
                }
            }
            unsigned char* p = &rgba[(static_cast<size_t>(py) * size + px) * 4];
            // The colour is averaged over the covered samples only, as PNG's alpha is not
            // premultiplied; dividing by all 64 would darken the edges. With back 32 and ant 16,
            // blue is 85 * 16 / 32 = 42 and alpha 255 * 32 / 64 = 127. A pixel with no covered
            // sample skips the division.
            for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(back ? ANT[c] * ant / back : 0);
            p[3] = static_cast<unsigned char>(255 * back / (SUB * SUB));
        }
    }
    return rgba;
}

bool writepng(const std::string& path, int size, const std::vector<unsigned char>& rgba) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so this one branch cleans up for all the calls
    // below.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) png_write_row(png, &rgba[static_cast<size_t>(y) * size * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a failed close counts as a failed write.
    return std::fclose(f) == 0;
}

std::string svg() {
    char buf[256];
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
        "  <title>QUORL</title>\n";
    std::snprintf(buf, sizeof buf, "  <rect width=\"256\" height=\"256\" rx=\"%g\" fill=\"#000000\"/>\n", CORNER);
    out += buf;
    // The group's stroke is meant for the lines; the ellipses and squares turn it off, or an
    // outline would make them larger than in the PNGs.
    out += std::string("  <g fill=\"") + ANTHEX + "\" stroke=\"" + ANTHEX + "\" stroke-linecap=\"round\">\n";
    for (const auto& e : bodies) {
        std::snprintf(buf, sizeof buf, "    <ellipse cx=\"%g\" cy=\"%g\" rx=\"%g\" ry=\"%g\" stroke=\"none\"/>\n", e.cx,
                      e.cy, e.rx, e.ry);
        out += buf;
    }
    for (const auto& s : strokes) {
        std::snprintf(buf, sizeof buf, "    <line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" stroke-width=\"%g\"/>\n",
                      s.x1, s.y1, s.x2, s.y2, s.width);
        out += buf;
    }
    for (const auto& q : trail) {
        std::snprintf(buf, sizeof buf, "    <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" stroke=\"none\"/>\n",
                      q.x, q.y, q.size, q.size);
        out += buf;
    }
    out += "  </g>\n</svg>\n";
    return out;
}

bool writetext(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The close comes first in the condition so that it also happens after a short write.
    return std::fclose(f) == 0 && ok;
}

// The window's icon as a table of RGBA bytes.
std::string header(int size, const std::vector<unsigned char>& rgba) {
    std::string out = "// Made by tools/icon: the window's icon, RGBA rows.\n#pragma once\n\n";
    out += "constexpr int QUORLICONSIZE = " + std::to_string(size) + ";\n";
    out += "constexpr unsigned char quorlicon[] = {";
    for (size_t i = 0; i < rgba.size(); ++i) {
        // Sixteen bytes, four pixels, to a line.
        if (i % 16 == 0) out += "\n   ";
        out += " " + std::to_string(rgba[i]) + ",";
    }
    out += "\n};\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const bool web = argc == 3 && std::string(argv[1]) == "--web";
    if (argc != 2 && !web) {
        std::fprintf(stderr, "usage: icon OUTDIR | icon --web OUTDIR\n");
        return 2;
    }
    namespace fs = std::filesystem;
    std::string dir = argv[web ? 2 : 1];
    // Opening a file creates no directory, so OUTDIR must already exist.
    bool ok = writetext(dir + "/quorl.svg", svg());
    if (web) {
        // The sizes a web app's manifest names.
        for (int size : {192, 512})
            ok = writepng(dir + "/quorl-" + std::to_string(size) + ".png", size, render(size)) && ok;
        if (!ok) std::fprintf(stderr, "icon: cannot write into %s\n", dir.c_str());
        return ok ? 0 : 1;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        std::string sub = dir + "/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        fs::create_directories(sub);
        // The write stands before && ok, so one failed size doesn't stop the later ones.
        ok = writepng(sub + "/quorl.png", size, render(size)) && ok;
    }
    ok = writetext(dir + "/quorlicon.h", header(48, render(48))) && ok;
    if (!ok) std::fprintf(stderr, "icon: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
