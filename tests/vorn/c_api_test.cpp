// The shared library as a caller sees it: through vorn.h and libvorn.so (vorn.dll on Windows).
#include <gtest/gtest.h>

#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "core/vorn/vorn.h"
#include "tests/support/testdata.h"

namespace {

using vorn::test::readFileBytes;

// Owns one image handle and passes it to freePCX when the scope ends; a value of zero or below is
// what a failed create or read returns in these tests, so it is treated as no image and never
// freed.
class Image {
public:
    explicit Image(int32_t h) : h_(h) {}
    ~Image() {
        if (h_ > 0) freePCX(h_);
    }
    int32_t get() const { return h_; }

private:
    int32_t h_;
};

// The loaded library's exports, looked up by name as another program would.
#ifdef _WIN32
class LoadedLibrary {
public:
    // GetModuleHandleA only finds a module that is already loaded and adds no reference to it, so
    // this Windows variant needs no destructor.
    LoadedLibrary() : module_(GetModuleHandleA("vorn.dll")) {}
    bool loaded() const { return module_ != nullptr; }
    bool exports(const char* name) const { return GetProcAddress(module_, name) != nullptr; }
    // size_t in a mangled name
    static constexpr const char* kSize = "y";

private:
    HMODULE module_;
};
#else
class LoadedLibrary {
public:
    // RTLD_NOLOAD returns a handle only if the library is already mapped into this process, so no
    // second copy is loaded. On success it adds a reference, which the destructor drops with
    // dlclose.
    LoadedLibrary() : handle_(dlopen("libvorn.so", RTLD_NOW | RTLD_NOLOAD)) {}
    ~LoadedLibrary() {
        if (handle_) dlclose(handle_);
    }
    // Copying is deleted so that two objects can never dlclose the same handle.
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    bool loaded() const { return handle_ != nullptr; }
    bool exports(const char* name) const { return dlsym(handle_, name) != nullptr; }
    // The mangling letter for size_t's underlying type: unsigned long here, and unsigned long long
    // on Windows. This lets one symbol string be built for both toolchains.
    static constexpr const char* kSize = "m";

private:
    void* handle_;
};
#endif

// Every name is looked up exactly as written, so each operation has to be exported under its
// plain, unmangled name.
TEST(VornC, ExportsEveryOperationByName) {
    const LoadedLibrary self;
    ASSERT_TRUE(self.loaded());
    for (const char* name :
         {"Decompress",   "getVersion",   "readPCX",       "freePCX",     "getPCXWidth",
          "getPCXHeight", "setPCXHeight", "copyPCXrow",    "copyPCXrows", "getPCXPixel",
          "setPCXPixel",  "getPCXColor",  "getPCXPalette", "newPCXImage", "pcxFillRect",
          "pcxDrawRect",  "writePCX",     "drawPCX",       "drawPCXPart", "getUsedPCXPart"})
        EXPECT_TRUE(self.exports(name)) << name;
    // The C++ interface inside stays hidden.
    const std::string hidden = std::string("_ZN4vorn9companion7explodeESt4spanIKhL") + LoadedLibrary::kSize +
                               "18446744073709551615EERSt6vectorIhSaIhEERKNS0_14ExplodeOptionsE";
    // A successful lookup here would mean a C++ symbol leaked into the export table.
    EXPECT_FALSE(self.exports(hidden.c_str()));
    EXPECT_GE(getVersion(), 1);
}

TEST(VornC, StaleAndUnknownHandlesAreErrors) {
    // A null palette with count 0 is accepted here, so callers can create an image without
    // supplying colours.
    const int32_t h = newPCXImage(4, 3, nullptr, 0);
    ASSERT_GT(h, 0);
    EXPECT_EQ(getPCXWidth(h), 4);
    ASSERT_EQ(freePCX(h), VORN_OK);

    // Every operation on the freed handle is refused.
    uint8_t pal[768];
    VornRect rect{};
    std::vector<uint8_t> px(16 * 4);
    VornSurface s{px.data(), 4, 4, 16};
    int32_t written = 7;
    // Freeing twice reports an error instead of acting on the slot a second time.
    EXPECT_EQ(freePCX(h), VORN_E_BAD_HANDLE);
    EXPECT_EQ(getPCXWidth(h), VORN_E_BAD_HANDLE);
    EXPECT_EQ(getPCXHeight(h), VORN_E_BAD_HANDLE);
    EXPECT_EQ(setPCXHeight(h, 5), VORN_E_BAD_HANDLE);
    EXPECT_EQ(copyPCXrow(h, 0, 1), VORN_E_BAD_HANDLE);
    EXPECT_EQ(copyPCXrows(h, 0, 1, 1), VORN_E_BAD_HANDLE);
    EXPECT_EQ(getPCXPixel(h, 0, 0), VORN_E_BAD_HANDLE);
    EXPECT_EQ(setPCXPixel(h, 0, 0, 1), VORN_E_BAD_HANDLE);
    EXPECT_EQ(getPCXColor(h, 0), VORN_E_BAD_HANDLE);
    EXPECT_EQ(getPCXPalette(h, pal), VORN_E_BAD_HANDLE);
    EXPECT_EQ(pcxFillRect(h, 0, 0, 1, 1, 1), VORN_E_BAD_HANDLE);
    EXPECT_EQ(pcxDrawRect(h, 0, 0, 1, 1, 1), VORN_E_BAD_HANDLE);
    EXPECT_EQ(writePCX("/nonexistent/x.pcx", h, &written), VORN_E_BAD_HANDLE);
    // writePCX sets the written count to -1 when it refuses, overwriting the 7 it was given, so
    // callers cannot mistake an old value for a result.
    EXPECT_EQ(written, -1);
    EXPECT_EQ(drawPCX(h, &s, 0, 0, 1), VORN_E_BAD_HANDLE);
    EXPECT_EQ(drawPCXPart(h, &s, 0, 0, 1, 1, 0, 0, 1, 1), VORN_E_BAD_HANDLE);
    EXPECT_EQ(getUsedPCXPart(&rect, h, 0, 0, 1, 1, 253, 0), VORN_E_BAD_HANDLE);

    // The slot is reused by the next image, but the old handle still does not reach it.
    Image next(newPCXImage(2, 2, nullptr, 0));
    ASSERT_GT(next.get(), 0);
    // The new image gets a value different from the freed one, so a stale copy of h cannot alias
    // the live image.
    EXPECT_NE(next.get(), h);
    EXPECT_EQ(getPCXWidth(h), VORN_E_BAD_HANDLE);
    EXPECT_EQ(getPCXWidth(next.get()), 2);

    // These values cover zero, negatives including INT32_MIN, 1, INT32_MAX, and two near misses of
    // a live handle: the next value, and the handle with one bit flipped.
    for (int32_t junk : {0, -1, -2147483647 - 1, 1, 0x7FFFFFFF, next.get() + 1, next.get() ^ 0x10000})
        EXPECT_EQ(getPCXHeight(junk), VORN_E_BAD_HANDLE) << junk;
}

TEST(VornC, SampleImageThroughHandles) {
    VORN_REQUIRE_TESTDATA(testdata);
    const auto path = testdata / "mods/jamesmod/Art/City Screen/buildings-small.pcx";
    Image img(readPCX(path.string().c_str()));
    ASSERT_GT(img.get(), 0);
    EXPECT_EQ(getPCXWidth(img.get()), 448);
    EXPECT_EQ(getPCXHeight(img.get()), 3000);
    // Colours pack as first channel + 256 * second + 65536 * third. Index 255 gives 255 +
    // 16711680, meaning the first and third channels are full, which is the magenta background.
    // Index 254 gives 65280, which is the green grid.
    EXPECT_EQ(getPCXColor(img.get(), 255), 255 + 65536 * 255);
    EXPECT_EQ(getPCXColor(img.get(), 254), 256 * 255);
    uint8_t pal[768];
    ASSERT_EQ(getPCXPalette(img.get(), pal), VORN_OK);
    const auto bytes = readFileBytes(path);
    // The 256-colour palette is the last 768 bytes of the file, and getPCXPalette returns it
    // unchanged.
    EXPECT_TRUE(std::equal(pal, pal + 768, bytes.end() - 768));

    // The first building icon (a 32x32 cell inside the green grid, as the copy tool cuts them) holds
    // a picture inside the cell; the magenta around it is left out.
    VornRect used{};
    // The cell starts at (33, 33) and is 32x32. Indices above 253, the green and the magenta,
    // count as background, so the result bounds only the pixels at 253 or below.
    ASSERT_EQ(getUsedPCXPart(&used, img.get(), 33, 33, 32, 32, 253, 0), VORN_OK);
    EXPECT_LT(used.left, used.right);
    EXPECT_LT(used.top, used.bottom);
    EXPECT_GE(used.left, 33);
    // The top edge is strictly below 33 because this sample icon's first row holds only
    // background.
    EXPECT_GT(used.top, 33);
    EXPECT_LE(used.right, 65);
    EXPECT_LE(used.bottom, 65);
    for (int32_t y = used.top; y < used.bottom; ++y)  // a row of the rectangle holds a picture pixel
        for (int32_t x = used.left; x < used.right; ++x)
            if (getPCXPixel(img.get(), x, y) <= 253) goto found;
    ADD_FAILURE() << "no picture pixel inside the used part";
found:
    // x = 448 equals the width, so the cell starts one column past the last one.
    EXPECT_EQ(getUsedPCXPart(&used, img.get(), 448, 0, 10, 10, 253, 0), VORN_E_RANGE);

    EXPECT_EQ(readPCX("/nonexistent/none.pcx"), VORN_E_PCX_CANNOT_READ);
    EXPECT_EQ(readPCX(nullptr), VORN_E_ARGUMENT);
}

// The rectangles below are left, top, right, bottom with exclusive right and bottom edges. The
// fill (0, 1, 5, 2) covers row 1 only. The outline (0, 2, 2, 4) is 2x2, so all four of its pixels
// become 9.
TEST(VornC, CopyToolIconRowsWriteAndReadBack) {
    vorn::test::TempDir dir;
    uint8_t pal[768];
    // Entry i gets 255 - i in every channel, so entry 2 is 253 in each one, as checked two lines
    // down.
    for (int i = 0; i < 768; ++i) pal[i] = uint8_t(255 - i / 3);
    Image img(newPCXImage(5, 4, pal, 255));
    ASSERT_GT(img.get(), 0);
    EXPECT_EQ(getPCXColor(img.get(), 2), 253 + 256 * 253 + 65536 * 253);
    ASSERT_EQ(pcxFillRect(img.get(), 0, 1, 5, 2, 7), VORN_OK);
    ASSERT_EQ(pcxDrawRect(img.get(), 0, 2, 2, 4, 9), VORN_OK);
    ASSERT_EQ(setPCXPixel(img.get(), 4, 3, 200), VORN_OK);

    // Grow the sheet and copy rows 1..2 to the new bottom, as the copy tool does with icons.
    ASSERT_EQ(setPCXHeight(img.get(), 6), VORN_OK);
    // Rows added by growing the image start at index 0, not at the fill index 255 given at
    // creation.
    EXPECT_EQ(getPCXPixel(img.get(), 3, 5), 0);
    // The arguments are source row, target row, then count: rows 1 and 2 go to rows 4 and 5. Row 3
    // is then copied over row 0, which was all 255.
    ASSERT_EQ(copyPCXrows(img.get(), 1, 4, 2), VORN_OK);
    ASSERT_EQ(copyPCXrow(img.get(), 3, 0), VORN_OK);

    int32_t written = -1;
    const auto file = dir / "icons.pcx";
    ASSERT_EQ(writePCX(file.string().c_str(), img.get(), &written), VORN_OK);
    // The reported count must equal the number of bytes actually on disk.
    EXPECT_EQ(written, int32_t(std::filesystem::file_size(file)));

    Image back(readPCX(file.string().c_str()));
    ASSERT_GT(back.get(), 0);
    ASSERT_EQ(getPCXHeight(back.get()), 6);
    // Row 0 is a copy of row 3, which holds the 9s from the outline and the 200 set at (4, 3).
    // Rows 4 and 5 repeat rows 1 and 2.
    const int expected[6][5] = {
        {9, 9, 255, 255, 200}, {7, 7, 7, 7, 7}, {9, 9, 255, 255, 255},
        {9, 9, 255, 255, 200}, {7, 7, 7, 7, 7}, {9, 9, 255, 255, 255},
    };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(getPCXPixel(back.get(), x, y), expected[y][x]) << x << "," << y;
    uint8_t backPal[768];
    ASSERT_EQ(getPCXPalette(back.get(), backPal), VORN_OK);
    EXPECT_TRUE(std::equal(pal, pal + 768, backPal));
}

TEST(VornC, ArgumentsOutsideTheImageAreErrors) {
    Image img(newPCXImage(3, 3, nullptr, 0));
    ASSERT_GT(img.get(), 0);
    const int32_t h = img.get();
    EXPECT_EQ(getPCXPixel(h, 3, 0), VORN_E_RANGE);
    EXPECT_EQ(getPCXPixel(h, 0, -1), VORN_E_RANGE);
    EXPECT_EQ(setPCXPixel(h, 0, 3, 1), VORN_E_RANGE);
    // A colour index of 256 cannot fit in a byte, so it is an argument error rather than a range
    // error.
    EXPECT_EQ(setPCXPixel(h, 0, 0, 256), VORN_E_ARGUMENT);
    EXPECT_EQ(getPCXColor(h, -1), VORN_E_ARGUMENT);
    // Copying three rows starting at row 1 would read row 3 of a 3-row image.
    EXPECT_EQ(copyPCXrows(h, 1, 0, 3), VORN_E_RANGE);
    EXPECT_EQ(copyPCXrow(h, 0, 3), VORN_E_RANGE);
    EXPECT_EQ(setPCXHeight(h, 0), VORN_E_ARGUMENT);
    EXPECT_EQ(setPCXHeight(h, 70000), VORN_E_ARGUMENT);
    EXPECT_EQ(getPCXPalette(h, nullptr), VORN_E_ARGUMENT);
    EXPECT_EQ(pcxFillRect(h, 0, 0, 9, 9, -3), VORN_E_ARGUMENT);
    EXPECT_EQ(newPCXImage(0, 5, nullptr, 0), VORN_E_ARGUMENT);
    EXPECT_EQ(newPCXImage(65535, 65535, nullptr, 0), VORN_E_ARGUMENT);
    EXPECT_EQ(newPCXImage(5, 5, nullptr, 300), VORN_E_ARGUMENT);
    int32_t written = 0;
    EXPECT_EQ(writePCX("/nonexistent/folder/x.pcx", h, &written), VORN_E_PCX_CANNOT_WRITE);
    EXPECT_EQ(written, -1);

    std::vector<uint8_t> px(4 * 4 * 4);
    // The last field, 16, fits four 4-byte pixels in a row. The narrow surface's 12 does not, so
    // it is refused.
    VornSurface s{px.data(), 4, 4, 16};
    VornSurface narrow{px.data(), 4, 4, 12};
    EXPECT_EQ(drawPCX(h, nullptr, 0, 0, 1), VORN_E_ARGUMENT);
    EXPECT_EQ(drawPCX(h, &narrow, 0, 0, 1), VORN_E_ARGUMENT);
    // Offsets far outside the surface clip to nothing without overflowing the arithmetic.
    EXPECT_EQ(drawPCX(h, &s, -100, 2000000000, 0), VORN_OK);  // wholly outside: nothing painted
    // The last four arguments are the source x, y, width and height. A 3x3 part starting at (1, 1)
    // reaches past the 3x3 image.
    EXPECT_EQ(drawPCXPart(h, &s, 0, 0, 4, 4, 1, 1, 3, 3), VORN_E_RANGE);
    EXPECT_EQ(drawPCXPart(h, &s, 0, 0, -4, 4, 0, 0, 3, 3), VORN_E_ARGUMENT);
    // The target x plus the width 4000 would pass INT32_MAX, and this is reported as a range
    // error.
    EXPECT_EQ(drawPCXPart(h, &s, 2147483000, 0, 4000, 4, 0, 0, 3, 3), VORN_E_RANGE);
    // None of the refused calls, nor the fully clipped one, wrote any byte of the surface.
    EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(drawPCXPart(h, &s, 0, 0, 4, 4, 0, 0, 3, 3), VORN_OK);
    EXPECT_EQ(px[3], 255);
}

TEST(VornC, DecompressFileToFile) {
    VORN_REQUIRE_TESTDATA(testdata);
    vorn::test::TempDir dir;
    const auto target = dir / "out.biq";
    const auto source = testdata / "scenarios/James's Mod.biq";
    ASSERT_EQ(Decompress(source.string().c_str(), target.string().c_str()), VORN_OK);
    EXPECT_TRUE(readFileBytes(target) == readFileBytes(testdata / "expanded/James's Mod.biq"));

    const auto plain = testdata / "scenarios/Euro.bic";
    // An uncompressed scenario is refused, and no target file is left behind.
    EXPECT_EQ(Decompress(plain.string().c_str(), (dir / "x").string().c_str()), VORN_E_BAD_LITERAL_MODE);
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
    EXPECT_EQ(Decompress((dir / "none").string().c_str(), (dir / "x").string().c_str()), VORN_E_CANNOT_READ_SOURCE);
    EXPECT_EQ(Decompress(nullptr, "x"), VORN_E_ARGUMENT);
}

}  // namespace
