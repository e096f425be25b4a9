// vorn-cli add-unit FILE --out OUT --unit DESCRIPTION: the unit wizard's Finish from a small text file
// of key=value lines.
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "cli/command.h"
#include "cli/documents.h"
#include "cli/output_file.h"
#include "cli/scenario_input.h"
#include "cli/text_options.h"
#include "core/input_file.h"
#include "core/platform.h"
#include "gametext/text_lines.h"
#include "scenario/scenario_fields.h"
#include "ops/copy/game_files.h"
#include "ops/unitwizard/unit_wizard.h"

namespace vorn::cli {
namespace {

namespace fs = std::filesystem;
using unitwizard::UnitDesign;

// Shown as the subcommand's footer; the keys listed here are the only ones readDesign accepts, and
// it throws on any other key.
constexpr const char* kAddUnitHelp =
    R"(Adds the unit DESCRIPTION describes, with one strategy entry for each further AI strategy, and
writes FILE with it to OUT. DESCRIPTION holds one key=value a line ('#' starts a comment):

  name, key                        the name and the civilopedia key (PRTO_ + the name by default)
  cost moves attack defense bombard bombard-range rate-of-fire hp-bonus capacity
  operational-range pop-cost air-defense telepad-range worker-strength icon   numbers
  class                            land, sea or air
  tech, upgrade-to, enslave-to     a record by index or name
  resources, available-to, free-terrain, building-telepads, unit-telepads, stealth-targets
                                   records by index or name, separated by ","
  abilities, orders, standard-orders, special-actions, worker-actions, air-missions,
  ai-strategies                    bit numbers separated by "," (the first AI strategy goes
                                   with the unit)
  zoc, requires-support, bombard-effects, creates-craters, era-specific    0 or 1
  eras                             with era-specific=1: the eras with art folders of their own, by
                                   index or name, separated by "," (every era when not given)
  position                         first, last, before UNIT or after UNIT
  animation                        none, new (an art folder named after the unit) or same UNIT
  animation.KEY                    file[,sound[,timing]] for the INI's animation KEY (DEFAULT, RUN...)
  pedia                            add (to the civilopedia files), files (new files beside OUT)
                                   or none

  --game-dir DIR    the game folder (or a mod laid out like one): the art folders go below it, the
                    civilopedia entries into the scenario's files found there. Without it the unit
                    needs animation=none and pedia=none or files.
Every file is written through a temporary file with a backup; a refused unit writes nothing, and a
write that fails puts back what was written before it.
Exit status: 0 written, 1 a file could not be written, 2 FILE or DESCRIPTION does not read or the
unit is refused.)";

// CLI11 fills these from the subcommand's arguments; gameDir stays empty without --game-dir, and
// runAddUnit treats that as having no game folder.
struct AddUnitOptions {
    std::string file, out, unit, gameDir;
};

// Splits on commas, trims each piece and drops empty ones: " 1, ,3," gives {"1","3"}, and an empty
// value gives no entries at all.
std::vector<std::string> splitList(const std::string& value) {
    std::vector<std::string> out;
    std::stringstream in(value);
    for (std::string part; std::getline(in, part, ',');) {
        const std::string t(gametext::trimBlanks(part));
        if (!t.empty()) out.push_back(t);
    }
    return out;
}

// Only a string that std::stoll consumes completely and that fits 32 bits passes: "12" gives 12,
// "12x" stops after two characters and "3000000000" exceeds INT32_MAX. Like the exceptions stoll
// throws for "" or "x", both end in one runtime_error naming the key and value.
int32_t number(const std::string& key, const std::string& value) {
    try {
        size_t used = 0;
        const long long n = std::stoll(value, &used);
        if (used == value.size() && n >= INT32_MIN && n <= INT32_MAX) return int32_t(n);
    } catch (const std::exception&) {
    }
    throw std::runtime_error(key + "=" + value + ": not a whole number");
}

// The unit's design from the description's lines; records by index or name in `scenario`.
UnitDesign readDesign(const std::string& text, const BIC2& scenario, const CodePage& cp) {
    UnitDesign d;
    // The design starts with no animation entries, so the list holds only the description's
    // animation.KEY lines, in their order.
    d.animations.clear();
    // Once a key= line has been read, a later name= no longer replaces the key with keyForName's
    // result; an explicit key= therefore wins whether it comes before or after name=.
    bool keyGiven = false;
    // Resolves one index or name through findScenarioRecord in section id, and throws, naming the
    // section's tag, when nothing matches.
    const auto record = [&](SectionId id, const std::string& key, const std::string& value) {
        if (const auto i = findScenarioRecord(scenario, id, value)) return *i;
        throw std::runtime_error(key + "=" + value + ": " + sectionTag(id) + " has no such record");
    };
    const auto records = [&](SectionId id, const std::string& key, const std::string& value) {
        std::vector<int32_t> out;
        for (const std::string& v : splitList(value)) out.push_back(record(id, key, v));
        return out;
    };
    // Bit numbers are plain integers, each checked by number() and stored in the given order.
    const auto bits = [&](const std::string& key, const std::string& value) {
        std::vector<int32_t> out;
        for (const std::string& v : splitList(value)) out.push_back(number(key, v));
        return out;
    };
    const auto flag = [&](const std::string& key, const std::string& value) {
        if (value != "0" && value != "1") throw std::runtime_error(key + "=" + value + ": 0 or 1");
        return value == "1";
    };
    // Converts the UTF-8 value to the chosen code page's bytes; when the page refuses it (ok()
    // false), the converter's problem text goes into the error.
    const auto encoded = [&](const std::string& key, const std::string& value) {
        const FieldText t = cp.encode(value);
        if (!t.ok()) throw std::runtime_error(key + "=" + value + ": " + t.problem);
        return t.bytes;
    };
    // These three tables map each key to the design field it sets, so one lookup each handles all
    // numeric, bit-list and flag keys; a key repeated in the description overwrites the earlier
    // value.
    std::map<std::string, int32_t*> numbers = {
        {"cost", &d.cost},
        {"moves", &d.moves},
        {"attack", &d.attack},
        {"defense", &d.defense},
        {"bombard", &d.bombard},
        {"bombard-range", &d.bombardRange},
        {"rate-of-fire", &d.rateOfFire},
        {"hp-bonus", &d.hpBonus},
        {"capacity", &d.capacity},
        {"operational-range", &d.operationalRange},
        {"pop-cost", &d.popCost},
        {"air-defense", &d.airDefense},
        {"telepad-range", &d.telepadRange},
        {"worker-strength", &d.workerStrength},
        {"icon", &d.icon},
    };
    std::map<std::string, std::vector<int32_t>*> bitLists = {
        {"abilities", &d.abilities},
        {"orders", &d.actions},
        {"standard-orders", &d.standardOrders},
        {"special-actions", &d.specialActions},
        {"worker-actions", &d.workerActions},
        {"air-missions", &d.airMissions},
        {"ai-strategies", &d.aiStrategies},
    };
    std::map<std::string, bool*> flags = {{"zoc", &d.zoc},
                                          {"requires-support", &d.requiresSupport},
                                          {"bombard-effects", &d.bombardEffects},
                                          {"creates-craters", &d.createsCraters},
                                          {"era-specific", &d.eraSpecific}};
    std::stringstream in(text);
    int lineNumber = 0;
    // Errors report this counter, which starts at 1 and counts blank and comment lines too.
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        // Drops the carriage return of CRLF files, so values and the trailing blank check do not
        // see it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed(gametext::trimBlanks(line));
        if (trimmed.empty() || trimmed[0] == '#') continue;
        // Splits at the first '=', so a value may itself contain '='.
        const size_t eq = trimmed.find('=');
        if (eq == std::string::npos)
            throw std::runtime_error("line " + std::to_string(lineNumber) + ": key=value expected");
        const std::string key(gametext::trimBlanks(trimmed.substr(0, eq)));
        const std::string value(gametext::trimBlanks(trimmed.substr(eq + 1)));
        if (key == "name") {
            d.name = encoded(key, value);
            d.nameUtf8 = value;
            if (!keyGiven) d.key = unitwizard::keyForName(d.name);
        } else if (key == "key") {
            d.key = encoded(key, value);
            keyGiven = true;
        } else if (auto n = numbers.find(key); n != numbers.end()) {
            *n->second = number(key, value);
        } else if (auto b = bitLists.find(key); b != bitLists.end()) {
            *b->second = bits(key, value);
        } else if (auto f = flags.find(key); f != flags.end()) {
            *f->second = flag(key, value);
        } else if (key == "class") {
            const std::vector<std::string> classes{"land", "sea", "air"};
            const auto it = std::find(classes.begin(), classes.end(), value);
            if (it == classes.end()) throw std::runtime_error(key + "=" + value + ": land, sea or air");
            // The class is stored as its position in the list: land 0, sea 1, air 2.
            d.unitClass = int32_t(it - classes.begin());
        } else if (key == "tech") {
            d.prerequisite = record(SectionId::TECH, key, value);
        } else if (key == "upgrade-to") {
            d.upgradeTo = record(SectionId::PRTO, key, value);
        } else if (key == "enslave-to") {
            d.enslaveTo = record(SectionId::PRTO, key, value);
        } else if (key == "resources") {
            const auto goods = records(SectionId::GOOD, key, value);
            if (goods.size() > 3) throw std::runtime_error(key + "=" + value + ": three resources at most");
            // Fills the first goods.size() slots in order; any slots beyond that keep what the
            // design held before.
            for (size_t i = 0; i < goods.size(); ++i) d.resources[i] = goods[i];
        } else if (key == "available-to") {
            d.availableTo = records(SectionId::RACE, key, value);
        } else if (key == "eras") {
            d.eras = records(SectionId::ERAS, key, value);
        } else if (key == "free-terrain") {
            d.freeTerrain = records(SectionId::TERR, key, value);
        } else if (key == "building-telepads") {
            d.buildingTelepads = records(SectionId::BLDG, key, value);
        } else if (key == "unit-telepads") {
            d.unitTelepads = records(SectionId::PRTO, key, value);
        } else if (key == "stealth-targets") {
            d.stealthTargets = records(SectionId::PRTO, key, value);
        } else if (key == "position") {
            // The first word is the mode and the trimmed rest is the unit: "after Warrior" gives
            // how "after" and unit "Warrior". "first" has no space, so find returns npos, how
            // takes the whole value and unit is empty.
            const std::string how = value.substr(0, value.find(' '));
            const std::string unit(gametext::trimBlanks(value.substr(std::min(value.size(), how.size()))));
            if (how == "first" || how == "last") {
                d.position = how == "first" ? unitwizard::Position::First : unitwizard::Position::Last;
            } else if ((how == "before" || how == "after") && !unit.empty()) {
                d.position = how == "before" ? unitwizard::Position::Before : unitwizard::Position::After;
                // The reference unit is resolved by PRTO index or name, in the same way as
                // upgrade-to.
                d.positionUnit = record(SectionId::PRTO, key, unit);
            } else {
                throw std::runtime_error(key + "=" + value + ": first, last, before UNIT or after UNIT");
            }
        } else if (key == "animation") {
            const std::string how = value.substr(0, value.find(' '));
            // Same split as for position: "same" needs a unit, while any words after "none" or
            // "new" are ignored.
            const std::string unit(gametext::trimBlanks(value.substr(std::min(value.size(), how.size()))));
            if (how == "none") {
                d.animation = unitwizard::AnimationChoice::None;
            } else if (how == "new") {
                d.animation = unitwizard::AnimationChoice::NewSet;
            } else if (how == "same" && !unit.empty()) {
                d.animation = unitwizard::AnimationChoice::SameAs;
                d.sameAnimationAs = record(SectionId::PRTO, key, unit);
            } else {
                throw std::runtime_error(key + "=" + value + ": none, new or same UNIT");
            }
        } else if (key.starts_with("animation.") && key.size() > 10) {
            std::vector<std::string> parts;
            std::stringstream v(value);
            // Each comma part is trimmed: "run.flc,run.wav" gives a file and a sound and leaves
            // timing unset, and parts after the third are ignored.
            for (std::string part; std::getline(v, part, ',');)
                parts.emplace_back(gametext::trimBlanks(part));
            unitwizard::Animation a;
            a.key = key.substr(10);
            a.file = parts.size() > 0 ? encoded(key, parts[0]) : "";
            a.sound = parts.size() > 1 ? encoded(key, parts[1]) : "";
            // Timing is kept exactly as written, with no code page conversion, unlike file and
            // sound.
            if (parts.size() > 2) a.timing = parts[2];
            d.animations.push_back(a);
        } else if (key == "pedia") {
            if (value == "add")
                d.pedia = unitwizard::PediaChoice::AddToFiles;
            else if (value == "files")
                d.pedia = unitwizard::PediaChoice::NewFiles;
            else if (value == "none")
                d.pedia = unitwizard::PediaChoice::None;
            else
                throw std::runtime_error(key + "=" + value + ": add, files or none");
        } else {
            // Any key not handled above is refused, so a misspelled key stops the command instead
            // of being silently ignored.
            throw std::runtime_error("line " + std::to_string(lineNumber) + ": unknown key " + key);
        }
    }
    return d;
}

void runAddUnit(const AddUnitOptions& o, const CodePage& cp) {
    // When outputAllowed refuses OUT, the command returns before FILE or DESCRIPTION is read.
    if (!outputAllowed(o.out, {o.file, o.unit})) return;
    static QuietDiagnostics quiet;
    std::string error;
    auto doc = edit::ScenarioDocument::open(o.file, quiet, commandLineDecompressor(), error);
    if (!doc) {
        reportFailure(o.file, error);
        exitCode() = kExitBadInput;
        return;
    }
    // The description is read within the kTextLimit size bound; a read failure is reported against
    // the DESCRIPTION path.
    const auto text = tryReadInputText(platform::pathFromUtf8(o.unit), kTextLimit, error);
    if (!text) {
        reportFailure(o.unit, error);
        exitCode() = kExitBadInput;
        return;
    }
    unitwizard::FinishPlace place;
    place.target = o.out;
    UnitDesign design;
    // Every check that can refuse the description runs before finishUnit, so a refusal here leaves
    // all files untouched and exits with kExitBadInput.
    try {
        design = readDesign(*text, doc->model(), cp);
        if (!o.gameDir.empty()) {
            std::error_code ec;
            // --game-dir must name an existing folder; the error_code form of is_directory returns
            // false instead of throwing when the path cannot be checked.
            if (!fs::is_directory(o.gameDir, ec)) throw std::runtime_error(o.gameDir + " is no folder");
            place.artRoot = o.gameDir;
            // The civilopedia files are looked up among the scenario's roots below the game
            // folder, and findScenarioFile's results are passed on to finishUnit as they are.
            const auto roots =
                copytool::scenarioRoots(doc->model(), o.file, copytool::GameFolders::single(o.gameDir));
            place.civilopedia = copytool::findScenarioFile(roots, "Text\\Civilopedia.txt");
            place.pediaIcons = copytool::findScenarioFile(roots, "Text\\PediaIcons.txt");
        } else if (design.animation != unitwizard::AnimationChoice::None ||
                   design.pedia == unitwizard::PediaChoice::AddToFiles) {
            throw std::runtime_error(
                "without --game-dir the unit needs animation=none and pedia=none or files");
        }
    } catch (const std::exception& e) {
        reportFailure(o.unit, e.what());
        exitCode() = kExitBadInput;
        return;
    }
    unitwizard::FinishOutcome outcome;
    try {
        // A failed write maps to kExitFinding (status 1) and an edit the document refuses maps to
        // kExitBadInput (status 2), as the help text lists.
        outcome = unitwizard::finishUnit(*doc, design, place, quiet);
    } catch (const unitwizard::WriteFailed& e) {
        reportFailure(o.out, e.what());
        exitCode() = kExitFinding;
        return;
    } catch (const edit::EditRefused& e) {
        reportFailure(o.unit, e.what());
        exitCode() = kExitBadInput;
        return;
    }
    std::cout << "added " << design.nameUtf8 << " as PRTO[" << outcome.unit << "]";
    // The first AI strategy belongs to the unit itself, so three strategies print "with 2 strategy
    // entries"; with one strategy or none, nothing extra is printed.
    if (design.aiStrategies.size() > 1)
        std::cout << " with " << design.aiStrategies.size() - 1 << " strategy "
                  << (design.aiStrategies.size() == 2 ? "entry" : "entries");
    std::cout << '\n';
    for (const fs::path& f : outcome.written) std::cout << "wrote " << f.string() << '\n';
}

void setupAddUnit(CLI::App& app) {
    auto* cmd = app.add_subcommand("add-unit",
                                   "Add a new unit type as the unit wizard does, from a text description");
    cmd->footer(kAddUnitHelp);
    // The options live in a shared_ptr that the callback holds, so the fields CLI11 writes into
    // outlive this setup function until the command runs.
    auto o = std::make_shared<AddUnitOptions>();
    cmd->add_option("FILE", o->file, "scenario or rules file (.bic, .bix, .biq)")->required();
    cmd->add_option("--out", o->out, "file to write")->required();
    cmd->add_option("--unit", o->unit, "the unit's description: key=value lines")->required();
    cmd->add_option("--game-dir", o->gameDir, "game folder of the unit's art and civilopedia entries");
    // The code page chosen here decides how encoded() turns the description's text into the
    // scenario's bytes.
    auto text = addCodePageOption(cmd);
    cmd->callback([o, text] { runAddUnit(*o, text->page()); });
}

}  // namespace

VORN_CLI_COMMAND(43, setupAddUnit);

}  // namespace vorn::cli
