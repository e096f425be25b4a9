#include "tools/saveeditor/save_names.h"

#include <array>
#include <cmath>

#include "core/code_page_guess.h"
#include "ops/saveedit/save_edits.h"
#include "savegame/file_texts.h"
#include "savegame/save_file.h"
#include "savegame/save_sections_late.h"
#include "scenario/game_date.h"

namespace vorn::sge {

namespace {

std::string yearText(int32_t year) {
    return year < 0 ? std::to_string(-int64_t(year)) + " BC" : std::to_string(year) + " AD";
}

// Whole numbers, halves away from zero.
std::string rounded(int64_t sum, int32_t count) {
    return std::to_string(std::llround(double(sum) / double(count)));
}

}  // namespace

std::string dateText(const SAVE_Date& date) {
    return vorn::dateText(GameDate{date.BaseUnit, date.lMonth, date.lWeek, date.lYear});
}

std::string turnDateText(const SaveFile& save, int32_t turn) {
    const TimeScale scale = scenarioTimeScale(save.BICRules(), save.DefaultBICRules().get());
    return vorn::dateText(scale.dateOfTurn(turn));
}

std::string yearNowText(const SaveFile& save) {
    if (save.version() >= kSaveC3C) return dateText(save.Block1().Date1);
    return yearText(save.Game().GameYear);
}

std::string foundedText(const SaveFile& save, int32_t city) {
    if (!save.Tail().restRead() || city < 0 || size_t(city) >= save.Rest().Cities.size()) return {};
    const SAVE_City& c = save.Rest().Cities[size_t(city)];
    if (save.version() >= kSavePTW) return dateText(c.FoundedDate);
    return turnDateText(save, c.Founded());
}

std::string ruleBitName(int bit) {
    const std::string name = "bit " + std::to_string(bit);
    if (bit >= 0 && bit < 32 && (uint32_t(kRulesVictoryPoints) >> bit & 1u))
        return name + " (a victory kind that scores points)";
    return name;
}

std::string unitFlagName(int bit) {
    return "bit " + std::to_string(bit);
}

std::optional<DealLine> dealLine(const SaveFile& save, int32_t a, int32_t b, int32_t entry) {
    const SAVE_Player* pa = a >= 0 && a < SAVE_Player::kSlots ? save.Player(a) : nullptr;
    if (!pa || b < 0 || b >= SAVE_Player::kSlots) return std::nullopt;
    const SAVE_Player_Diplomacy& deals = pa->Deals[size_t(b)];
    if (entry < 0 || entry >= deals.NumberOfEntries()) return std::nullopt;
    const auto& e = deals.Entry(entry);
    DealLine line{e.EntryType, e.Data1, e.Data2, saveeditor::playerLabel(save, b), {}};
    // A heading entry's second value is the turn the deal ends; 0 for a deal without end.
    if (e.EntryType == SAVE_Player_Diplomacy::kHead && e.Data2 > 0)
        line.endDate = turnDateText(save, e.Data2);
    return line;
}

std::string namedHistographSummary(const SaveFile& save) {
    if (!save.Tail().restRead()) return {};
    const SAVE_Histograph& h = save.Rest().Histograph;
    constexpr size_t kSlots = 32;
    std::array<int64_t, kSlots> power{}, score{}, culture{};
    for (const SAVE_Histograph_Turn& t : h.Turns)
        for (int32_t e = 0; e < t.NumAlive(); ++e) {
            const int32_t id = t.LeadID[size_t(e)];
            if (id < 0 || id >= int32_t(kSlots)) continue;
            const auto at = [e](const std::vector<int32_t>& v) {
                return size_t(e) < v.size() ? v[size_t(e)] : 0;
            };
            power[size_t(id)] += at(t.Power);
            score[size_t(id)] += at(t.Score);
            culture[size_t(id)] += at(t.Culture);
        }
    const int32_t turns = h.TurnCount();
    const std::string indent = "     ";
    std::string out;
    for (size_t slot = 0; slot < kSlots; ++slot) {
        if (!(uint32_t(h.CivsMask) & (1u << slot))) continue;
        std::string name = saveeditor::playerLabel(save, int32_t(slot));
        out += std::to_string(slot) + ": " + (name.empty() ? "Player " + std::to_string(slot) : name) + "\n";
        if (turns == 0) continue;
        out += indent + "Average Score: " + rounded(score[slot], turns) + "\n";
        out += indent + "Average Power: " + rounded(power[slot], turns) + "\n";
        out += indent + "Average Culture: " + rounded(culture[slot], turns) + "\n";
        const SAVE_Histograph_Turn& last = h.Turns.back();
        for (int32_t e = 0; e < last.NumAlive(); ++e) {
            if (last.LeadID[size_t(e)] != int32_t(slot)) continue;
            const auto at = [e](const std::vector<int32_t>& v) {
                return size_t(e) < v.size() ? v[size_t(e)] : 0;
            };
            out += indent + "Current Power: " + std::to_string(at(last.Power)) + "\n";
            out += indent + "Current Culture: " + std::to_string(at(last.Culture)) + "\n";
            out += indent + "Current Score: " + std::to_string(at(last.Score)) + "\n";
        }
    }
    return out;
}

std::string codePageNote(const SaveFile& save, const CodePage& chosen) {
    const CodePageGuess guess = guessCodePage(saveTexts(save), chosen);
    if (guess.number == 0) return {};
    return "the texts look like code page " + CodePage::findOrDefault(guess.number).name() + ", not " +
           chosen.name();
}

}  // namespace vorn::sge
