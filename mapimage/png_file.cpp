/*
 * Encodes an RgbaImage to PNG bytes in memory through libpng's write interface, and decodes PNG
 * bytes into an RgbaImage through libpng's simplified read interface. encodePng checks the image's
 * size before encode runs and reports any failure as an empty vector. writePng turns that empty
 * vector into an error message before writing the file.
 */
#include "mapimage/png_file.h"

#include <png.h>

#include <csetjmp>
#include <system_error>

#include "core/binary_file.h"

namespace vorn::mapimage {
namespace {

// libpng's write callback: the I/O pointer is the output vector that encode hands to
// png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Bytes go straight into memory, so there is nothing to flush.
void noFlush(png_structp) {}

// Kept apart from C++ objects with destructors: libpng reports errors by longjmp.
bool encode(const RgbaImage& image, std::vector<uint8_t>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Any libpng error jumps back here; bytes already appended stay in the vector, and encodePng
    // clears them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendBytes, noFlush);
    // Maps are large flat areas: quick compression loses little here.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed width * 4 bytes apart, as RgbaImage keeps them, with no padding.
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(image.pixels.data() + size_t(y) * size_t(image.width) * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<uint8_t> encodePng(const RgbaImage& image) {
    std::vector<uint8_t> bytes;
    // A 10 x 10 image needs exactly 400 bytes; a zero size, a buffer of another length or a failed
    // encode all give an empty vector.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != size_t(image.width) * size_t(image.height) * 4 || !encode(image, &bytes))
        bytes.clear();
    return bytes;
}

std::optional<RgbaImage> decodePng(const std::vector<uint8_t>& bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
    // Set after the header is read, so finish_read converts any PNG colour type to 8-bit RGBA.
    png.format = PNG_FORMAT_RGBA;
    // Only the header has been read so far; the product is taken in 64 bits so it cannot overflow,
    // and an oversized picture is refused before its pixels are allocated.
    if (int64_t(png.width) * png.height > MapPicture::kMaxPixels) {
        png_image_free(&png);
        return std::nullopt;
    }
    RgbaImage image;
    image.width = int(png.width);
    image.height = int(png.height);
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means packed rows, matching the buffer sized by PNG_IMAGE_SIZE for the
    // RGBA format.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

// error may be null; it is written only when the function returns false.
bool writePng(const RgbaImage& image, const std::filesystem::path& path, std::string* error) {
    const std::vector<uint8_t> bytes = encodePng(image);
    if (bytes.empty()) {
        if (error) *error = "PNG encoding failed";
        return false;
    }
    try {
        writeFileAtomically(path, bytes);
    } catch (const std::system_error& e) {
        if (error) *error = e.what();
        return false;
    }
    return true;
}

}  // namespace vorn::mapimage
