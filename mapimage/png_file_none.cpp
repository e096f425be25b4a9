#include "mapimage/png_file.h"

namespace vorn::mapimage {

// A build without libpng (the Windows cross build) writes no PNG files and says so.
std::vector<uint8_t> encodePng(const RgbaImage&) {
    return {};
}

std::optional<RgbaImage> decodePng(const std::vector<uint8_t>&) {
    return std::nullopt;
}

bool writePng(const RgbaImage&, const std::filesystem::path&, std::string* error) {
    if (error) *error = "this build of Vorn writes no PNG files (built without libpng)";
    return false;
}

}  // namespace vorn::mapimage
