#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ops/pedia/pedia_book.h"

namespace vorn::pedia {

// What a modder would want fixed in the two civilopedia files, one line each, the file named first
// ("Civilopedia.txt: ..."): a civilopedia without its closing #EOF line (cut short), articles of rules
// objects with no rules record and rules records with no article (both only when `withRules`), links to keys
// with no article, keys given twice, markup left open, units with no ICON_ picture entry, and picture entries
// naming files (or unit art folders) that are found under none of `roots` (matched without case, as the game
// finds them under Wine), or unit art folders whose INI is missing or has no DEFAULT animation. Texts are in
// the files' code page.
std::vector<std::string> checkPedia(const PediaBook& book, bool withRules,
                                    const std::vector<std::filesystem::path>& roots,
                                    const std::string& civilopediaName = "Civilopedia.txt",
                                    const std::string& iconsName = "PediaIcons.txt");

// The civilopedia's closing line is missing: the file was cut short (the game's own ends in "#EOF").
std::string missingEofFinding(const PediaBook& book, const std::string& civilopediaName = "Civilopedia.txt");

// The rules a game or mod folder names its articles by: the first of conquests.biq, civ3x.bix and
// civ3mod.bic in it (any case); empty when it has none.
std::filesystem::path folderRulesFile(const std::filesystem::path& folder);

}  // namespace vorn::pedia
