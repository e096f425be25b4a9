#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/diagnostics.h"
#include "savegame/save_io.h"
#include "scenario/record_fields.h"

namespace vorn {

class SaveFile;

// The fourth walker of the save's io() beside SaveReader, SaveWriter and SaveSizer: every field the
// writer would write becomes a Field with its offset and size in the file, named as io() names it,
// nested as the sections, lists and records nest. Section tags and lengths are layout fields; bytes a
// section keeps beyond its fields are "_surplus". The rules block's scenario is one Record named
// "Scenario" without children, which the scenario's own field walk describes.
//
// The fields are copies of the values as the walk saw them (io() writes some counts from locals): they
// describe the file and cannot be set.
// The references of a save for the walks that describe it (SaveLayoutWalker, SaveFieldWalker): the
// field of a reference names what it points at, a record of the rules or a player's LEAD. `Self`
// gives the fields it made so far through fields().
template <class Self>
class NamedSaveReferences : public SaveReferences<Self> {
public:
    template <class V>
    void ref(V& v, SectionId to, const char* name, Ref = Ref::Optional) {
        named(v, name, sectionTag(to));
    }
    template <class V>
    void slot(V& v, const char* name) {
        named(v, name, "LEAD");
    }

private:
    template <class V>
    void named(V& v, const char* name, const char* tag) {
        Self& self = static_cast<Self&>(*this);
        const size_t at = self.fields().size();
        self(v, name);
        markReference(self.fields()[at], tag);
    }
};

class SaveLayoutWalker : public NamedSaveReferences<SaveLayoutWalker> {
public:
    static constexpr bool reading = false;

    SaveLayoutWalker(std::vector<Field>& out, SaveVersion v, Diagnostics& diag, int64_t offset = 0)
        : version(v), out_(out), diag_(diag), offset_(offset) {}

    SaveVersion version;

    template <class T>
    requires save_io::isNumber<T>
    void operator()(const T& v, const char* name = nullptr) {
        add(name, FieldKind::Number, int64_t(sizeof(T)), v);
    }
    void operator()(const ByteString& v, const char* name = nullptr) {
        add(name, v.Binary() ? FieldKind::Opaque : FieldKind::Text, std::max<int64_t>(v.Size(), 0), v);
    }
    template <size_t N>
    void operator()(const std::array<uint8_t, N>& a, const char* name = nullptr) {
        add(name, FieldKind::Opaque, int64_t(N), std::vector<uint8_t>(a.begin(), a.end()));
    }
    template <class T, size_t N>
    void operator()(std::array<T, N>& a, const char* name = nullptr) {
        nest(name, FieldKind::List, [&](SaveLayoutWalker& w) {
            for (T& x : a) w.entry(x);
        });
    }

    template <class T>
    void list(const std::vector<T>& values, int32_t, const char* name = nullptr) {
        if constexpr (sizeof(T) == 1) {
            // A run of bytes (a player's flags, a wonder list) is shown as its bytes.
            add(name, FieldKind::Opaque, int64_t(values.size()),
                std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(values.data()),
                                     reinterpret_cast<const uint8_t*>(values.data()) + values.size()));
        } else {
            nest(name, FieldKind::List, [&](SaveLayoutWalker& w) {
                for (const T& x : values) w(x, "");
            });
        }
    }
    template <class T>
    bool records(std::vector<T>& values, int32_t, int64_t, const char* name = nullptr) {
        nest(name, FieldKind::List, [&](SaveLayoutWalker& w) {
            for (T& x : values) {
                w.nest("", FieldKind::Record, [&](SaveLayoutWalker& r) { save_io::walk(x, r); });
                // A record that begins with the section the list is named after (a unit's UNIT) has
                // that section's fields as its own: "UNIT[3].Damage", as edits and diffs name it.
                if (name) hoistHead(w.out_.back().children, name);
            }
        });
        return true;
    }

    // A tagged section: its tag and length, the fields, then what the file held beyond them. A section
    // cut short keeps only the fields that were there.
    template <class Fields>
    bool section(const char* tag, SectionExtra& extra, Fields&& fields, const char* name = nullptr) {
        nest(name ? name : tag, FieldKind::Record, [&](SaveLayoutWalker& w) {
            SaveSizer sizer(version);
            fields(sizer);
            int64_t kept = sizer.size;
            if (extra.TruncatedAt >= 0 && kept > extra.TruncatedAt) kept = extra.TruncatedAt;
            w.layout(Field::layout("tag", w.offset_, std::string_view(tag, 4)));
            w.layout(Field::layout("length", w.offset_, int32_t(kept + int64_t(extra.Surplus.size()))));
            const int64_t start = w.offset_;
            fields(w);
            // Fields past the cut were not in the file; one it runs through, only in part.
            if (kept < sizer.size) {
                cutAt(w.out_, start + kept);
                w.offset_ = start + kept;
            }
            if (!extra.Surplus.empty())
                w.add("_surplus", FieldKind::Opaque, int64_t(extra.Surplus.size()), extra.Surplus.vector());
        });
        return true;
    }
    template <class R>
    bool section(R& rec, const char* name = nullptr) {
        return section(
            R::kTag, rec.Extra, [&](auto& f) { rec.io(f); }, name);
    }
    bool tag(const char* t) {
        layout(Field::layout("tag", offset_, std::string_view(t, 4)));
        return true;
    }

    void bytes(const std::vector<uint8_t>& b, size_t = 0, const char* name = nullptr) {
        add(name ? name : "_bytes", FieldKind::Opaque, int64_t(b.size()), b);
    }
    void area(const std::vector<uint8_t>& b, std::initializer_list<std::string_view>, const char* name = nullptr) {
        add(name ? name : "_area", FieldKind::Opaque, int64_t(b.size()), b);
    }
    // A text ended by a 0 byte: shown as it is stored, terminator included.
    void text(const std::string& s, const char* name = nullptr) {
        layout(Field::layout(name ? name : "text", offset_, std::string_view(s.c_str(), s.size() + 1)));
    }
    template <class Bic, class Diag>
    void rulesBlock(Bic& block, Diag& diag) {
        const int64_t scenarioSize = int64_t(block.scenarioBytes(diag).size());
        nest("rules", FieldKind::Record, [&](SaveLayoutWalker& w) {
            w.layout(Field::layout("tag", w.offset_, std::string_view(Bic::kTag, 4)));
            w(block.BlockLength, "BlockLength");
            w.layout(Field::layout("RulesLength", w.offset_, int32_t(scenarioSize)));
            w(block.BlockHeaderData, "BlockHeaderData");
            Field& scenario = w.out_.emplace_back();
            scenario.name = "Scenario";
            scenario.kind = FieldKind::Record;
            scenario.offset = w.offset_;
            scenario.size = scenarioSize;
            w.offset_ += scenarioSize;
        });
    }

    // Fields that belong together beyond one section (a player's LEAD and what follows it): one record
    // named `name`; a section of that name at its head gives the record its fields directly.
    template <class Walk>
    void group(const char* name, Walk&& walk) {
        nest(name, FieldKind::Record, walk);
        hoistHead(out_.back().children, name);
    }

    int64_t offset() const { return offset_; }
    std::vector<Field>& fields() { return out_; }

private:
    // The fields of a head section named `name` in place of the section.
    static void hoistHead(std::vector<Field>& children, std::string_view name) {
        if (children.empty() || children.front().name != name || children.front().kind != FieldKind::Record) return;
        std::vector<Field> head = std::move(children.front().children);
        children.erase(children.begin());
        children.insert(children.begin(), std::make_move_iterator(head.begin()), std::make_move_iterator(head.end()));
    }
    template <class T>
    void entry(T& x) {
        if constexpr (save_io::isNumber<T> || std::is_same_v<T, ByteString>) {
            (*this)(x, "");
        } else {
            nest("", FieldKind::Record, [&](SaveLayoutWalker& w) { x.io(w); });
        }
    }
    static void cutAt(std::vector<Field>& level, int64_t cut) {
        for (Field& f : level) {
            if (f.offset + f.size <= cut) continue;
            if (!f.isLeaf()) {
                cutAt(f.children, cut);
                f.offset = std::min(f.offset, cut);
                f.size = f.children.empty() ? 0 : f.children.back().offset + f.children.back().size - f.offset;
                continue;
            }
            f.size = std::max<int64_t>(0, cut - f.offset);
            f.offset = std::min(f.offset, cut);
        }
    }
    template <class T>
    void add(const char* name, FieldKind kind, int64_t size, const T& value) {
        out_.push_back(Field::copyOf(name ? name : "", kind, offset_, size, value));
        offset_ += size;
    }
    void layout(Field f) {
        offset_ += f.size;
        out_.push_back(std::move(f));
    }
    template <class Walk>
    void nest(const char* name, FieldKind kind, Walk&& walk) {
        Field f;
        f.name = name ? name : "";
        f.kind = kind;
        f.offset = offset_;
        SaveLayoutWalker inner(f.children, version, diag_, offset_);
        walk(inner);
        f.size = inner.offset_ - offset_;
        offset_ = inner.offset_;
        out_.push_back(std::move(f));
    }

    std::vector<Field>& out_;
    Diagnostics& diag_;
    int64_t offset_;
};

// Every field of a saved game in file order, from offset 0 to its size, named by path
// ("GAME.TurnID", "UNIT[12].Damage"). The scenario of the rules block is one field "rules.Scenario"
// without children.
std::vector<Field> saveLayout(const SaveFile& save, Diagnostics& diag);

}  // namespace vorn
