/*
 * Gives a Field access to the value it points at and builds the helpers that work on a tree of
 * fields. A Field holds an untyped pointer, and `kind` and `numberType_` choose the cast for every
 * read and write. text, integer, number and bytes read the value. setNumber and setText check the
 * new value completely and throw std::invalid_argument before they store anything. setBytes puts
 * back bytes taken from bytes() and throws std::logic_error when their size is wrong. The tree
 * helpers list leaves, find a field by its full path, shrink the zero fields past a short record's
 * end, and give every field its full path.
 */
#include "scenario/record_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "core/ansi.h"

namespace vorn {

// These names appear in setText's refusal for a List or Record.
const char* fieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::Number: return "number";
        case FieldKind::Text: return "text";
        case FieldKind::Bits: return "bits";
        case FieldKind::List: return "list";
        case FieldKind::Record: return "record";
        case FieldKind::Opaque: return "opaque";
    }
    return "?";
}

namespace {

// Each byte becomes two lowercase digits, high nibble first. Example: {0x0A, 0xFF} gives "0aff".
std::string hexText(const std::vector<uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// Shortest decimal text that reads back as the same Single.
std::string singleText(float v) {
    // to_chars with no format gives the shortest text that round-trips; 64 bytes is more than any
    // float needs.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

[[noreturn]] void refuse(const std::string& why) { throw std::invalid_argument(why); }

}  // namespace

// The value is a private copy held by owned_, which makes isLayout() true so that every setter
// refuses it. The kind stays Number and bind makes it a Long of 4 bytes.
Field Field::layout(std::string name, int64_t offset, int32_t value) {
    auto v = std::make_shared<int32_t>(value);
    Field f;
    f.name = std::move(name);
    f.offset = offset;
    f.size = 4;
    f.bind(v.get());
    f.owned_ = v;
    return f;
}

// The size follows the string, so a four-character tag gives a Text of 4 bytes.
Field Field::layout(std::string name, int64_t offset, std::string_view fourBytes) {
    auto v = std::make_shared<ByteString>(int32_t(fourBytes.size()));
    v->setStringValue(fourBytes);
    Field f;
    f.name = std::move(name);
    f.kind = FieldKind::Text;
    f.offset = offset;
    f.size = int64_t(fourBytes.size());
    f.bind(v.get());
    f.owned_ = v;
    return f;
}

std::string Field::text() const {
    switch (kind) {
        case FieldKind::Number:
            // Byte, Int and Long go through integer(), so a Byte prints from 0 to 255 and an Int
            // prints with its sign.
            if (numberType_ == NumberType::Single) return singleText(*static_cast<const float*>(target_));
            return std::to_string(integer());
        case FieldKind::Text: return static_cast<const ByteString*>(target_)->StringValue();
        case FieldKind::Bits: {
            const auto* b = static_cast<const BitArray*>(target_);
            std::string text;
            // Bit 0 comes first: bits 0 and 2 set in a 3-bit list give "101".
            for (int32_t i = 0; i < b->Size(); ++i) text += b->isBitSet(i) ? '1' : '0';
            return text;
        }
        case FieldKind::Opaque: return hexText(bytes());
        case FieldKind::List:
        case FieldKind::Record: break;
    }
    // A List or Record has no value of its own, so it gives empty text.
    return {};
}

int64_t Field::integer() const {
    if (kind != FieldKind::Number) return 0;
    switch (numberType_) {
        case NumberType::Byte: return *static_cast<const uint8_t*>(target_);
        case NumberType::Int: return *static_cast<const int16_t*>(target_);
        case NumberType::Long: return *static_cast<const int32_t*>(target_);
        case NumberType::Single: {
            const float v = *static_cast<const float*>(target_);
            // A Single is truncated toward zero, so -2.7 gives -2. NaN and infinities give 0,
            // because converting them to an integer is undefined.
            return std::isfinite(v) ? int64_t(v) : 0;
        }
    }
    return 0;
}

double Field::number() const {
    if (kind == FieldKind::Number && numberType_ == NumberType::Single) return *static_cast<const float*>(target_);
    return double(integer());
}

std::vector<uint8_t> Field::bytes() const {
    switch (kind) {
        case FieldKind::Number: {
            // The bytes are little-endian and there are `size` of them. Example: Int -2 becomes
            // 0xFFFE, written as fe ff.
            std::vector<uint8_t> out(static_cast<size_t>(size));
            uint32_t u = 0;
            switch (numberType_) {
                case NumberType::Byte: u = *static_cast<const uint8_t*>(target_); break;
                case NumberType::Int: u = uint16_t(*static_cast<const int16_t*>(target_)); break;
                case NumberType::Long: u = uint32_t(*static_cast<const int32_t*>(target_)); break;
                case NumberType::Single: std::memcpy(&u, target_, 4); break;
            }
            for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(u >> (8 * i));
            return out;
        }
        case FieldKind::Text: {
            const auto* s = static_cast<const ByteString*>(target_);
            // A variable text is written as its characters and a terminating 0, matching the
            // walker's size of Length()+1. "Rome" gives 5 bytes.
            if (s->Variable()) {
                std::string v = s->StringValue();
                std::vector<uint8_t> out(v.begin(), v.end());
                out.push_back(0);
                return out;
            }
            // A fixed text gives all Size() bytes, including those after its terminator, so that
            // setBytes can restore them.
            return std::vector<uint8_t>(s->bytes().begin(), s->bytes().begin() + s->Size());
        }
        case FieldKind::Bits: return static_cast<const BitArray*>(target_)->bytes();
        case FieldKind::Opaque:
            // A binary text or a run of bytes.
            if (isByteString_) {
                const auto* s = static_cast<const ByteString*>(target_);
                return std::vector<uint8_t>(s->bytes().begin(), s->bytes().begin() + s->Size());
            }
            return *static_cast<const std::vector<uint8_t>*>(target_);
        case FieldKind::List:
        case FieldKind::Record: break;
    }
    return {};
}

void Field::setNumber(double value) {
    // Layout values and walk copies are refused before the kind is even checked.
    if (isLayout()) refuse(name + " is part of the file's layout; it follows the records");
    if (kind != FieldKind::Number) refuse(name + " is not a number");
    if (!std::isfinite(value)) refuse(name + " takes a finite number");
    auto inRange = [&](double lo, double hi) {
        // The whole-number check comes before the range check. For a Byte, 3.5 and 256 are both
        // refused.
        if (value != std::trunc(value)) refuse(name + " takes whole numbers");
        if (value < lo || value > hi)
            refuse(name + " takes numbers from " + std::to_string(int64_t(lo)) + " to " + std::to_string(int64_t(hi)));
    };
    switch (numberType_) {
        case NumberType::Byte:
            inRange(0, 255);
            *static_cast<uint8_t*>(target_) = uint8_t(value);
            break;
        case NumberType::Int:
            inRange(std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
            *static_cast<int16_t*>(target_) = int16_t(value);
            break;
        case NumberType::Long:
            inRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
            *static_cast<int32_t*>(target_) = int32_t(value);
            break;
        case NumberType::Single:
            // A Single takes fractions. Only a magnitude above the largest float is refused; other
            // values are rounded to the nearest float.
            if (std::fabs(value) > std::numeric_limits<float>::max()) refuse(name + ": number too large");
            *static_cast<float*>(target_) = float(value);
            break;
    }
}

namespace {

std::vector<uint8_t> parseHex(std::string_view text, const std::string& name) {
    // An odd number of digits is refused. Each pair is read high then low, so "0a" gives 10. One
    // digit that hexDigit rejects refuses the whole text.
    if (text.size() % 2) refuse(name + " takes hex digits in pairs");
    std::vector<uint8_t> out(text.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        int hi = hexDigit(text[2 * i]), lo = hexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) refuse(name + " takes hex digits");
        out[i] = uint8_t(hi * 16 + lo);
    }
    return out;
}

}  // namespace

void Field::setText(std::string_view value) {
    if (isLayout()) refuse(name + " is part of the file's layout; it follows the records");
    switch (kind) {
        case FieldKind::Number: {
            std::string t(value);
            char* end = nullptr;
            // errno is cleared so that a leftover ERANGE cannot refuse a good number. The whole
            // text must be used, so "12x" and "" are refused. "1e3" becomes 1000, and "inf" gets
            // through strtod but setNumber refuses it.
            errno = 0;
            const double v = std::strtod(t.c_str(), &end);
            if (t.empty() || end != t.c_str() + t.size() || errno == ERANGE)
                refuse(name + " takes a number, not \"" + t + "\"");
            setNumber(v);
            return;
        }
        case FieldKind::Text: {
            auto* s = static_cast<ByteString*>(target_);
            // A text ends at its first 0, so a 0 inside the value would cut it short.
            if (std::memchr(value.data(), 0, value.size())) refuse(name + ": a text cannot hold the character 0");
            // A fixed text keeps one byte for its terminator, so Size 24 holds at most 23 bytes; a
            // variable text has no limit here.
            if (!s->Variable() && int64_t(value.size()) >= s->Size())
                refuse(name + " holds at most " + std::to_string(s->Size() - 1) + " bytes, the text has " +
                       std::to_string(value.size()));
            s->setStringValue(value);
            return;
        }
        case FieldKind::Bits: {
            auto* b = static_cast<BitArray*>(target_);
            // The text must have exactly one character per bit. Every character is checked before
            // any bit is set, so a bad value leaves the bits unchanged.
            if (int64_t(value.size()) != b->Size())
                refuse(name + " takes " + std::to_string(b->Size()) + " bits as 0 and 1");
            for (char c : value)
                if (c != '0' && c != '1') refuse(name + " takes bits as 0 and 1");
            for (int32_t i = 0; i < b->Size(); ++i) b->setBit(i, value[size_t(i)] == '1');
            return;
        }
        case FieldKind::Opaque: {
            std::vector<uint8_t> bytes = parseHex(value, name);
            // The hex must give exactly `size` bytes, so a surplus or binary text cannot change
            // its length this way.
            if (int64_t(bytes.size()) != size)
                refuse(name + " takes " + std::to_string(size) + " bytes as hex, not " + std::to_string(bytes.size()));
            setBytes(bytes);
            return;
        }
        case FieldKind::List:
        case FieldKind::Record: break;
    }
    // Only List and Record reach this point.
    refuse(name + " is a " + fieldKindName(kind) + ": name one of its entries");
}

void Field::setBytes(const std::vector<uint8_t>& value) {
    switch (kind) {
        case FieldKind::Number: {
            // A size mismatch leaves the switch and throws below. The bytes are read from the last
            // one down, so {0xfe, 0xff} gives 0xFFFE, which is Int -2.
            if (int64_t(value.size()) != size) break;
            uint32_t u = 0;
            for (size_t i = value.size(); i-- > 0;) u = (u << 8) | value[i];
            switch (numberType_) {
                case NumberType::Byte: *static_cast<uint8_t*>(target_) = uint8_t(u); break;
                case NumberType::Int: *static_cast<int16_t*>(target_) = int16_t(uint16_t(u)); break;
                case NumberType::Long: *static_cast<int32_t*>(target_) = int32_t(u); break;
                case NumberType::Single: std::memcpy(target_, &u, 4); break;
            }
            return;
        }
        case FieldKind::Text: {
            auto* s = static_cast<ByteString*>(target_);
            if (s->Variable()) {
                // Without its terminator.
                std::string_view v(reinterpret_cast<const char*>(value.data()), value.empty() ? 0 : value.size() - 1);
                s->setStringValue(v);
                return;
            }
            // A fixed text takes exactly Size() bytes, including those past its terminator.
            if (int64_t(value.size()) != s->Size()) break;
            s->setStringValue(std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
            return;
        }
        case FieldKind::Bits: {
            auto* b = static_cast<BitArray*>(target_);
            // The list takes Length() bytes. Bit i comes from byte i/8, bit i%8, so bit 9 is byte
            // 1, bit 1.
            if (int64_t(value.size()) != b->Length()) break;
            for (int32_t i = 0; i < b->Size(); ++i) b->setBit(i, (value[size_t(i / 8)] >> (i % 8)) & 1);
            return;
        }
        case FieldKind::Opaque:
            if (isByteString_) {
                auto* s = static_cast<ByteString*>(target_);
                if (int64_t(value.size()) != s->Size()) break;
                s->setStringValue(std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
                return;
            }
            *static_cast<std::vector<uint8_t>*>(target_) = value;
            return;
        case FieldKind::List:
        case FieldKind::Record: break;
    }
    // Both a size mismatch and a List or Record land here as a logic error, since undo bytes must
    // come from this same field.
    throw std::logic_error("bytes of another size than the field's");
}

namespace {

template <class Fields, class F>
void collectLeaves(Fields& fields, std::vector<F*>& out) {
    // The walk is depth-first, so leaves come out in the order their fields were walked.
    for (F& f : fields) {
        if (f.isLeaf())
            out.push_back(&f);
        else
            collectLeaves(f.children, out);
    }
}

template <class F, class Fields>
F* find(Fields& fields, std::string_view path) {
    for (F& f : fields) {
        if (f.name == path) return &f;
        // Only a field whose path begins the one looked for can hold it.
        if (!f.isLeaf() && path.size() > f.name.size() && path.substr(0, f.name.size()) == f.name &&
            (path[f.name.size()] == '.' || path[f.name.size()] == '['))
            if (F* inner = find<F>(f.children, path)) return inner;
    }
    return nullptr;
}

}  // namespace

std::vector<const Field*> leafFields(const std::vector<Field>& fields) {
    std::vector<const Field*> out;
    collectLeaves(fields, out);
    return out;
}

std::vector<Field*> leafFields(std::vector<Field>& fields) {
    std::vector<Field*> out;
    collectLeaves(fields, out);
    return out;
}

Field* findField(std::vector<Field>& fields, std::string_view path) { return find<Field>(fields, path); }
const Field* findField(const std::vector<Field>& fields, std::string_view path) {
    return find<const Field>(fields, path);
}

Field& leafField(std::vector<Field>& fields, std::string_view path) {
    Field* f = findField(fields, path);
    // A List or Record at the path is refused too, because callers need a value they can set.
    if (!f || !f->isLeaf()) throw std::logic_error("field " + std::string(path) + " has gone");
    return *f;
}

bool cutFields(std::vector<Field>& fields, int64_t cut) {
    std::vector<Field*> leaves = leafFields(fields);
    // If there are no leaves, or the last leaf ends at or before the cut, nothing is changed.
    if (leaves.empty() || leaves.back()->offset + leaves.back()->size <= cut) return false;
    for (Field* f : leaves) {
        if (f->offset + f->size <= cut) continue;
        const std::vector<uint8_t> b = f->bytes();
        // A leaf that crosses the cut is checked only from the cut on. Example: offset 8, size 4
        // and cut 10 check bytes 2 and 3. One nonzero byte leaves the whole tree unchanged.
        for (size_t k = size_t(std::max<int64_t>(0, cut - f->offset)); k < b.size(); ++k)
            if (b[k] != 0) return false;
    }
    // Sizes of lists and nested records follow their entries.
    auto shrink = [cut](auto& self, std::vector<Field>& level) -> void {
        for (Field& f : level) {
            if (f.offset + f.size <= cut) continue;
            if (f.isLeaf()) {
                // A leaf past the cut moves to the cut and takes no bytes.
                f.offset = std::min(f.offset, cut);
                f.size = 0;
                continue;
            }
            self(self, f.children);
            f.offset = std::min(f.offset, cut);
            // After its children shrink, a parent's size is recomputed from where its last child
            // ends. Example: a list at 20, cut 24, with its last child now at 24 and size 0, gets
            // size 4.
            f.size = f.children.empty() ? 0 : f.children.back().offset + f.children.back().size - f.offset;
        }
    };
    shrink(shrink, fields);
    return true;
}

void finishFieldNames(std::vector<Field>& fields, const std::string& prefix) {
    // `seen` counts each name at this level, and `next` numbers the duplicates in order.
    std::unordered_map<std::string, int> seen, next;
    for (const Field& f : fields) ++seen[f.name];
    for (Field& f : fields) {
        std::string local = f.name;
        // Unnamed entries always get an index, and so do repeated names: three "Leaders" become
        // Leaders[0] to Leaders[2], while a single "Cost" stays as it is.
        if (local.empty() || seen[local] > 1) local += "[" + std::to_string(next[f.name]++) + "]";
        if (prefix.empty())
            f.name = local;
        else
            f.name = prefix + (local[0] == '[' ? "" : ".") + local;
        // The children are named after their parent has its full path, so they take it as their
        // prefix.
        finishFieldNames(f.children, f.name);
    }
}

}  // namespace vorn
