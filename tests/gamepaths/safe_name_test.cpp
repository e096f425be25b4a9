// Names typed by the user for new files and folders in the game's tree.
#include <gtest/gtest.h>

#include "gamepaths/safe_name.h"

namespace vorn::gamepaths {
namespace {

// Good names come back unchanged. Only exact device names, alone or before an extension, are
// refused, so CONSOLE, COM10, LPT0, NULL and "x CON" pass.
TEST(SafeName, TakesPlainNamesAndSaysWhyItRefusesOthers) {
    for (const char* good : {"Trireme", "Great Wall (2)", "Ægypt", "中国", ".hidden", "a.b", "CONSOLE",
                             "COM10", "LPT0", "console.txt", "NULL", "x CON"}) {
        const SafeName n = makeSafeName(good);
        EXPECT_TRUE(n.ok()) << good << ": " << n.problem;
        EXPECT_EQ(n.name, good);
    }
    // A name of exactly kMaxNameBytes bytes passes; the case one byte longer reports 256, so the
    // limit is 255 bytes.
    EXPECT_TRUE(makeSafeName(std::string(kMaxNameBytes, 'a')).ok());

    struct Case {
        std::string typed;
        const char* why;  // part of the problem
    };
    // Device names are refused in any case, with a blank before the dot or with several
    // extensions.
    const Case cases[] = {
        {"", "empty"},
        {R"(Art\Units)", "path separator '\\'"},
        {"a/b", "path separator '/'"},
        {"..", "the one above"},
        {".", "the current one"},
        {"Trireme.", "ends in a dot"},
        {"Trireme ", "ends in a blank"},
        {"CON", "device"},
        {"con", "device"},
        {"Con.txt", "device"},
        {"CON .txt", "device"},
        {"lpt1.ini", "device"},
        {"COM9.tar.gz", "device"},
        {"aux", "device"},
        {"COM\xC2\xB9", "device"},  // COM¹
        {"a\tb", "control character U+0009"},
        {std::string("a\0b", 3), "control character U+0000"},
        {"what?", "'?'"},
        {"a:b", "':'"},
        {"a|b", "'|'"},
        {"\"quoted\"", "'\"'"},
        {"a*", "'*'"},
        {"<a>", "'<'"},
        {"\xFF\xFE", "not valid text"},
        {std::string(kMaxNameBytes + 1, 'a'), "256 bytes long"},
    };
    for (const Case& c : cases) {
        const SafeName n = makeSafeName(c.typed);
        EXPECT_FALSE(n.ok()) << c.typed;
        // A refused name comes back empty, never partly cleaned.
        EXPECT_TRUE(n.name.empty()) << c.typed;
        EXPECT_NE(n.problem.find(c.why), std::string::npos) << c.typed << ": " << n.problem;
    }
}

}  // namespace
}  // namespace vorn::gamepaths
