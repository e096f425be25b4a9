/*
 * Implements the C functions declared in vorn.h on top of PcxImage and explodeFile. Images live in
 * one process-wide handle table. Each image call goes through onImage, which looks up the handle,
 * runs a lambda on the PcxImage, and returns that lambda's VORN_ code. Exceptions are turned into
 * codes by guarded so they never cross the C boundary. Some argument checks run before the lookup
 * and some inside the lambda; in the second case an unknown handle is reported before a bad
 * argument.
 */
#include "core/vorn/vorn.h"

#include <cstring>
#include <new>

#include "core/vorn/explode.h"
#include "core/vorn/handle_table.h"
#include "core/vorn/pcx.h"
#include "core/platform.h"

using namespace vorn::companion;

namespace {

// A function-local static, so the table is built on first use and not during static
// initialisation.
HandleTable<PcxImage>& images() {
    static HandleTable<PcxImage> table;
    return table;
}

int pcxCode(PcxResult r) {
    switch (r) {
        case PcxResult::Ok:
            return VORN_OK;
        case PcxResult::CannotRead:
            return VORN_E_PCX_CANNOT_READ;
        case PcxResult::TooShort:
            return VORN_E_PCX_TOO_SHORT;
        case PcxResult::NotPcx:
            return VORN_E_PCX_NOT_PCX;
        case PcxResult::Unsupported:
            return VORN_E_PCX_UNSUPPORTED;
        case PcxResult::BadSize:
            return VORN_E_PCX_BAD_SIZE;
        case PcxResult::TooLarge:
            return VORN_E_PCX_TOO_LARGE;
        case PcxResult::ShortData:
            return VORN_E_PCX_SHORT_DATA;
        case PcxResult::MissingPalette:
            return VORN_E_PCX_NO_PALETTE;
        case PcxResult::CannotWrite:
            return VORN_E_PCX_CANNOT_WRITE;
    }
    // Reached only by a value outside the named enumerators.
    return VORN_E_FAILED;
}

int decompressCode(DecompressResult r) {
    switch (r) {
        case DecompressResult::Ok:
            return VORN_OK;
        case DecompressResult::TruncatedInput:
            return VORN_E_TRUNCATED;
        case DecompressResult::BadLiteralMode:
            return VORN_E_BAD_LITERAL_MODE;
        case DecompressResult::BadDictionarySize:
            return VORN_E_BAD_DICTIONARY;
        case DecompressResult::InvalidCode:
            return VORN_E_INVALID_CODE;
        case DecompressResult::DistanceTooFar:
            return VORN_E_DISTANCE_TOO_FAR;
        case DecompressResult::OutputTooLarge:
            return VORN_E_OUTPUT_TOO_LARGE;
        case DecompressResult::CannotReadSource:
            return VORN_E_CANNOT_READ_SOURCE;
        case DecompressResult::CannotWriteTarget:
            return VORN_E_CANNOT_WRITE_TARGET;
    }
    return VORN_E_FAILED;
}

// Nothing may unwind through the C boundary.
template <typename Fn>
int32_t guarded(Fn&& fn) noexcept {
    // std::bad_alloc becomes VORN_E_NO_MEMORY; any other exception, such as std::invalid_argument,
    // becomes VORN_E_FAILED.
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        return VORN_E_NO_MEMORY;
    } catch (...) {
        return VORN_E_FAILED;
    }
}

// VORN_E_BAD_HANDLE is passed to the table's `with` as the result for a handle it does not
// resolve. The whole lookup runs inside guarded, so a throw from fn is turned into a code too.
template <typename Fn>
int32_t onImage(int32_t handle, Fn&& fn) noexcept {
    return guarded([&]() -> int32_t { return images().with(handle, int32_t(VORN_E_BAD_HANDLE), fn); });
}

// A handle of 0 or below from add means the table took nothing, which the header reports as
// VORN_E_NO_MEMORY.
int32_t addImage(std::unique_ptr<PcxImage> img) {
    const int32_t h = images().add(std::move(img));
    return h > 0 ? h : VORN_E_NO_MEMORY;
}

// Checked before each uint8_t cast, which would otherwise wrap; for example 256 would become 0.
bool validIndex(int32_t index) {
    return index >= 0 && index <= 255;
}

}  // namespace

extern "C" {

int Decompress(const char* source, const char* target) {
    if (!source || !target) return VORN_E_ARGUMENT;
    return guarded([&] { return decompressCode(explodeFile(vorn::platform::pathFromSystemNarrow(source), vorn::platform::pathFromSystemNarrow(target))); });
}

int32_t getVersion(void) {
    return 1;
}

// The image is decoded in full before it is added, so a failed read never takes up a handle.
int32_t readPCX(const char* path) {
    if (!path) return VORN_E_ARGUMENT;
    return guarded([&]() -> int32_t {
        auto img = std::make_unique<PcxImage>();
        const PcxResult r = PcxImage::read(vorn::platform::pathFromSystemNarrow(path), *img);
        if (r != PcxResult::Ok) return pcxCode(r);
        return addImage(std::move(img));
    });
}

// Not wrapped in guarded; a handle that remove does not find gives VORN_E_BAD_HANDLE.
int freePCX(int32_t image) {
    return images().remove(image) ? VORN_OK : VORN_E_BAD_HANDLE;
}

int32_t getPCXWidth(int32_t image) {
    return onImage(image, [](PcxImage& img) { return int32_t(img.width()); });
}

int32_t getPCXHeight(int32_t image) {
    return onImage(image, [](PcxImage& img) { return int32_t(img.height()); });
}

// setHeight refuses sizes outside 1..kMaxSide and sizes past kMaxPixels, and leaves the image
// unchanged in that case.
int setPCXHeight(int32_t image, int32_t rows) {
    return onImage(image,
                   [&](PcxImage& img) -> int32_t { return img.setHeight(rows) ? VORN_OK : VORN_E_ARGUMENT; });
}

int copyPCXrow(int32_t image, int32_t source, int32_t target) {
    return copyPCXrows(image, source, target, 1);
}

// copyRows also fails on a negative count; that case comes back as VORN_E_RANGE, not
// VORN_E_ARGUMENT.
int copyPCXrows(int32_t image, int32_t source, int32_t target, int32_t count) {
    return onImage(image, [&](PcxImage& img) -> int32_t {
        return img.copyRows(source, target, count) ? VORN_OK : VORN_E_RANGE;
    });
}

// An index from 0 to 255 is never negative, so it cannot be taken for an error code.
int32_t getPCXPixel(int32_t image, int32_t x, int32_t y) {
    return onImage(
        image, [&](PcxImage& img) -> int32_t { return img.contains(x, y) ? img.pixel(x, y) : VORN_E_RANGE; });
}

int setPCXPixel(int32_t image, int32_t x, int32_t y, int32_t index) {
    return onImage(image, [&](PcxImage& img) -> int32_t {
        // The index is checked before the position, so index 300 at (-1, -1) gives
        // VORN_E_ARGUMENT.
        if (!validIndex(index)) return VORN_E_ARGUMENT;
        if (!img.contains(x, y)) return VORN_E_RANGE;
        img.setPixel(x, y, uint8_t(index));
        return VORN_OK;
    });
}

int32_t getPCXColor(int32_t image, int32_t index) {
    return onImage(image, [&](PcxImage& img) -> int32_t {
        // The largest colour, 0xFFFFFF, still fits in a positive int32_t.
        return validIndex(index) ? int32_t(img.color(uint8_t(index))) : VORN_E_ARGUMENT;
    });
}

int getPCXPalette(int32_t image, uint8_t* palette) {
    return onImage(image, [&](PcxImage& img) -> int32_t {
        if (!palette) return VORN_E_ARGUMENT;
        std::memcpy(palette, img.palette().data(), img.palette().size());
        return VORN_OK;
    });
}

// The size and fill are checked here, so the constructor's std::invalid_argument is not reached
// through this call.
int32_t newPCXImage(int32_t width, int32_t height, const uint8_t* palette, int32_t fill) {
    if (!PcxImage::validSize(width, height) || !validIndex(fill)) return VORN_E_ARGUMENT;
    return guarded([&]() -> int32_t {
        Palette pal = greyPalette();
        // A caller palette replaces all 768 bytes of the grey ramp; with NULL the ramp stays.
        if (palette) std::memcpy(pal.data(), palette, pal.size());
        return addImage(std::make_unique<PcxImage>(width, height, pal, uint8_t(fill)));
    });
}

int pcxFillRect(int32_t image, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t index) {
    return onImage(image, [&](PcxImage& img) -> int32_t {
        if (!validIndex(index)) return VORN_E_ARGUMENT;
        img.fillRect({left, top, right, bottom}, uint8_t(index));
        return VORN_OK;
    });
}

int pcxDrawRect(int32_t image, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t index) {
    return onImage(image, [&](PcxImage& img) -> int32_t {
        if (!validIndex(index)) return VORN_E_ARGUMENT;
        img.drawRect({left, top, right, bottom}, uint8_t(index));
        return VORN_OK;
    });
}

int writePCX(const char* path, int32_t image, int32_t* bytesWritten) {
    // Set before any check, so every failure, including a null path or a bad handle, leaves -1.
    if (bytesWritten) *bytesWritten = -1;
    if (!path) return VORN_E_ARGUMENT;
    return onImage(image, [&](PcxImage& img) -> int32_t {
        const int64_t n = img.write(vorn::platform::pathFromSystemNarrow(path));
        if (n < 0) return VORN_E_PCX_CANNOT_WRITE;
        // A file larger than INT32_MAX bytes is reported as INT32_MAX.
        if (bytesWritten) *bytesWritten = n > INT32_MAX ? INT32_MAX : int32_t(n);
        return VORN_OK;
    });
}

int drawPCX(int32_t image, VornSurface* surface, int32_t x, int32_t y, int32_t flag) {
    return onImage(image, [&](PcxImage& img) -> int32_t {
        if (!surface) return VORN_E_ARGUMENT;
        Surface s{surface->pixels, surface->width, surface->height, surface->stride};
        if (!s.valid()) return VORN_E_ARGUMENT;
        // Only bit 0 of flag counts; for example flag 2 paints every pixel.
        img.draw(s, x, y, (flag & 1) != 0);
        return VORN_OK;
    });
}

int drawPCXPart(int32_t image, VornSurface* surface, int32_t destX, int32_t destY, int32_t destWidth,
                int32_t destHeight, int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight) {
    return onImage(image, [&](PcxImage& img) -> int32_t {
        if (!surface || destWidth < 0 || destHeight < 0 || srcWidth < 0 || srcHeight < 0)
            return VORN_E_ARGUMENT;
        Surface s{surface->pixels, surface->width, surface->height, surface->stride};
        if (!s.valid()) return VORN_E_ARGUMENT;
        // The sums are done in 64 bits so they cannot wrap. For example destX = INT32_MAX with
        // destWidth = 1 gives 2147483648, which is rejected as VORN_E_RANGE.
        const int64_t dr = int64_t(destX) + destWidth, db = int64_t(destY) + destHeight;
        const int64_t sr = int64_t(srcX) + srcWidth, sb = int64_t(srcY) + srcHeight;
        if (dr > INT32_MAX || db > INT32_MAX || sr > INT32_MAX || sb > INT32_MAX) return VORN_E_RANGE;
        // drawPart returns false when the source leaves the image; the sizes were already checked
        // above.
        return img.drawPart(s, {destX, destY, int(dr), int(db)}, {srcX, srcY, int(sr), int(sb)})
                   ? VORN_OK
                   : VORN_E_RANGE;
    });
}

int getUsedPCXPart(VornRect* used, int32_t image, int32_t x, int32_t y, int32_t width, int32_t height,
                   int32_t index, int32_t flag) {
    return onImage(image, [&](PcxImage& img) -> int32_t {
        if (!used || !validIndex(index)) return VORN_E_ARGUMENT;
        const int64_t right = int64_t(x) + width, bottom = int64_t(y) + height;
        if (width < 0 || height < 0 || right > INT32_MAX || bottom > INT32_MAX) return VORN_E_RANGE;
        // A cell that only partly overlaps the image is passed on and clipped by usedPart. For
        // example, x = -10 with width 10 gives right = 0, which is VORN_E_RANGE, while width 11 is
        // accepted. A zero width or height is also VORN_E_RANGE.
        if (x >= img.width() || y >= img.height() || right <= 0 || bottom <= 0 || width == 0 || height == 0)
            return VORN_E_RANGE;
        // A flag of 0 means indexes above `index` are background; any non-zero flag means only
        // `index` itself is.
        const PcxRect r = img.usedPart({x, y, int(right), int(bottom)}, uint8_t(index),
                                       flag ? PcxImage::Background::Equal : PcxImage::Background::Above);
        *used = VornRect{r.left, r.top, r.right, r.bottom};
        return VORN_OK;
    });
}

}  // extern "C"
