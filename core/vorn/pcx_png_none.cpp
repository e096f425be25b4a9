#include "core/vorn/pcx.h"

namespace vorn::companion {

// A build without libpng (the Windows cross build) writes no PNG files and says so.
std::vector<uint8_t> pngBytes(const PcxImage&, std::string* error) {
    if (error) *error = "this build of Vorn writes no PNG files (built without libpng)";
    return {};
}

bool writePng(const PcxImage&, const std::filesystem::path&, std::string* error) {
    if (error) *error = "this build of Vorn writes no PNG files (built without libpng)";
    return false;
}

}  // namespace vorn::companion
