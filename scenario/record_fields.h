#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/byte_string.h"
#include "scenario/record_io.h"
#include "scenario/section_id.h"

namespace vorn {

// The fields of a record as a list that programs can go through: what vorn-cli dump, diff, check
// and edit --set, and the field tables of the tool windows, show and change. It is made by walking
// the record's io() with FieldWalker, so it always matches what the reader and the writer do.

enum class FieldKind {
    Number,  // a Byte, Int, Long or Single
    Text,    // a text of a fixed number of bytes
    Bits,    // a bit list stored in whole bytes
    List,    // an array or a counted list: its entries are the children
    Record,  // a nested record: its fields are the children
    Opaque,  // bytes kept as read (a record's surplus, a binary text)
};

const char* fieldKindName(FieldKind kind);

enum class NumberType : uint8_t { Byte, Int, Long, Single };

// One field of a record as it stands in the model. It points into the record: it is valid until
// the record's lists change or the record moves (an insert or remove in its section).
class Field {
public:
    // Path within the record: "Cost", "prerequisite[2]", "StartUnits[1].StartUnitID".
    std::string name;
    FieldKind kind = FieldKind::Number;
    int64_t offset = 0;  // from the first byte of the record's fields
    int64_t size = 0;    // bytes in the file at the record's version
    // Tag of the section whose record index the field holds, empty when it holds none.
    std::string refersTo;
    std::vector<Field> children;  // entries of a List, fields of a Record

    // A value of the file's layout that is no field of the model (a section's tag, a record count
    // or length): the field holds a copy and refuses to be set.
    static Field layout(std::string name, int64_t offset, int32_t value);
    static Field layout(std::string name, int64_t offset, std::string_view fourBytes);
    // A copy of a value as a walk saw it (a count io() computes as it writes): it keeps its value
    // after the walk and, like a layout value, refuses to be set. T is a number type, ByteString,
    // BitArray or a byte vector.
    template <class T>
    static Field copyOf(std::string name, FieldKind kind, int64_t offset, int64_t size, const T& value) {
        auto v = std::make_shared<T>(value);
        Field f;
        f.name = std::move(name);
        f.kind = kind;
        f.offset = offset;
        f.size = size;
        f.bind(v.get());
        f.owned_ = std::move(v);
        return f;
    }
    bool isLayout() const { return owned_ != nullptr; }

    bool isLeaf() const { return kind != FieldKind::List && kind != FieldKind::Record; }
    bool isReference() const { return !refersTo.empty(); }
    NumberType numberType() const { return numberType_; }

    // The value as text: a number in decimal, a text's bytes up to its terminator (in the file's
    // code page), bits as '0' and '1' from bit 0 on, opaque bytes in lowercase hex.
    std::string text() const;
    // The value of a Number (a Single rounded toward zero).
    int64_t integer() const;
    double number() const;
    // The bytes the field is written as.
    std::vector<uint8_t> bytes() const;

    // Setters throw std::invalid_argument, with a message for the user, for a value the field cannot
    // hold; the field is then unchanged.
    void setNumber(double value);
    // A Text takes the bytes of a text (the code page's, not UTF-8), which must leave room for the
    // terminator; Bits take '0' and '1' for every bit; Opaque takes hex of the same length. Numbers
    // take decimal text.
    void setText(std::string_view value);
    // Puts back bytes taken with bytes() of this field (undo): every byte of a text is restored,
    // also those after its terminator.
    void setBytes(const std::vector<uint8_t>& value);

    // Where a walker points the field; not for other callers.
    void bind(int32_t* p) { bindNumber(p, NumberType::Long); }
    void bind(int16_t* p) { bindNumber(p, NumberType::Int); }
    void bind(uint8_t* p) { bindNumber(p, NumberType::Byte); }
    void bind(float* p) { bindNumber(p, NumberType::Single); }
    void bind(ByteString* p) {
        target_ = p;
        isByteString_ = true;
    }
    void bind(BitArray* p) { target_ = p; }
    void bindBytes(std::vector<uint8_t>* p) { target_ = p; }
    void bind(std::vector<uint8_t>* p) { bindBytes(p); }

private:
    void bindNumber(void* p, NumberType t) {
        target_ = p;
        numberType_ = t;
    }

    void* target_ = nullptr;
    NumberType numberType_ = NumberType::Long;
    bool isByteString_ = false;
    std::shared_ptr<void> owned_;
};

// The leaves of a field tree in file order (a List or Record itself is not one).
std::vector<const Field*> leafFields(const std::vector<Field>& fields);
std::vector<Field*> leafFields(std::vector<Field>& fields);
// The field with that path at any depth, or nullptr.
Field* findField(std::vector<Field>& fields, std::string_view path);
const Field* findField(const std::vector<Field>& fields, std::string_view path);
// The leaf at `path`; a std::logic_error when it is not there (an edit that outlived its field).
Field& leafField(std::vector<Field>& fields, std::string_view path);

// Marks a field (every leaf of a list or record) as holding an index of a record tagged `tag`.
inline void markReference(Field& f, const char* tag) {
    if (!*tag) return;
    if (f.isLeaf()) f.refersTo = tag;
    for (Field& c : f.children) markReference(c, tag);
}

// Fields named alike at one level (a loop over an array's entries in io()) get "[k]" after their
// name, and every name becomes its full path. FieldWalker does this when it is done.
void finishFieldNames(std::vector<Field>& fields, const std::string& prefix = {});

// The third walker of io() beside the reader and the writer: every field becomes a Field with its
// kind, offset and size at `version`. It walks like the writer (`reading` is false), so an io()
// that derives values while reading does not here. `consistent()` is false when a counted list
// does not have the length its count field says: such a record cannot be written.
template <class Version>
class FieldWalker : public PlainReferences<FieldWalker<Version>> {
public:
    static constexpr bool reading = false;

    FieldWalker(std::vector<Field>& out, Version v, int64_t startOffset = 0)
        : version(v), out_(out), offset_(startOffset) {}

    Version version;

    template <class T>
    requires(std::is_same_v<T, int32_t> || std::is_same_v<T, int16_t> || std::is_same_v<T, uint8_t> ||
             std::is_same_v<T, float>)
    void operator()(T& v, const char* name = nullptr) {
        Field& f = add(name, FieldKind::Number, int64_t(sizeof(T)));
        f.bind(&v);
    }
    void operator()(ByteString& v, const char* name = nullptr) {
        const int64_t size = v.Variable() ? int64_t(v.Length()) + 1 : int64_t(v.Size());
        Field& f = add(name, v.Binary() ? FieldKind::Opaque : FieldKind::Text, size);
        f.bind(&v);
    }
    void operator()(BitArray& v, const char* name = nullptr) {
        Field& f = add(name, FieldKind::Bits, v.Length());
        f.bind(&v);
    }
    template <class T, size_t N>
    void operator()(std::array<T, N>& a, const char* name = nullptr) {
        nest(name, FieldKind::List, [&](FieldWalker& w) {
            for (T& x : a) w.entry(x);
        });
    }

    // A counted list; `count` is what its count field says.
    template <class T>
    void list(std::vector<T>& values, int32_t count, const char* name = nullptr) {
        if (count < 0 || values.size() != size_t(count)) consistent_ = false;
        nest(name, FieldKind::List, [&](FieldWalker& w) {
            for (T& x : values) w.entry(x);
        });
    }
    template <class T>
    void records(std::vector<T>& values, int32_t count, int64_t, const char* name = nullptr) {
        list(values, count, name);
    }
    void bits(BitArray& b, int32_t bitCount, const char* name = nullptr) {
        if (b.Size() != bitCount) consistent_ = false;
        (*this)(b, name);
    }

    // A reference: the field (every entry of an array) names the section it holds an index of.
    template <class V>
    void ref(V& v, SectionId to, const char* name, Ref = Ref::Optional) {
        const size_t at = out_.size();
        (*this)(v, name);
        markReference(out_[at], sectionTag(to));
    }
    void refList(std::vector<int32_t>& values, int32_t& count, SectionId to, const char* name) {
        const size_t at = out_.size();
        list(values, count, name);
        markReference(out_[at], sectionTag(to));
    }

    // Bytes kept as read, named as such.
    void opaque(std::vector<uint8_t>& bytes, const char* name) {
        Field& f = add(name, FieldKind::Opaque, int64_t(bytes.size()));
        f.bindBytes(&bytes);
    }

    // Renames fields walked alike and gives every field its full path.
    void finish() { finishFieldNames(out_); }

    int64_t offset() const { return offset_; }
    bool consistent() const { return consistent_; }
    // A counted list walked outside list() (stringList) that does not have its count's length.
    void markInconsistent() { consistent_ = false; }

private:
    Field& add(const char* name, FieldKind kind, int64_t size) {
        Field& f = out_.emplace_back();
        f.name = name ? name : "";
        f.kind = kind;
        f.offset = offset_;
        f.size = size;
        offset_ += size;
        return f;
    }
    // One entry of an array or list, named by its position later.
    template <class T>
    void entry(T& x) {
        if constexpr (requires(FieldWalker& w) { x.io(w); }) {
            nest("", FieldKind::Record, [&](FieldWalker& w) { x.io(w); });
        } else {
            (*this)(x, "");
        }
    }
    template <class Walk>
    void nest(const char* name, FieldKind kind, Walk&& walk) {
        Field f;
        f.name = name ? name : "";
        f.kind = kind;
        f.offset = offset_;
        FieldWalker inner(f.children, version, offset_);
        walk(inner);
        f.size = inner.offset_ - offset_;
        offset_ = inner.offset_;
        if (!inner.consistent_) consistent_ = false;
        out_.push_back(std::move(f));
    }

    std::vector<Field>& out_;
    int64_t offset_;
    bool consistent_ = true;
};

// A counted list of texts (city names): its entries one by one, as the reader and writer walk them;
// a count that differs from the list makes the record inconsistent rather than unwritable.
template <class Version>
void stringList(FieldWalker<Version>& f, std::vector<ByteString>& values, int32_t count, int32_t,
                const char* name) {
    if (count < 0 || values.size() != size_t(count)) f.markInconsistent();
    for (ByteString& v : values) f(v, name);
}

// A record read shorter than its fields is written at that length while the fields past `cut` are
// 0: those then take no bytes (offset `cut`, size 0) and true comes back. False, with nothing
// changed, when the record is written whole.
bool cutFields(std::vector<Field>& fields, int64_t cut);

// The fields of a record R through its io(), with its surplus bytes ("_surplus") after them.
template <class R, class Version>
std::vector<Field> recordFields(R& record, Version version, bool* consistent = nullptr) {
    std::vector<Field> fields;
    FieldWalker<Version> w(fields, version);
    record.io(w);
    int64_t end = w.offset();
    if constexpr (requires { record.truncatedAt; }) {
        if (record.truncatedAt >= 0 && cutFields(fields, record.truncatedAt)) end = record.truncatedAt;
    }
    if constexpr (requires { record.surplus; }) {
        if (!record.surplus.empty()) {
            Field& f = fields.emplace_back();
            f.name = "_surplus";
            f.kind = FieldKind::Opaque;
            f.offset = end;
            f.size = int64_t(record.surplus.size());
            f.bindBytes(&record.surplus);
        }
    }
    w.finish();
    if (consistent) *consistent = w.consistent();
    return fields;
}

}  // namespace vorn
