// vorn-cli edit FILE --out OUT OP...: operations on the records of a scenario or saved game, run in
// order on one document and written once.
#include <array>
#include <iostream>
#include <memory>

#include "cli/command.h"
#include "cli/documents.h"
#include "cli/edit_operations.h"
#include "cli/output_file.h"
#include "cli/text_options.h"

namespace vorn::cli {
namespace {

// Builds an ordered list of edit operations from the command line, applies them to one opened
// document, and writes the result once. setupEdit registers list options for the scenario and save
// operations, a table of named single-value operations, and four flags. Its callback walks the
// parser's record of options in the order given and builds Operation entries; it pairs each --name
// with the --copy before it and each --batch with its two values. runEdit checks the output
// against every file read, opens the document, and runs each operation through runOperation. It
// writes only when the bytes differ from those first read.
constexpr const char* kEditHelp =
    R"(Operations run in the order given, on one copy of FILE in memory; OUT is written once, at the
end, through a temporary file beside it. An OUT that exists is kept as OUT.BAK, or where that is
there already as OUT.YYYYMMDD-HHMMSS.BAK; a line says which. OUT may not be FILE (nor a file an
operation reads): FILE is never changed. When any operation is refused nothing is written.

  --set 'TECH[12].Cost=40'        a field by name; records by index or by name:
  --set 'PRTO[Warrior].attack=2'  'PRTO[Warrior]' is the first prototype called Warrior
  --set 'RACE[1].CityName[3]=Rome'
  --remove 'TECH[5]'              references to it become none (-1); refused while a record must
                                  keep naming it (every technology names its era)
  --swap 'BLDG[1],BLDG[Temple]'
  --copy 'PRTO[Galley]' --name 'Trireme'   after the last record of its section (a unit type after
                                  the last unit type, with its strategy entries); the copy keeps
                                  the source's name without --name
Every stored index of the file follows the records these move. A set that names a record past its
section (or below 0, other than -1 where the field may name none) is refused with the field, the
value and the range. A city, colony, unit or starting location moves by X and Y together,
'CITY[0].X=2,Y=4', onto a tile of the map, a city or colony with its tile's link (refused on water,
onto another city or colony, a land unit on water where no other unit stands); X or Y alone is
refused.
Saved games: --set on the records of players, cities and units by the tag their section has in the
file: 'LEAD[3].Gold=500', 'CITY[3].Name=Roma', 'UNIT[100].Damage=0', the records of its own rules as
diff names them, 'rules.RACE[2].Name=Gauls' (or 'RACE[2].Name=Gauls'); the paths are those dump and
diff print. A city's or unit's position is set as X and Y together, a move that keeps the tile's
links: 'CITY[0].X=2,Y=4' (refused off the map grid, where x + y is even, on water for a city or a
land unit no unit carries, and where a city stands already); X or Y alone is refused. And
  --add-unit 'OWNER,PRTO,X,Y'     a unit of player slot OWNER (its civilization from the player)
  --delete-unit N, --delete-city N   by index; a deleted city's tile, wonders and capital name no city
  --reveal-map                    every tile known and seen by every player
  --reset-fow                     what every player sees cleared, then marked again around its units
  --remove-huts                   every goody hut taken off the map (and off the players' maps);
                                  prints how many, or that the map has none
  --recalculate-sight             what every player's units see marked anew from where they stand
                                  (only when asked: the game's own marks keep what units saw on
                                  their way, which no recount gives back)
  --batch FILTER SETTINGS         every unit FILTER selects gets SETTINGS; both are FIELD=VALUE lists
                                  over OwnerID, RaceID, PrototypeID, ExperienceID, Damage, X, Y,
                                  LoadedOnUnit and Flags1.N (a bit, 0 or 1); FILTER takes movesused and
                                  sets of values (PrototypeID=5|7), SETTINGS moves (whole moves); an
                                  empty FILTER selects every unit: --batch 'OwnerID=3' 'Damage=0'
  --import-map SCENARIO           the map of a scenario of the same size replaces the save's; with
  --with-rules                    the save takes the scenario's rules too
  --give-tech 'PLAYER,TECH'       a technology known to a player; --take-tech 'PLAYER,TECH': not known
  --building-year 'CITY,BLDG,YEAR', --building-culture 'CITY,BLDG,CULTURE'
                                  of a building the city has (culture not below 0)
  --set-relation 'A,B,FIELD=V'    what player A holds towards B: Contact, Embassy, Spy, War (0 or 1),
                                  RefuseContact, WarWeariness (not below 0)
  --set-terrain 'X,Y,TERRAIN'     the tile's terrain by the rules' name or number, land for land and
                                  water for water; the picture files around it follow
  --set-overlay 'X,Y,NAME=1'      an overlay on (=1) or off (=0): road, railroad, mine, irrigation,
                                  fortress, hut, pollution, camp, crater, barricade, airfield, radar,
                                  outpost (the last five in Conquests saves)
  --game-year Y, --vp-limit N     the year now; the victory point limit
  --start-year Y                  the first year of a base-game save
  --rule 'BIT=1'                  a bit of the game's rules mask (0 to 31; 16 to 31: the extended rules)
Players, cities, technologies and buildings go by index or name: --give-tech 'England,Bronze Working'.
Counters the save keeps of its units, cities and continents follow every save operation.
Texts are taken in the file's code page (--codepage); a character it cannot hold is refused.
Exit status: 0 written, 1 OUT could not be written, 2 FILE does not read, OUT is refused, an
operation is refused or the operations change nothing (nothing is written then).)";

// Serializes whichever model the document holds. runEdit calls this before and after the
// operations and compares the two byte vectors to tell whether anything changed.
std::vector<uint8_t> bytesOf(OpenedDocument& opened) {
    return opened.isSave() ? opened.save->bytes() : opened.scenario->bytes();
}

void runEdit(const std::string& file, const std::string& out, const std::string& rulesDir,
             const std::vector<Operation>& ops, const CodePage& cp) {
    // Files named by --import-map are read as well, so they join FILE in the list of paths OUT may
    // not be.
    std::vector<std::string> inputs{file};
    for (const Operation& op : ops)
        if (op.kind == "import-map") inputs.push_back(op.text);
    if (!outputAllowed(out, inputs)) return;
    std::string error;
    auto opened = openDocument(file, rulesDir, error);
    if (!opened) {
        reportFailure(file, error);
        exitCode() = kExitBadInput;
        return;
    }
    // Taken before any operation runs; a document that cannot serialize as opened is reported as
    // bad input.
    std::vector<uint8_t> before;
    try {
        before = bytesOf(*opened);
    } catch (const std::exception& e) {
        reportFailure(file, e.what());
        exitCode() = kExitBadInput;
        return;
    }
    // The first operation that throws stops the run before save is reached. The operations before
    // it are lost with it, and OUT is not touched.
    for (const Operation& op : ops) {
        try {
            runOperation(*opened, op, cp);
        } catch (const std::exception& e) {
            // Refused (and EditRefused) are for the user; anything else is a fault of this program
            // and stops the edit all the same.
            reportFailure(file, e.what());
            exitCode() = kExitBadInput;
            return;
        }
    }
    // A run that leaves every byte as it was has done nothing a user asked for: say so rather than
    // report a file written.
    bool unchanged = false;
    // A failure to serialize after the operations is reported against OUT with kExitFinding, since
    // the input was already shown to read.
    try {
        unchanged = bytesOf(*opened) == before;
    } catch (const std::exception& e) {
        reportFailure(out, e.what());
        exitCode() = kExitFinding;
        return;
    }
    // ops.size() picks the singular or plural wording. For example, a single --set that writes the
    // value the field already held gives "the operation changes nothing".
    if (unchanged) {
        reportFailure(file, std::string(ops.size() == 1 ? "the operation changes" : "the operations change") +
                                " nothing; " + out + " is not written");
        exitCode() = kExitBadInput;
        return;
    }
    // A failed save reports the document's lastError against OUT and sets kExitFinding, the same
    // status as an output that cannot be written.
    if (!opened->document().save(out)) {
        reportFailure(out, opened->document().lastError());
        exitCode() = kExitFinding;
        return;
    }
    std::cout << "wrote " << out << " (" << ops.size() << (ops.size() == 1 ? " operation)" : " operations)") << '\n';
}

void setupEdit(CLI::App& app) {
    auto* cmd = app.add_subcommand("edit", "Change records of a scenario or saved game and write the result");
    cmd->footer(kEditHelp);
    auto file = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    auto rulesDir = std::make_shared<std::string>();
    // Each repeatable operation collects its values in its own vector. The callback reads these
    // vectors by position in parse order, so every occurrence must be kept.
    auto sets = std::make_shared<std::vector<std::string>>();
    auto removes = std::make_shared<std::vector<std::string>>();
    auto swaps = std::make_shared<std::vector<std::string>>();
    auto copies = std::make_shared<std::vector<std::string>>();
    auto names = std::make_shared<std::vector<std::string>>();
    cmd->add_option("FILE", *file, "scenario or rules file (.bic, .bix, .biq) or saved game (.sav)")->required();
    cmd->add_option("--out", *out, "file to write")->required();
    cmd->add_option("--rules-dir", *rulesDir, "saved games: folder of the default rules files (default: the game's folders)");
    auto* set = cmd->add_option("--set", *sets, "TAG[record].Field=value")->expected(1);
    auto* remove = cmd->add_option("--remove", *removes, "TAG[record]")->expected(1);
    auto* swap = cmd->add_option("--swap", *swaps, "TAG[a],TAG[b]")->expected(1);
    auto* copy = cmd->add_option("--copy", *copies, "TAG[record]: a copy of it after the others")->expected(1);
    // --name is no operation of its own; the callback attaches its value to the --copy just before
    // it.
    auto* name = cmd->add_option("--name", *names, "name of the copy made by the --copy before it")->expected(1);
    // The operations on saved games.
    auto addUnits = std::make_shared<std::vector<std::string>>();
    auto deleteUnits = std::make_shared<std::vector<std::string>>();
    auto deleteCities = std::make_shared<std::vector<std::string>>();
    auto batches = std::make_shared<std::vector<std::string>>();
    auto imports = std::make_shared<std::vector<std::string>>();
    auto withRules = std::make_shared<bool>(false);
    auto* addUnit = cmd->add_option("--add-unit", *addUnits, "saved games: OWNER,PRTO,X,Y")->expected(1);
    auto* deleteUnit = cmd->add_option("--delete-unit", *deleteUnits, "saved games: unit index")->expected(1);
    auto* deleteCity = cmd->add_option("--delete-city", *deleteCities, "saved games: city index")->expected(1);
    // Each --batch takes two values, stored one after the other in batches: occurrence n has
    // FILTER at 2n and SETTINGS at 2n+1.
    auto* batch = cmd->add_option("--batch", *batches, "saved games: FILTER SETTINGS")->expected(2);
    auto* import = cmd->add_option("--import-map", *imports, "saved games: scenario whose map replaces the save's")
                       ->expected(1);
    // Named edits of one value each: PLAYER,TECH and the like, run by runSaveOperation under their name.
    static constexpr std::pair<const char*, const char*> valueOps[] = {
        {"--give-tech", "saved games: PLAYER,TECH"},
        {"--take-tech", "saved games: PLAYER,TECH"},
        {"--building-year", "saved games: CITY,BLDG,YEAR"},
        {"--building-culture", "saved games: CITY,BLDG,CULTURE"},
        {"--set-relation", "saved games: A,B,FIELD=VALUE"},
        {"--set-terrain", "saved games: X,Y,TERRAIN (name or number)"},
        {"--set-overlay", "saved games: X,Y,NAME=0|1 (road, railroad, mine, ...)"},
        {"--rule", "saved games: BIT=0 or BIT=1 of the rules mask"},
        {"--game-year", "saved games: the year now"},
        {"--start-year", "base-game saves: the first year"},
        {"--vp-limit", "saved games: the victory point limit"}};
    // The storage array, the option array and the callback's kinds list are all sized from this
    // table. A new entry in valueOps therefore gets an option, a vector and a kind slot with no
    // other change.
    constexpr size_t kValueOps = std::size(valueOps);
    // All the value vectors sit in one shared array, so the callback keeps them alive by capturing
    // a single pointer.
    auto values = std::make_shared<std::array<std::vector<std::string>, kValueOps>>();
    std::array<CLI::Option*, kValueOps> valueOptions{};
    for (size_t i = 0; i < kValueOps; ++i) {
        valueOptions[i] = cmd->add_option(valueOps[i].first, (*values)[i], valueOps[i].second)->expected(1);
        // TakeAll keeps every occurrence; two --give-tech options, for example, yield two entries,
        // and each runs as its own operation.
        valueOptions[i]->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
    // These four flags have no storage of their own; the callback recognises them in parse_order
    // by comparing pointers.
    auto* revealMap = cmd->add_flag(std::string("--reveal-map"))
                          ->description("saved games: every tile known and seen by every player");
    auto* resetFow = cmd->add_flag(std::string("--reset-fow"))
                         ->description("saved games: what every player sees, marked anew from its units");
    auto* removeHuts = cmd->add_flag(std::string("--remove-huts"))
                           ->description("saved games: every goody hut taken off the map");
    auto* recalculateSight =
        cmd->add_flag(std::string("--recalculate-sight"))
            ->description("saved games: what the units see, marked anew from where they stand");
    cmd->add_flag("--with-rules", *withRules, "with --import-map: the save takes the scenario's rules too");
    // TakeAll keeps every occurrence of these options, because the callback reads each value by
    // its running count.
    for (CLI::Option* o : {set, remove, swap, copy, name, addUnit, deleteUnit, deleteCity, batch, import})
        o->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    auto text = addCodePageOption(cmd);
    // Every option's storage lives in the callback: the parser writes to it after this returns.
    cmd->callback([=] {
        std::vector<Operation> ops;
        // The first ten kinds are the list options in a fixed order, and the value operations
        // follow at 10 + i. next[k] counts how many values of kind k have been used so far.
        constexpr size_t kKinds = 10 + kValueOps;
        size_t next[kKinds] = {};
        std::pair<CLI::Option*, std::vector<std::string>*> kinds[kKinds] = {
            {set, sets.get()},         {remove, removes.get()},         {swap, swaps.get()},
            {copy, copies.get()},      {name, names.get()},             {addUnit, addUnits.get()},
            {deleteUnit, deleteUnits.get()}, {deleteCity, deleteCities.get()}, {batch, batches.get()},
            {import, imports.get()}};
        for (size_t i = 0; i < kValueOps; ++i) kinds[10 + i] = {valueOptions[i], &(*values)[i]};
        // parse_order lists an option once for each value it received, in command-line order, so
        // walking it replays the operations as typed. For example, --set A --remove B --set C
        // becomes set A, remove B, set C, with next for --set stepping from 0 to 1.
        for (CLI::Option* o : cmd->parse_order()) {
            for (CLI::Option* flag : {revealMap, resetFow, removeHuts, recalculateSight})
                if (o == flag) ops.push_back({o->get_name().substr(2), {}, {}});
            for (size_t k = 0; k < kKinds; ++k) {
                if (kinds[k].first != o) continue;
                const size_t at = next[k]++;
                // The parser lists --batch once for each of its two values.
                if (o == batch && at % 2 == 1) continue;
                const std::string& value = kinds[k].second->at(at);
                if (o == batch) {
                    // at is even here, so at + 1 is the SETTINGS value of the same --batch.
                    ops.push_back({"batch", value, kinds[k].second->at(at + 1)});
                } else if (o == import) {
                    // --with-rules is one flag applied to every --import-map, wherever it stands
                    // on the line.
                    ops.push_back({"import-map", value, *withRules ? "with-rules" : ""});
                } else if (o == name) {
                    // A --name is refused if no operation comes before it, if the last operation
                    // is not a copy, or if that copy already has a name. So '--copy X --name A
                    // --name B' stops at B.
                    if (ops.empty() || ops.back().kind != "copy" || !ops.back().name.empty()) {
                        reportFailure(*file, "--name '" + value + "' follows no --copy");
                        exitCode() = kExitBadInput;
                        return;
                    }
                    ops.back().name = value;
                } else {
                    // Any other option's kind is its long name without the dashes; --give-tech,
                    // for example, gives the kind give-tech with its value as the text.
                    ops.push_back({o->get_name().substr(2), value, {}});
                }
            }
        }
        // An edit with no operations is refused here, before FILE is opened.
        if (ops.empty()) {
            reportFailure(*file, "no operation given (--set, --remove, --swap, --copy; on saved games also --add-unit, "
                                 "--delete-unit, --delete-city, --reveal-map, --reset-fow, --remove-huts, "
                                 "--recalculate-sight, --batch, --import-map, --give-tech, --take-tech, --building-year, "
                                 "--building-culture, --set-relation, --set-terrain, --set-overlay, --rule, --game-year, "
                                 "--start-year, --vp-limit)");
            exitCode() = kExitBadInput;
            return;
        }
        runEdit(*file, *out, *rulesDir, ops, text->page());
    });
}

}  // namespace

VORN_CLI_COMMAND(40, setupEdit);

}  // namespace vorn::cli
