/*
 * Builds the demo game folder's text files from its rules: the Civilopedia, PediaIcons.txt with
 * the list of icon pictures it names, the version text and a unit's INI. civilopediaText and
 * pediaIcons read BIC2 sections by SectionId, walk their records in order and append to one
 * string. pediaIcons also puts every PCX path it writes into PediaIcons::files, with the shape,
 * label, tint, column and size to draw it with. References between records are written as
 * $LINK<name=key>.
 */
#include "demo/demo_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "demo/demo_rules.h"
#include "mapimage/map_picture.h"
#include "scenario/bic2.h"

namespace vorn::demo {
namespace {

// The rules must hold section `id` with the record type C, because the pointer is cast and
// dereferenced as it comes.
template <class C>
const C& sectionOf(const BIC2& rules, SectionId id) {
    return *static_cast<const C*>(rules.section(id));
}

std::string nameOf(const ByteString& s) {
    return s.StringValue();
}

// "Sky Observatory" -> "skyobservatory": file name stems of the icons.
std::string stem(const std::string& name) {
    std::string out;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "Stone Tools" -> "StoneTools".
std::string camel(const std::string& name) {
    std::string out;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c))) out += c;
    return out;
}

// Gives "nothing" for a negative index (no requirement), a missing section, an index past the end,
// or any section but TECH, PRTO and GOVT. Otherwise the record's name and ID, e.g. "$LINK<Stone
// Tools=TECH_StoneTools>" for a record with that name and ID.
std::string link(const BIC2& rules, SectionId id, int32_t index) {
    const BicSection* s = rules.section(id);
    if (index < 0 || !s || index >= s->Count()) return "nothing";
    auto linkTo = [](const auto& r) {
        return "$LINK<" + r.Name.StringValue() + "=" + r.ID.StringValue() + ">";
    };
    switch (id) {
        case SectionId::TECH:
            return linkTo(static_cast<const BIC_Technology*>(s)->Item(index));
        case SectionId::PRTO:
            return linkTo(static_cast<const BIC_Prototype*>(s)->Item(index));
        case SectionId::GOVT:
            return linkTo(static_cast<const BIC_Government*>(s)->Item(index));
        default:
            return "nothing";
    }
}

// The alpha channel is dropped.
Colour rgb(const mapimage::Rgba& c) {
    return {c[0], c[1], c[2]};
}

// Indexed by a good's ResourceType; callers clamp it into 0 to 2 first.
const char* const kResourceKinds[] = {"bonus", "luxury", "strategic"};

}  // namespace

// Only separators change: "Art\Advisors\foreign.pcx" becomes "Art/Advisors/foreign.pcx".
std::string folderPath(const std::string& gamePath) {
    std::string p = gamePath;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// Writes the two game-concept entries, then for each section in turn (units, buildings,
// technologies, races, goods, governments, terrains, terraform jobs) a #KEY entry built from the
// record's numbers and links and a #DESC_KEY entry, ending with #EOF.
std::string civilopediaText(const BIC2& rules) {
    std::string t;
    t += "; Civilopedia of the Vorn demo game: an entry for every record of its rules.\n";
    t += "; Written by vorn-cli make-demo; every word here is the demo's own.\n";
    t += "#GAME_CONCEPTS_KEYS\nGCON_Demo_Game\nGCON_Demo_Map\n\n#GAME_CONCEPTS\n\n";
    t += "#GCON_Demo_Game\nThe demo game\n"
         "^This game folder was made by Vorn so that its tools have something to open without the game.\n"
         "^\n^Its rules are small on purpose: a dozen {technologies} over four eras, a few governments,\n"
         "buildings and units, and four civilizations. Start with $LINK<the map=GCON_Demo_Map>.\n\n";
    t +=
        "#GCON_Demo_Map\nThe demo map\n"
        "^A few islands with rivers, each the home of one civilization with two cities joined by a road.\n\n";

    const auto& units = sectionOf<BIC_Prototype>(rules, SectionId::PRTO);
    // Records with SameAs >= 0 get no entry, so the spearman's offence record adds nothing beside
    // the spearman.
    for (const BIC_PrototypeStructure& u : units.items()) {
        if (u.SameAs >= 0) continue;  // a second strategy is the same unit
        const std::string key = u.ID.StringValue();
        t += "#" + key + "\n^[" + nameOf(u.Name) + "] attacks with " + std::to_string(u.attack) +
             ", defends with " + std::to_string(u.Defense) + " and moves " + std::to_string(u.moves) + ".\n";
        t += "^It needs " + link(rules, SectionId::TECH, u.prerequire) + " and becomes " +
             link(rules, SectionId::PRTO, u.upgradeto) + " when upgraded.\n\n";
        t += "#DESC_" + key + "\n^The " + nameOf(u.Name) + " of the demo has no history yet.\n\n";
    }
    const auto& buildings = sectionOf<BIC_Building>(rules, SectionId::BLDG);
    for (const BIC_BuildingStructure& b : buildings.items()) {
        const std::string key = b.ID.StringValue();
        t += "#" + key + "\n^[" + nameOf(b.Name) + "] costs " + std::to_string(b.Cost) + " shields and " +
             std::to_string(b.Maintenance) + " gold a turn, and needs " +
             link(rules, SectionId::TECH, b.reqtech) + ".\n\n";
        t += "#DESC_" + key + "\n^Every town of the demo wants a " + nameOf(b.Name) + " sooner or later.\n\n";
    }
    const auto& techs = sectionOf<BIC_Technology>(rules, SectionId::TECH);
    const auto& eras = sectionOf<BIC_Eras>(rules, SectionId::ERAS);
    for (const BIC_TechnologyStructure& tech : techs.items()) {
        const std::string key = tech.ID.StringValue();
        std::string needs;
        // Negative entries are empty slots; the rest are joined with " and ", and a technology
        // with none reads "needs nothing".
        for (int32_t p : tech.prerequisite)
            if (p >= 0) needs += (needs.empty() ? "" : " and ") + link(rules, SectionId::TECH, p);
        t += "#" + key + "\n^[" + nameOf(tech.Name) + "] belongs to the " +
             (tech.Era >= 0 && tech.Era < eras.Count() ? nameOf(eras.Item(tech.Era).Name) : "unknown era") +
             " and needs " + (needs.empty() ? "nothing" : needs) + ".\n\n";
        t += "#DESC_" + key + "\n^How " + nameOf(tech.Name) + " was found is a story for another day.\n\n";
    }
    const auto& races = sectionOf<BIC_Race>(rules, SectionId::RACE);
    for (const BIC_RaceStructure& r : races.items()) {
        const std::string key = r.ID.StringValue();
        t += "#" + key + "\n^[" + nameOf(r.Name) + "] is led by " + nameOf(r.Ruler) + ".\n\n";
        t += "#DESC_" + key + "\n^The " + nameOf(r.Adjective) + " people live only in this demo.\n\n";
    }
    const auto& goods = sectionOf<BIC_Good>(rules, SectionId::GOOD);
    for (const BIC_GoodStructure& g : goods.items()) {
        const std::string key = g.ID.StringValue();
        t += "#" + key + "\n^[" + nameOf(g.Name) + "] is a " +
             kResourceKinds[std::clamp(g.ResourceType, 0, 2)] + " resource; it needs " +
             link(rules, SectionId::TECH, g.prerequisite) + " to be seen.\n\n";
        t += "#DESC_" + key + "\n^" + nameOf(g.Name) + " is found here and there on the demo map.\n\n";
    }
    const auto& govts = sectionOf<BIC_Government>(rules, SectionId::GOVT);
    for (const BIC_GovernmentStructure& g : govts.items()) {
        const std::string key = g.ID.StringValue();
        t += "#" + key + "\n^[" + nameOf(g.Name) + "] needs " + link(rules, SectionId::TECH, g.prerequisite) +
             "; its ruler is called " + nameOf(g.MaleTitle[0]) + ".\n\n";
        t += "#DESC_" + key + "\n^" + nameOf(g.Name) + " has ruled many a demo nation.\n\n";
    }
    const auto& terrains = sectionOf<BIC_Terrain>(rules, SectionId::TERR);
    for (const BIC_TerrainStructure& tr : terrains.items()) {
        const std::string key = tr.ID.StringValue();
        t += "#" + key + "\n^[" + nameOf(tr.Name) + "] yields " + std::to_string(tr.Food) + " food, " +
             std::to_string(tr.Shields) + " shields and " + std::to_string(tr.commence) + " trade.\n\n";
        t += "#DESC_" + key + "\n^" + nameOf(tr.Name) + " covers part of the demo map.\n\n";
    }
    const auto& jobs = sectionOf<BIC_Terraform>(rules, SectionId::TFRM);
    for (const BIC_TerraformStructure& j : jobs.items()) {
        const std::string key = j.ID.StringValue();
        t += "#" + key + "\n^[" + nameOf(j.Name) + "] takes a worker " + std::to_string(j.turncost) +
             " turns and needs " + link(rules, SectionId::TECH, j.prerequisite) + ".\n\n";
        t += "#DESC_" + key + "\n^Workers of the demo know how to " + nameOf(j.order) + ".\n\n";
    }
    t += "#EOF\n";
    return t;
}

// Each section writes a #START heading and then its entries; the order of out.files follows the
// order of the paths written to the text.
PediaIcons pediaIcons(const BIC2& rules) {
    PediaIcons out;
    std::string& t = out.text;
    t += "; Pictures of the Vorn demo game's civilopedia, unit art folders and technology icons.\n";
    t += "; Written by vorn-cli make-demo.\n";
    t += "; #ICON_<key>: large icon, then small icon. Buildings: SINGLE, ERA or CULTURE, the row of the\n";
    t += "; city-screen icon sheets, then the large icons and the small ones (one per era or culture "
         "group).\n\n";

    // Writes the large path, then the small one, as
    // "Art\Civilopedia\Icons\<folder>\<stem><large|small>.pcx", e.g. "Sky Observatory" in Units
    // gives ...\Units\skyobservatorylarge.pcx; the file's column is always 0.
    auto iconPair = [&](const std::string& key, const std::string& folder, const std::string& name,
                        IconShape shape, Colour tint) {
        t += "#ICON_" + key + "\n";
        for (bool large : {true, false}) {
            const std::string path = "Art\\Civilopedia\\Icons\\" + folder + "\\" + stem(name) +
                                     (large ? "large" : "small") + ".pcx";
            t += path + "\n";
            out.files.push_back({path, shape, name, tint, 0, large});
        }
    };

    t += "#START LEADER/RACE ICONS\n";
    for (const BIC_RaceStructure& r : sectionOf<BIC_Race>(rules, SectionId::RACE).items())
        iconPair(r.ID.StringValue(), "Races", nameOf(r.Name), IconShape::Shield,
                 rgb(mapimage::ownerColour(uint8_t(std::clamp(r.DefaultColor, 0, 31)))));

    t += "#START UNIT ICONS\n";
    const auto& units = sectionOf<BIC_Prototype>(rules, SectionId::PRTO);
    for (const BIC_PrototypeStructure& u : units.items())
        if (u.SameAs < 0)
            iconPair(u.ID.StringValue(), "Units", nameOf(u.Name), IconShape::Disc,
                     rgb(mapimage::ownerColour(uint8_t(u.icon * 3 % 32))));

    t += "#START TERRAIN ICONS\n";
    const auto& terrains = sectionOf<BIC_Terrain>(rules, SectionId::TERR);
    // An indexed loop, because the tint is the map's colour for terrain number i.
    for (int i = 0; i < terrains.Count(); ++i)
        iconPair(terrains.Item(i).ID.StringValue(), "Terrain", nameOf(terrains.Item(i).Name),
                 IconShape::Diamond, rgb(mapimage::terrainColour(uint8_t(i))));
    for (const BIC_TerraformStructure& j : sectionOf<BIC_Terraform>(rules, SectionId::TFRM).items())
        iconPair(j.ID.StringValue(), "Terrain", nameOf(j.Name), IconShape::Square, {150, 110, 60});

    t += "#START RESOURCE ICONS\n";
    for (const BIC_GoodStructure& g : sectionOf<BIC_Good>(rules, SectionId::GOOD).items())
        iconPair(g.ID.StringValue(), "Resources", nameOf(g.Name), IconShape::Disc,
                 g.ResourceType == 1   ? Colour{200, 80, 190}
                 : g.ResourceType == 2 ? Colour{90, 90, 100}
                                       : Colour{230, 220, 120});

    t += "#START GOVERNMENT ICONS\n";
    for (const BIC_GovernmentStructure& g : sectionOf<BIC_Government>(rules, SectionId::GOVT).items())
        iconPair(g.ID.StringValue(), "Governments", nameOf(g.Name), IconShape::Triangle, {180, 150, 70});

    t += "#START BUILDING ICONS\n";
    const auto& buildings = sectionOf<BIC_Building>(rules, SectionId::BLDG);
    // Each entry is the kind name, the building's number as its sheet row, then the large paths
    // and the small ones. With more than one column the stem gets 1 to n, e.g. four columns give
    // name1large … name4large, then name1small … name4small; a single column writes namelarge and
    // namesmall. The column v is stored with each file.
    for (int b = 0; b < buildings.Count(); ++b) {
        const std::string name = nameOf(buildings.Item(b).Name);
        const IconKind kind = buildingIconKind(b);
        // The row of the city-screen sheets is the building's own number.
        t += "#ICON_" + buildings.Item(b).ID.StringValue() + "\n" + iconKindName(kind) + "\n" +
             std::to_string(b) + "\n";
        const int columns = iconColumns(kind);
        for (bool large : {true, false})
            for (int v = 0; v < columns; ++v) {
                const std::string suffix = columns > 1 ? std::to_string(v + 1) : "";
                const std::string path = "Art\\Civilopedia\\Icons\\Buildings\\" + stem(name) + suffix +
                                         (large ? "large" : "small") + ".pcx";
                t += path + "\n";
                out.files.push_back({path, IconShape::House, name, {170, 120, 80}, v, large});
            }
    }

    t += "#START TECHNOLOGY ICONS\n";
    const auto& techs = sectionOf<BIC_Technology>(rules, SectionId::TECH);
    // Unlike the other icons the small pictures come first: every technology gets #KEY with its
    // small path, then every one gets #KEY_LARGE. Icon 7 of "Stone Tools" gives "Art\tech
    // chooser\Icons\07-StoneTools-small.pcx", and its Era is kept as the file's column.
    for (bool large : {false, true})
        for (const BIC_TechnologyStructure& tech : techs.items()) {
            char number[16];
            std::snprintf(number, sizeof number, "%02d", tech.icon);
            const std::string path = std::string("Art\\tech chooser\\Icons\\") + number + "-" +
                                     camel(nameOf(tech.Name)) + (large ? "-large" : "-small") + ".pcx";
            t += "#" + tech.ID.StringValue() + (large ? "_LARGE" : "") + "\n" + path + "\n";
            out.files.push_back({path, IconShape::Box, nameOf(tech.Name), {80, 120, 180}, tech.Era, large});
        }

    t += "#START UNIT ART\n";
    // Names each unit's art folder by the unit's plain name, not by a stem.
    for (const BIC_PrototypeStructure& u : units.items())
        if (u.SameAs < 0) t += "#ANIMNAME_" + u.ID.StringValue() + "\n" + nameOf(u.Name) + "\n";
    t += "#EOF\n";
    return out;
}

std::string versionText() {
    return "; The version of the game these files belong to.\n#VERSION\n1.22f\n";
}

// Each of the Animations, Timing and Sound Effects sections lists the same actions in the same
// order: 16 of them, or 25 for a worker. Every timing is 0.5 and the other values are left empty.
std::string unitIni(bool worker) {
    static const char* const kActions[] = {
        "BLANK", "DEFAULT", "WALK",    "RUN",         "ATTACK1", "ATTACK2", "ATTACK3",  "DEFEND",
        "DEATH", "DEAD",    "FORTIFY", "FORTIFYHOLD", "FIDGET",  "VICTORY", "TURNLEFT", "TURNRIGHT"};
    static const char* const kWorkerActions[] = {"BUILD",   "ROAD",   "MINE",   "IRRIGATE", "FORTRESS",
                                                 "CAPTURE", "JUNGLE", "FOREST", "PLANT"};
    // Copied into a vector so that the worker's nine actions can be added after the common ones.
    std::vector<const char*> actions(std::begin(kActions), std::end(kActions));
    if (worker) actions.insert(actions.end(), std::begin(kWorkerActions), std::end(kWorkerActions));
    std::string t = "[Speed]\nNormal Speed=225\nFast Speed=225\n\n[Animations]\n";
    for (const char* a : actions) t += std::string(a) + "=\n";
    t += "\n[Timing]\n";
    for (const char* a : actions) t += std::string(a) + "=0.500000\n";
    t += "\n[Sound Effects]\n";
    for (const char* a : actions) t += std::string(a) + "=\n";
    t += "\n[Version]\nVERSION=1\n\n[Palette]\nPALETTE=\n";
    return t;
}

}  // namespace vorn::demo
