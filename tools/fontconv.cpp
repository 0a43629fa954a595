// Converts the font data the build found on this machine into C++ tables:
//   fontconv BITMAP5X8.psfu.gz CONSOLE8X16.psfu.gz TRIPLEX.jhf OUTDIR
// writes OUTDIR/fontdata.h and OUTDIR/fontdata.cpp. The program links the
// tables in, so it reads no font file when it runs.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

std::vector<uint8_t> readgzip(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) fail("cannot open " + path);
    std::vector<uint8_t> data;
    uint8_t buf[16384];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
    bool bad = n < 0;
    gzclose(f);
    if (bad || data.empty()) fail("cannot read " + path);
    return data;
}

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    if (at + 4 > d.size()) fail("truncated font header");
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

// A console font: glyph bitmaps (rows of whole bytes, bit 7 leftmost) and the
// glyph that shows each code point.
struct Psf {
    unsigned width = 0, height = 0, rowbytes = 0, charsize = 0, count = 0;
    std::vector<uint8_t> glyphs;
    std::map<uint32_t, unsigned> glyphof;

    const uint8_t* glyph(uint32_t codepoint) const {
        auto it = glyphof.find(codepoint);
        if (it == glyphof.end()) return nullptr;
        return glyphs.data() + size_t(it->second) * charsize;
    }
};

// Decodes one UTF-8 sequence of a PSF2 table entry.
uint32_t utf8(const std::vector<uint8_t>& d, size_t& i, size_t end) {
    uint8_t b = d[i++];
    int more = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    uint32_t c = more == 0 ? b : more == 1 ? b & 0x1Fu : more == 2 ? b & 0x0Fu : b & 0x07u;
    for (; more > 0 && i < end; --more) c = c << 6 | (d[i++] & 0x3Fu);
    return c;
}

Psf readpsf(const std::string& path) {
    std::vector<uint8_t> d = readgzip(path);
    Psf f;
    size_t table = 0;
    bool psf2 = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        uint8_t mode = d[2];
        f.charsize = d[3];
        f.height = f.charsize;
        f.width = 8;
        f.rowbytes = 1;
        f.count = (mode & 1) ? 512 : 256;
        if (!(mode & 6)) fail(path + ": no unicode table");
        f.glyphs.assign(d.begin() + 4, d.begin() + 4 + std::min(d.size() - 4, size_t(f.count) * f.charsize));
        table = 4 + size_t(f.count) * f.charsize;
    } else if (d.size() >= 32 && le32(d, 0) == 0x864ab572u) {
        psf2 = true;
        uint32_t headersize = le32(d, 8), flags = le32(d, 12);
        f.count = le32(d, 16);
        f.charsize = le32(d, 20);
        f.height = le32(d, 24);
        f.width = le32(d, 28);
        f.rowbytes = (f.width + 7) / 8;
        if (!(flags & 1)) fail(path + ": no unicode table");
        if (f.charsize != f.rowbytes * f.height || f.count > 65536) fail(path + ": odd glyph size");
        table = headersize + size_t(f.count) * f.charsize;
        if (table > d.size()) fail(path + ": truncated");
        f.glyphs.assign(d.begin() + headersize, d.begin() + static_cast<std::ptrdiff_t>(table));
    } else {
        fail(path + ": not a PSF font");
    }
    if (f.glyphs.size() != size_t(f.count) * f.charsize) fail(path + ": truncated");

    // Each glyph's entry lists single code points, then (after a start mark)
    // sequences, which a one-byte text never needs; the first glyph found
    // for a code point wins.
    size_t i = table;
    for (unsigned g = 0; g < f.count && i < d.size(); ++g) {
        bool sequences = false;
        if (psf2) {
            size_t end = i;
            while (end < d.size() && d[end] != 0xFF) ++end;
            while (i < end) {
                if (d[i] == 0xFE) {
                    sequences = true;
                    ++i;
                    continue;
                }
                uint32_t c = utf8(d, i, end);
                if (!sequences) f.glyphof.emplace(c, g);
            }
            i = end + 1;
        } else {
            for (; i + 1 < d.size(); i += 2) {
                uint32_t c = d[i] | d[i + 1] << 8;
                if (c == 0xFFFF) break;
                if (c == 0xFFFE)
                    sequences = true;
                else if (!sequences)
                    f.glyphof.emplace(c, g);
            }
            i += 2;
        }
    }
    return f;
}

// Code points of the PC character set for bytes 128..255, so the console can
// show the line-drawing and accented characters of old text screens.
constexpr uint16_t pc437high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

uint32_t codepointof(unsigned byte) { return byte < 128 ? byte : pc437high[byte - 128]; }

// One byte per row, bit 7 leftmost; the glyph is shifted right by offset
// inside an 8-pixel cell.
std::vector<uint8_t> cells(const Psf& f, unsigned rows, unsigned offset, unsigned first, unsigned last) {
    if (f.height != rows || f.width + offset > 8) fail("font has the wrong size");
    std::vector<uint8_t> out(256 * rows, 0);
    for (unsigned c = first; c <= last; ++c) {
        const uint8_t* g = f.glyph(codepointof(c));
        if (!g) {
            if (c >= 32 && c < 127) fail("font lacks character " + std::to_string(c));
            continue;
        }
        for (unsigned r = 0; r < rows; ++r) out[c * rows + r] = static_cast<uint8_t>(g[r * f.rowbytes] >> offset);
    }
    return out;
}

// A stroked glyph in Hershey units (y downwards): its left and right
// bearings and its points; a pen lift is marked by x == -128.
struct Stroke {
    int left = 0, right = 0;
    std::vector<int> points;
};

// The Hershey text format: per glyph a 5-column number, a 3-column count of
// coordinate pairs, then the pairs as letters offset from 'R'; " R" lifts the
// pen. Long glyphs may continue on the next line.
std::vector<Stroke> readhershey(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail("cannot open " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text;
    for (char ch : ss.str())
        if (ch != '\n' && ch != '\r') text += ch;
    std::vector<Stroke> glyphs;
    size_t i = 0;
    while (i < text.size()) {
        if (text.size() - i < 10) {
            if (text.find_first_not_of(' ', i) == std::string::npos) break;
            fail(path + ": truncated glyph");
        }
        int pairs = std::stoi(text.substr(i + 5, 3));
        i += 8;
        if (pairs < 1 || text.size() - i < size_t(pairs) * 2) fail(path + ": truncated glyph");
        Stroke s;
        s.left = text[i] - 'R';
        s.right = text[i + 1] - 'R';
        for (int p = 1; p < pairs; ++p) {
            const char* q = &text[i + 2 * size_t(p)];
            if (q[0] == ' ' && q[1] == 'R') {
                s.points.push_back(-128);
                s.points.push_back(0);
            } else {
                s.points.push_back(q[0] - 'R');
                s.points.push_back(q[1] - 'R');
            }
        }
        i += size_t(pairs) * 2;
        // A glyph whose ink runs past its right bound (the triplex J has no
        // width at all) gets a right margin as wide as its left one.
        int inkleft = s.left, inkright = s.right;
        bool ink = false;
        for (size_t p = 0; p < s.points.size(); p += 2) {
            if (s.points[p] == -128) continue;
            inkleft = ink ? std::min(inkleft, s.points[p]) : s.points[p];
            inkright = ink ? std::max(inkright, s.points[p]) : s.points[p];
            ink = true;
        }
        if (ink && inkright > s.right) s.right = inkright + std::max(0, inkleft - s.left);
        glyphs.push_back(std::move(s));
    }
    if (glyphs.size() < 95) fail(path + ": fewer than 95 glyphs");
    glyphs.resize(95);
    return glyphs;
}

void writebytes(std::ostream& o, const std::vector<uint8_t>& v, unsigned perrow) {
    for (size_t i = 0; i < v.size(); ++i) {
        if (i % perrow == 0) o << "    ";
        o << static_cast<unsigned>(v[i]) << (i + 1 < v.size() ? "," : "");
        o << ((i + 1) % perrow == 0 || i + 1 == v.size() ? "\n" : " ");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: fontconv BITMAP5X8.psfu.gz CONSOLE8X16.psfu.gz TRIPLEX.jhf OUTDIR\n");
        return 2;
    }
    try {
        Psf small = readpsf(argv[1]);
        Psf console = readpsf(argv[2]);
        std::vector<Stroke> triplex = readhershey(argv[3]);

        // The 5-pixel glyphs mostly use four columns; two blank columns on
        // the left centre them in the 8-pixel cell.
        std::vector<uint8_t> bitmap = cells(small, 8, 2, 32, 126);
        std::vector<uint8_t> consolecells = cells(console, 16, 0, 32, 255);

        int top = 0, bottom = 0;
        bool any = false;
        std::vector<int> points;
        std::vector<size_t> firsts;
        for (const Stroke& s : triplex) {
            firsts.push_back(points.size() / 2);
            for (size_t p = 0; p < s.points.size(); p += 2) {
                if (s.points[p] != -128) {
                    int y = s.points[p + 1];
                    if (!any || y < top) top = y;
                    if (!any || y > bottom) bottom = y;
                    any = true;
                }
            }
            points.insert(points.end(), s.points.begin(), s.points.end());
        }
        firsts.push_back(points.size() / 2);

        std::string dir = argv[4];
        std::ofstream h(dir + "/fontdata.h");
        h << "// Generated by tools/fontconv from the font packages; do not edit.\n"
             "#pragma once\n\n#include <cstdint>\n\nnamespace quorl::fontdata {\n\n"
             "extern const uint8_t bitmap8x8[256][8];\n"
             "extern const uint8_t console8x16[256][16];\n\n"
             "// Stroked face for characters 32..126, in font units with y downwards.\n"
             "struct StrokeEntry {\n    int8_t left, right;\n    uint16_t first, count;\n};\n"
             "extern const StrokeEntry triplexglyphs[95];\n"
             "// x, y pairs; x == -128 lifts the pen.\n"
             "extern const int8_t triplexpoints[];\n"
             "constexpr int triplextop = "
          << top << ";\nconstexpr int triplexbottom = " << bottom << ";\n\n}  // namespace quorl::fontdata\n";

        std::ofstream c(dir + "/fontdata.cpp");
        c << "// Generated by tools/fontconv from the font packages; do not edit.\n"
             "#include \"fontdata.h\"\n\nnamespace quorl::fontdata {\n\n";
        c << "// spleen 5x8\nconst uint8_t bitmap8x8[256][8] = {\n";
        writebytes(c, bitmap, 8);
        c << "};\n\n// spleen 8x16\nconst uint8_t console8x16[256][16] = {\n";
        writebytes(c, consolecells, 16);
        c << "};\n\n// Hershey triplex roman\nconst StrokeEntry triplexglyphs[95] = {\n";
        for (size_t g = 0; g < triplex.size(); ++g)
            c << "    {" << triplex[g].left << ", " << triplex[g].right << ", " << firsts[g] << ", "
              << firsts[g + 1] - firsts[g] << "},\n";
        c << "};\n\nconst int8_t triplexpoints[] = {\n";
        for (size_t p = 0; p < points.size(); p += 2) {
            if (p % 16 == 0) c << "    ";
            c << points[p] << ", " << points[p + 1] << ",";
            c << ((p + 2) % 16 == 0 || p + 2 == points.size() ? "\n" : " ");
        }
        if (points.empty()) c << "    0\n";
        c << "};\n\n}  // namespace quorl::fontdata\n";
        if (!h || !c) fail("cannot write to " + dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fontconv: %s\n", e.what());
        return 1;
    }
    return 0;
}
