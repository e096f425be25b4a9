// Damaged scenarios whose sections are whole but wrong: read in time linear in the file and written
// back as read, or refused before any byte could be lost.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scenario/bic2.h"
#include "tests/scenario/fixtures.h"

namespace vorn {
namespace {

using test::bytesOf;
using test::makeScenario;
using test::readScenario;

constexpr int32_t kShortRecords = 60000;

// A TECH section of records as long as map tiles (45 bytes), as a file has it when the tag of its
// TILE section is damaged into TECH: each record holds its Name and 13 bytes of the next field.
std::vector<uint8_t> shortTechRecords() {
    auto scenario = makeScenario(12, 8);
    BIC_TechnologyStructure tile;
    tile.Name.setStringValue("tile");
    tile.truncatedAt = 32;
    tile.surplus.assign(13, 0x5A);
    for (int32_t i = 0; i < kShortRecords; ++i) scenario->TECHS().Add(tile);
    return bytesOf(*scenario);
}

// Offset of the first (or last) `tag` in `bytes`.
int64_t tagAt(const std::vector<uint8_t>& bytes, const std::string& tag, bool last = false) {
    const std::string text(bytes.begin(), bytes.end());
    return int64_t(last ? text.rfind(tag) : text.find(tag));
}

// Two technologies, then the same TECH section once more at the end of the file.
std::vector<uint8_t> techTwice() {
    auto scenario = makeScenario(12, 8);
    scenario->TECHS().Add(BIC_TechnologyStructure{});
    scenario->TECHS().Add(BIC_TechnologyStructure{});
    scenario->GAMES().Add(BIC_GameStructure{});
    std::vector<uint8_t> bytes = bytesOf(*scenario);
    const auto from = std::ptrdiff_t(tagAt(bytes, "TECH")), to = std::ptrdiff_t(tagAt(bytes, "GAME"));
    const std::vector<uint8_t> tech(bytes.begin() + from, bytes.begin() + to);
    bytes.insert(bytes.end(), tech.begin(), tech.end());
    return bytes;
}

struct DamageCase {
    const char* what;
    std::function<std::vector<uint8_t>()> make;
    bool reads;
    std::function<void(const BIC2&, const std::vector<uint8_t>&)> expect;
};

TEST(DamagedSections, AreReadWhollyOrRefusedNamingWhere) {
    const std::vector<DamageCase> cases = {
        {"records shorter than their layout", shortTechRecords, true,
         [](const BIC2& scenario, const std::vector<uint8_t>&) {
             const auto& techs = static_cast<const BIC_Technology&>(*scenario.section(SectionId::TECH));
             ASSERT_EQ(techs.Count(), kShortRecords);
             for (const BIC_TechnologyStructure& t : techs.items()) {
                 ASSERT_EQ(t.truncatedAt, 32);
                 ASSERT_EQ(t.Name.StringValue(), "tile");
                 ASSERT_EQ(t.surplus, std::vector<uint8_t>(13, 0x5A));
             }
         }},
        {"a section twice", techTwice, false,
         [](const BIC2& scenario, const std::vector<uint8_t>& bytes) {
             const std::string first = std::to_string(tagAt(bytes, "TECH"));
             const std::string second = std::to_string(tagAt(bytes, "TECH", true));
             EXPECT_NE(scenario.lastError.find("section TECH occurs twice"), std::string::npos)
                 << scenario.lastError;
             EXPECT_NE(scenario.lastError.find("offset " + first + " "), std::string::npos)
                 << scenario.lastError;
             EXPECT_NE(scenario.lastError.find("offset " + second + ";"), std::string::npos)
                 << scenario.lastError;
         }},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = c.make();
        RecordingDiagnostics diag;
        bool ok = !c.reads;
        auto scenario = readScenario(bytes, diag, ok);
        ASSERT_EQ(ok, c.reads) << scenario->lastError;
        c.expect(*scenario, bytes);
        // What reads is written back byte for byte; what is refused says so to the user.
        if (c.reads)
            EXPECT_EQ(bytesOf(*scenario), bytes);
        else
            EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
    }
}

}  // namespace
}  // namespace vorn
