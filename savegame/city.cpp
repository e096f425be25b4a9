#include "savegame/city.h"

#include "savegame/map.h"

namespace vorn {
namespace {

// The founding date's fields; a city's date always belongs to a save, so the Long of Conquests saves
// goes by the version alone.
template <class IO>
void foundedDateIO(IO& f, SAVE_Date& d) {
    f(d.name, "name");
    f(d.BaseUnit, "BaseUnit");
    f(d.lMonth, "lMonth");
    f(d.lWeek, "lWeek");
    f(d.lYear, "lYear");
    if (f.version.major() >= kSaveMajorC3C) f(d.Unknown1, "Unknown1");
}

bool sameDate(const SAVE_Date& a, const SAVE_Date& b) {
    return a.name == b.name && a.BaseUnit == b.BaseUnit && a.lMonth == b.lMonth && a.lWeek == b.lWeek &&
           a.lYear == b.lYear && a.Unknown1 == b.Unknown1 && a.rest == b.rest;
}

}  // namespace

bool SAVE_City_Citizens::Kill(int32_t i) {
    if (i < 0 || i >= Count()) return false;
    Citizens.erase(Citizens.begin() + i);
    return true;
}

bool SAVE_City_Citizens::deserialize(ObjectReader& r) {
    const size_t at = r.offset();
    int32_t count = 0;
    if (!readSection(r, kTag, Extra, [&](ObjectReader& f) {
            f(SpecialistCount, "SpecialistCount");
            f(count, "Count");
        }))
        return false;
    r.checkCount(count, 8, "citizen count");
    Citizens.assign(size_t(count), {});
    for (SAVE_City_Citizens_Citizen& c : Citizens)
        if (!readRecordSection(r, c)) {
            r.seek(at);
            return false;
        }
    return true;
}

void SAVE_City_Citizens::serialize(ObjectWriter& w) const {
    writeSection(w, kTag, Extra, [&](ObjectWriter& f) {
        f(SpecialistCount);
        f(Count());
    });
    for (const SAVE_City_Citizens_Citizen& c : Citizens) writeRecordSection(w, c);
}

bool SAVE_City_BuildingInfo::deserialize(ObjectReader& r) {
    int32_t count = 0;
    if (!readSection(r, kTag, Extra, [&](ObjectReader& f) { f(count, "count"); })) return false;
    r.checkCount(count, 12, "building count");
    Entries.resize(size_t(count));
    for (Entry& e : Entries) {
        r(e.YearBuilt, "YearBuilt");
        r(e.BuiltBy, "BuiltBy");
        r(e.Culture, "Culture");
    }
    return true;
}

void SAVE_City_BuildingInfo::serialize(ObjectWriter& w) const {
    writeSection(w, kTag, Extra, [&](ObjectWriter& f) { f(Count()); });
    for (const Entry& e : Entries) {
        w(e.YearBuilt);
        w(e.BuiltBy);
        w(e.Culture);
    }
}

void SAVE_City_BuildingBitmask::setBit(int32_t i, bool on) {
    if (i < 0 || i >= 256) return;
    const uint8_t m = uint8_t(1u << (i % 8));
    if (on)
        Bits[size_t(i / 8)] |= m;
    else
        Bits[size_t(i / 8)] &= uint8_t(~m);
}

bool SAVE_City::deserialize(ObjectReader& r) {
    const int32_t major = r.version.major();
    if (!readRecordSection(r, Part1) || !readRecordSection(r, Part2) || !readRecordSection(r, Part3) ||
        !readRecordSection(r, Part4) || !readRecordSection(r, Part5) || !Citizens.deserialize(r) ||
        !BuildingInformation.deserialize(r) || !readRecordSection(r, BuildingBuilt))
        return false;
    if (major < kSaveMajorPTW) return true;
    if (!readSection(r, SAVE_Date::kTag, FoundedDate.rest, FoundedDateTruncatedAt,
                     [&](ObjectReader& f) { foundedDateIO(f, FoundedDate); }))
        return false;
    if (major < kSaveMajorC3C) return true;
    const int64_t area = r.locate("CTPG");
    if (area > 0)
        r.bytes(CTPGArea, size_t(area), "the city's data before CTPG");
    else
        CTPGArea.clear();
    return CTPG1.deserialize(r, "CTPG") && CTPG2.deserialize(r, "CTPG") && LastPart.deserialize(r, "CITY");
}

void SAVE_City::serialize(ObjectWriter& w) const {
    const int32_t major = w.version.major();
    writeRecordSection(w, Part1);
    writeRecordSection(w, Part2);
    writeRecordSection(w, Part3);
    writeRecordSection(w, Part4);
    writeRecordSection(w, Part5);
    Citizens.serialize(w);
    BuildingInformation.serialize(w);
    writeRecordSection(w, BuildingBuilt);
    if (major < kSaveMajorPTW) return;
    SAVE_Date& date = const_cast<SAVE_Date&>(FoundedDate);
    writeSection(w, SAVE_Date::kTag, FoundedDate.rest, FoundedDateTruncatedAt,
                 [&](ObjectWriter& f) { foundedDateIO(f, date); });
    if (major < kSaveMajorC3C) return;
    w.bytes(CTPGArea);
    CTPG1.serialize(w, "CTPG");
    CTPG2.serialize(w, "CTPG");
    LastPart.serialize(w, "CITY");
}

SaveCityInfo SAVE_City::info() const {
    SaveCityInfo c;
    c.Name = Part5.Name;
    c.ID = Part1.ID;
    c.X = Part1.X;
    c.Y = Part1.Y;
    c.Owner = Part1.Owner;
    c.OwnerCulture = Part1.Owner < Part4.TotalCulture.size() ? Part4.TotalCulture[Part1.Owner] : 0;
    c.Size = Citizens.Count();
    c.BuildingBuilt = BuildingBuilt.Bits;
    c.BuildType = Part1.ConstructType;
    c.BuildID = Part1.ConstructID;
    return c;
}

BIC_CityStructure SAVE_City::getBICCity(bool isCapital, int32_t buildingCount,
                                        const std::array<int32_t, 2>& cityLevelPopCap) const {
    return vorn::getBICCity(info(), isCapital, buildingCount, cityLevelPopCap);
}

bool SAVE_City::operator==(const SAVE_City& o) const {
    return Part1 == o.Part1 && Part2 == o.Part2 && Part3 == o.Part3 && Part4 == o.Part4 && Part5 == o.Part5 &&
           Citizens == o.Citizens && BuildingInformation == o.BuildingInformation &&
           BuildingBuilt == o.BuildingBuilt && sameDate(FoundedDate, o.FoundedDate) &&
           FoundedDateTruncatedAt == o.FoundedDateTruncatedAt && CTPGArea == o.CTPGArea && CTPG1 == o.CTPG1 &&
           CTPG2 == o.CTPG2 && LastPart == o.LastPart;
}

}  // namespace vorn
