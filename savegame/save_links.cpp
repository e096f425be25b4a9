#include "savegame/save_links.h"

#include <cctype>

#include "scenario/prto.h"

namespace vorn {
namespace {

bool sameTag(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

}  // namespace

const SaveLink* saveLinkOf(std::string_view tag, std::string_view path) {
    // A city's fields are named by their part ("CITY1.X"); only the last name counts.
    const size_t dot = path.rfind('.');
    const std::string_view field = dot == std::string_view::npos ? path : path.substr(dot + 1);
    // A citizen of a city or a nested part is no position of the record itself.
    if (dot != std::string_view::npos && path.find('.') != dot) return nullptr;
    for (const SaveLink& link : kSaveLinks)
        if (sameTag(tag, link.tag) && field == link.field) return &link;
    return nullptr;
}

bool isWaterTile(const SaveFile& save, int32_t x, int32_t y) {
    const SAVE_Map_Tile* t = save.Map().getTileAt(x, y);
    if (!t) return false;
    // Before Conquests there was no marsh and volcano: the waters begin two places lower.
    const bool conquests = save.version() >= kSaveC3C;
    const int real = ((conquests ? t->Part2.Terrain : t->Part1.Terrain) >> 4) & 15;
    return real >= (conquests ? 11 : 9) && real <= (conquests ? 13 : 11);
}

bool isLandUnit(const SaveFile& save, int32_t prototype) {
    const auto* units = save.effective<BIC_Prototype>(SectionId::PRTO);
    return units && prototype >= 0 && prototype < units->Count() && units->Item(prototype).Class == 0;
}

}  // namespace vorn
