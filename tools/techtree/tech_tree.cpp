#include "tools/techtree/tech_tree.h"

#include <algorithm>

#include "edit/scenario_document.h"

namespace vorn::techtree {

namespace {

bool hasTechnologies(const BIC2& scenario) {
    const BicSection* s = scenario.section(SectionId::TECH);
    return s && s->isValid();
}

}  // namespace

std::vector<TechBox> eraTechnologies(const BIC2& scenario, int era) {
    std::vector<TechBox> out;
    if (!hasTechnologies(scenario)) return out;
    auto& techs = const_cast<BIC2&>(scenario).TECHS();
    for (int32_t i = 0; i < techs.Count(); ++i) {
        const auto& t = techs.Item(i);
        if (t.Era != era) continue;
        TechBox box{i, t.X, t.Y, t.Name.StringValue(), {}};
        for (int32_t p : t.prerequisite)
            if (p >= 0 && p < techs.Count()) box.prerequisites.push_back(p);
        out.push_back(std::move(box));
    }
    return out;
}

Position snapToScreen(Position p) {
    return {std::clamp(p.x, 0, kScreenWidth - kBoxWidth), std::clamp(p.y, 0, kNavigationTop - kBoxHeight)};
}

std::unique_ptr<edit::Command> moveTechnology(BIC2& scenario, int32_t tech, Position to) {
    if (!hasTechnologies(scenario) || tech < 0 || tech >= scenario.TECHS().Count())
        throw edit::EditRefused("Move " + edit::recordText(SectionId::TECH, tech) + ": the file has no such technology");
    const Position at = snapToScreen(to);
    auto& record = scenario.TECHS().Item(tech);
    const Position was{record.X, record.Y};
    if (at == was) return nullptr;
    BIC2* s = &scenario;
    const auto place = [s, tech](Position p) {
        auto& r = s->TECHS().Item(tech);
        r.X = p.x;
        r.Y = p.y;
    };
    return edit::makeCommand(
        "Move " + edit::recordText(SectionId::TECH, tech), [place, at] { place(at); }, [place, was] { place(was); });
}

}  // namespace vorn::techtree
