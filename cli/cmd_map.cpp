// vorn-cli map ...: the copy tool's map operations on a scenario file, written to a new file.
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/documents.h"
#include "cli/output_file.h"
#include "cli/text_options.h"
#include "core/input_file.h"
#include "core/platform.h"
#include "ops/copy/map_operations.h"
#include "ops/copy/map_statistics.h"
#include "ops/copy/start_positions.h"

namespace vorn::cli {
namespace {

namespace fs = std::filesystem;

// The map command group holds six subcommands that share one Args struct; only the chosen
// subcommand's callback runs. Each opens FILE as a ScenarioDocument through openScenario, which
// reports and sets the exit status itself when opening fails. import, remove and read-cpf take a
// byte snapshot right after opening, apply an operation, and write OUT through save only if the
// bytes changed. export and cpf write a new file straight from the model, and stats only prints. A
// --rules document supplies resources for a FILE that has no rules of its own.
constexpr const char* kMapHelp =
    R"(Every command reads FILE whole and writes only the file it names, through a temporary file beside
it (a file it replaces is kept as its .BAK, or a dated .BAK where that is there already). OUT may not
be a file the command reads. A refused input writes nothing.

  map export FILE OUT              the map alone: FILE's VER# and its map sections, a file the import
                                   reads back
  map import FILE --from OTHER --out OUT
                                   FILE with the map of OTHER in place of its own. Refused when OTHER
                                   has no map, its map records are of another layout than FILE's
                                   version, or a tile names a resource FILE does not have
  map remove FILE --out OUT        FILE without its map
  map stats FILE [--json]          land and water tiles, land continents, tiles of each resource
  map cpf FILE OUT.cpf             the starting-position file of FILE's starting locations
  map read-cpf FILE IN.cpf --out OUT
                                   FILE with the starting locations of the file's CORDS
A FILE without rules of its own takes its resources from --rules (the game's rules file).
Exit status: 0 done, 1 the output could not be written, 2 a file does not read or is refused, or
import, remove or read-cpf would leave FILE as it is (nothing is written then).)";

// One static QuietDiagnostics serves every call. On failure the null document is returned after
// the report, so callers just return.
std::unique_ptr<edit::ScenarioDocument> openScenario(const std::string& file) {
    static QuietDiagnostics quiet;
    std::string error;
    auto doc = edit::ScenarioDocument::open(file, quiet, commandLineDecompressor(), error);
    if (!doc) {
        reportFailure(file, error);
        exitCode() = kExitBadInput;
    }
    return doc;
}

// The rules of --rules, for a file without its own; nothing (and the exit code set) when given but
// unreadable.
bool openRules(const std::string& rules, std::unique_ptr<edit::ScenarioDocument>& out) {
    // An empty name means no rules were asked for: the result is true and out stays null, and
    // callers then pass a null rules model.
    if (rules.empty()) return true;
    out = openScenario(rules);
    return out != nullptr;
}

// Writes OUT unless the operation left FILE as it was (`before`): that is said instead, and
// nothing is written.
bool save(edit::ScenarioDocument& doc, const std::vector<uint8_t>& before, const std::string& file,
          const std::string& out) {
    // The comparison is of whole file bytes against the snapshot taken before the operation.
    // Removing the map from a file that has none, for example, leaves the bytes equal and is
    // refused as bad input.
    if (doc.bytes() == before) {
        reportFailure(file, "the operation changes nothing; " + out + " is not written");
        exitCode() = kExitBadInput;
        return false;
    }
    // A failed save is a finding against OUT and is reported with the document's last error.
    if (doc.save(out)) return true;
    reportFailure(out, doc.lastError());
    exitCode() = kExitFinding;
    return false;
}

void runExport(const std::string& file, const std::string& out) {
    if (!outputAllowed(out, {file})) return;
    auto doc = openScenario(file);
    if (!doc) return;
    // A file without a map is refused as bad input before OUT is created.
    if (!doc->model().hasMap()) {
        reportFailure(file, "has no map to export");
        exitCode() = kExitBadInput;
        return;
    }
    static QuietDiagnostics quiet;
    std::string error;
    if (!exportMap(doc->model(), out, false, quiet, error)) {
        reportFailure(out, error);
        exitCode() = kExitFinding;
        return;
    }
    std::cout << "wrote " << out << '\n';
}

void runImport(const std::string& file, const std::string& from, const std::string& out,
               const std::string& rules) {
    if (!outputAllowed(out, {file, from, rules})) return;
    auto doc = openScenario(file);
    if (!doc) return;
    // The snapshot is taken before the rules or the other file are opened and before anything is
    // applied, so save can tell whether the import changed the bytes.
    const std::vector<uint8_t> before = doc->bytes();
    std::unique_ptr<edit::ScenarioDocument> defaults;
    if (!openRules(rules, defaults)) return;
    auto other = openScenario(from);
    if (!other) return;
    // The map's records move over; the rest of the other file goes with its document.
    auto source = std::make_unique<BIC2>();
    source->header = other->model().header;
    source->useMap(other->model());
    // The source carries OTHER's header and version records alongside its map records.
    source->Version() = other->model().Version();
    try {
        // A refused import throws, as described in the help, and the throw is reported against
        // FILE as bad input; nothing is written, because save is never reached.
        doc->apply(importMap(doc->model(), std::move(source), fs::path(from).filename().string(),
                             defaults ? &defaults->model() : nullptr));
    } catch (const std::exception& e) {
        reportFailure(file, e.what());
        exitCode() = kExitBadInput;
        return;
    }
    if (save(*doc, before, file, out)) std::cout << "wrote " << out << '\n';
}

void runRemove(const std::string& file, const std::string& out) {
    if (!outputAllowed(out, {file})) return;
    auto doc = openScenario(file);
    if (!doc) return;
    const std::vector<uint8_t> before = doc->bytes();
    try {
        doc->apply(removeMap(doc->model()));
    } catch (const std::exception& e) {
        reportFailure(file, e.what());
        exitCode() = kExitBadInput;
        return;
    }
    if (save(*doc, before, file, out)) std::cout << "wrote " << out << '\n';
}

// stats writes no file, so it makes no output check.
void runStats(const std::string& file, bool json, const std::string& rules, const CodePage& cp) {
    auto doc = openScenario(file);
    if (!doc) return;
    std::unique_ptr<edit::ScenarioDocument> defaults;
    // The rules are opened before the map check, so an unreadable --rules fails first even for a
    // file without a map.
    if (!openRules(rules, defaults)) return;
    if (!doc->model().hasMap()) {
        reportFailure(file, "has no map");
        exitCode() = kExitBadInput;
        return;
    }
    const MapStatistics stats = mapStatistics(doc->model(), defaults ? &defaults->model() : nullptr);
    if (json) {
        nlohmann::json j;
        j["file"] = file;
        j["landTiles"] = stats.landTiles;
        j["waterTiles"] = stats.waterTiles;
        j["allTiles"] = stats.allTiles();
        j["continents"] = stats.continents;
        j["resources"] = nlohmann::json::array();
        // index is the resource's position in the statistics list, which is the order the rules
        // give.
        for (size_t i = 0; i < stats.resources.size(); ++i)
            j["resources"].push_back({{"index", i},
                                      {"name", cp.toUtf8(stats.resources[i].name)},
                                      {"tiles", stats.resources[i].tiles}});
        j["unknownResourceTiles"] = stats.unknownResourceTiles;
        std::cout << j.dump(2) << '\n';
        return;
    }
    // Each entry reads as its tile count followed by the resource name converted from the code
    // page, joined with the two separators given. An empty list means there were no rules to name
    // resources.
    const std::string list = resourceListText(
        stats,
        [&cp](int32_t n, const std::string& name) { return std::to_string(n) + " " + cp.toUtf8(name); }, ", ",
        " and ");
    // mapStatisticsText fills $1 to $5 from the counts and the resource list.
    std::cout << mapStatisticsText(stats,
                                   "Land tiles: $1\nWater tiles: $2\nAll tiles: $3\nLand continents: $4\n\n"
                                   "Resources:\n$5\n",
                                   list.empty() ? "(no rules: give --rules)" : list);
    if (stats.unknownResourceTiles > 0)
        std::cout << "Tiles with a resource the rules do not have: " << stats.unknownResourceTiles << '\n';
}

void runCpf(const std::string& file, const std::string& out) {
    if (!outputAllowed(out, {file})) return;
    auto doc = openScenario(file);
    if (!doc) return;
    static QuietDiagnostics quiet;
    std::string error;
    // cpfText is called first so that a file yielding no starting-position text is refused as bad
    // input before writeCpf touches OUT.
    const auto text = cpfText(doc->model(), error);
    if (!text) {
        reportFailure(file, error);
        exitCode() = kExitBadInput;
        return;
    }
    if (!writeCpf(doc->model(), out, false, quiet, error)) {
        reportFailure(out, error);
        exitCode() = kExitFinding;
        return;
    }
    std::cout << "wrote " << out << '\n';
}

void runReadCpf(const std::string& file, const std::string& cpfPath, const std::string& out) {
    if (!outputAllowed(out, {file, cpfPath})) return;
    auto doc = openScenario(file);
    if (!doc) return;
    const std::vector<uint8_t> before = doc->bytes();
    std::string error;
    // The CPF file is read as text, subject to kTextLimit.
    const auto text = tryReadInputText(platform::pathFromUtf8(cpfPath), kTextLimit, error);
    if (!text) {
        reportFailure(cpfPath, error);
        exitCode() = kExitBadInput;
        return;
    }
    static SilentDiagnostics quiet;
    const auto cpf = readCpf(*text, quiet, error);
    if (!cpf) {
        reportFailure(cpfPath, error);
        exitCode() = kExitBadInput;
        return;
    }
    try {
        // Errors from applying the positions are blamed on the CPF file, whose CORDS supply them.
        doc->apply(readStartPositions(doc->model(), *cpf));
    } catch (const std::exception& e) {
        reportFailure(cpfPath, e.what());
        exitCode() = kExitBadInput;
        return;
    }
    if (save(*doc, before, file, out)) std::cout << "wrote " << out << '\n';
}

void setupMap(CLI::App& app) {
    auto* map = app.add_subcommand(
        "map", "The map of a scenario: export, import, remove, statistics, starting positions");
    map->footer(kMapHelp);
    // CLI11 then requires exactly one map subcommand, so a bare "map" is an error.
    map->require_subcommand(1);
    struct Args {
        std::string file, out, from, rules, cpf;
        bool json = false;
    };
    // A single Args is shared by all six subcommands. This is safe because only one of them is
    // parsed and run per call.
    auto a = std::make_shared<Args>();
    const char* fileHelp = "scenario file (.bic, .bix, .biq)";

    auto* ex = map->add_subcommand("export", "Write the map of FILE as a file of its own");
    ex->add_option("FILE", a->file, fileHelp)->required();
    ex->add_option("OUT", a->out, "file to write")->required();
    ex->callback([a] { runExport(a->file, a->out); });

    auto* im = map->add_subcommand("import", "FILE with the map of another file, written to OUT");
    im->add_option("FILE", a->file, fileHelp)->required();
    im->add_option("--from", a->from, "the file whose map is taken")->required();
    im->add_option("--out", a->out, "file to write")->required();
    im->add_option("--rules", a->rules, "rules file for a FILE without rules of its own");
    im->callback([a] { runImport(a->file, a->from, a->out, a->rules); });

    auto* rm = map->add_subcommand("remove", "FILE without its map, written to OUT");
    rm->add_option("FILE", a->file, fileHelp)->required();
    rm->add_option("--out", a->out, "file to write")->required();
    rm->callback([a] { runRemove(a->file, a->out); });

    auto* st = map->add_subcommand("stats", "Tiles, continents and resources of the map of FILE");
    st->add_option("FILE", a->file, fileHelp)->required();
    st->add_flag("--json", a->json, "the statistics as JSON");
    st->add_option("--rules", a->rules, "rules file for a FILE without rules of its own");
    // The code page option belongs to stats alone, the only subcommand that prints resource names.
    auto text = addCodePageOption(st);
    st->callback([a, text] { runStats(a->file, a->json, a->rules, text->page()); });

    auto* cpf = map->add_subcommand("cpf", "Write the starting-position file (.CPF) of FILE");
    cpf->add_option("FILE", a->file, fileHelp)->required();
    cpf->add_option("OUT", a->out, "starting-position file to write")->required();
    cpf->callback([a] { runCpf(a->file, a->out); });

    auto* rc =
        map->add_subcommand("read-cpf", "FILE with the starting locations of a starting-position file");
    rc->add_option("FILE", a->file, fileHelp)->required();
    rc->add_option("CPF", a->cpf, "starting-position file to read")->required();
    rc->add_option("--out", a->out, "file to write")->required();
    rc->callback([a] { runReadCpf(a->file, a->cpf, a->out); });
}

}  // namespace

VORN_CLI_COMMAND(45, setupMap);

}  // namespace vorn::cli
