/*
 * Opens, edits and saves a diplomacy data file as an undoable document, and describes the scenario
 * whose races and players its parties name. `open` reads the bytes, parses them with readCdd and
 * raises a version 1 file to version 2 through an edit. Each edit method checks its arguments
 * against the current data and then goes through `change`, which builds the new data on a copy and
 * stores whole before and after copies in one command. Deal edits keep a heading item's Data1
 * equal to the number of items after it, and contact edits set both directions of a pair. `write`
 * serialises through bytes() and writes with a backup.
 */
#include "ops/diplomacy/diplomacy_document.h"

#include <algorithm>
#include <utility>

#include "core/backup.h"
#include "core/input_file.h"
#include "core/popup_numbers.h"
#include "edit/command.h"

namespace vorn::diplomacy {

namespace {

// The game reads a deal's heading item (kind -1) for how many items follow it.
void keepHeadingCount(Deal& deal) {
    // Only a deal that starts with a heading is counted; a heading with three items after it gets
    // Data1 3.
    if (!deal.items.empty() && deal.items.front().kind == -1)
        deal.items.front().data1 = int32_t(deal.items.size()) - 1;
}

void refuseSelf(const Party& x, const Party& y) {
    // Every caller calls this before `change`, so a refused edit makes no command and leaves the
    // undo stack as it was.
    if (x == y) throw edit::EditRefused("a party cannot have a deal or a relation with itself");
}

// Matches the exact direction a -> b only. The pointer lives only until the next push_back into
// `relations`.
Relation* findRelation(DiplomacyData& d, const Party& a, const Party& b) {
    for (Relation& r : d.relations)
        if (r.a == a && r.b == b) return &r;
    return nullptr;
}

// The relation a -> b, made when missing with the contact of its reverse.
Relation& relationFor(DiplomacyData& d, const Party& a, const Party& b) {
    // The returned reference is into `relations` and is stale after any later push_back.
    if (Relation* r = findRelation(d, a, b)) return *r;
    Relation r;
    r.a = a;
    r.b = b;
    // Copying the reverse's contact keeps contact equal in both directions; refusal stays -1 and
    // war weariness 0 from the defaults.
    if (const Relation* back = findRelation(d, b, a)) r.contact = back->contact;
    d.relations.push_back(r);
    return d.relations.back();
}

std::string partyText(const Party& p) {
    // A type that is neither Race nor Leader still gets text, as "party N".
    return std::string(p.type == int32_t(PartyType::Race)     ? "race "
                       : p.type == int32_t(PartyType::Leader) ? "player "
                                                              : "party ") +
           std::to_string(p.number);
}

}  // namespace

std::unique_ptr<DiplomacyDocument> DiplomacyDocument::open(const std::filesystem::path& path,
                                                           Diagnostics& diag, std::string& error) {
    // Any read failure is shown as the not-a-diplomacy-file popup, with tryReadInput's reason as
    // its detail and in `error`.
    const auto bytes = tryReadInput(path, kGameFileLimit, error);
    if (!bytes) {
        diag.popup(popup::kNotDiplomacyFile, {path.string(), error});
        return nullptr;
    }
    DiplomacyData data;
    CddError why;
    // On refusal readCdd leaves `data` untouched and picks the popup number itself.
    if (!readCdd(*bytes, data, why, diag)) {
        error = why.detail;
        diag.sessionLog(LogCategory::IO, path.string() + " refused: " + why.detail);
        diag.popup(why.popup, {path.string(), why.detail});
        return nullptr;
    }
    auto doc = std::make_unique<DiplomacyDocument>();
    doc->setPath(path);
    // The document keeps a pointer to the caller's Diagnostics; `write` reports through it, so it
    // must outlive the document or be replaced with setDiagnostics.
    doc->diag_ = &diag;
    doc->data_ = std::move(data);
    // Going through apply makes the raise one undoable command; from then on bytes() writes
    // version 2, with its RELA section.
    if (doc->data_.version < 2)
        doc->apply(edit::makeSetCommand("raise the file to version 2", doc->data_.version, 2));
    return doc;
}

template <class F>
void DiplomacyDocument::change(std::string text, F&& edit) {
    // The edit runs once, here, on a copy; the command only swaps whole copies in, so redo and
    // undo never rerun `edit` and callers may capture locals by reference. Each edit copies the
    // whole data twice.
    auto next = std::make_shared<DiplomacyData>(data_);
    edit(*next);
    auto old = std::make_shared<DiplomacyData>(data_);
    apply(edit::makeCommand(
        std::move(text), [this, next] { data_ = *next; }, [this, old] { data_ = *old; }));
}

// Throws EditRefused for an index outside the deals; removeDeal and addDealItem call it only for
// this check, before any command is made.
const Deal& DiplomacyDocument::dealAt(int deal) const {
    if (deal < 0 || size_t(deal) >= data_.deals.size())
        throw edit::EditRefused("there is no deal " + std::to_string(deal));
    return data_.deals[size_t(deal)];
}

// Order of the two parties does not matter; the first deal found wins.
int DiplomacyDocument::dealIndex(const Party& x, const Party& y) const {
    for (size_t i = 0; i < data_.deals.size(); ++i)
        if (data_.deals[i].between(x, y)) return int(i);
    return -1;
}

const Relation* DiplomacyDocument::relation(const Party& a, const Party& b) const {
    for (const Relation& r : data_.relations)
        if (r.a == a && r.b == b) return &r;
    return nullptr;
}

int DiplomacyDocument::addDeal(const Party& x, const Party& y) {
    refuseSelf(x, y);
    // An existing deal is returned with no command. A new one starts with DealItem{}, a heading
    // (kind -1) counting 0 items and ending on turn 0.
    if (const int at = dealIndex(x, y); at >= 0) return at;
    change("add the deal between " + partyText(x) + " and " + partyText(y), [&](DiplomacyData& d) {
        d.deals.push_back(Deal{x, y, {DealItem{}}});
    });
    // The command has already run through apply, so the new deal is the last one.
    return int(data_.deals.size()) - 1;
}

void DiplomacyDocument::removeDeal(int deal) {
    dealAt(deal);
    change("delete deal " + std::to_string(deal),
           [&](DiplomacyData& d) { d.deals.erase(d.deals.begin() + deal); });
}

void DiplomacyDocument::setDealItem(int deal, int item, const DealItem& value) {
    const Deal& current = dealAt(deal);
    if (item < 0 || size_t(item) >= current.items.size())
        throw edit::EditRefused("deal " + std::to_string(deal) + " has no item " + std::to_string(item));
    Deal changed = current;
    changed.items[size_t(item)] = value;
    // The comparison is made after the recount, so a heading's Data1 is always overruled: for a
    // heading with 2 items after it, setting {-1, 5, 10} keeps Data1 2 and only Data2 10 counts as
    // a change.
    keepHeadingCount(changed);
    if (changed == current) return;
    change("change item " + std::to_string(item) + " of deal " + std::to_string(deal),
           [&](DiplomacyData& d) { d.deals[size_t(deal)] = changed; });
}

int DiplomacyDocument::addDealItem(int deal) {
    dealAt(deal);
    change("add an item to deal " + std::to_string(deal), [&](DiplomacyData& d) {
        d.deals[size_t(deal)].items.push_back(DealItem{});
        // The recount follows the new size: a heading with 2 items after it becomes Data1 3.
        keepHeadingCount(d.deals[size_t(deal)]);
    });
    // Read after the command ran, so this is the new last item.
    return int(data_.deals[size_t(deal)].items.size()) - 1;
}

void DiplomacyDocument::removeDealItem(int deal, int item) {
    const Deal& current = dealAt(deal);
    if (item < 0 || size_t(item) >= current.items.size())
        throw edit::EditRefused("deal " + std::to_string(deal) + " has no item " + std::to_string(item));
    change("delete item " + std::to_string(item) + " of deal " + std::to_string(deal), [&](DiplomacyData& d) {
        auto& items = d.deals[size_t(deal)].items;
        items.erase(items.begin() + item);
        // Removing item 0 removes the heading itself; the recount then touches only a first item
        // that is also kind -1.
        keepHeadingCount(d.deals[size_t(deal)]);
    });
}

int32_t DiplomacyDocument::dealEnd(int deal) const {
    const Deal& d = dealAt(deal);
    // Gives 0 both for a deal without a heading and for a heading whose end turn is 0.
    return !d.items.empty() && d.items.front().kind == -1 ? d.items.front().data2 : 0;
}

void DiplomacyDocument::setDealEnd(int deal, int32_t turn) {
    const Deal& current = dealAt(deal);
    // Only a heading already holding `turn` skips the command; a deal without a heading always
    // gets one, even for turn 0.
    if (!current.items.empty() && current.items.front().kind == -1 && current.items.front().data2 == turn)
        return;
    change("set the end of deal " + std::to_string(deal), [&](DiplomacyData& d) {
        auto& items = d.deals[size_t(deal)].items;
        // The new heading's Data1 is the count before insertion, the number of items that will
        // follow it: two items give {-1, 2, turn}.
        if (items.empty() || items.front().kind != -1)
            items.insert(items.begin(), DealItem{-1, int32_t(items.size()), 0});
        items.front().data2 = turn;
    });
}

void DiplomacyDocument::setContact(const Party& a, const Party& b, bool on) {
    refuseSelf(a, b);
    const Relation* there = relation(a, b);
    const Relation* back = relation(b, a);
    const uint8_t value = on ? 1 : 0;
    // A command is skipped only when both directions exist and already hold the value; a missing
    // direction is made even when the other matches.
    if (there && back && there->contact == value && back->contact == value) return;
    change(std::string(on ? "set" : "clear") + " contact between " + partyText(a) + " and " + partyText(b),
           [&](DiplomacyData& d) {
               relationFor(d, a, b);
               relationFor(d, b, a);
               // Both relations are looked up again after both exist, because the second
               // relationFor may push_back and move the vector under the first reference.
               findRelation(d, a, b)->contact = value;
               findRelation(d, b, a)->contact = value;
           });
}

void DiplomacyDocument::setRefuseContact(const Party& a, const Party& b, int32_t value) {
    refuseSelf(a, b);
    // A missing relation still gets a command, and is made, even when `value` is the default -1.
    if (const Relation* r = relation(a, b); r && r->refuseContact == value) return;
    change("set refuse contact of " + partyText(a) + " towards " + partyText(b),
           [&](DiplomacyData& d) { relationFor(d, a, b).refuseContact = value; });
}

void DiplomacyDocument::setWarWeariness(const Party& a, const Party& b, int32_t points) {
    refuseSelf(a, b);
    // Likewise a missing relation is made even when `points` is 0.
    if (const Relation* r = relation(a, b); r && r->warWeariness == points) return;
    change("set war weariness of " + partyText(a) + " towards " + partyText(b),
           [&](DiplomacyData& d) { relationFor(d, a, b).warWeariness = points; });
}

bool DiplomacyDocument::write(const std::filesystem::path& target) {
    const std::vector<uint8_t> out = bytes();
    std::string error;
    const WriteResult r =
        writeFileWithBackup(target, out, BackupRule::MoveAside, dateMarkBAKs_, *diag_, error);
    if (r != WriteResult::Written) {
        // A failure with no error text is reported as a failed backup.
        setLastError(error.empty() ? "the backup of " + target.string() + " could not be made" : error);
        return false;
    }
    return true;
}

std::optional<std::string> DiplomacyScenario::partyName(const Party& p) const {
    // Only Race and Leader have name lists; any other type, a negative number or one past the list
    // gives nothing.
    const std::vector<std::string>* list = p.type == int32_t(PartyType::Race)     ? &races
                                           : p.type == int32_t(PartyType::Leader) ? &leaders
                                                                                  : nullptr;
    if (!list || p.number < 0 || size_t(p.number) >= list->size()) return std::nullopt;
    return (*list)[size_t(p.number)];
}

DiplomacyScenario describeScenario(std::filesystem::path path, std::shared_ptr<BIC2> scenario,
                                   std::shared_ptr<BIC2> defaultRules) {
    DiplomacyScenario s;
    s.path = std::move(path);
    s.scenario = std::move(scenario);
    s.defaultRules = std::move(defaultRules);
    s.timeScale = scenarioTimeScale(*s.scenario, s.defaultRules.get());

    // Races come from the scenario when its RACES section is valid, else from the default rules,
    // else there are none and `races` stays empty.
    BIC2* raceSource = s.scenario->RACES().isValid()                         ? s.scenario.get()
                       : s.defaultRules && s.defaultRules->RACES().isValid() ? s.defaultRules.get()
                                                                             : nullptr;
    if (raceSource) {
        int32_t n = raceSource->RACES().Count();
        // The count is clamped to the first world map's NumCivs: 32 races with NumCivs 8 give 8,
        // NumCivs 40 gives 32.
        if (s.scenario->WMAPS().isValid() && s.scenario->WMAPS().Count() > 0)
            n = std::clamp(s.scenario->WMAPS().Item(0).NumCivs, 0, n);
        for (int32_t i = 0; i < n; ++i) s.races.push_back(raceSource->RACES().Item(i).Name.StringValue());
    }
    // A player without a leader name of its own is known by its number and civilization.
    if (s.scenario->LEADS().isValid()) {
        for (int32_t i = 0; i < s.scenario->LEADS().Count(); ++i) {
            const BIC_PlayerStructure& lead = s.scenario->LEADS().Item(i);
            std::string name = lead.LeaderName.StringValue();
            if (name.empty()) {
                // Names count from 1, so party number 0 is "Player 1".
                name = "Player " + std::to_string(i + 1);
                // The civilization is checked against the source's full race list, not the clamped
                // `races`.
                if (raceSource && lead.Civ >= 0 && lead.Civ < raceSource->RACES().Count())
                    name += " (" + raceSource->RACES().Item(lead.Civ).Name.StringValue() + ")";
            }
            s.leaders.push_back(std::move(name));
        }
    }
    return s;
}

std::optional<DiplomacyScenario> loadScenario(const std::filesystem::path& path, ScenarioFiles& files,
                                              Diagnostics& diag, std::string& error) {
    // A load failure gives no popup here; `error` takes the loader's message or a general one.
    if (!files.LoadScenario(path) || !files.CurrentScenario) {
        error = files.lastError.empty() ? "does not read as a scenario" : files.lastError;
        return std::nullopt;
    }
    // A scenario that loads but lacks a complete map is told with popup 109.
    if (!files.CurrentScenario->hasMap()) {
        error = "has no complete map (VER#, WCHR, WMAP, TILE and CONT)";
        diag.popup(popup::kDiplomacyNoMap, {path.string()});
        return std::nullopt;
    }
    // The result shares the loader's scenario and default rules objects.
    return describeScenario(path, files.CurrentScenario, files.DefaultRules);
}

std::string dealItemKindName(int32_t kind) {
    // Kinds 3 and 4 are seen in no saved game's deals.
    static const char* const kNames[] = {
        "deal heading", "agreement (peace treaty)", "alliance",        "embargo",      nullptr,
        nullptr,        "strategic resource",       "luxury resource", "gold per turn"};
    // Kind -1 maps to index 0, so kind 5 is index 6, "strategic resource"; kinds 3 and 4 hit null
    // entries and fall through to "unknown kind".
    if (kind >= kFirstDealItemKind && kind <= kLastDealItemKind)
        if (const char* name = kNames[kind - kFirstDealItemKind]) return name;
    return "unknown kind " + std::to_string(kind);
}

}  // namespace vorn::diplomacy
