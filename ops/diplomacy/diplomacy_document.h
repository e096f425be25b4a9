#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "edit/document.h"
#include "ops/diplomacy/cdd_file.h"
#include "scenario/bic2.h"
#include "scenario/game_date.h"
#include "scenario/scenario_files.h"

namespace vorn::diplomacy {

// A diplomacy data file open for editing. Every change is one command on the undo stack; a deal or
// relation of a party with itself is refused.
class DiplomacyDocument : public edit::Document {
public:
    // A new file of version 2 with no deals and no relations.
    DiplomacyDocument() = default;

    // Reads a file. A refused file is shown to the user as popup message 3 or 4 (the file, and why
    // as `vorn-cli cdd info` says it) and gives nothing, with `error` saying why. A version 1 file is raised
    // to version 2 by an edit: the document starts unsaved, and undoing the edit gives the file as it was.
    static std::unique_ptr<DiplomacyDocument> open(const std::filesystem::path& path, Diagnostics& diag,
                                                   std::string& error);

    const DiplomacyData& data() const { return data_; }
    std::vector<uint8_t> bytes() const { return writeCdd(data_); }

    void setDateMarkBAKs(bool on) { dateMarkBAKs_ = on; }
    void setDiagnostics(Diagnostics& diag) { diag_ = &diag; }

    // The deal between two parties in either order, -1 when there is none.
    int dealIndex(const Party& x, const Party& y) const;
    // How `a` stands towards `b`; nullptr when no relation is stored.
    const Relation* relation(const Party& a, const Party& b) const;

    // The deal between x and y: the one there is, else a new one with one empty item. Its index.
    int addDeal(const Party& x, const Party& y);
    void removeDeal(int deal);
    void setDealItem(int deal, int item, const DealItem& value);
    // A new empty item after the last; its index.
    int addDealItem(int deal);
    void removeDealItem(int deal, int item);
    // The turn a deal ends: Data2 of its heading item (kind -1), 0 when it has none.
    int32_t dealEnd(int deal) const;
    // Sets it, giving the deal a heading item first when it has none.
    void setDealEnd(int deal, int32_t turn);

    // Relation edits for the direction a -> b; a missing relation is made first with the contact
    // of its reverse, no refusal and no war weariness. Contact is set in both directions.
    void setContact(const Party& a, const Party& b, bool on);
    void setRefuseContact(const Party& a, const Party& b, int32_t value);  // -1: no refusal
    void setWarWeariness(const Party& a, const Party& b, int32_t points);

protected:
    bool write(const std::filesystem::path& target) override;

private:
    // One edit: `change` works on a copy, which replaces the data; undo puts the old data back.
    template <class F>
    void change(std::string text, F&& change);
    const Deal& dealAt(int deal) const;

    DiplomacyData data_;
    SilentDiagnostics quiet_;
    Diagnostics* diag_ = &quiet_;
    bool dateMarkBAKs_ = false;
};

// The scenario whose races and players a diplomacy data file names, with the default rules of its
// edition and the time scale turns are shown in. Names are bytes in the game's code page.
struct DiplomacyScenario {
    std::filesystem::path path;
    std::shared_ptr<BIC2> scenario;
    std::shared_ptr<BIC2> defaultRules;  // may be nullptr
    TimeScale timeScale = TimeScale::standard();
    std::vector<std::string> races;    // limited to the world map's number of civilizations
    std::vector<std::string> leaders;  // "Player N (civilization)" for a player without a name

    // The name of a party; nothing for one this scenario does not have.
    std::optional<std::string> partyName(const Party& p) const;
};

// The parties and time scale of a scenario and its default rules (nullptr: none). The races are
// the scenario's own, else those of the default rules.
DiplomacyScenario describeScenario(std::filesystem::path path, std::shared_ptr<BIC2> scenario,
                                   std::shared_ptr<BIC2> defaultRules);

// Loads a scenario through `files` (which finds its default rules). Nothing, with `error` set, when
// it does not read (told through the loader's diagnostics) or has no complete map (popup message
// 109 through `diag`).
std::optional<DiplomacyScenario> loadScenario(const std::filesystem::path& path, ScenarioFiles& files,
                                              Diagnostics& diag, std::string& error);

// The kinds of deal items: -1 heads a deal (Data1 its number of items, Data2 the turn it ends), then
// 0 peace, 1 alliance, 2 embargo, 3 and 4 not known by name, 5 strategic and 6 luxury resource, 7 gold
// per turn. Their names and the meaning of their values are texts of the language file.
inline constexpr int32_t kFirstDealItemKind = -1;
inline constexpr int32_t kLastDealItemKind = 7;
// The kind's English name: "deal heading", "alliance", ...; "unknown kind N" for one without a name.
std::string dealItemKindName(int32_t kind);
// Whether an item's Data2 is a turn, shown as the game date.
inline bool dealItemTurn(int32_t kind) {
    return kind == -1;
}

}  // namespace vorn::diplomacy
