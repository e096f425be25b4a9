/*
 * Tests PcxImage, which decodes 8-bit, one-plane, RLE PCX files into a palette and a row-major
 * pixel vector, encodes them back, and edits and draws them. decode and read report a PcxResult,
 * while load throws FormatError. Written files have a 128-byte header, RLE lines padded to an even
 * length, then the 0x0C mark and a 768-byte palette. Sample art from the test data checks sizes
 * and colour counts. Small images built from greyPalette check run encoding, damaged headers, size
 * limits, the half-open rectangle convention and drawing onto a 32-bit Surface. Where
 * ImageMagick's identify is installed, it confirms that written files open elsewhere.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/format_error.h"
#include "core/vorn/pcx.h"
#include "tests/support/testdata.h"

namespace vorn::companion {
namespace {

using test::readFileBytes;

struct SampleImage {
    const char* path;  // under mods/jamesmod/Art
    int width;
    int height;
    uint8_t common;  // a palette index and how many pixels have it
    // countIndex over the decoded image must give exactly this count for index common.
    int64_t commonCount;
};

// Counts taken with a separate decoder.
const SampleImage kSamples[] = {
    {"Units/units_32.pcx", 463, 825, 255, 293139},
    {"City Screen/buildings-small.pcx", 448, 3000, 254, 68889},
    {"City Screen/buildings-large.pcx", 448, 3400, 255, 1299220},
    {"Advisors/science_ancient.pcx", 1024, 768, 210, 115184},
    {"Advisors/science_middle.pcx", 1024, 768, 178, 107163},
};

std::filesystem::path artDir(const std::filesystem::path& testdata) {
    return testdata / "mods/jamesmod/Art";
}

// Counts over pixels() only, whose size is width times height, so line padding never enters the
// count.
int64_t countIndex(const PcxImage& img, uint8_t index) {
    return std::count(img.pixels().begin(), img.pixels().end(), index);
}

// A small image with runs, lone bytes above 0xBF and an odd width.
PcxImage smallImage(int width = 7, int height = 5) {
    PcxImage img(width, height, greyPalette());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img.setPixel(x, y, uint8_t(x < 3 ? 0xC5 : (x * 31 + y * 7)));
    return img;
}

// ImageMagick as Debian installs it; the Windows build does not look for it.
bool haveIdentify() {
    // Any system whose separator is not '/' is treated as having no identify.
    if (std::filesystem::path::preferred_separator != '/') return false;
    // Returns true on the first of these folders that holds a regular file named identify.
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        if (std::filesystem::is_regular_file(std::string(dir) + "identify")) return true;
    return false;
}

TEST(Pcx, SampleImagesReadWithSizeAndPalette) {
    VORN_REQUIRE_TESTDATA(testdata);
    for (const SampleImage& s : kSamples) {
        SCOPED_TRACE(s.path);
        const auto bytes = readFileBytes(artDir(testdata) / s.path);
        PcxImage img;
        ASSERT_EQ(PcxImage::decode(bytes, img), PcxResult::Ok);
        EXPECT_EQ(img.width(), s.width);
        EXPECT_EQ(img.height(), s.height);
        EXPECT_EQ(img.pixels().size(), size_t(s.width) * size_t(s.height));
        // The palette must equal the last 768 bytes of the file, byte for byte.
        EXPECT_TRUE(std::equal(img.palette().begin(), img.palette().end(), bytes.end() - 768));
        EXPECT_EQ(countIndex(img, s.common), s.commonCount);
        for (int i = 0; i < 256; ++i) {
            const uint8_t* rgb = bytes.data() + bytes.size() - 768 + 3 * i;
            // color packs red into the low byte, then green, then blue: RGB bytes (1, 2, 3) give
            // 0x030201.
            ASSERT_EQ(img.color(uint8_t(i)), uint32_t(rgb[0] | rgb[1] << 8 | rgb[2] << 16)) << i;
        }
    }
}

TEST(Pcx, WrittenImagesReadBackIdentically) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir dir;
    for (const SampleImage& s : kSamples) {
        SCOPED_TRACE(s.path);
        // load throws on failure (see the missing-file case further down), so it returns no result
        // code to check.
        const PcxImage original = PcxImage::load(artDir(testdata) / s.path);
        const auto target = dir / "copy.pcx";
        // write returns the number of bytes it wrote, so the file size must match it.
        const int64_t written = original.write(target);
        ASSERT_GT(written, 0);
        const auto bytes = readFileBytes(target);
        EXPECT_EQ(int64_t(bytes.size()), written);
        // Header as the game expects: version 5, RLE, 8 bits, one plane, even bytes per line.
        EXPECT_EQ(bytes[0], 0x0A);
        EXPECT_EQ(bytes[1], 5);
        EXPECT_EQ(bytes[2], 1);
        EXPECT_EQ(bytes[3], 8);
        EXPECT_EQ(bytes[65], 1);
        // Bytes per line is little-endian at offsets 66 and 67. It must be even and at least the
        // width, so a width of 463 needs at least 464.
        const int bytesPerLine = bytes[66] | bytes[67] << 8;
        EXPECT_EQ(bytesPerLine % 2, 0);
        EXPECT_GE(bytesPerLine, s.width);
        // The byte just before the final 768 is the palette mark.
        EXPECT_EQ(bytes[bytes.size() - 769], 0x0C);

        PcxImage again;
        ASSERT_EQ(PcxImage::decode(bytes, again), PcxResult::Ok);
        EXPECT_EQ(again.width(), original.width());
        EXPECT_EQ(again.height(), original.height());
        EXPECT_TRUE(again.pixels() == original.pixels());
        EXPECT_EQ(again.palette(), original.palette());
        // hDpi and egaPalette from the source header must come back after a write and decode.
        EXPECT_EQ(again.extras().hDpi, original.extras().hDpi);
        EXPECT_EQ(again.extras().egaPalette, original.extras().egaPalette);
    }
    // The icon sheets keep the game's transparent magenta and green grid.
    const PcxImage icons = PcxImage::load(artDir(testdata) / kSamples[1].path);
    EXPECT_EQ(icons.color(255), 0xFF00FFu);
    EXPECT_EQ(icons.color(254), 0xFF00u);
}

TEST(Pcx, WrittenImageOpensInImageMagick) {
    if (!haveIdentify()) GTEST_SKIP() << "ImageMagick identify not installed";
    test::TempDir dir;
    // The sizes cover an odd width (7, padded to 8), a width already even (64) and the smallest
    // image (1, padded to 2).
    for (auto [w, h] : {std::pair{7, 5}, std::pair{64, 3}, std::pair{1, 1}}) {
        const auto target = dir / "small image.pcx";
        ASSERT_GT(smallImage(w, h).write(target), 0);
        // The path is single-quoted because its name holds a blank.
        const std::string cmd = "identify -format '%w %h %[type]' '" + target.string() + "' 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[256] = {};
        const size_t n = std::fread(buf, 1, sizeof buf - 1, p);
        // pclose gives identify's exit status, which is nonzero if it could not read the file.
        const int status = ::pclose(p);
        const std::string said(buf, n);
        EXPECT_EQ(status, 0) << said;
        // The text up to the second blank keeps just "width height" and drops the type word.
        EXPECT_EQ(said.substr(0, said.find(' ', said.find(' ') + 1)),
                  std::to_string(w) + " " + std::to_string(h))
            << said;
    }
}

TEST(Pcx, RunsAndPaddingAreEncodedAsTheFormatWants) {
    PcxImage img(3, 2, greyPalette());
    img.fillRect({0, 0, 3, 1}, 9);  // row 0: a run of three
    img.setPixel(0, 1, 0xC3);       // row 1: a byte that looks like a run count
    img.setPixel(1, 1, 1);
    img.setPixel(2, 1, 2);
    const auto bytes = img.encode();
    // The data is 8 bytes. Row 0 is C3 9 (a run of three 9s) plus the pad 0. Row 1 is C1 C3,
    // because a lone byte with both top bits set would read as a count, then 1, 2 and the pad 0.
    ASSERT_EQ(bytes.size(), 128u + 8 + 769);
    // A width of 3 rounds up to the even line length 4.
    EXPECT_EQ(bytes[66], 4);  // three pixels take four bytes per line
    const std::vector<uint8_t> data(bytes.begin() + 128, bytes.begin() + 136);
    EXPECT_EQ(data, (std::vector<uint8_t>{0xC3, 9, 0, 0xC1, 0xC3, 1, 2, 0}));
}

TEST(Pcx, RunsAcrossLineEndsAreRead) {
    // Some painters let a run go on into the next line; the pad byte belongs to the run.
    auto bytes = smallImage(3, 2).encode();
    std::vector<uint8_t> file = bytes;
    // Removes every encoded line, keeping the header and the 769-byte palette tail.
    file.erase(file.begin() + 128, file.end() - 769);
    const uint8_t run[] = {0xC8, 0x2A};
    file.insert(file.begin() + 128, std::begin(run), std::end(run));
    PcxImage img;
    ASSERT_EQ(PcxImage::decode(file, img), PcxResult::Ok);
    EXPECT_EQ(img.pixels(), std::vector<uint8_t>(6, 0x2A));
}

TEST(Pcx, DamagedFilesAreRefused) {
    // A 9-pixel width makes 10-byte lines, with 6 lines in all.
    const auto good = smallImage(9, 6).encode();
    auto with = [&](auto change) {
        auto b = good;
        change(b);
        return b;
    };
    auto set16 = [](std::vector<uint8_t>& b, size_t at, int v) {
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
    };
    // The index of the 0x0C palette mark.
    const size_t dataEnd = good.size() - 769;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        PcxResult result;
    };
    const Case cases[] = {
        {"empty", {}, PcxResult::TooShort},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 100), PcxResult::TooShort},
        {"not a PCX", with([](auto& b) { b[0] = 'B'; }), PcxResult::NotPcx},
        {"no RLE", with([](auto& b) { b[2] = 0; }), PcxResult::Unsupported},
        {"4 bits", with([](auto& b) { b[3] = 4; }), PcxResult::Unsupported},
        {"3 planes", with([](auto& b) { b[65] = 3; }), PcxResult::Unsupported},
        {"xmax below xmin", with([&](auto& b) { set16(b, 4, 20); }), PcxResult::BadSize},
        {"line shorter than width", with([&](auto& b) { set16(b, 66, 8); }), PcxResult::BadSize},
        {"palette mark missing", with([&](auto& b) { b[dataEnd] = 0; }), PcxResult::MissingPalette},
        {"palette cut off", std::vector<uint8_t>(good.begin(), good.end() - 300), PcxResult::MissingPalette},
        {"short rows",
         with([&](auto& b) { b.erase(b.begin() + ptrdiff_t(dataEnd) - 10, b.begin() + ptrdiff_t(dataEnd)); }),
         PcxResult::ShortData},
        {"run count without value", with([&](auto& b) {
             // Forty 1s cover four of the six lines, then a lone count byte 0xC4 ends the data
             // with no value after it.
             b.erase(b.begin() + 128, b.begin() + ptrdiff_t(dataEnd));
             std::vector<uint8_t> data(40, 1);
             data.push_back(0xC4);
             b.insert(b.begin() + 128, data.begin(), data.end());
         }),
         PcxResult::ShortData},
        {"huge size, small file", with([&](auto& b) {
             // xmax and ymax set to 65534 describe a huge image in a file of a few hundred bytes.
             // It must come back as TooLarge, judged against the file length, not as ShortData.
             set16(b, 8, 65534);
             set16(b, 10, 65534);
             set16(b, 66, 65535);
         }),
         PcxResult::TooLarge},
        {"tall, slightly beyond the data",
         with([&](auto& b) { set16(b, 10, int(dataEnd - 128) * 32 / 10 + 1); }), PcxResult::TooLarge},
        // Two pixels wide, but lines of 65534 bytes, all there in 2 MB of runs: decoding them
        // would take 64 MiB and more whatever the width says.
        {"narrow image, huge lines", with([&](auto& b) {
             // xmin 0 and xmax 1 give 2 pixels per line, and ymax 1024 gives 1025 lines, each
             // 65534 bytes long.
             set16(b, 4, 0);
             set16(b, 8, 1);
             set16(b, 10, 1024);
             set16(b, 66, 65534);
             // The palette tail is saved before the resize to the header and appended again
             // afterwards.
             const std::vector<uint8_t> palette(b.end() - 769, b.end());
             b.resize(128);
             // Each pair is a full run of 63 (0xFF) of index 7, with the last pair taking the
             // remainder. The runs cover 65534*1025 = 67,172,350 bytes exactly, so no line is
             // short and only the line length can cause the refusal.
             for (uint64_t left = 65534ull * 1025; left > 0; left -= std::min<uint64_t>(left, 63)) {
                 b.push_back(uint8_t(0xC0 | std::min<uint64_t>(left, 63)));
                 b.push_back(7);
             }
             b.insert(b.end(), palette.begin(), palette.end());
         }),
         PcxResult::TooLarge},
    };
    for (const Case& c : cases) {
        PcxImage img;
        EXPECT_EQ(PcxImage::decode(c.bytes, img), c.result) << c.what;
    }

    test::TempDir dir;
    PcxImage img;
    // read reports a missing file as CannotRead, while load turns the same failure into a
    // FormatError.
    EXPECT_EQ(PcxImage::read(dir / "missing.pcx", img), PcxResult::CannotRead);
    EXPECT_THROW(PcxImage::load(dir / "missing.pcx"), FormatError);
}

TEST(Pcx, HeightChangesKeepRowsAndAddAtTheBottom) {
    PcxImage img = smallImage(7, 5);
    const auto before = img.pixels();
    // Growing from 5 rows to 8 with fill index 3 keeps the first 35 pixels and fills rows 5 to 7
    // with 3.
    ASSERT_TRUE(img.setHeight(8, 3));
    EXPECT_EQ(img.height(), 8);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), img.pixels().begin()));
    for (int x = 0; x < 7; ++x) EXPECT_EQ(img.pixel(x, 7), 3);
    // Shrinking to 2 rows keeps the first 14 pixels, the top two rows unchanged.
    ASSERT_TRUE(img.setHeight(2));
    EXPECT_TRUE(std::equal(img.pixels().begin(), img.pixels().end(), before.begin()));
    // Both refusals leave the height at 2.
    EXPECT_FALSE(img.setHeight(0));
    EXPECT_FALSE(img.setHeight(PcxImage::kMaxSide + 1));
    EXPECT_EQ(img.height(), 2);
}

TEST(Pcx, RowCopiesOverlapAndStayInside) {
    PcxImage img(2, 6, greyPalette());
    for (int y = 0; y < 6; ++y) img.fillRect({0, y, 2, y + 1}, uint8_t(y));
    // copyRows takes (from, to, count) and copies overlapping rows as if through a buffer. Rows
    // holding 0, 1, 2 land on rows 2 to 4, giving 0 1 0 1 2 5, with row 5 untouched.
    ASSERT_TRUE(img.copyRows(0, 2, 3));  // rows 0..2 onto 2..4: overlap
    std::vector<uint8_t> col;
    for (int y = 0; y < 6; ++y) col.push_back(img.pixel(1, y));
    EXPECT_EQ(col, (std::vector<uint8_t>{0, 1, 0, 1, 2, 5}));
    // Rows 3 to 5 (1, 2, 5) copied onto rows 0 to 2.
    ASSERT_TRUE(img.copyRows(3, 0, 3));  // and the other way
    col.clear();
    for (int y = 0; y < 6; ++y) col.push_back(img.pixel(0, y));
    EXPECT_EQ(col, (std::vector<uint8_t>{1, 2, 5, 1, 2, 5}));
    // A range running past row 6 on either side is refused, and so is a negative start or count. A
    // count of 0 at the last row is accepted.
    EXPECT_FALSE(img.copyRows(4, 0, 3));
    EXPECT_FALSE(img.copyRows(0, 4, 3));
    EXPECT_FALSE(img.copyRows(-1, 0, 1));
    EXPECT_FALSE(img.copyRows(0, 0, -1));
    EXPECT_TRUE(img.copyRows(0, 5, 0));
}

std::vector<std::string> picture(const PcxImage& img) {
    std::vector<std::string> rows;
    for (int y = 0; y < img.height(); ++y) {
        std::string r;
        // Any nonzero index shows as '#'.
        for (int x = 0; x < img.width(); ++x) r += img.pixel(x, y) ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

TEST(Pcx, RectanglesIncludeLeftTopAndExcludeRightBottom) {
    PcxImage img(6, 5, greyPalette());
    // PcxRect is {left, top, right, bottom} with right and bottom excluded, so {1,1,3,3} fills a
    // 2x2 block.
    img.fillRect({1, 1, 3, 3}, 1);
    EXPECT_EQ(picture(img), (std::vector<std::string>{"......", ".##...", ".##...", "......", "......"}));

    PcxImage frame(6, 5, greyPalette());
    // The outline keeps the same half-open box: columns 1 to 4 and rows 0 to 3.
    frame.drawRect({1, 0, 5, 4}, 1);
    EXPECT_EQ(picture(frame), (std::vector<std::string>{".####.", ".#..#.", ".#..#.", ".####.", "......"}));

    PcxImage clipped(4, 3, greyPalette());
    // fillRect clips to the image. A rectangle whose left equals its right is empty.
    clipped.fillRect({-5, 2, 100, 100}, 1);
    clipped.drawRect({2, 2, 2, 9}, 1);  // empty: nothing
    EXPECT_EQ(picture(clipped), (std::vector<std::string>{"....", "....", "####"}));
}

TEST(Pcx, UsedPartOfACell) {
    // The fourth argument is the index every pixel starts with.
    PcxImage img(10, 8, greyPalette(), 255);
    img.fillRect({0, 0, 10, 1}, 254);  // grid line
    img.fillRect({3, 2, 5, 6}, 10);
    img.setPixel(7, 4, 253);
    // With Above, indices over 253 are background, so the 254 grid row and the 255 fill are
    // skipped. The 10-block (columns 3 to 4, rows 2 to 5) and pixel (7,4) give {3,2,8,6}.
    EXPECT_EQ(img.usedPart({0, 0, 10, 8}, 253, PcxImage::Background::Above), (PcxRect{3, 2, 8, 6}));
    // With Equal only 255 is background, so the grid row counts and the top becomes 0.
    EXPECT_EQ(img.usedPart({0, 0, 10, 8}, 255, PcxImage::Background::Equal), (PcxRect{0, 0, 10, 6}));
    // A cell with nothing used yields an empty rectangle at its left top.
    EXPECT_EQ(img.usedPart({6, 5, 9, 8}, 253, PcxImage::Background::Above), (PcxRect{6, 5, 6, 5}));
}

TEST(Pcx, DrawingPaintsPaletteColoursClipped) {
    // Palette holds 256 RGB triples, all zero here except index 1 and index 255, which becomes
    // magenta.
    Palette pal{};
    pal[3 * 1] = 10;  // index 1: (10, 20, 30)
    pal[3 * 1 + 1] = 20;
    pal[3 * 1 + 2] = 30;
    pal[3 * 255] = 255;
    pal[3 * 255 + 2] = 255;
    PcxImage img(3, 2, pal, 1);
    img.setPixel(2, 0, 255);

    // The buffer is 4 pixels of 4 bytes across plus 4 spare bytes per row, so each row takes 20
    // bytes.
    std::vector<uint8_t> px(4 * 4 * 3 + 4 * 3, 0);  // 4x3 with 4 spare bytes per row
    // The Surface takes the buffer, width 4, height 3 and a 20-byte row step.
    Surface s{px.data(), 4, 3, 20};
    auto at = [&](int x, int y) {
        const uint8_t* p = px.data() + y * 20 + x * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    // Placed at (2,1), only image columns 0 to 1 and rows 0 to 1 land. Each pixel is written as R,
    // G, B, then 255.
    img.draw(s, 2, 1, true);  // clipped on the right
    EXPECT_EQ(at(1, 1), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(at(2, 1), (std::vector<int>{10, 20, 30, 255}));
    EXPECT_EQ(at(3, 2), (std::vector<int>{10, 20, 30, 255}));
    // Index 36 is the first spare byte of row 1, right after the drawn pixel (3,1).
    EXPECT_EQ(px[16 + 20], 0);  // the spare bytes of a row stay untouched
    // With the flag true, index 255 pixels are skipped, so (2,0) keeps its zero. With false it
    // gets magenta.
    img.draw(s, 0, 0, true);
    EXPECT_EQ(at(2, 0), (std::vector<int>{0, 0, 0, 0}));  // transparent magenta skipped
    img.draw(s, 0, 0, false);
    EXPECT_EQ(at(2, 0), (std::vector<int>{255, 0, 255, 255}));

    // A 1x2 part scaled to 2x4 (clipped to 2x3): two rows of the top colour, then the bottom one.
    std::fill(px.begin(), px.end(), 0);
    img.setPixel(2, 1, 0);
    // Source {2,0,3,2} is 1 wide and 2 tall, scaled into {0,0,2,4}. Each source row becomes two
    // target rows: magenta from (2,0), then black from index 0. Row 3 falls off the 3-row surface,
    // and column 2 is outside the target.
    ASSERT_TRUE(img.drawPart(s, {0, 0, 2, 4}, {2, 0, 3, 2}));
    EXPECT_EQ(at(1, 0), (std::vector<int>{255, 0, 255, 255}));
    EXPECT_EQ(at(0, 1), (std::vector<int>{255, 0, 255, 255}));
    EXPECT_EQ(at(1, 2), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(at(2, 0), (std::vector<int>{0, 0, 0, 0}));
    // A source right edge of 4 passes the image width of 3.
    EXPECT_FALSE(img.drawPart(s, {0, 0, 2, 2}, {2, 0, 4, 2}));  // source leaves the image
}

TEST(Pcx, PngExportKeepsSizeAndPalette) {
#ifdef VORN_NO_PNG
    GTEST_SKIP() << "built without libpng";
#endif
    test::TempDir dir;
    ASSERT_TRUE(writePng(smallImage(7, 5), dir / "out.png"));
    const auto bytes = readFileBytes(dir / "out.png");
    ASSERT_GT(bytes.size(), 33u);
    // After the 8-byte PNG signature comes the IHDR chunk, with width and height as big-endian
    // numbers at offsets 16 and 20.
    EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    auto be32 = [&](size_t at) {
        return bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
    };
    EXPECT_EQ(be32(16), 7);
    EXPECT_EQ(be32(20), 5);
    EXPECT_EQ(bytes[24], 8);  // bit depth
    EXPECT_EQ(bytes[25], 3);  // palette colour type
    std::string error;
    // A failed write returns false and fills the optional error text.
    EXPECT_FALSE(writePng(smallImage(), dir / "no/such/folder/out.png", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vorn::companion
