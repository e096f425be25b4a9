#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vorn::companion {

// The game's art: PCX version 5, RLE, 8 bits in one plane, and the 256-colour palette block
// (0x0C and 768 bytes of red, green, blue) at the end of the file.
enum class PcxResult : int {
    Ok = 0,
    CannotRead = 1,      // the file cannot be opened or read
    TooShort = 2,        // shorter than the 128-byte header
    NotPcx = 3,          // first byte is not 0x0A
    Unsupported = 4,     // not RLE, not 8 bits per pixel or not one plane
    BadSize = 5,         // window ends before it starts, or bytes per line below the width
    TooLarge = 6,        // declared size beyond what the file's data could hold, or (lines with their
                         // padding) beyond kMaxPixels
    ShortData = 7,       // the pixel data ends before the last row
    MissingPalette = 8,  // no 0x0C + 768 bytes at the end of the file
    CannotWrite = 9      // the file cannot be written
};

const char* describe(PcxResult r);

using Palette = std::array<uint8_t, 768>;

// Left and top inclusive, right and bottom exclusive (like a Windows RECT).
struct PcxRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const PcxRect&) const = default;
};

// A 32-bit target for drawing: bytes R, G, B, A per pixel, rows `stride` bytes apart.
struct Surface {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    bool valid() const;
};

// Header fields that do not follow from the pixels; kept so that an image read and written back
// keeps them.
struct PcxHeaderExtras {
    uint16_t hDpi = 72;
    uint16_t vDpi = 72;
    std::array<uint8_t, 48> egaPalette{};
    uint16_t paletteInfo = 1;
    uint16_t hScreen = 0;
    uint16_t vScreen = 0;
};

class PcxImage {
public:
    static constexpr int kMaxSide = 65535;  // the header holds the last row and column in 16 bits
    // Far above the game's largest art; what a decode may allocate, padding of the lines included.
    static constexpr int64_t kMaxPixels = int64_t(1) << 26;  // 64 MiB

    // The transparent magenta of the game's art.
    static constexpr uint8_t kTransparentIndex = 255;

    PcxImage() = default;
    // A new image of one colour. Sizes must be 1..kMaxSide and within kMaxPixels (else
    // std::invalid_argument).
    PcxImage(int width, int height, const Palette& palette, uint8_t fill = 0);

    static bool validSize(int64_t width, int64_t height);

    // Reads an image from the bytes of a PCX file.
    static PcxResult decode(std::span<const uint8_t> file, PcxImage& out);
    static PcxResult read(const std::filesystem::path& path, PcxImage& out);
    // The same, throwing FormatError naming the file and the reason.
    static PcxImage load(const std::filesystem::path& path);

    // The bytes of a PCX file: window 0,0 to width-1,height-1, even bytes per line (a pad byte of 0
    // after odd widths), runs that never cross a line, then the palette block.
    std::vector<uint8_t> encode() const;
    // Written through a temporary file beside the target; returns the bytes written, or -1.
    int64_t write(const std::filesystem::path& path) const;

    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    uint8_t pixel(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
    void setPixel(int x, int y, uint8_t index) { pixels_[size_t(y) * size_t(width_) + size_t(x)] = index; }
    const uint8_t* row(int y) const { return pixels_.data() + size_t(y) * size_t(width_); }
    uint8_t* row(int y) { return pixels_.data() + size_t(y) * size_t(width_); }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    const Palette& palette() const { return palette_; }
    Palette& palette() { return palette_; }
    // Red + 256 x green + 65536 x blue.
    uint32_t color(uint8_t index) const;

    PcxHeaderExtras& extras() { return extras_; }
    const PcxHeaderExtras& extras() const { return extras_; }

    // Grows or shrinks to `rows` rows; kept rows stay, new rows at the bottom take `fill`.
    // False (nothing changed) when the size is not valid.
    bool setHeight(int rows, uint8_t fill = 0);
    // Copies `count` rows from `source` on to `target` on; overlapping ranges copy as if through a
    // buffer. False (nothing changed) when a range leaves the image or count is negative.
    bool copyRows(int source, int target, int count);

    // Rectangles are clipped to the image; an empty one changes nothing.
    void fillRect(PcxRect r, uint8_t index);
    // The one-pixel frame along the inside of r: rows top and bottom-1, columns left and right-1.
    void drawRect(PcxRect r, uint8_t index);

    // The smallest rectangle of `cell` (clipped to the image) holding every pixel that is not
    // background, in image coordinates; empty (left=right=cell left, top=bottom=cell top) when
    // the cell holds background only.
    enum class Background { Above, Equal };  // index > key, or index == key, is background
    PcxRect usedPart(PcxRect cell, uint8_t key, Background mode) const;

    // Paints the image with its top left corner at (x, y), clipped to the surface. With
    // `transparent`, pixels of kTransparentIndex are left untouched. Painted pixels get alpha 255.
    void draw(Surface& target, int x, int y, bool transparent) const;
    // Paints the source rectangle scaled (nearest pixel) onto the destination rectangle, clipped to
    // the surface. False when the source leaves the image or a size is negative.
    bool drawPart(Surface& target, PcxRect dest, PcxRect source) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
    Palette palette_{};
    PcxHeaderExtras extras_;
};

// A grey ramp: entry i is (i, i, i).
Palette greyPalette();

// The bytes of the image as an 8-bit palette PNG; empty, with a reason in `error`, when it cannot
// be encoded.
std::vector<uint8_t> pngBytes(const PcxImage& image, std::string* error = nullptr);

// Writes the image as an 8-bit palette PNG through a temporary file beside the target.
// False with a reason in `error` on failure.
bool writePng(const PcxImage& image, const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace vorn::companion
