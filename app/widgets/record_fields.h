#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/byte_string.h"
#include "scenario/bic2.h"
#include "scenario/record_io.h"

namespace vorn {

// The kinds of value a record's io() lists.
enum class FieldType { Long, Int, Byte, Float, Text, Bits };

// One value of a record as its io() walks it, with where it lives in the record.
struct RecordField {
    std::string
        name;  // as io() names it; "[k]" for the k-th of a repeated name, "List[k].Field" inside lists
    FieldType type = FieldType::Long;
    void* value = nullptr;
    bool readOnly = false;            // the count of a list, binary text, bit lists
    std::optional<SectionId> refers;  // the section whose record index the value is
    int64_t minimum = 0;
    int64_t maximum = 0;

    int32_t number() const;  // Long, Int and Byte
    void setNumber(int32_t v) const;
    ByteString& text() const { return *static_cast<ByteString*>(value); }
};

// Walks a record's io() like the writer and notes every value: the third walker beside FieldReader
// and FieldWriter. Counts of lists are marked read-only, since a list and its count change together
// or not at all.
class FieldCollector {
public:
    static constexpr bool reading = false;

    explicit FieldCollector(decltype(FieldWriter::version) v) : version(v) {}

    void operator()(int32_t& v, const char* name = nullptr) {
        add(name, FieldType::Long, &v, INT32_MIN, INT32_MAX);
    }
    void operator()(int16_t& v, const char* name = nullptr) {
        add(name, FieldType::Int, &v, INT16_MIN, INT16_MAX);
    }
    void operator()(uint8_t& v, const char* name = nullptr) { add(name, FieldType::Byte, &v, 0, UINT8_MAX); }
    void operator()(float& v, const char* name = nullptr) { add(name, FieldType::Float, &v, 0, 0); }
    void operator()(ByteString& v, const char* name = nullptr) {
        add(name, FieldType::Text, &v, 0, 0).readOnly = v.Binary();
    }
    void operator()(BitArray& v, const char* name = nullptr) {
        add(name, FieldType::Bits, &v, 0, 0).readOnly = true;
    }
    template <class T, size_t N>
    void operator()(std::array<T, N>& a, const char* name = nullptr) {
        for (T& x : a) element(x, name);
    }

    void list(std::vector<int32_t>& values, const int32_t& count, const char* name = nullptr) {
        counts(&count);
        for (int32_t& v : values) (*this)(v, name);
    }
    void list(std::vector<uint8_t>& values, const int32_t& count, const char* name = nullptr) {
        counts(&count);
        for (uint8_t& v : values) (*this)(v, name);
    }
    template <class T>
    void records(std::vector<T>& values, const int32_t& count, int64_t, const char* name = nullptr) {
        counts(&count);
        for (T& v : values) nested(v, name);
    }
    void texts(std::vector<ByteString>& values, const int32_t& count, const char* name) {
        counts(&count);
        for (ByteString& v : values) (*this)(v, name);
    }
    void bits(BitArray& b, const int32_t& count, const char* name = nullptr) {
        counts(&count);
        (*this)(b, name);
    }

    // References, where a record declares them: the value is a record index of `section`.
    template <class V, class... How>
    void ref(V& v, SectionId section, const char* name, How...) {
        (*this)(v, name);
        refers(section);
    }
    void nibbleRefs(uint8_t& v, SectionId, const char* name) { (*this)(v, name); }
    void refList(std::vector<int32_t>& values, int32_t& count, SectionId section, const char* name) {
        counts(&count);
        for (int32_t& v : values) ref(v, section, name);
    }
    void bitsBy(BitArray& b, int32_t& count, SectionId, const char* name) { bits(b, count, name); }
    template <class T>
    void indexedBy(std::vector<T>& values, int32_t& count, SectionId, const char* name) {
        list(values, count, name);
    }
    template <class T>
    void indexedBy(std::vector<T>& values, int32_t& count, int64_t minBytes, SectionId, const char* name) {
        records(values, count, minBytes, name);
    }
    template <class T, size_t N>
    void indexedBy(std::array<T, N>& a, size_t used, SectionId, const char* name) {
        for (size_t k = 0; k < std::min(used, N); ++k) element(a[k], name);
    }
    void maskBy(int32_t& v, SectionId, const char* name) { (*this)(v, name); }

    // The fields in io() order, repeated names numbered.
    std::vector<RecordField> finish();

    decltype(FieldWriter::version) version;

private:
    RecordField& add(const char* name, FieldType type, void* value, int64_t min, int64_t max);
    void counts(const int32_t* count) { countFields_.push_back(count); }
    void refers(SectionId section) {
        fields_.back().refers = section;
        fields_.back().minimum = -1;
    }
    template <class T>
    void element(T& x, const char* name) {
        if constexpr (requires { x.io(*this); })
            nested(x, name);
        else
            (*this)(x, name);
    }
    template <class T>
    void nested(T& record, const char* name) {
        // Each entry of a list of records gets its own prefix, "Flavors[2].".
        const std::string list = prefix_ + (name ? name : "");
        const std::string saved = prefix_;
        prefix_ = list + "[" + std::to_string(nestedCount_[list]++) + "].";
        record.io(*this);
        prefix_ = saved;
    }

    std::vector<RecordField> fields_;
    std::vector<const int32_t*> countFields_;
    std::string prefix_;
    std::map<std::string, int> nestedCount_;
};

// Lists of city and leader names: one text field each.
inline void stringList(FieldCollector& f, std::vector<ByteString>& values, const int32_t& count, int32_t,
                       const char* name) {
    f.texts(values, count, name);
}

// The fields of a record of any type with an io().
template <class R>
std::vector<RecordField> recordFields(R& record, decltype(FieldWriter::version) version) {
    FieldCollector f(version);
    record.io(f);
    return f.finish();
}

}  // namespace vorn
