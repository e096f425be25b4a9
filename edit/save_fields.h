#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "savegame/save_io.h"
#include "savegame/save_version.h"
#include "scenario/record_fields.h"

namespace vorn {

// The fields of a saved-game record (a player, a unit, a city) as the Field list that edit --set
// and the tool windows use, walked from the record's io() like FieldWalker walks a scenario record.
// Offsets count from the record's first tag; a tagged section's fields begin after its tag and
// length. The record's own section (LEAD of a player, UNIT of a unit) is not a level of its own:
// its fields are the record's. Every other section is a nested Record under its name ("IDLS",
// "Culture", "CITY5").
//
// Some io() walk a Long they work out on the spot (the count of a city's citizens, the length of a
// player's science queue): those become layout fields, which show the value and refuse to be set,
// so that no field points at a value that is gone.
class SaveFieldWalker : public SaveReferences<SaveFieldWalker> {
public:
    static constexpr bool reading = false;

    SaveFieldWalker(std::vector<Field>& out, SaveVersion v, int64_t offset, const void* owner, size_t ownerSize,
                    bool flattenFirstSection)
        : version(v), out_(out), offset_(offset), owner_(static_cast<const uint8_t*>(owner)), ownerSize_(ownerSize),
          flatten_(flattenFirstSection) {}

    SaveVersion version;

    template <class T>
    requires(std::is_same_v<T, int32_t> || std::is_same_v<T, int16_t> || std::is_same_v<T, uint8_t> ||
             std::is_same_v<T, float>)
    void operator()(T& v, const char* name = nullptr) {
        if constexpr (std::is_same_v<T, int32_t>) {
            if (!owns(&v)) {
                out_.push_back(Field::layout(name ? name : "", offset_, v));
                offset_ += 4;
                flatten_ = false;
                return;
            }
        }
        Field& f = add(name, FieldKind::Number, int64_t(sizeof(T)));
        f.bind(&v);
    }
    void operator()(ByteString& v, const char* name = nullptr) {
        const int64_t size = v.Variable() ? int64_t(v.Length()) + 1 : int64_t(std::max(v.Size(), 0));
        Field& f = add(name, v.Binary() ? FieldKind::Opaque : FieldKind::Text, size);
        f.bind(&v);
    }
    template <class T, size_t N>
    void operator()(std::array<T, N>& a, const char* name = nullptr) {
        nest(name, FieldKind::List, a.data(), sizeof(T) * N, false, [&](SaveFieldWalker& w) {
            for (T& x : a) w.entry(x);
        });
    }

    // A reference to a record of the rules or to a player's LEAD: the field names what it points at.
    template <class V>
    void ref(V& v, SectionId to, const char* name, Ref = Ref::Optional) {
        const size_t at = out_.size();
        (*this)(v, name);
        markReference(out_[at], sectionTag(to));
    }
    template <class V>
    void slot(V& v, const char* name) {
        const size_t at = out_.size();
        (*this)(v, name);
        markReference(out_[at], "LEAD");
    }

    // A list whose count is `count` (-1: as held).
    template <class T>
    void list(std::vector<T>& values, int32_t count, const char* name = nullptr) {
        if (count >= 0 && values.size() != size_t(count)) consistent_ = false;
        nest(name, FieldKind::List, values.data(), sizeof(T) * values.size(), false, [&](SaveFieldWalker& w) {
            for (T& x : values) w.entry(x);
        });
    }
    template <class T>
    bool records(std::vector<T>& values, int32_t count, int64_t, const char* name = nullptr) {
        list(values, count, name);
        return true;
    }
    void bits(BitArray& b, int32_t bitCount, const char* name = nullptr) {
        if (b.Size() != bitCount) consistent_ = false;
        Field& f = add(name, FieldKind::Bits, b.Length());
        f.bind(&b);
    }

    // A tagged section: its tag and length, its fields (at most TruncatedAt bytes of them), the bytes
    // kept after them.
    template <class Fields>
    bool section(const char* tag, SectionExtra& extra, Fields&& fields, const char* name = nullptr) {
        const bool flatten = std::exchange(flatten_, false);
        std::vector<Field> inner;
        const int64_t start = offset_ + 8;
        SaveFieldWalker w(inner, version, start, owner_, ownerSize_, false);
        fields(w);
        int64_t end = w.offset_;
        if (extra.TruncatedAt >= 0 && cutFields(inner, start + extra.TruncatedAt)) end = start + extra.TruncatedAt;
        if (!w.consistent_) consistent_ = false;
        end += int64_t(extra.Surplus.size());
        if (flatten) {
            for (Field& f : inner) out_.push_back(std::move(f));
        } else {
            Field f;
            f.name = name ? name : tag;
            f.kind = FieldKind::Record;
            f.offset = offset_;
            f.size = end - offset_;
            f.children = std::move(inner);
            out_.push_back(std::move(f));
        }
        offset_ = end;
        return true;
    }
    template <class R>
    bool section(R& rec, const char* name = nullptr) {
        return section(
            R::kTag, rec.Extra, [&](auto& g) { rec.io(g); }, name);
    }
    bool tag(const char*) {
        offset_ += 4;
        return true;
    }

    // Bytes kept as read.
    void bytes(std::vector<uint8_t>& b, size_t = 0, const char* name = nullptr) {
        Field& f = add(name ? name : "_bytes", FieldKind::Opaque, int64_t(b.size()));
        f.bindBytes(&b);
    }
    void area(std::vector<uint8_t>& b, std::initializer_list<std::string_view>, const char* name = nullptr) {
        bytes(b, 0, name);
    }

    int64_t offset() const { return offset_; }
    bool consistent() const { return consistent_; }

private:
    // Whether `p` lies in the record being walked (or in the list entry being walked), and not in a
    // value an io() made on its own.
    bool owns(const void* p) const {
        const auto* b = static_cast<const uint8_t*>(p);
        return owner_ && b >= owner_ && b < owner_ + ownerSize_;
    }
    Field& add(const char* name, FieldKind kind, int64_t size) {
        flatten_ = false;
        Field& f = out_.emplace_back();
        f.name = name ? name : "";
        f.kind = kind;
        f.offset = offset_;
        f.size = size;
        offset_ += size;
        return f;
    }
    template <class T>
    void entry(T& x) {
        if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, ByteString>) {
            (*this)(x, "");
        } else {
            // A record of a list: one tagged section (flattened into the entry) or fields of its own.
            nest("", FieldKind::Record, &x, sizeof(T), true, [&](SaveFieldWalker& w) { save_io::walk(x, w); });
        }
    }
    template <class Walk>
    void nest(const char* name, FieldKind kind, const void* owner, size_t ownerSize, bool flatten, Walk&& walk) {
        flatten_ = false;
        Field f;
        f.name = name ? name : "";
        f.kind = kind;
        f.offset = offset_;
        SaveFieldWalker inner(f.children, version, offset_, owner, ownerSize, flatten);
        walk(inner);
        f.size = inner.offset_ - offset_;
        offset_ = inner.offset_;
        if (!inner.consistent_) consistent_ = false;
        out_.push_back(std::move(f));
    }

    std::vector<Field>& out_;
    int64_t offset_;
    const uint8_t* owner_;
    size_t ownerSize_;
    bool flatten_;
    bool consistent_ = true;
};

// The fields of a save record through its io() (`flattenOwnSection`: the first section's fields
// are the record's), every field named by its full path. `consistent` (when given) says whether
// every counted list has its count's length.
template <class R>
std::vector<Field> saveRecordFields(R& record, SaveVersion version, bool flattenOwnSection,
                                    bool* consistent = nullptr) {
    std::vector<Field> fields;
    SaveFieldWalker w(fields, version, 0, &record, sizeof(R), flattenOwnSection);
    record.io(w);
    finishFieldNames(fields);
    if (consistent) *consistent = w.consistent();
    return fields;
}

}  // namespace vorn
