#pragma once

#include <string>
#include <vector>

namespace vorn {

class BIC2;
class SaveFile;

// The names a file holds, as stored: what tells which code page the file was written in.
std::vector<std::string> scenarioTexts(const BIC2& scenario);
// The players' and cities' names and the names of the rules the save carries.
std::vector<std::string> saveTexts(const SaveFile& save);

}  // namespace vorn
