#include "tools/saveeditor/sge_window_support.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>

#include "edit/command.h"
#include "savegame/save_file.h"
#include "savegame/save_sections_late.h"
#include "scenario/scenario_fields.h"
#include "tools/copy/start_positions.h"

namespace vorn::sge {

namespace {

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

template <class Visit>
void forEachItem(std::string_view tag, Visit&& visit) {
    size_t at = 0;
    while (at <= tag.size()) {
        const size_t end = std::min(tag.find(';', at), tag.size());
        const std::string_view item = tag.substr(at, end - at);
        if (!item.empty()) visit(item);
        at = end + 1;
    }
}

}  // namespace

bool tagHasItem(std::string_view tag, std::string_view item) {
    bool found = false;
    forEachItem(tag, [&](std::string_view i) { found = found || equalNoCase(i, item); });
    return found;
}

std::vector<std::string> embeddedRuleTags(std::string_view tag) {
    std::vector<std::string> tags;
    constexpr std::string_view prefix = "BIC::";
    constexpr std::string_view suffix = "=EMBEDED";
    forEachItem(tag, [&](std::string_view i) {
        if (i.size() > prefix.size() + suffix.size() && equalNoCase(i.substr(0, prefix.size()), prefix) &&
            equalNoCase(i.substr(i.size() - suffix.size()), suffix))
            tags.emplace_back(i.substr(prefix.size(), i.size() - prefix.size() - suffix.size()));
    });
    return tags;
}

bool hasOwnRulesSection(const SaveFile& save, std::string_view tag) {
    std::string upper(tag);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    const auto id = sectionIdOfTag(upper);
    if (!id) return false;
    const BicSection* s = save.BICRules().section(*id);
    return s && s->isValid();
}

std::vector<HistographSeries> histographSeries(const SAVE_Histograph& histograph, HistographMode mode) {
    std::map<int32_t, HistographSeries> bySlot;
    for (const SAVE_Histograph_Turn& turn : histograph.Turns) {
        const auto& values = mode == HistographMode::Score   ? turn.Score
                             : mode == HistographMode::Power ? turn.Power
                                                             : turn.Culture;
        for (size_t i = 0; i < turn.LeadID.size() && i < values.size(); ++i) {
            const int32_t slot = turn.LeadID[i];
            if (slot < 0 || slot > 31) continue;
            HistographSeries& s = bySlot[slot];
            s.slot = slot;
            s.turns.push_back(turn.TurnID);
            s.values.push_back(values[i]);
        }
    }
    std::vector<HistographSeries> out;
    for (auto& [slot, s] : bySlot) out.push_back(std::move(s));
    return out;
}

std::unique_ptr<edit::Command> cpfKnowledge(SaveFile& save, const CpfFile& cpf, CpfKnowledge& outcome) {
    outcome = {};
    SAVE_Map& map = save.Map();
    const int32_t width = map.Width(), height = map.Height();
    // The masks as they will be: tile index -> known mask.
    std::map<size_t, int32_t> known;
    for (const CpfCiv& civ : cpf.civs) {
        if (!civ.hasCords || civ.id < 0 || civ.id >= SAVE_Player::kSlots) continue;
        const SAVE_Player* player = save.Player(civ.id);
        if (!player || !player->used()) continue;
        bool taken = false;
        for (const CpfFog& fog : civ.fogs) {
            if (fog.centreRow < 0 || fog.centreColumn < 0) continue;
            for (int32_t row = 0; row < int32_t(fog.rows.size()); ++row)
                for (int32_t column = 0; column < int32_t(fog.rows[size_t(row)].size()); ++column) {
                    if (!fog.seen(row, column)) continue;
                    const int32_t x = civ.x + column - fog.centreColumn, y = civ.y + row - fog.centreRow;
                    if (x < 0 || y < 0 || x >= width || y >= height || (x + y) % 2 != 0) continue;
                    const int64_t index = map.TileAt(x, y);
                    if (index < 0 || index >= int64_t(map.Tiles.size())) continue;
                    auto [at, fresh] = known.try_emplace(size_t(index), map.Tiles[size_t(index)].Part4.KnownByMask);
                    at->second = int32_t(uint32_t(at->second) | (1u << civ.id));
                    taken = true;
                }
        }
        outcome.civs += taken;
    }
    auto changes = std::make_shared<std::vector<std::tuple<size_t, int32_t, int32_t>>>();
    for (const auto& [index, mask] : known) {
        const int32_t old = map.Tiles[index].Part4.KnownByMask;
        if (mask != old) changes->emplace_back(index, old, mask);
    }
    outcome.tiles = int32_t(changes->size());
    if (changes->empty()) return nullptr;
    SaveFile* s = &save;
    return edit::makeCommand(
        "Load starting positions",
        [s, changes] {
            for (const auto& [index, old, now] : *changes) s->Map().Tiles.at(index).Part4.KnownByMask = now;
        },
        [s, changes] {
            for (const auto& [index, old, now] : *changes) s->Map().Tiles.at(index).Part4.KnownByMask = old;
        });
}

}  // namespace vorn::sge
