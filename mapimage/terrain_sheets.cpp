#include "mapimage/terrain_sheets.h"

#include <system_error>

#include "gamepaths/resolve.h"

namespace vorn::mapimage {
namespace {

// Base terrains the sheets draw, in the Conquests numbering.
enum : uint8_t { kD = 0, kP = 1, kG = 2, kT = 3, kC = 11, kS = 12, kO = 13 };

struct SheetInfo {
    const char* name;
    std::array<uint8_t, 3> terrains;
};
// By the tile's File number.
constexpr SheetInfo kSheets[kSheetCount] = {
    {"xtgc", {kT, kG, kC}}, {"xpgc", {kP, kG, kC}}, {"xdgc", {kD, kG, kC}},
    {"xdpc", {kD, kP, kC}}, {"xdgp", {kD, kG, kP}}, {"xggc", {kG, kG, kC}},
    {"wcso", {kC, kS, kO}}, {"wsss", {kS, kS, kS}}, {"wooo", {kO, kO, kO}},
};

// The order fitting sheets are tried in: the all-sea and all-ocean sheets only fit their own water,
// and coast alone is water's.
constexpr int kPreference[kSheetCount] = {7, 8, 6, 5, 0, 2, 1, 3, 4};

bool isWater(uint8_t t) {
    return t >= kC;
}

// A base terrain no sheet draws (a feature put where its base belongs, or a damaged byte) is drawn
// as the base the game puts under that feature.
uint8_t sheetTerrain(uint8_t t) {
    switch (t) {
        case kD:
        case kP:
        case kG:
        case kT:
        case kC:
        case kS:
        case kO:
            return t;
        case 4:  // flood plain
            return kD;
        case kNoTerrain:
            return kC;
        default:
            return t < kC ? kG : kC;
    }
}

int digitOf(const std::array<uint8_t, 3>& terrains, uint8_t t) {
    for (int d = 0; d < 3; ++d)
        if (terrains[size_t(d)] == t) return d;
    return -1;
}

}  // namespace

const char* sheetName(int sheet) {
    return sheet >= 0 && sheet < kSheetCount ? kSheets[sheet].name : "";
}

std::array<uint8_t, 3> sheetTerrains(int sheet) {
    return sheet >= 0 && sheet < kSheetCount ? kSheets[sheet].terrains : std::array<uint8_t, 3>{kC, kC, kC};
}

std::optional<SheetPicture> choosePicture(std::array<uint8_t, 4> corners, uint16_t available,
                                          std::optional<SheetPicture> stored) {
    const std::array<uint8_t, 4> given = corners;
    for (uint8_t& t : corners) t = sheetTerrain(t);
    auto has = [&](int sheet) { return sheet >= 0 && sheet < kSheetCount && (available >> sheet & 1); };

    // The file's own picture, where each of its digits names the corner's terrain. Off the map the
    // players' maps show what they like (land running on past the edge, say).
    if (stored && has(stored->sheet) && stored->image >= 0 && stored->image < kSheetPictures) {
        const auto& terrains = kSheets[stored->sheet].terrains;
        bool shows = true;
        for (int k = 0, rest = stored->image; k < 4; ++k, rest /= 3)
            shows =
                shows && (given[size_t(k)] == kNoTerrain || terrains[size_t(rest % 3)] == corners[size_t(k)]);
        if (shows) return stored;
    }

    int best = -1, bestCount = -1;
    for (int sheet : kPreference) {
        if (!has(sheet)) continue;
        int count = 0;
        for (uint8_t t : corners) count += digitOf(kSheets[sheet].terrains, t) >= 0;
        if (count > bestCount) best = sheet, bestCount = count;
    }
    if (best < 0) return std::nullopt;
    const auto& terrains = kSheets[best].terrains;
    int image = 0;
    for (int k = 3; k >= 0; --k) {
        int d = digitOf(terrains, corners[size_t(k)]);
        // A corner the sheet lacks takes a terrain of its kind, land or water, where there is one.
        for (int e = 0; e < 3 && d < 0; ++e)
            if (isWater(terrains[size_t(e)]) == isWater(corners[size_t(k)])) d = e;
        image = image * 3 + std::max(d, 0);
    }
    return SheetPicture{best, image};
}

TerrainSheets TerrainSheets::load(const std::vector<std::filesystem::path>& roots) {
    TerrainSheets sheets;
    for (int i = 0; i < kSheetCount; ++i) {
        const std::string file = std::string(kSheets[i].name) + ".pcx";
        std::filesystem::path found;
        for (const auto& root : roots) {
            const auto p = gamepaths::resolveGamePath(root, "Art\\Terrain\\" + file);
            std::error_code ec;
            if (std::filesystem::is_regular_file(p, ec)) {
                found = p;
                break;
            }
        }
        if (found.empty()) {
            sheets.problems_.push_back(file + " is missing");
            continue;
        }
        companion::PcxImage image;
        const companion::PcxResult r = companion::PcxImage::read(found, image);
        if (r != companion::PcxResult::Ok) {
            sheets.problems_.push_back(found.string() + " does not read: " + companion::describe(r));
            continue;
        }
        sheets.set(i, std::move(image));
    }
    return sheets;
}

bool TerrainSheets::set(int sheet, companion::PcxImage image) {
    if (sheet < 0 || sheet >= kSheetCount) return false;
    if (image.width() != kSheetWidth || image.height() != kSheetHeight) {
        problems_.push_back(std::string(kSheets[sheet].name) + ".pcx is " + std::to_string(image.width()) +
                            " x " + std::to_string(image.height()) + ", not " + std::to_string(kSheetWidth) +
                            " x " + std::to_string(kSheetHeight));
        sheets_[size_t(sheet)].reset();
        return false;
    }
    sheets_[size_t(sheet)] = std::make_shared<const companion::PcxImage>(std::move(image));
    return true;
}

uint16_t TerrainSheets::available() const {
    uint16_t bits = 0;
    for (int i = 0; i < kSheetCount; ++i)
        if (sheets_[size_t(i)]) bits = uint16_t(bits | 1u << i);
    return bits;
}

std::string TerrainSheets::problemText() const {
    // The missing ones in one go: a folder without sheets lacks all nine.
    std::string missing, text;
    const std::string suffix = " is missing";
    for (const std::string& p : problems_) {
        if (p.size() > suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0)
            missing += (missing.empty() ? "" : ", ") + p.substr(0, p.size() - suffix.size());
        else
            text += (text.empty() ? "" : "; ") + p;
    }
    if (!missing.empty()) text = "Art\\Terrain lacks " + missing + (text.empty() ? "" : "; " + text);
    return text;
}

}  // namespace vorn::mapimage
