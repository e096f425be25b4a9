#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tools/saveeditor/sge_window_support.h"

namespace vorn::sge {

// The pages of the saved-game editor, in the order of its tab strip.
enum class Page { Units, Cities, Players, Diplomacy, Game, Map, History };
constexpr int kPageCount = 7;
using PageSet = std::array<bool, kPageCount>;

// What an edit of the save touched: a kind of record ("UNIT", "CITY", "LEAD", a section of the save's
// own rules such as "PRTO", or "GAME" for the game's own settings, "TILE" for the map's tiles,
// "DEAL" for the players' relations and deals) and the field's path in it, empty when the edit
// reached records as a whole (added, deleted, moved by a batch). Everything: a load, an undo, an
// edit whose reach is not known.
struct DocumentChange {
    bool everything = false;
    std::string tag;
    std::string field;

    static DocumentChange all() { return {true, {}, {}}; }
};

// Which pages show what a change touched: those must be filled again, the others keep what they
// show. The window refreshes the page in front at once and the others when they are next shown.
PageSet pagesShowing(const DocumentChange& change);

// The pages of the window over the save: the fields each page binds, and which pages are out of date.
class PageModel {
public:
    PageModel() { stale_.fill(true); }

    // A control of `page` bound to a field; the control may be named by the next `nameBinding`.
    void bind(Page page, FieldBinding binding);
    // A binding is made as its commit is, just before its control: the control names it.
    void nameBinding(std::string_view control);
    const std::vector<FieldBinding>& bindings() const { return bindings_; }
    std::vector<FieldBinding> bindingsOf(Page page) const;

    // Marks the pages the change reaches as out of date; returns them.
    PageSet changed(const DocumentChange& change);
    bool stale(Page page) const { return stale_[size_t(page)]; }
    void refreshed(Page page) { stale_[size_t(page)] = false; }

private:
    std::vector<FieldBinding> bindings_;
    std::vector<Page> bindingPages_;
    PageSet stale_{};
};

}  // namespace vorn::sge
