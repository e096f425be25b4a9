#include "tools/saveeditor/save_pages.h"

namespace vorn::sge {
namespace {

PageSet only(std::initializer_list<Page> pages) {
    PageSet set{};
    for (Page p : pages) set[size_t(p)] = true;
    return set;
}

// The last part of a field path ("CITY1.Name" -> "Name").
std::string_view lastPart(std::string_view path) {
    const size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? path : path.substr(dot + 1);
}

// A player's names stand in every list of players: the owners of units and cities, the pairs of
// the diplomacy page, the map's players and the history chart's lines.
bool isPlayerName(std::string_view field) {
    const std::string_view f = lastPart(field);
    for (std::string_view name : {"Name", "LeaderName", "LeaderTitle", "Adjective", "Noun"})
        if (f == name) return true;
    return false;
}

}  // namespace

PageSet pagesShowing(const DocumentChange& change) {
    if (change.everything) return only({Page::Units, Page::Cities, Page::Players, Page::Diplomacy, Page::Game,
                                        Page::Map, Page::History});
    const std::string& tag = change.tag;
    // Units stand on the map; the units page lists what they carry and where they are.
    if (tag == "UNIT") return only({Page::Units, Page::Map});
    // The units page names the city a unit stands in; cities stand on the map.
    if (tag == "CITY") return only({Page::Cities, Page::Units, Page::Map});
    if (tag == "LEAD") {
        if (change.field.empty() || isPlayerName(change.field))
            return only({Page::Units, Page::Cities, Page::Players, Page::Diplomacy, Page::Map, Page::History});
        return only({Page::Players});
    }
    // Contact, embassies, wars and deals: the diplomacy page alone shows them.
    if (tag == "DEAL") return only({Page::Diplomacy});
    // The years of the game date the founding of every city.
    if (tag == "GAME") return only({Page::Game, Page::Cities});
    if (tag == "TILE") return only({Page::Map});
    // The units page shows the unit type's numbers.
    if (tag == "PRTO") return only({Page::Units});
    // Any other rules section may name what several pages list.
    return pagesShowing(DocumentChange::all());
}

void PageModel::bind(Page page, FieldBinding binding) {
    bindings_.push_back(std::move(binding));
    bindingPages_.push_back(page);
}

void PageModel::nameBinding(std::string_view control) {
    if (!bindings_.empty() && bindings_.back().control.empty()) bindings_.back().control = control;
}

std::vector<FieldBinding> PageModel::bindingsOf(Page page) const {
    std::vector<FieldBinding> out;
    for (size_t i = 0; i < bindings_.size(); ++i)
        if (bindingPages_[i] == page) out.push_back(bindings_[i]);
    return out;
}

PageSet PageModel::changed(const DocumentChange& change) {
    const PageSet pages = pagesShowing(change);
    for (int i = 0; i < kPageCount; ++i)
        if (pages[size_t(i)]) stale_[size_t(i)] = true;
    return pages;
}

}  // namespace vorn::sge
