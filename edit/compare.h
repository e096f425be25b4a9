#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scenario/bic2.h"
#include "scenario/record_fields.h"

namespace vorn::edit {

// One difference between two files, at field level.
struct Difference {
    enum class Kind { Changed, Added, Removed };
    Kind kind = Kind::Changed;
    std::string section;  // tag; for a saved game the path of its part ("GAME", "CITY", ...)
    int64_t record = -1;  // index in the section (in the second file for an added record); -1 for none
    std::string name;     // what the record is called, empty when it has no name
    std::string field;    // empty for an added or removed record or section
    // Values as Field::text() gives them (texts in the file's code page); a text whose shown part is
    // the same on both sides but whose stored bytes differ comes as hex of all its bytes.
    std::string oldValue, newValue;
    bool text = false;  // the values are texts of the file's code page
    // Index of the record in the first file, for a removed or changed record (records paired by
    // name may sit at other indices in the two); -1 for an added record and for none.
    int64_t oldRecord = -1;
};

// Told how far a comparison has come; false stops it (what was found so far is returned).
using CompareProgress = std::function<bool(int64_t done, int64_t total)>;

// A record as the comparison sees it: what it is called, the bytes it is written as, and its
// fields, which are walked only for a record whose bytes differ.
struct ComparedRecord {
    std::string name;
    std::vector<uint8_t> bytes;
    std::function<std::vector<Field>()> fields;
};

// Compares the records of one section in two files. Records are paired by position while the two
// sections have the same number of them; otherwise named records are paired by name in order, so a
// record inserted or removed in the middle shows as that and not as a change of every later one.
void compareRecords(const std::string& section, const std::vector<ComparedRecord>& a,
                    const std::vector<ComparedRecord>& b, std::vector<Difference>& out);

// Field by field, leaves paired by their path; a field only one side has (another version) is a
// change from or to "".
void compareFields(const std::string& section, int64_t record, const std::string& name, const std::vector<Field>& a,
                   const std::vector<Field>& b, std::vector<Difference>& out);

// Every difference between two scenarios: sections present in one of them only, added and removed
// records, changed fields (the frame of a section, its tag and count, is left out: the records say it).
// `progress` hears of each section compared, counted in records.
std::vector<Difference> compareScenarios(const BIC2& a, const BIC2& b, const CompareProgress& progress = {});

// A text on one line: line breaks and other control characters as \n, \r, \t and \xNN, so that
// one difference stays one line of a listing.
std::string oneLineText(const std::string& text);

}  // namespace vorn::edit
