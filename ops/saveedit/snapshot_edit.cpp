/*
 * Implements the command behind the save edits. Each edit is a function run once on the save;
 * copies of the parts it names are taken before and after, so undo and redo restore them by
 * assignment. SaveState holds those copies: the game block and player records always, plus the
 * map, units, cities and rules when their bits are given. The helpers check an edit's
 * preconditions and throw EditRefused with a message for the user.
 */
#include "ops/saveedit/snapshot_edit.h"

#include <memory>
#include <optional>

namespace vorn::saveeditor {

namespace {

// Copies of the parts an edit changes; the lists of units and cities only where it changes them, as
// they are the largest.
struct SaveState {
    SAVE_GAME game;
    std::vector<SAVE_Player> players;
    // Empty unless its part's bit was given; put then leaves that part of the save alone.
    std::optional<SAVE_Map> map;
    std::optional<std::vector<SAVE_Unit>> units;
    std::optional<std::vector<SAVE_City>> cities;
    std::shared_ptr<BIC2> rules;  // shares the collections the save had

    static SaveState take(SaveFile& save, uint32_t parts) {
        // The game block and player records are copied whatever the parts, because UpdateCounters
        // writes the counters there.
        SaveState s{save.Game(), save.Tail().playerRecords(), std::nullopt, std::nullopt, std::nullopt,
                    nullptr};
        if (parts & kPartMap) s.map = save.Map();
        if (parts & kPartUnits) s.units = save.Rest().Units;
        if (parts & kPartCities) s.cities = save.Rest().Cities;
        if (parts & kPartRules) {
            // The rules go into a fresh BIC2 through useRules, and put hands them back the same
            // way.
            s.rules = std::make_shared<BIC2>();
            s.rules->useRules(save.BICRules());
        }
        return s;
    }
    void put(SaveFile& save) const {
        save.Game() = game;
        save.Tail().playerRecords() = players;
        if (map) save.Map() = *map;
        if (units) save.Rest().Units = *units;
        if (cities) save.Rest().Cities = *cities;
        if (rules) save.BICRules().useRules(*rules);
    }
};

class SnapshotCommand : public edit::Command {
public:
    SnapshotCommand(SaveFile& save, std::string text, uint32_t parts, std::function<void(SaveFile&)> change)
        : save_(save), text_(std::move(text)), parts_(parts), change_(std::move(change)) {}

    std::string text() const override { return text_; }
    void redo() override {
        // After the first run redo only puts back the after copy; the change was released and
        // never runs again.
        if (after_) {
            after_->put(save_);
            return;
        }
        // The before copy is taken ahead of the change so a throw can restore it.
        SaveState before = SaveState::take(save_, parts_);
        try {
            change_(save_);
            // The recount sits inside the try, so a failing recount also restores the save.
            save_.UpdateCounters();
        } catch (...) {
            // The save is restored and the refusal passes on, with before_ and after_ left empty.
            before.put(save_);
            throw;
        }
        before_ = std::move(before);
        after_ = SaveState::take(save_, parts_);
        // Drops what the change captured, such as a whole copied map, once the after copy holds
        // the result.
        change_ = nullptr;
    }
    // Dereferences before_, so undo must follow a redo that succeeded.
    void undo() override { before_->put(save_); }

private:
    SaveFile& save_;
    std::string text_;
    uint32_t parts_;
    std::function<void(SaveFile&)> change_;
    std::optional<SaveState> before_, after_;
};

}  // namespace

void applyEdit(edit::SaveDocument& doc, std::string text, uint32_t parts,
               std::function<void(SaveFile&)> change) {
    // The command keeps a reference to doc.model(), so the document must outlive it.
    doc.apply(std::make_unique<SnapshotCommand>(doc.model(), std::move(text), parts, std::move(change)));
}

void requireObjects(const SaveFile& save, const std::string& what) {
    if (!save.Tail().restRead()) throw edit::EditRefused(what + ": the save has no units and cities");
}

SAVE_Player& usedPlayer(SaveFile& save, int32_t slot) {
    // The checks run in order: players modelled, slot in 0 to 31, slot used; each failure has its
    // own message.
    if (!save.Tail().playersModelled())
        throw edit::EditRefused("the players of this save are kept as bytes (" +
                                save.Tail().playersNotModelledReason() + ")");
    // The range is checked first, so Player is never asked for a slot outside 0 to 31.
    SAVE_Player* p = slot >= 0 && slot < SAVE_Player::kSlots ? save.Player(slot) : nullptr;
    if (!p) throw edit::EditRefused("there is no player slot " + std::to_string(slot) + " (0 to 31)");
    if (!p->used())
        throw edit::EditRefused("player slot " + std::to_string(slot) + " is not used in this game");
    return *p;
}

bool isTile(const SAVE_Map& map, int32_t x, int32_t y) {
    // Tiles lie where x + y is even: (3, 1) can be a tile, (3, 2) never is; getTileAt must also
    // find it.
    return x >= 0 && x < map.Width() && y >= 0 && y < map.Height() && (x + y) % 2 == 0 &&
           map.getTileAt(x, y) != nullptr;
}

void requireTile(const SAVE_Map& map, int32_t x, int32_t y) {
    if (!isTile(map, x, y))
        throw edit::EditRefused("(" + std::to_string(x) + ", " + std::to_string(y) + ") is no tile of the " +
                                std::to_string(map.Width()) + " x " + std::to_string(map.Height()) +
                                " map (x + y must be even)");
}

}  // namespace vorn::saveeditor
