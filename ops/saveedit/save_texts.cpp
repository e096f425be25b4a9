/*
 * Builds the texts of the editor's statistics, map summary and history pages from a save, without
 * changing it. saveMapStatistics sums continent sizes by class and pairs each resource of the
 * effective rules with the map's occurrence count. saveMapSummary exports the map with its rules
 * to a scenario and summarizes that. histographSummary first sums each slot's power, score and
 * culture over all histograph turns, then writes a block per slot in CivsMask with its averages
 * and last-turn values.
 */
#include "ops/saveedit/save_texts.h"
#include "ops/saveedit/save_edits.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace vorn::saveeditor {

namespace {

// A quotient as the history page shows it: whole numbers without a point, others with up to 15
// significant digits.
std::string quotient(int64_t sum, int32_t count) {
    // Whole quotients print as integers: 12 over 4 gives "3", while 10 over 4 gives "2.5". The
    // count must not be 0; histographSummary never calls this with no turns.
    if (sum % count == 0) return std::to_string(sum / count);
    char buf[40];
    // %.15g drops trailing zeros, so 1 over 3 gives "0.333333333333333".
    std::snprintf(buf, sizeof buf, "%.15g", double(sum) / double(count));
    return buf;
}

}  // namespace

MapStatistics saveMapStatistics(const SaveFile& save) {
    MapStatistics st;
    const SAVE_Map& m = save.Map();
    for (const SAVE_Map_Continent& c : m.Continents) {
        // Class 1 counts as land and class 0 as water; a continent of any other class is counted
        // in neither.
        if (c.Class == 1) st.landTiles += c.Size;
        if (c.Class == 0) st.waterTiles += c.Size;
    }
    st.continents = m.World.LandContinentCount;
    if (const BicSection* goods = save.effectiveSection(SectionId::GOOD))
        for (int32_t g = 0; g < goods->Count(); ++g)
            st.resources.push_back({goods->recordName(g), size_t(g) < m.ResourceOccurence.size()
                                                              ? m.ResourceOccurence[size_t(g)]
                                                              : 0});
    return st;
}

mapconvert::MapSummary saveMapSummary(const SaveFile& save) {
    MapExportOptions o;
    o.withRules = true;
    std::unique_ptr<BIC2> scenario = save.Map().ExportBIC(o, SaveObjects{});
    return mapconvert::summarizeMap(*scenario, save.DefaultBICRules().get());
}

std::string histographSummary(const SaveFile& save, const HistographStyle& style) {
    // Without the rest of the save read there is no histograph, so the text is empty.
    if (!save.Tail().restRead()) return {};
    const SAVE_Histograph& h = save.Rest().Histograph;
    constexpr size_t kSlots = 32;
    std::array<int64_t, kSlots> power{}, score{}, culture{};
    for (const SAVE_Histograph_Turn& t : h.Turns)
        for (int32_t e = 0; e < t.NumAlive(); ++e) {
            const int32_t id = t.LeadID[size_t(e)];
            if (id < 0 || id >= int32_t(kSlots)) continue;
            power[size_t(id)] += size_t(e) < t.Power.size() ? t.Power[size_t(e)] : 0;
            score[size_t(id)] += size_t(e) < t.Score.size() ? t.Score[size_t(e)] : 0;
            culture[size_t(id)] += size_t(e) < t.Culture.size() ? t.Culture[size_t(e)] : 0;
        }
    // The averages divide by TurnCount, so turns where a slot has no entry weigh as zero: scores
    // of 10 and 20 over 3 turns average 10.
    const int32_t turns = h.TurnCount();
    const std::string indent = "     ";
    const std::string& eol = style.lineEnd;
    const auto average = [&](int64_t sum, int32_t count) {
        // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        return style.roundedAverages ? std::to_string(std::llround(double(sum) / double(count))) : quotient(sum, count);
    };
    std::string out;
    for (size_t slot = 0; slot < kSlots; ++slot) {
        // Only slots set in CivsMask get a block; a slot with entries but no bit is left out.
        if (!(uint32_t(h.CivsMask) & (1u << slot))) continue;
        std::string head = std::to_string(slot);
        if (style.playerNames) {
            const std::string name = playerLabel(save, int32_t(slot));
            // An empty label falls back to "Player n".
            head += ": " + (name.empty() ? "Player " + std::to_string(slot) : name);
        }
        out += head + eol;
        // With no turns only the head line is written, which keeps the averages from dividing by
        // zero.
        if (turns == 0) continue;
        out += indent + "Average Score: " + average(score[slot], turns) + eol;
        out += indent + "Average Power: " + average(power[slot], turns) + eol;
        out += indent + "Average Culture: " + average(culture[slot], turns) + eol;
        const SAVE_Histograph_Turn& last = h.Turns.back();
        // The Current values come from the last turn's entry for this slot; a slot with no entry
        // there gets no Current lines.
        for (int32_t e = 0; e < last.NumAlive(); ++e) {
            if (last.LeadID[size_t(e)] != int32_t(slot)) continue;
            auto at = [e](const std::vector<int32_t>& v) { return size_t(e) < v.size() ? v[size_t(e)] : 0; };
            out += indent + "Current Power: " + std::to_string(at(last.Power)) + eol;
            out += indent + "Current Culture: " + std::to_string(at(last.Culture)) + eol;
            out += indent + "Current Score: " + std::to_string(at(last.Score)) + eol;
        }
    }
    return out;
}

}  // namespace vorn::saveeditor
