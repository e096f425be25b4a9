/*
 * Reads and writes the numbers a FieldCollector noted, through their untyped pointers. It also
 * turns the collected walk into the final field list: counts of lists become read-only and
 * repeated names are numbered in walk order.
 */
#include "app/widgets/record_fields.h"

#include <algorithm>

namespace vorn {

int32_t RecordField::number() const {
    // Int is sign-extended and Byte is not, so a byte of 255 reads as 255.
    switch (type) {
        case FieldType::Long:
            return *static_cast<const int32_t*>(value);
        case FieldType::Int:
            return *static_cast<const int16_t*>(value);
        case FieldType::Byte:
            return *static_cast<const uint8_t*>(value);
        default:
            return 0;
    }
}

// Narrowing keeps only the low bits. FieldTableModel::setData checks the field's range before
// calling.
void RecordField::setNumber(int32_t v) const {
    switch (type) {
        case FieldType::Long:
            *static_cast<int32_t*>(value) = v;
            break;
        case FieldType::Int:
            *static_cast<int16_t*>(value) = int16_t(v);
            break;
        case FieldType::Byte:
            *static_cast<uint8_t*>(value) = uint8_t(v);
            break;
        default:
            break;
    }
}

RecordField& FieldCollector::add(const char* name, FieldType type, void* value, int64_t min, int64_t max) {
    // The returned reference lets the caller set readOnly. It holds only until the next field is
    // added.
    RecordField& f = fields_.emplace_back();
    f.name = prefix_ + (name ? name : "?");
    f.type = type;
    f.value = value;
    f.minimum = min;
    f.maximum = max;
    return f;
}

std::vector<RecordField> FieldCollector::finish() {
    // Counts are matched by address, so only the very int32_t passed to counts() is marked.
    for (RecordField& f : fields_)
        if (f.type == FieldType::Long &&
            std::find(countFields_.begin(), countFields_.end(), static_cast<const int32_t*>(f.value)) !=
                countFields_.end())
            f.readOnly = true;
    // A name walked more than once (an array, a list) gets the number of each walk.
    std::map<std::string, int> total, seen;
    // All names are counted first, so the first of a repeated name is numbered too. Example: Cost,
    // Cost, Name become Cost[0], Cost[1], Name.
    for (const RecordField& f : fields_) ++total[f.name];
    for (RecordField& f : fields_)
        if (total[f.name] > 1) f.name += "[" + std::to_string(seen[f.name]++) + "]";
    return std::move(fields_);
}

}  // namespace vorn
