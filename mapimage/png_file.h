#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mapimage/map_picture.h"

namespace vorn::mapimage {

// The bytes of an 8-bit RGBA PNG of the image; empty when libpng fails.
std::vector<uint8_t> encodePng(const RgbaImage& image);

// A PNG file's picture as 8-bit RGBA, whatever its colour type; nothing when it does not decode
// (or the build has no libpng). For reading back what was written.
std::optional<RgbaImage> decodePng(const std::vector<uint8_t>& bytes);

// Writes the image as a PNG through a temporary file beside the target. False with the reason in
// `error` on failure; an existing file is then left as it was.
bool writePng(const RgbaImage& image, const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace vorn::mapimage
