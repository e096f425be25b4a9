/*
 * Assembles the demo game folder in memory as a list of relative paths and bytes, then writes that
 * list to disk. buildDemoFiles builds the rules and a scenario and serialises both, derives the
 * texts and art from the rules, and appends every file in a fixed order. writeDemoFolder refuses
 * an existing non-empty folder that lacks the marker file, then writes each file through
 * writeFileAtomically, creating folders as needed.
 */
#include "demo/demo_folder.h"

#include <memory>
#include <stdexcept>
#include <system_error>

#include "core/binary_file.h"
#include "core/diagnostics.h"
#include "demo/demo_art.h"
#include "demo/demo_map.h"
#include "demo/demo_rules.h"
#include "demo/demo_science_art.h"
#include "demo/demo_terrain_art.h"
#include "demo/demo_text.h"
#include "mapimage/terrain_sheets.h"
#include "scenario/bic2.h"
#include "scenario/game_defaults.h"

namespace vorn::demo {
namespace {

std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

std::vector<uint8_t> scenarioBytes(const BIC2& biq) {
    StreamBuffer s;
    SilentDiagnostics quiet;
    // Diagnostics are silenced, so anything serialize would report is dropped.
    biq.serialize(s, quiet);
    return s.takeBuffer();
}

}  // namespace

std::vector<DemoFile> buildDemoFiles() {
    std::vector<DemoFile> files;
    auto add = [&](std::string path, std::vector<uint8_t> bytes) {
        files.push_back({std::move(path), std::move(bytes)});
    };

    BIC2 rules;
    addRules(rules, "Vorn demo rules", "The rules of the Vorn demo game, made by vorn-cli make-demo.");
    // conquests.biq gets the default game. The scenario gets its own copy of the rules, then its
    // players, a generated map, the placed civilizations and the standard sections.
    addDefaultGame(rules);
    add("conquests.biq", scenarioBytes(rules));

    BIC2 scenario;
    addRules(scenario, kScenarioTitle,
             "A few islands, four civilizations with two cities each. Made by vorn-cli make-demo.");
    addScenarioPlayers(scenario, kScenarioTitle);
    generateMap(scenario, MapShape{});
    placeCivilizations(scenario, kPlayableCivs);
    addStandardSections(scenario);
    const std::string scenarioFolder = std::string("Scenarios/") + kScenarioTitle;
    add(scenarioFolder + ".biq", scenarioBytes(scenario));

    const std::string pedia = civilopediaText(rules);
    const PediaIcons icons = pediaIcons(rules);
    // The civilopedia and icon texts are written twice: once at the top, where the base is empty,
    // and once inside the scenario folder.
    for (const std::string& base : {std::string(), scenarioFolder + "/"}) {
        add(base + "Text/Civilopedia.txt", bytesOf(pedia));
        add(base + "Text/PediaIcons.txt", bytesOf(icons.text));
    }
    add("Text/version.txt", bytesOf(versionText()));

    add("Art/Units/units_32.pcx", unitIconSheet(rules).encode());
    const auto* units = static_cast<const BIC_Prototype*>(rules.section(SectionId::PRTO));
    for (const BIC_PrototypeStructure& u : units->items()) {
        // Each unit that does not share another's icon gets an INI in its own art folder, told
        // whether it has worker actions.
        if (u.SameAs >= 0) continue;
        const std::string name = u.Name.StringValue();
        add("Art/Units/" + name + "/" + name + ".INI", bytesOf(unitIni(u.PTWWorkerActions != 0)));
    }
    add("Art/City Screen/buildings-large.pcx", buildingSheet(rules, true).encode());
    add("Art/City Screen/buildings-small.pcx", buildingSheet(rules, false).encode());
    for (int era = 0; era < kEraCount; ++era)
        add(std::string("Art/Advisors/science_") + eraArtName(era) + ".pcx",
            scienceBackground(rules, era).encode());
    add("Art/Advisors/techboxes.pcx", techBoxes().encode());
    add("Art/tech chooser/scienceNAV.pcx", scienceNavigation().encode());
    add("Art/Advisors/foreign.pcx", plainBackground().encode());
    for (int sheet = 0; sheet < mapimage::kSheetCount; ++sheet)
        add(std::string("Art/Terrain/") + mapimage::sheetName(sheet) + ".pcx", terrainSheet(sheet).encode());
    for (const IconFile& f : icons.files)
        add(folderPath(f.gamePath), pediaIcon(f.shape, f.name, f.tint, f.variant, f.large).encode());

    // Added last, so writeDemoFolder writes the marker after every other file.
    add(kMarkerFile,
        bytesOf("This game folder was made by vorn-cli make-demo: rules, a scenario, texts and art,\n"
                "all drawn and written by Vorn itself. Point Vorn at a real game install to work on\n"
                "the game's own files (see README.md).\n"));
    return files;
}

std::vector<std::filesystem::path> writeDemoFolder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A missing folder passes this check. An existing one must be a folder that is either empty or
    // holds the marker, so running again over an earlier demo writes over it.
    if (fs::exists(folder, ec)) {
        if (!fs::is_directory(folder, ec)) throw std::invalid_argument(folder.string() + " is not a folder");
        const bool empty = fs::is_empty(folder, ec);
        if (!empty && !fs::exists(folder / kMarkerFile, ec))
            throw std::invalid_argument(
                folder.string() +
                " holds files that are not a demo made by Vorn; choose an empty or new folder");
    }
    std::vector<fs::path> written;
    for (const DemoFile& f : buildDemoFiles()) {
        const fs::path target = folder / fs::path(f.path);
        // The throwing form of create_directories raises std::filesystem::error on failure, which
        // is a std::system_error.
        fs::create_directories(target.parent_path());
        writeFileAtomically(target, f.bytes);
        written.push_back(target);
    }
    return written;
}

}  // namespace vorn::demo
