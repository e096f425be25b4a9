#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/testdata.h"

namespace vorn::test {

// A Wine prefix in a temporary folder: "system.reg" as given and a "drive_c" folder.
inline std::filesystem::path makePrefix(const std::filesystem::path& at, const std::string& systemReg) {
    std::filesystem::create_directories(at / "drive_c");
    std::ofstream(at / "system.reg", std::ios::binary) << systemReg;
    return at;
}

// A registry file as Wine writes it, with one key and its "Install_Path" (already escaped).
inline std::string regFile(const std::string& arch, const std::string& escapedKey,
                           const std::string& escapedPath) {
    return "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=" + arch + "\n\n[" +
           escapedKey + "] 1700000000\n#time=1d9a2b3c4d5e6f7\n\"Install_Path\"=\"" + escapedPath + "\"\n\n";
}

}  // namespace vorn::test
