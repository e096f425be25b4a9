/*
 * Turns a PcxImage into the bytes of an 8-bit palette PNG held in memory, using libpng. encodePng
 * sends libpng's output through appendBytes into a vector. pngBytes checks the size and encodes.
 * writePng hands those bytes to writeFileReplacing.
 */
#include <png.h>
#include <csetjmp>

#include "core/vorn/file_io.h"
#include "core/vorn/pcx.h"

namespace vorn::companion {
namespace {

// libpng calls this for each piece of output; the io pointer is the vector given to
// png_set_write_fn, so the PNG builds up in memory.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// The output is a vector in memory, so there is nothing to flush.
void noFlush(png_structp) {}

// Kept apart from C++ objects with destructors: libpng reports errors by longjmp.
bool encodePng(const PcxImage& image, std::vector<uint8_t>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // If libpng fails later, it longjmps back here with a non-zero value; the structures are freed
    // and the caller throws away whatever reached `out`.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendBytes, noFlush);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // libpng gets all 256 entries, so any index a pixel holds has a colour.
    png_color colors[256];
    for (int i = 0; i < 256; ++i) {
        colors[i].red = image.palette()[size_t(i) * 3];
        colors[i].green = image.palette()[size_t(i) * 3 + 1];
        colors[i].blue = image.palette()[size_t(i) * 3 + 2];
    }
    png_set_PLTE(png, info, colors, 256);
    png_write_info(png, info);
    // Each row is `width` bytes, one palette index per pixel, which is the layout that 8-bit
    // PNG_COLOR_TYPE_PALETTE expects.
    for (int y = 0; y < image.height(); ++y) png_write_row(png, const_cast<png_bytep>(image.row(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<uint8_t> pngBytes(const PcxImage& image, std::string* error) {
    auto failWith = [&](const char* why) {
        if (error) *error = why;
        return std::vector<uint8_t>();
    };
    // A default-built 0x0 image is stopped here, before libpng sees it.
    if (!PcxImage::validSize(image.width(), image.height())) return failWith("empty image");
    std::vector<uint8_t> bytes;
    if (!encodePng(image, &bytes)) return failWith("PNG encoding failed");
    return bytes;
}

bool writePng(const PcxImage& image, const std::filesystem::path& path, std::string* error) {
    const std::vector<uint8_t> bytes = pngBytes(image, error);
    // A successful PNG is never empty, so an empty result means failure, and pngBytes has already
    // filled in `error`.
    if (bytes.empty()) return false;
    if (!writeFileReplacing(path, bytes)) {
        if (error) *error = "cannot write the file";
        return false;
    }
    return true;
}

}  // namespace vorn::companion
