/*
 * Collects the names stored in a scenario or a save as raw strings, for judging which code page
 * the file was written in. scenarioTexts tries each valid section against every record kind in
 * NamedRecords and takes the name fields of the records that match. saveTexts adds the players'
 * names and the city names from the save's objects.
 */
#include "savegame/file_texts.h"

#include <tuple>
#include <type_traits>

#include "savegame/save_file.h"
#include "scenario/bic2.h"

namespace vorn {
namespace {

// Record kinds with names of their own.
using NamedRecords =
    std::tuple<BIC_BuildingStructure, BIC_CitizenStructure, BIC_CultureStructure, BIC_DifficultyStructure,
               BIC_ErasStructure, BIC_EspionageStructure, BIC_ExperienceStructure, BIC_GoodStructure,
               BIC_GovernmentStructure, BIC_PrototypeStructure, BIC_RaceStructure, BIC_TechnologyStructure,
               BIC_TerraformStructure, BIC_TerrainStructure, BIC_WorldSizeStructure, BIC_CityStructure,
               BIC_UnitStructure, BIC_PlayerStructure, BIC_VersionStructure>;

void add(std::vector<std::string>& out, const ByteString& text) {
    // Binary and empty strings are skipped because they carry no text to judge.
    if (!text.Binary() && text.Length() > 0) out.push_back(text.StringValue());
}

template <class R>
void addRecord(std::vector<std::string>& out, const R& r) {
    // The requires-expressions pick the fields at compile time, so one template serves kinds with
    // any mix of Name, LeaderName and Title.
    if constexpr (requires { r.Name; }) add(out, r.Name);
    if constexpr (requires { r.LeaderName; }) add(out, r.LeaderName);
    if constexpr (requires { r.Title; }) add(out, r.Title);
    if constexpr (std::is_same_v<R, BIC_RaceStructure>) {
        for (const ByteString* t : {&r.Ruler, &r.LeaderTitle, &r.Adjective, &r.Noun}) add(out, *t);
        for (const ByteString& t : r.CityName) add(out, t);
        for (const ByteString& t : r.Leaders) add(out, t);
    }
}

}  // namespace

std::vector<std::string> scenarioTexts(const BIC2& scenario) {
    std::vector<std::string> out;
    for (int i = 0; i < kSectionCount; ++i) {
        const BicSection* section = scenario.section(SectionId(i));
        if (!section || !section->isValid()) continue;
        auto tryKind = [&]<class R>(R*) {
            // A kind whose collection type the section is not yields nullptr and adds nothing.
            if (const auto* c = dynamic_cast<const BicCollection<R>*>(section))
                for (const R& r : c->items()) addRecord(out, r);
        };
        // Applying over a default-constructed tuple calls tryKind once per record kind. Only the
        // types of the values matter, because they choose R.
        std::apply([&](auto... none) { (tryKind(&none), ...); }, NamedRecords{});
    }
    return out;
}

std::vector<std::string> saveTexts(const SaveFile& save) {
    std::vector<std::string> out = scenarioTexts(save.BICRules());
    // Player names are taken only when the tail models players, and only from records with RaceID
    // ≥ 0. Name kinds 0 to 4 are requested and empty results are dropped.
    if (save.Tail().playersModelled())
        for (const SAVE_Player& p : save.Tail().playerRecords())
            if (p.RaceID >= 0)
                for (int kind = 0; kind < 5; ++kind)
                    if (std::string name = p.GetName(kind); !name.empty()) out.push_back(std::move(name));
    if (const auto cities = save.objects().cities)
        for (const SaveCityInfo& c : *cities) add(out, c.Name);
    return out;
}

}  // namespace vorn
