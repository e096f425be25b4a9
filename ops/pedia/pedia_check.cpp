/*
 * Collects findings about the civilopedia and icons files as readable lines, each starting with
 * the file's name. checkPedia walks a PediaBook's articles, rules, rendered markup links and icon
 * entries. Only when `roots` is non-empty does it look on disk for the files and unit art folders
 * that icon values name. The helpers are plain tests on strings, except unitIniProblem, which
 * reads and parses one unit INI.
 */
#include "ops/pedia/pedia_check.h"

#include <algorithm>
#include <map>

#include "gametext/unit_ini.h"
#include "ops/copy/game_files.h"
#include "ops/pedia/pedia_document.h"
#include "ops/pedia/pedia_markup.h"

namespace vorn::pedia {

namespace fs = std::filesystem;
using gametext::PediaText;
using gametext::startsWithNoCase;

namespace {

// Remembers each upper-case key's first header index, so a later spelling in any case is reported
// with both lines, 1-based as header + 1. Keys holding a blank are skipped as well.
void duplicates(const PediaText& text, const std::string& file, std::vector<std::string>& out) {
    std::map<std::string, size_t> first;
    for (const auto& e : text.entries()) {
        // "#" dividers ("####...", "#START ...") are no keys anyone looks up.
        if (e.key.empty() || e.key[0] == '#' || e.key.find(' ') != std::string::npos) continue;
        const auto [it, added] = first.emplace(upperKey(e.key), e.header);
        if (!added)
            out.push_back(file + ": #" + e.key + " stands twice (lines " + std::to_string(it->second + 1) +
                          " and " + std::to_string(e.header + 1) + "); the game uses the first");
    }
}

// A value of only digits and '-', such as a building row, counts as a number and is never looked
// up as a file.
bool isNumber(const std::string& v) {
    return !v.empty() &&
           std::all_of(v.begin(), v.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

// A value naming a file: a path with folders or a file name with an extension.
bool isFilePath(const std::string& v) {
    // Otherwise exactly three characters must follow the last dot: "pic.pcx" passes (dot at 3,
    // size 7), "pic.jpeg" does not.
    if (v.find('\\') != std::string::npos || v.find('/') != std::string::npos) return true;
    const size_t dot = v.rfind('.');
    return dot != std::string::npos && dot + 4 == v.size();
}

// What keeps the game from drawing the units of an art folder: its INI missing or unreadable, or
// no DEFAULT animation, which every action without a file of its own falls back to.
std::string unitIniProblem(const std::vector<fs::path>& roots, const std::string& folder) {
    // The INI sits in the folder and carries the folder's name: folder "Warrior" gives
    // Art\Units\Warrior\Warrior.ini. An empty result means no problem.
    const std::string gamePath = "Art\\Units\\" + folder + "\\" + folder + ".ini";
    const fs::path ini = copytool::findScenarioFile(roots, gamePath);
    if (ini.empty()) return gamePath + " is not there";
    std::string error;
    const auto bytes = readTextFile(ini, error);
    if (!bytes) return error;
    const auto animation = gametext::UnitIni::parse(*bytes).value("Animations", "DEFAULT");
    if (!animation || animation->empty()) return gamePath + " has no DEFAULT animation";
    return {};
}

}  // namespace

std::vector<std::string> checkPedia(const PediaBook& book, bool withRules, const std::vector<fs::path>& roots,
                                    const std::string& civilopediaName, const std::string& iconsName) {
    std::vector<std::string> out;
    // Findings come in a fixed order: missing #EOF, rules mismatches, links and open markup per
    // article part, units without ICON_, keys given twice, then missing files.
    if (std::string eof = missingEofFinding(book, civilopediaName); !eof.empty())
        out.push_back(std::move(eof));
    if (withRules) {
        // Only base categories kRace through kUnit are rules objects; game concepts and keys with
        // no category are never reported here.
        for (const Article& a : book.articles())
            if (!a.fromRules && baseCategory(a.category) >= kRace && baseCategory(a.category) <= kUnit)
                out.push_back(civilopediaName + ": article " + a.key + " belongs to no rules record");
        for (const RulesName& r : book.rules())
            if (!book.find(r.key))
                out.push_back(civilopediaName + ": rules record " + r.key + " (" + r.title +
                              ") has no article");
    }
    for (const Article& a : book.articles())
        for (ArticlePart part : {ArticlePart::Text, ArticlePart::Description}) {
            const std::string entry = book.entryKey(a.key, part);
            // A missing part renders from no lines and adds no findings.
            const RenderedArticle r = renderMarkup(book.partLines(a.key, part));
            for (const MarkupLink& l : r.links)
                // MENU_ keys are the game's own index pages.
                if (!book.find(l.key) && !startsWithNoCase(l.key, "MENU_"))
                    out.push_back(civilopediaName + ": #" + entry + " links to " + l.key +
                                  ", which has no article");
            for (const std::string& p : r.problems) out.push_back(civilopediaName + ": #" + entry + ": " + p);
        }
    // The civilopedia shows a unit's picture from its ICON_ entry; strategy copies share the key.
    std::vector<std::string> units;
    // With rules, the units are the rules' unit records; without, they are the articles whose
    // category is kUnit.
    if (withRules) {
        for (const RulesName& r : book.rules())
            if (baseCategory(r.category) == kUnit) units.push_back(r.key);
    } else {
        for (const Article& a : book.articles())
            if (baseCategory(a.category) == kUnit) units.push_back(a.key);
    }
    for (const std::string& key : units)
        if (!book.icons().contains("ICON_" + key))
            out.push_back(iconsName + ": unit " + key + " has no #ICON_" + key + " entry");
    duplicates(book.civilopedia(), civilopediaName, out);
    duplicates(book.icons(), iconsName, out);

    if (!roots.empty()) {
        for (const IconEntry& e : book.iconEntries()) {
            for (const std::string& v : e.values) {
                if (isNumber(v)) continue;
                // Kind 6 (ANIMNAME) values name folders under Art\Units, not files, and a folder
                // that is found is checked further for a usable INI. Other values are looked up
                // only when they look like file paths.
                if (e.kind == 6) {
                    if (copytool::findScenarioFile(roots, "Art\\Units\\" + v).empty())
                        out.push_back(iconsName + ": #" + e.key + ": the unit art folder Art\\Units\\" + v +
                                      " is not there");
                    else if (const std::string why = unitIniProblem(roots, v); !why.empty())
                        out.push_back(iconsName + ": #" + e.key + ": " + why);
                } else if (isFilePath(v) && copytool::findScenarioFile(roots, v).empty()) {
                    out.push_back(iconsName + ": #" + e.key + ": " + v + " is not there");
                }
            }
        }
    }
    return out;
}

std::string missingEofFinding(const PediaBook& book, const std::string& civilopediaName) {
    if (book.civilopedia().hasEof()) return {};
    return civilopediaName + ": the file ends without its #EOF line: it may have been cut short";
}

fs::path folderRulesFile(const fs::path& folder) {
    // The first of these names found in the folder wins.
    for (const char* name : {"conquests.biq", "civ3x.bix", "civ3mod.bic"})
        if (fs::path found = copytool::findScenarioFile({folder}, name); !found.empty()) return found;
    return {};
}

}  // namespace vorn::pedia
