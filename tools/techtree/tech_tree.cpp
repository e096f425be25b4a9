/*
 * Lays out and edits a scenario's technology tree: it picks each era's technologies as boxes with
 * their prerequisites, gives the image sheet cells and arrowhead corners used for drawing, and
 * turns a moved box or changed prerequisites into an undoable edit::Command. Each edit checks its
 * input first and throws edit::EditRefused on a bad one, and returns nullptr when nothing would
 * change. The commands' do and undo lambdas capture the scenario pointer and the technology index
 * and look the record up again each time they run. addPrerequisite builds a full list and hands it
 * to setPrerequisites, so both pass the same checks.
 */
#include "tools/techtree/tech_tree.h"

#include <algorithm>
#include <cmath>

#include "edit/scenario_document.h"

namespace vorn::techtree {

namespace {

// The TECH section may be absent or invalid; then every reader here sees no technologies and every
// edit is refused.
bool hasTechnologies(const BIC2& scenario) {
    const BicSection* s = scenario.section(SectionId::TECH);
    return s && s->isValid();
}

}  // namespace

// Sheet cells lie in one row with a 1-pixel gap, so look n starts at x = n * (kBoxWidth + 1).
SheetCell boxCell(BoxLook look) {
    return {int(look) * (kBoxWidth + 1), 0, kBoxWidth, kBoxHeight};
}

SheetCell arrowCell(bool next) {
    return {next ? kArrowWidth + 1 : 0, 0, kArrowWidth, kArrowHeight};
}

std::vector<TechBox> eraTechnologies(const BIC2& scenario, int era) {
    std::vector<TechBox> out;
    if (!hasTechnologies(scenario)) return out;
    // TECHS() is reached only through a non-const scenario.
    auto& techs = const_cast<BIC2&>(scenario).TECHS();
    for (int32_t i = 0; i < techs.Count(); ++i) {
        const auto& t = techs.Item(i);
        if (t.Era != era) continue;
        TechBox box{i, t.X, t.Y, t.Name.StringValue(), {}};
        // Entries outside the list, such as -1 for an empty place, are dropped, so a box lists
        // only real technologies.
        for (int32_t p : t.prerequisite)
            if (p >= 0 && p < techs.Count()) box.prerequisites.push_back(p);
        out.push_back(std::move(box));
    }
    return out;
}

// The tip is the end point; the base lies kLength back along the unit direction, and the two
// corners lie kHalfWidth to either side along the perpendicular. From (0,0) to (100,0) gives
// (100,0), (88,6) and (88,-6). A zero length gives all three corners at the tip instead of a
// division by zero.
std::array<std::pair<double, double>, 3> arrowHead(double fromX, double fromY, double toX, double toY) {
    constexpr double kLength = 12, kHalfWidth = 6;
    double dx = toX - fromX, dy = toY - fromY;
    const double length = std::hypot(dx, dy);
    if (length == 0) return {{{toX, toY}, {toX, toY}, {toX, toY}}};
    dx /= length, dy /= length;
    const double baseX = toX - dx * kLength, baseY = toY - dy * kLength;
    return {{{toX, toY},
             {baseX - dy * kHalfWidth, baseY + dx * kHalfWidth},
             {baseX + dy * kHalfWidth, baseY - dx * kHalfWidth}}};
}

// Keeps the whole box between the top-left corner, the screen's width and the top of the
// navigation strip.
Position snapToScreen(Position p) {
    return {std::clamp(p.x, 0, kScreenWidth - kBoxWidth), std::clamp(p.y, 0, kNavigationTop - kBoxHeight)};
}

std::unique_ptr<edit::Command> moveTechnology(BIC2& scenario, int32_t tech, Position to) {
    if (!hasTechnologies(scenario) || tech < 0 || tech >= scenario.TECHS().Count())
        throw edit::EditRefused("Move " + edit::recordText(SectionId::TECH, tech) +
                                ": the file has no such technology");
    // The move is snapped first, so the overlap test and the command both use the clamped place,
    // and a move that snaps back onto the box's own place returns nullptr.
    const Position at = snapToScreen(to);
    auto& record = scenario.TECHS().Item(tech);
    const Position was{record.X, record.Y};
    if (at == was) return nullptr;
    // A box may not be laid over another of its page; one that already lies over another in the
    // file may still be moved off it.
    const auto overlaps = [](Position a, Position b) {
        // Strict comparisons: boxes that only touch at an edge do not overlap.
        return a.x < b.x + kBoxWidth && b.x < a.x + kBoxWidth && a.y < b.y + kBoxHeight &&
               b.y < a.y + kBoxHeight;
    };
    for (int32_t i = 0; i < scenario.TECHS().Count(); ++i) {
        const auto& other = scenario.TECHS().Item(i);
        if (i == tech || other.Era != record.Era) continue;
        const Position there{other.X, other.Y};
        if (overlaps(at, there) && !overlaps(was, there))
            throw edit::EditRefused("Move " + record.Name.StringValue() +
                                    ": the box would lie over the one of " + other.Name.StringValue());
    }
    BIC2* s = &scenario;
    const auto place = [s, tech](Position p) {
        auto& r = s->TECHS().Item(tech);
        r.X = p.x;
        r.Y = p.y;
    };
    return edit::makeCommand(
        "Move " + record.Name.StringValue(), [place, at] { place(at); }, [place, was] { place(was); });
}

namespace {

void refuseUnknown(const BIC2& scenario, const std::string& what, int32_t tech) {
    if (!hasTechnologies(scenario) || tech < 0 || tech >= const_cast<BIC2&>(scenario).TECHS().Count())
        throw edit::EditRefused(what + ": the file has no " + edit::recordText(SectionId::TECH, tech));
}

// Whether `tech` needs `target` before it, through any chain of prerequisites.
bool needs(BIC2& scenario, int32_t tech, int32_t target) {
    // Depth-first search over prerequisite chains with an explicit stack. The target is tested
    // before the bounds check, and seen stops a shared or circular chain from being walked twice.
    std::vector<int32_t> todo{tech};
    std::vector<bool> seen(size_t(scenario.TECHS().Count()), false);
    while (!todo.empty()) {
        const int32_t t = todo.back();
        todo.pop_back();
        if (t == target) return true;
        if (t < 0 || t >= scenario.TECHS().Count() || seen[size_t(t)]) continue;
        seen[size_t(t)] = true;
        for (int32_t p : scenario.TECHS().Item(t).prerequisite) todo.push_back(p);
    }
    return false;
}

}  // namespace

// A negative entry becomes -1, an empty place. Each used entry must exist, must not be the
// technology itself, must not repeat an earlier entry, and must not itself need this technology,
// which would close a loop: if B needs A, giving A the prerequisite B is refused.
std::unique_ptr<edit::Command> setPrerequisites(BIC2& scenario, int32_t tech, const Prerequisites& wanted) {
    refuseUnknown(scenario, "Prerequisites", tech);
    auto& record = scenario.TECHS().Item(tech);
    const std::string what = "Prerequisites of " + record.Name.StringValue();
    Prerequisites now;
    for (size_t i = 0; i < kPrerequisites; ++i) {
        const int32_t p = wanted[i] < 0 ? -1 : wanted[i];
        now[i] = p;
        if (p < 0) continue;
        refuseUnknown(scenario, what, p);
        const std::string name = scenario.TECHS().Item(p).Name.StringValue();
        if (p == tech) throw edit::EditRefused(what + ": a technology cannot need itself");
        if (std::find(wanted.begin(), wanted.begin() + i, p) != wanted.begin() + i)
            throw edit::EditRefused(what + ": " + name + " is named twice");
        if (needs(scenario, p, tech))
            throw edit::EditRefused(what + ": " + name + " needs " + record.Name.StringValue() + " first");
    }
    const Prerequisites was = record.prerequisite;
    if (now == was) return nullptr;
    BIC2* s = &scenario;
    const auto put = [s, tech](const Prerequisites& p) { s->TECHS().Item(tech).prerequisite = p; };
    return edit::makeCommand(
        what, [put, now] { put(now); }, [put, was] { put(was); });
}

std::unique_ptr<edit::Command> addPrerequisite(BIC2& scenario, int32_t tech, int32_t prerequisite) {
    refuseUnknown(scenario, "Prerequisites", tech);
    const auto& record = scenario.TECHS().Item(tech);
    Prerequisites wanted = record.prerequisite;
    const std::string what = "Prerequisites of " + record.Name.StringValue();
    if (std::find(wanted.begin(), wanted.end(), prerequisite) != wanted.end())
        throw edit::EditRefused(what + ": it needs " + edit::recordText(SectionId::TECH, prerequisite) +
                                " already");
    // The first negative place is the free one; the new technology's existence and any loop are
    // checked by setPrerequisites.
    const auto free = std::find_if(wanted.begin(), wanted.end(), [](int32_t p) { return p < 0; });
    if (free == wanted.end())
        throw edit::EditRefused(what + ": all " + std::to_string(kPrerequisites) + " places are taken");
    *free = prerequisite;
    return setPrerequisites(scenario, tech, wanted);
}

}  // namespace vorn::techtree
