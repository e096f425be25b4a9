/*
 * Reads, writes and draws 8-bit, single-plane, run-length coded PCX images whose 256-colour
 * palette sits at the end of the file. decode validates the 128-byte header and bounds the image
 * size against the data before allocating anything. It then expands the runs as one stream and
 * strips line padding. encode does the reverse, padding every line to an even length. The other
 * methods either edit the index pixels in place or convert them through the palette into a
 * 4-byte-per-pixel surface, clipping rectangles to the image or surface bounds.
 */
#include "core/vorn/pcx.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/format_error.h"
#include "core/input_file.h"
#include "core/vorn/file_io.h"
#include "core/platform.h"

namespace vorn::companion {
namespace {

constexpr size_t kHeaderSize = 128;
// One mark byte followed by 256 RGB triples: 1 + 768.
constexpr size_t kPaletteBlock = 769;
constexpr uint8_t kPaletteMark = 0x0C;
// One run of two bytes gives at most 63 pixels.
constexpr uint64_t kMaxExpansion = 32;

uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Only narrows the edges into 0..width and 0..height. The result may be empty or inverted, which
// callers check before using it.
PcxRect clip(PcxRect r, int width, int height) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width);
    r.bottom = std::min(r.bottom, height);
    return r;
}

}  // namespace

const char* describe(PcxResult r) {
    switch (r) {
        case PcxResult::Ok:
            return "no error";
        case PcxResult::CannotRead:
            return "cannot read the file";
        case PcxResult::TooShort:
            return "file shorter than a PCX header";
        case PcxResult::NotPcx:
            return "not a PCX file";
        case PcxResult::Unsupported:
            return "not an 8-bit single-plane RLE PCX image";
        case PcxResult::BadSize:
            return "bad image size in header";
        case PcxResult::TooLarge:
            return "declared image size too large for the file, or above 64 mega-pixels";
        case PcxResult::ShortData:
            return "pixel data ends before the last row";
        case PcxResult::MissingPalette:
            return "256-colour palette missing";
        case PcxResult::CannotWrite:
            return "cannot write the file";
    }
    return "unknown error";
}

bool Surface::valid() const {
    // A row must hold 4 bytes per pixel, so a stride of exactly width*4 passes while anything
    // smaller fails.
    return pixels != nullptr && width >= 0 && height >= 0 && int64_t(stride) >= int64_t(width) * 4;
}

Palette greyPalette() {
    Palette p{};
    // Index i maps to the grey (i, i, i).
    for (int i = 0; i < 256; ++i) p[size_t(i) * 3] = p[size_t(i) * 3 + 1] = p[size_t(i) * 3 + 2] = uint8_t(i);
    return p;
}

bool PcxImage::validSize(int64_t width, int64_t height) {
    // Takes 64-bit values so header sums such as xMax - xMin + 1 and the product width * height
    // cannot overflow before they are checked.
    return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide &&
           width * height <= kMaxPixels;
}

PcxImage::PcxImage(int width, int height, const Palette& palette, uint8_t fill)
    : width_(width), height_(height), palette_(palette) {
    if (!validSize(width, height)) throw std::invalid_argument("bad PCX image size");
    pixels_.assign(size_t(width) * size_t(height), fill);
    // The leading palette bytes are copied into the EGA palette, as many as it holds, so a new
    // image's header carries a plausible one.
    std::memcpy(extras_.egaPalette.data(), palette.data(), extras_.egaPalette.size());
}

PcxResult PcxImage::decode(std::span<const uint8_t> file, PcxImage& out) {
    if (file.size() < kHeaderSize) return PcxResult::TooShort;
    const uint8_t* h = file.data();
    if (h[0] != 0x0A) return PcxResult::NotPcx;
    // Byte 2 is the encoding (1 for run-length), byte 3 the bits per pixel and byte 65 the number
    // of planes.
    if (h[2] != 1 || h[3] != 8 || h[65] != 1) return PcxResult::Unsupported;
    const int xMin = le16(h + 4), yMin = le16(h + 6), xMax = le16(h + 8), yMax = le16(h + 10);
    if (xMax < xMin || yMax < yMin) return PcxResult::BadSize;
    // The bounds are inclusive, so xMin 0 with xMax 319 gives width 320.
    const int64_t width = int64_t(xMax) - xMin + 1, height = int64_t(yMax) - yMin + 1;
    const size_t bytesPerLine = le16(h + 66);
    if (int64_t(bytesPerLine) < width) return PcxResult::BadSize;
    // The palette must take the last 769 bytes and begin with 0x0C. Everything between the header
    // and it is pixel data.
    if (file.size() < kHeaderSize + kPaletteBlock || file[file.size() - kPaletteBlock] != kPaletteMark)
        return PcxResult::MissingPalette;
    const size_t dataSize = file.size() - kHeaderSize - kPaletteBlock;
    // Checked before anything is allocated: the data could not fill more than this, and the lines
    // are decoded with their padding, so a narrow image with huge lines counts at its full width.
    const uint64_t encoded = uint64_t(bytesPerLine) * uint64_t(height);
    // Every data byte expands to at most 32 pixels. For example, 2000 data bytes cover at most
    // 64000 bytes, so a header declaring 1000 lines of 100 bytes is refused before any allocation.
    if (!validSize(width, height) || encoded > uint64_t(kMaxPixels) || encoded > uint64_t(dataSize) * kMaxExpansion)
        return PcxResult::TooLarge;

    std::vector<uint8_t> pixels(encoded);
    const uint8_t* p = file.data() + kHeaderSize;
    const uint8_t* const pEnd = p + dataSize;
    uint8_t* o = pixels.data();
    uint8_t* const oEnd = o + encoded;
    // Runs may cross line ends (some painters write them so); the data is one stream.
    while (o < oEnd) {
        if (p >= pEnd) return PcxResult::ShortData;
        // A byte below 0xC0 is one pixel. From 0xC0 up, its low 6 bits count how often the next
        // byte repeats.
        const uint8_t c = *p++;
        if (c < 0xC0) {
            *o++ = c;
            continue;
        }
        if (p >= pEnd) return PcxResult::ShortData;
        // A run longer than the space left is cut short, so the output never overflows. A count of
        // 0 writes nothing but still consumes its value byte.
        const size_t n = std::min<size_t>(c & 0x3F, size_t(oEnd - o));
        std::memset(o, *p++, n);
        o += n;
    }
    if (bytesPerLine != size_t(width)) {
        for (int64_t y = 1; y < height; ++y)
            std::memmove(pixels.data() + y * width, pixels.data() + y * int64_t(bytesPerLine), size_t(width));
        pixels.resize(size_t(width * height));
    }

    // out is touched only after full success, so a failed decode leaves it as it was.
    out.width_ = int(width);
    out.height_ = int(height);
    out.pixels_ = std::move(pixels);
    // The last 768 bytes are the RGB palette, three bytes per index.
    std::memcpy(out.palette_.data(), file.data() + file.size() - 768, 768);
    out.extras_.hDpi = le16(h + 12);
    out.extras_.vDpi = le16(h + 14);
    std::memcpy(out.extras_.egaPalette.data(), h + 16, 48);
    out.extras_.paletteInfo = le16(h + 68);
    out.extras_.hScreen = le16(h + 70);
    out.extras_.vScreen = le16(h + 72);
    return PcxResult::Ok;
}

PcxResult PcxImage::read(const std::filesystem::path& path, PcxImage& out) {
    std::vector<uint8_t> bytes;
    // The read is bounded by kPictureLimit, so an oversized file fails as CannotRead before decode
    // sees it.
    if (!readWholeFile(path, bytes, uint64_t(kPictureLimit.bytes))) return PcxResult::CannotRead;
    return decode(bytes, out);
}

PcxImage PcxImage::load(const std::filesystem::path& path) {
    PcxImage img;
    const PcxResult r = read(path, img);
    // Hands the description to fail, with the file's path in UTF-8 as context.
    if (r != PcxResult::Ok) fail(describe(r), FormatContext{platform::utf8Of(path), {}, -1, -1});
    return img;
}

std::vector<uint8_t> PcxImage::encode() const {
    // Lines are padded to an even length with zero bytes: width 5 gives 6 bytes per line.
    const size_t bytesPerLine = size_t(width_) + size_t(width_ & 1);
    // The header starts as 128 zero bytes, so the unset fields, including xMin and yMin, stay 0.
    std::vector<uint8_t> out(kHeaderSize);
    out.reserve(kHeaderSize + pixels_.size() + pixels_.size() / 8 + kPaletteBlock + 64);
    uint8_t* h = out.data();
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    put16(h + 8, uint16_t(width_ - 1));
    put16(h + 10, uint16_t(height_ - 1));
    put16(h + 12, extras_.hDpi);
    put16(h + 14, extras_.vDpi);
    std::memcpy(h + 16, extras_.egaPalette.data(), 48);
    h[65] = 1;
    put16(h + 66, uint16_t(bytesPerLine));
    put16(h + 68, extras_.paletteInfo);
    put16(h + 70, extras_.hScreen);
    put16(h + 72, extras_.vScreen);

    for (int y = 0; y < height_; ++y) {
        const uint8_t* r = row(y);
        // Padding positions past the width read as 0.
        auto at = [&](size_t i) -> uint8_t { return i < size_t(width_) ? r[i] : 0; };
        size_t i = 0;
        while (i < bytesPerLine) {
            const uint8_t v = at(i);
            // A run never crosses the line end and stops at 63, the most that 6 bits can count.
            size_t n = 1;
            while (i + n < bytesPerLine && n < 63 && at(i + n) == v) ++n;
            // A single byte of 0xC0 or more needs a count of 1 in front, or it would read as a
            // count itself. 0xC5 alone is written as C1 C5.
            if (n > 1 || v >= 0xC0) out.push_back(uint8_t(0xC0 | n));
            out.push_back(v);
            i += n;
        }
    }
    out.push_back(kPaletteMark);
    out.insert(out.end(), palette_.begin(), palette_.end());
    return out;
}

int64_t PcxImage::write(const std::filesystem::path& path) const {
    // A default image with no pixels, or any invalid size, returns -1 without writing. Success
    // returns the byte count.
    if (!validSize(width_, height_)) return -1;
    const std::vector<uint8_t> bytes = encode();
    if (!writeFileReplacing(path, bytes)) return -1;
    return int64_t(bytes.size());
}

uint32_t PcxImage::color(uint8_t index) const {
    const size_t i = size_t(index) * 3;
    // Red lands in the low byte, then green, then blue: the palette entry (255, 128, 0) gives
    // 0x0080FF.
    return uint32_t(palette_[i]) | uint32_t(palette_[i + 1]) << 8 | uint32_t(palette_[i + 2]) << 16;
}

bool PcxImage::setHeight(int rows, uint8_t fill) {
    // A width of 0 means no image is loaded yet. New rows at the bottom take fill, and rows
    // removed from the bottom are dropped.
    if (width_ == 0 || !validSize(width_, rows)) return false;
    pixels_.resize(size_t(width_) * size_t(rows), fill);
    height_ = rows;
    return true;
}

bool PcxImage::copyRows(int source, int target, int count) {
    // Written as source > height_ - count rather than source + count > height_ so the sum cannot
    // overflow. memmove allows the two ranges to overlap.
    if (count < 0 || source < 0 || target < 0 || source > height_ - count || target > height_ - count)
        return false;
    if (count > 0) std::memmove(row(target), row(source), size_t(count) * size_t(width_));
    return true;
}

void PcxImage::fillRect(PcxRect r, uint8_t index) {
    r = clip(r, width_, height_);
    if (r.empty()) return;
    for (int y = r.top; y < r.bottom; ++y) std::memset(row(y) + r.left, index, size_t(r.right - r.left));
}

void PcxImage::drawRect(PcxRect r, uint8_t index) {
    // Four one-pixel-wide fills, each clipped by fillRect, so a rectangle partly off the image
    // draws only its visible edges.
    if (r.empty()) return;
    fillRect({r.left, r.top, r.right, r.top + 1}, index);
    fillRect({r.left, r.bottom - 1, r.right, r.bottom}, index);
    fillRect({r.left, r.top, r.left + 1, r.bottom}, index);
    fillRect({r.right - 1, r.top, r.right, r.bottom}, index);
}

PcxRect PcxImage::usedPart(PcxRect cell, uint8_t key, Background mode) const {
    const PcxRect c = clip(cell, width_, height_);
    // Starts inverted, with left at the right edge and so on, so the first foreground pixel sets
    // every side.
    PcxRect used{c.right, c.bottom, c.left, c.top};
    for (int y = c.top; y < c.bottom; ++y) {
        const uint8_t* r = row(y);
        for (int x = c.left; x < c.right; ++x) {
            // In Above mode any index greater than key counts as background; otherwise only key
            // itself does.
            const bool background = mode == Background::Above ? r[x] > key : r[x] == key;
            if (background) continue;
            used.left = std::min(used.left, x);
            used.right = std::max(used.right, x + 1);
            used.top = std::min(used.top, y);
            used.bottom = std::max(used.bottom, y + 1);
        }
    }
    // Without any foreground pixel, the result is an empty rectangle at the clipped cell's
    // top-left corner.
    if (used.empty()) return {c.left, c.top, c.left, c.top};
    return used;
}

void PcxImage::draw(Surface& target, int x, int y, bool transparent) const {
    if (!target.valid()) return;
    // The far edges are computed in 64 bits and capped at INT32_MAX, so x + width cannot overflow
    // int.
    const PcxRect d = clip({x, y, int(std::min<int64_t>(int64_t(x) + width_, INT32_MAX)),
                            int(std::min<int64_t>(int64_t(y) + height_, INT32_MAX))},
                           target.width, target.height);
    if (d.empty()) return;
    for (int ty = d.top; ty < d.bottom; ++ty) {
        // Clipping keeps ty - y and tx - x inside the image, so the source row and column are
        // always valid.
        const uint8_t* src = row(ty - y);
        uint8_t* dst = target.pixels + size_t(ty) * size_t(target.stride) + size_t(d.left) * 4;
        for (int tx = d.left; tx < d.right; ++tx, dst += 4) {
            const uint8_t v = src[tx - x];
            // Pixels with the transparent index leave the target bytes untouched.
            if (transparent && v == kTransparentIndex) continue;
            // Copies the palette's three bytes in their own order and sets the fourth byte to 255.
            std::memcpy(dst, palette_.data() + size_t(v) * 3, 3);
            dst[3] = 255;
        }
    }
}

bool PcxImage::drawPart(Surface& target, PcxRect dest, PcxRect source) const {
    // A source that is outside the image or inverted, or a dest that is inverted, returns false.
    // An empty rectangle is accepted and draws nothing.
    if (source.left < 0 || source.top < 0 || source.right > width_ || source.bottom > height_ ||
        source.right < source.left || source.bottom < source.top || dest.right < dest.left ||
        dest.bottom < dest.top)
        return false;
    if (!target.valid() || source.empty() || dest.empty()) return true;
    const PcxRect d = clip(dest, target.width, target.height);
    if (d.empty()) return true;
    // Nearest-neighbour scaling maps each target pixel proportionally back into the source. A
    // source 10 wide drawn 20 wide repeats each column twice, and the last target column maps to
    // (dw-1)*sw/dw, which is below sw.
    const int64_t dw = int64_t(dest.right) - dest.left, dh = int64_t(dest.bottom) - dest.top;
    const int64_t sw = int64_t(source.right) - source.left, sh = int64_t(source.bottom) - source.top;
    for (int ty = d.top; ty < d.bottom; ++ty) {
        const int sy = source.top + int((int64_t(ty) - dest.top) * sh / dh);
        const uint8_t* src = row(sy);
        uint8_t* dst = target.pixels + size_t(ty) * size_t(target.stride) + size_t(d.left) * 4;
        for (int tx = d.left; tx < d.right; ++tx, dst += 4) {
            const int sx = source.left + int((int64_t(tx) - dest.left) * sw / dw);
            std::memcpy(dst, palette_.data() + size_t(src[sx]) * 3, 3);
            dst[3] = 255;
        }
    }
    return true;
}

}  // namespace vorn::companion
