#include <png.h>

#include "platform/files.h"
#include "platform/headless/headless.h"

namespace quorl {

namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void noflush(png_structp) {}

// The picture as PNG bytes; false if libpng gave up.
bool encodepng(const Surface& s, int level, std::string& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append, noflush);
    if (level >= 0) png_set_compression_level(png, level);
    // The exact indices, with what each of the 16 shows in this mode.
    constexpr int colors = 16;
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < colors; ++i) {
        Rgb c = shownrgb(s, i);
        palette[i] = png_color{c.r, c.g, c.b};
    }
    png_set_PLTE(png, info, palette, colors);
    png_write_info(png, info);
    for (int y = 0; y < s.height; ++y)
        png_write_row(png, const_cast<png_bytep>(s.pixels + static_cast<size_t>(y) * static_cast<size_t>(s.width)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writepng(const Surface& s, const std::string& path, std::string& error, int level) {
    // Made whole in memory first, then written as saves are: a failure
    // keeps what was at the path.
    std::string data;
    std::string why = "the picture could not be made";
    if (encodepng(s, level, data) && writewhole(path, data, why)) return true;
    error = "cannot write " + path + " (" + why + ")";
    return false;
}

}  // namespace quorl
