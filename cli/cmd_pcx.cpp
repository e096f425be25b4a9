// vorn-cli pcx FILE [--palette] [--png OUT]: size and palette of a PCX image, and a PNG copy.
#include <array>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cli/documents.h"
#include "core/input_file.h"
#include "core/platform.h"
#include "cli/output_file.h"
#include "core/vorn/pcx.h"

namespace vorn::cli {
namespace {

using namespace vorn::companion;

struct Options {
    std::string file;
    std::string png;
    bool palette = false;
};

// Reads the three bytes at 3*i of the palette as "#RRGGBB" in upper-case hex; bytes 255, 0, 128
// give "#FF0080". buf holds the seven characters and the terminator. i must be 0 to 255.
std::string hexColor(const PcxImage& img, int i) {
    char buf[8];
    const uint8_t* p = img.palette().data() + 3 * i;
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", p[0], p[1], p[2]);
    return buf;
}

// Returns the exit status instead of setting it. The PNG target is checked before the image is
// read, so a refused output never reads FILE.
int run(const Options& o) {
    if (!o.png.empty() && !outputAllowed(o.png, {o.file})) return kExitBadInput;
    std::string error;
    const auto bytes = tryReadInput(platform::pathFromUtf8(o.file), kPictureLimit, error);
    if (!bytes) {
        std::cerr << "vorn-cli pcx: " << error << "\n";
        return kExitBadInput;
    }
    PcxImage img;
    const PcxResult r = PcxImage::decode(*bytes, img);
    if (r != PcxResult::Ok) {
        std::cerr << "vorn-cli pcx: " << o.file << ": " << describe(r) << "\n";
        return kExitBadInput;
    }
    // One counter per palette index, 64-bit so huge images cannot overflow; used counts the
    // indexes with at least one pixel.
    std::array<int64_t, 256> uses{};
    for (uint8_t v : img.pixels()) ++uses[v];
    int used = 0;
    for (int64_t n : uses) used += n > 0;

    std::cout << o.file << ": " << img.width() << " x " << img.height() << ", 8-bit palette PCX\n";
    // The summary always shows entries 0, 254 and 255; --palette lists all 256 with their pixel
    // counts.
    std::cout << "palette: 256 entries, " << used << " used; 0 " << hexColor(img, 0) << ", 254 "
              << hexColor(img, 254) << ", 255 " << hexColor(img, 255) << "\n";
    if (o.palette)
        for (int i = 0; i < 256; ++i)
            std::cout << "  " << i << " " << hexColor(img, i) << " " << uses[size_t(i)] << "\n";
    if (!o.png.empty()) {
        std::string error;
        const std::vector<uint8_t> png = pngBytes(img, &error);
        if (png.empty()) {
            std::cerr << "vorn-cli pcx: " << o.png << ": " << error << "\n";
            return kExitFinding;
        }
        // A failed write also ends with the finding status, after the palette output has been
        // printed.
        if (!writeOutput(o.png, png)) return kExitFinding;
        std::cout << "written " << o.png << "\n";
    }
    return 0;
}

void setup(CLI::App& app) {
    auto* cmd =
        app.add_subcommand("pcx", "Show the size and palette of an 8-bit PCX image; export it as PNG");
    auto o = std::make_shared<Options>();
    cmd->add_option("FILE", o->file, "PCX image")->required();
    cmd->add_option("--png", o->png, "write the image as a PNG file");
    cmd->add_flag("--palette", o->palette, "list every palette entry with its colour and pixel count");
    // run's return value becomes the process exit code.
    cmd->callback([o] { exitCode() = run(*o); });
}

VORN_CLI_COMMAND(61, setup);

}  // namespace
}  // namespace vorn::cli
