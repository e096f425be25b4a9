#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ops/pedia/pedia_book.h"

namespace vorn::pedia {

// What a modder would want fixed in the two civilopedia files, one line each, the file named first
// ("Civilopedia.txt: ..."): articles of rules objects with no rules record and rules records with
// no article (both only when `withRules`), links to keys with no article, keys given twice, markup
// left open, units with no ICON_ picture entry, and picture entries naming files (or unit art
// folders) that are found under none of `roots` (matched without case, as the game finds them under
// Wine), or unit art folders whose INI is missing or has no DEFAULT animation. Texts are in the files' code
// page.
std::vector<std::string> checkPedia(const PediaBook& book, bool withRules, const std::vector<std::filesystem::path>& roots,
                                    const std::string& civilopediaName = "Civilopedia.txt",
                                    const std::string& iconsName = "PediaIcons.txt");

}  // namespace vorn::pedia
