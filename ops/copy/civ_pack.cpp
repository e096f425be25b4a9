/*
 * Reads and writes civilization packs: one file holding a civilization record, the units only it
 * builds with their strategy entries, their references by name, their civilopedia entries and
 * their art files. exportCivPack gathers a pack from a scenario and its game folders,
 * encodeCivPack turns it into bytes, and decodeCivPack checks those bytes and reads them back.
 * importCivPackCommand builds one undoable command that appends the records, renumbers references
 * by name and adds the text and art files. The layout is the magic, a layout version, a part
 * count, tagged length-prefixed parts and a CRC-32 of everything before it, with every integer
 * little-endian. A record passes between scenario versions only when it survives the trip byte for
 * byte.
 */
#include "ops/copy/civ_pack.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "core/format_error.h"
#include "core/input_file.h"
#include "core/platform.h"
#include "core/platform_names.h"
#include "core/stream_buffer.h"
#include "gamepaths/resolve.h"
#include "gamepaths/safe_name.h"
#include "gametext/pedia_text.h"
#include "ops/copy/files_command.h"
#include "scenario/record_fields.h"
#include "scenario/scenario_fields.h"

namespace vorn::copytool {

namespace fs = std::filesystem;
using edit::EditRefused;

namespace civpackio {

// Eight bytes open every pack; decodeCivPack tests the first seven apart from the last, so a file
// of another kind and a damaged pack get different messages.
constexpr char kMagic[8] = {'C', 'I', 'V', '3', 'M', 'O', 'D', '\x1a'};
// Indexed by a TEXT entry's file number, which decodeCivPack holds to 0 or 1.
constexpr const char* kTextFiles[] = {"Text\\Civilopedia.txt", "Text\\PediaIcons.txt"};

// ---- the file's bytes

uint32_t crc32(std::span<const uint8_t> bytes) {
    // Table-driven CRC-32 in reflected form, built once on the first call: entry n is n put
    // through eight shift-and-xor steps, and the running value starts inverted and is inverted
    // again at the end.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    // Each byte indexes the table by the low byte of the running value xored with it, and the rest
    // of the value shifts down eight bits.
    for (uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Builds bytes at the end of one vector; every integer goes out least significant byte first, the
// order In reads it in.
class Out {
public:
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void raw(std::span<const uint8_t> b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    // Length-prefixed text; a string over the pack limit is refused before its size is cut to 32
    // bits.
    void str(std::string_view s) {
        if (s.size() > uint64_t(kCivPackLimit)) throw CivPackError("a part is larger than a pack can hold");
        u32(uint32_t(s.size()));
        raw(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
    }
    // Length-prefixed bytes, the same layout as str; used for whole part payloads.
    void blob(std::span<const uint8_t> b) {
        u32(uint32_t(b.size()));
        raw(b);
    }
    std::vector<uint8_t> bytes;
};

// Reads within one part; every length is checked against what is left before it is taken.
class In {
public:
    // `what` opens every error message, so a failure names the part it came from.
    In(std::span<const uint8_t> b, std::string what) : b_(b), what_(std::move(what)) {}
    uint32_t u32() {
        need(4);
        uint32_t v = 0;
        // Little-endian: the last of the four bytes is shifted in first and ends up most
        // significant, so 01 00 00 00 reads as 1.
        for (int i = 3; i >= 0; --i) v = (v << 8) | b_[pos_ + size_t(i)];
        pos_ += 4;
        return v;
    }
    int32_t i32() { return int32_t(u32()); }
    // The span views the caller's bytes and lives only as long as they do.
    std::span<const uint8_t> take(uint64_t n) {
        need(n);
        auto s = b_.subspan(pos_, size_t(n));
        pos_ += size_t(n);
        return s;
    }
    std::string str() {
        auto s = take(u32());
        return std::string(reinterpret_cast<const char*>(s.data()), s.size());
    }
    std::vector<uint8_t> blob() {
        auto s = take(u32());
        return {s.begin(), s.end()};
    }
    bool done() const { return pos_ == b_.size(); }
    // Called once a part has been read, so a part with trailing bytes is refused rather than
    // ignored.
    void end() const {
        if (!done()) fail(std::to_string(b_.size() - pos_) + " bytes too many");
    }
    [[noreturn]] void fail(const std::string& why) const { throw CivPackError(what_ + ": " + why); }

private:
    // Compares n with what is left rather than pos_ + n with the size, so a huge length from a
    // damaged file cannot wrap; pos_ never passes the size.
    void need(uint64_t n) const {
        if (n > b_.size() - pos_) fail("cut short");
    }
    std::span<const uint8_t> b_;
    size_t pos_ = 0;
    std::string what_;
};

// A part is its four-byte tag followed by its payload as a blob; only the tag's four characters
// are written, not the literal's terminating zero.
void part(Out& out, const char* tag, const Out& payload) {
    out.raw(std::span(reinterpret_cast<const uint8_t*>(tag), 4));
    out.blob(payload.bytes);
}

// ASCII letters only; every other byte passes through unchanged.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Drops trailing spaces, tabs and carriage returns and leading spaces and tabs, so lines with CRLF
// endings compare like the others.
std::string trimmed(std::string_view v) {
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.remove_suffix(1);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    return std::string(v);
}

// True when the line is longer than the extension itself and ends in .pcx in any case.
bool isPcx(std::string_view line) {
    return line.size() > 4 && lower(line.substr(line.size() - 4)) == ".pcx";
}

// What a unit's art folder holds that the game reads: pictures, animations, the INI naming them,
// their sounds. PediaIcons names pictures only.
constexpr std::string_view kArtKinds[] = {".pcx", ".flc", ".ini", ".amb", ".wav"};

// A name as Windows compares it: without case in ASCII and in the Latin-1 letters of UTF-8.
std::string folded(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
        char& c = out[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        const auto next = i + 1 < out.size() ? uint8_t(out[i + 1]) : 0;
        // Besides ASCII, a second byte in 0x80..0x9E other than 0x97 after a 0xC3 lead byte gets
        // 0x20 added, so C3 89 becomes C3 A9; ++i then steps past the changed byte.
        if (uint8_t(c) == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97) out[++i] = char(next + 0x20);
    }
    return out;
}

// A path as a text file writes it ("art/units\x"), with `\` between its components.
std::string gamePathOf(std::string_view line) {
    std::string out;
    // Joins the components splitGamePath yields with single backslashes.
    for (const std::string& part : gamepaths::splitGamePath(line)) out += (out.empty() ? "" : "\\") + part;
    return out;
}

std::string kindOf(std::string_view path) {
    // The extension is taken after the last dot only when no backslash follows it, so a dot in a
    // folder name gives no kind: Art\a.b\c has none. The result is folded, so .PCX matches .pcx.
    const size_t dot = path.find_last_of(".\\");
    return dot == std::string_view::npos || path[dot] != '.' ? std::string() : folded(path.substr(dot));
}

bool isArtKind(std::string_view path) {
    const std::string kind = kindOf(path);
    return std::find(std::begin(kArtKinds), std::end(kArtKinds), kind) != std::end(kArtKinds);
}

// An art file's path must stay below the game folder's Art: plain names with `\` between them (no
// root, share, drive or home), of a kind the game reads.
void checkArtPath(const std::string& path) {
    const std::string quoted = "the art file \"" + path + "\"";
    // Splits on every backslash and keeps empty pieces, so a leading, trailing or doubled
    // backslash gives an empty component, which is refused.
    std::vector<std::string> parts(1);
    for (char c : path) {
        if (c == '\\')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    for (const std::string& p : parts) {
        if (p.empty()) throw CivPackError(quoted + " is not a path of plain names below the game folder");
        // Each component must also pass makeSafeName, whose problem text the message quotes.
        const gamepaths::SafeName safe = gamepaths::makeSafeName(p);
        if (!safe.ok()) throw CivPackError(quoted + " cannot be written: " + safe.problem);
    }
    // At least two components with Art first in any case, so the path names a file inside Art
    // rather than Art itself.
    if (parts.size() < 2 || folded(parts[0]) != "art") throw CivPackError(quoted + " is not below Art\\");
    if (!isArtKind(path))
        throw CivPackError(quoted +
                           " is no kind of file the game reads from Art (.pcx, .flc, .ini, .amb, .wav)");
}

// The art the PediaIcons entries name: their pictures and the units' art folders (ANIMNAME), as
// game paths in the order named.
struct NamedArt {
    std::vector<std::string> pictures;
    std::vector<std::string> folders;  // "Art\Units\<ANIMNAME>"
};

NamedArt namedArt(const std::vector<CivPack::TextEntry>& entries) {
    NamedArt out;
    for (const CivPack::TextEntry& e : entries) {
        // Only PediaIcons entries (file 1) name art.
        if (e.file != 1) continue;
        // In an ANIMNAME_ entry the first non-blank line is the unit's folder below Art\Units, and
        // the lines after it are ignored.
        const bool anim = lower(e.key).rfind("animname_", 0) == 0;
        for (const std::string& line : e.body) {
            const std::string t = trimmed(line);
            if (t.empty()) continue;
            if (anim) {
                out.folders.push_back("Art\\Units\\" + gamePathOf(t));
                break;
            }
            // In any other entry, every line ending in .pcx is a picture path.
            if (isPcx(t)) out.pictures.push_back(gamePathOf(t));
        }
    }
    return out;
}

// The pack's art files as the layout allows them: each once (Windows does not tell case apart), each
// a picture its PediaIcons entries name or a file of a unit's art folder they name.
void checkArtFiles(const CivPack& pack) {
    const NamedArt named = namedArt(pack.entries);
    std::set<std::string> pictures, folders, seen;
    // Both sides are compared folded, as Windows would compare them.
    for (const std::string& p : named.pictures) pictures.insert(folded(p));
    for (const std::string& f : named.folders) folders.insert(folded(f));
    for (const CivPack::ArtFile& f : pack.files) {
        checkArtPath(f.path);
        const std::string key = folded(f.path);
        // Keys are folded paths, so Art\A.pcx and art\a.PCX count as the same file.
        if (!seen.insert(key).second)
            throw CivPackError("the pack is damaged: it holds the art file \"" + f.path + "\" twice");
        if (pictures.count(key)) continue;
        const size_t slash = key.rfind('\\');
        if (!folders.count(key.substr(0, slash)))
            throw CivPackError("the art file \"" + f.path +
                               "\" is neither a picture the pack's PediaIcons entries name nor in a unit's "
                               "art folder they name");
    }
}

// ---- records

std::string textOf(const BIC2& scenario, SectionId id, int32_t index, const char* field) {
    // Empty when the record has no such field or the field is not text, so a missing Name and an
    // empty one look alike to callers.
    const std::vector<Field> fields = scenarioRecordFields(scenario, id, index);
    const Field* f = findField(fields, field);
    return f && f->kind == FieldKind::Text ? f->text() : std::string();
}

template <class R>
std::string textOf(R& record, ScenarioVersion v, const char* field) {
    std::vector<Field> fields = recordFields(record, v);
    const Field* f = findField(fields, field);
    return f && f->kind == FieldKind::Text ? f->text() : std::string();
}

template <class R>
std::vector<uint8_t> recordBytes(const R& record, ScenarioVersion v) {
    // io serves both reading and writing and is not const, hence the cast.
    StreamBuffer s;
    FieldWriter w(s, v);
    const_cast<R&>(record).io(w);
    return s.takeBuffer();
}

// The record as the pack holds it, read at the pack's layout and written at `target`'s: refused
// unless it comes back byte for byte, so that no field is lost or shifted on the way.
template <class R>
R recordFrom(const std::vector<uint8_t>& bytes, ScenarioVersion from, ScenarioVersion target,
             const std::string& what) {
    R r{};
    try {
        StreamBuffer s;
        s.setBuffer(std::span<const uint8_t>(bytes));
        FieldReader reader(s, from);
        r.io(reader);
        // First check: the bytes re-encode to themselves at the pack's own version, so malformed
        // or trailing bytes are refused.
        if (recordBytes(r, from) != bytes)
            throw CivPackError(what + " does not read as a record of its version");
        StreamBuffer t;
        // Then written at the target version, read back there and written again at the source
        // version; any difference from the pack's bytes means some field has no room in the
        // target's layout.
        t.setBuffer(recordBytes(r, target));
        R back{};
        FieldReader again(t, target);
        back.io(again);
        if (recordBytes(back, from) != bytes)
            throw EditRefused(what + " of version " + from.text() +
                              " does not fit the layout of this file's version " + target.text());
        return back;
    } catch (const FormatError& e) {
        throw CivPackError(what + ": " + e.what());
    } catch (const std::logic_error& e) {
        throw CivPackError(what + ": " + e.what());
    }
}

// The first record of the section named `name` (any case); for units a primary entry. -1: none.
int32_t findByName(const BIC2& scenario, SectionId id, const std::string& name) {
    const BicSection* s = scenario.section(id);
    // No section, an invalid one or an empty name finds nothing.
    if (!s || !s->isValid() || name.empty()) return -1;
    const std::string want = lower(name);
    for (int32_t k = 0; k < s->Count(); ++k) {
        // Strategy entries (SameAs other than -1) are skipped, so only a primary unit can match.
        if (id == SectionId::PRTO && const_cast<BIC2&>(scenario).PRTOS().Item(k).SameAs != -1) continue;
        // Names are compared without case in ASCII only, and the first match wins.
        if (lower(textOf(scenario, id, k, "Name")) == want) return k;
    }
    return -1;
}

// The references of a record as the pack stores them: every index that names a record, by name.
template <class R>
void collectReferences(const BIC2& scenario, R record, uint32_t which, std::vector<CivPack::Reference>& out) {
    // The record is taken by value, so recordFields works on a copy.
    std::vector<Field> fields = recordFields(record, scenario.formatVersion());
    for (const Field* f : leafFields(fields)) {
        // SameAs is skipped, as the pack stores it as the primary's place, and so are negative
        // values, which name nothing.
        if (!f->isReference() || f->name == "SameAs" || f->integer() < 0) continue;
        const auto id = sectionIdOfTag(f->refersTo);
        if (!id) continue;
        const BicSection* s = scenario.section(*id);
        // An index past its section's end, or a section the file lacks, is dropped; so is a target
        // with an empty Name, which could not be found again on import.
        if (!s || !s->isValid() || f->integer() >= s->Count()) continue;
        const std::string name = textOf(scenario, *id, int32_t(f->integer()), "Name");
        if (!name.empty()) out.push_back({which, f->name, f->refersTo, name});
    }
}

}  // namespace civpackio

// ---- encode and decode

uint32_t civPackChecksum(std::span<const uint8_t> bytes) {
    return civpackio::crc32(bytes);
}

std::vector<uint8_t> encodeCivPack(const CivPack& pack) {
    using namespace civpackio;
    // What is written reads back: no part the reader would refuse.
    checkArtFiles(pack);
    Out out;
    out.raw(std::span(reinterpret_cast<const uint8_t*>(kMagic), sizeof kMagic));
    out.u32(kCivPackVersion);
    // The part count is written as zero and patched in place once every part has been counted.
    const size_t partCountAt = out.bytes.size();
    out.u32(0);
    uint32_t parts = 0;
    {
        Out p;
        p.i32(pack.verMajor);
        p.i32(pack.verMinor);
        part(out, "VERS", p);
        ++parts;
    }
    {
        Out p;
        // The race record's bytes are the whole payload, with no length of their own.
        p.raw(pack.race);
        part(out, "RACE", p);
        ++parts;
    }
    for (const CivPack::Unit& u : pack.units) {
        Out p;
        p.i32(u.primary);
        // A unit is its primary's place (-1 for a primary unit) followed by the record's bytes to
        // the end of the part.
        p.raw(u.record);
        part(out, "PRTO", p);
        ++parts;
    }
    for (const CivPack::Reference& r : pack.references) {
        Out p;
        // record is 0 for the civilization and i + 1 for the pack's unit i.
        p.u32(r.record);
        p.str(r.field);
        p.str(r.tag);
        p.str(r.name);
        part(out, "REFS", p);
        ++parts;
    }
    for (const CivPack::TextEntry& e : pack.entries) {
        Out p;
        p.u32(e.file);
        p.str(e.key);
        // The line count, then each line as a string.
        p.u32(uint32_t(e.body.size()));
        for (const std::string& line : e.body) p.str(line);
        part(out, "TEXT", p);
        ++parts;
    }
    for (const CivPack::ArtFile& f : pack.files) {
        Out p;
        p.str(f.path);
        // The file's contents are held in a string and written like one.
        p.str(f.bytes);
        part(out, "FILE", p);
        ++parts;
    }
    if (parts > kCivPackMaxParts)
        throw CivPackError("the pack would have " + std::to_string(parts) + " parts; a pack holds at most " +
                           std::to_string(kCivPackMaxParts));
    // Patched least significant byte first, matching u32.
    for (int i = 0; i < 4; ++i) out.bytes[partCountAt + size_t(i)] = uint8_t(parts >> (8 * i));
    // The checksum covers everything before it, the magic included.
    out.u32(crc32(out.bytes));
    // Checked on the finished bytes, checksum included.
    if (int64_t(out.bytes.size()) > kCivPackLimit)
        throw CivPackError("the pack would be larger than 256 MiB");
    return out.bytes;
}

CivPack decodeCivPack(std::span<const uint8_t> bytes) {
    using namespace civpackio;
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, 7) != 0)
        throw CivPackError("not a civilization pack (it does not begin with CIV3MOD)");
    // The smallest pack is 20 bytes: 8 of magic, 4 each for the layout version and the part count,
    // and 4 of checksum, with no parts.
    if (bytes[7] != uint8_t(kMagic[7]) || bytes.size() < sizeof kMagic + 12)
        throw CivPackError("the pack is cut short or damaged");
    // The checksum is checked before any part is read, so a damaged pack fails here and not
    // partway through.
    const auto body = bytes.first(bytes.size() - 4);
    In tail(bytes.last(4), "the pack");
    if (crc32(body) != tail.u32())
        throw CivPackError("the pack is damaged: its checksum does not match its contents");
    // Parts are read from the checked body only, starting after the magic.
    In in(body.subspan(sizeof kMagic), "the pack");
    const uint32_t version = in.u32();
    if (version != kCivPackVersion)
        throw CivPackError("the pack has layout version " + std::to_string(version) +
                           "; this program reads version " + std::to_string(kCivPackVersion));
    const uint32_t parts = in.u32();
    // The count is bounded before the loop, so it cannot drive an unbounded read.
    if (parts > kCivPackMaxParts)
        throw CivPackError("the pack has " + std::to_string(parts) + " parts; a pack holds at most " +
                           std::to_string(kCivPackMaxParts));
    CivPack pack;
    bool haveVersion = false, haveRace = false;
    for (uint32_t n = 0; n < parts; ++n) {
        const auto tagBytes = in.take(4);
        const std::string tag(reinterpret_cast<const char*>(tagBytes.data()), 4);
        // Each payload gets its own In, so a length inside a part cannot reach past that part.
        const auto payload = in.take(in.u32());
        In p(payload, "the pack's part " + std::to_string(n) + " (" + tag + ")");
        if (tag == "VERS") {
            pack.verMajor = p.i32();
            pack.verMinor = p.i32();
            haveVersion = true;
        } else if (tag == "RACE") {
            if (haveRace) p.fail("a second civilization");
            pack.race.assign(payload.begin(), payload.end());
            // Marks the whole payload as taken so that p.end() passes.
            p.take(payload.size());
            haveRace = true;
        } else if (tag == "PRTO") {
            CivPack::Unit u;
            u.primary = p.i32();
            // The rest of the payload; the i32 just read proves it is at least 4 bytes long.
            const auto rest = p.take(payload.size() - 4);
            u.record.assign(rest.begin(), rest.end());
            // A strategy entry must name an earlier primary unit of the pack, so its primary is in
            // place before it is inserted: entries 0 (-1) and 1 (0) pass, while entry 1 naming 1,
            // or naming another strategy entry, fails.
            if (u.primary < -1 || u.primary >= int32_t(pack.units.size()) ||
                (u.primary >= 0 && pack.units[size_t(u.primary)].primary != -1))
                p.fail("a strategy entry names no unit before it");
            pack.units.push_back(std::move(u));
        } else if (tag == "REFS") {
            CivPack::Reference r;
            r.record = p.u32();
            r.field = p.str();
            r.tag = p.str();
            r.name = p.str();
            // Record 0 is the civilization and record k the unit k - 1, so a reference may name
            // only the race or a unit already read: with 2 units read, 0 to 2 pass.
            if (r.record > pack.units.size())
                p.fail("names record " + std::to_string(r.record) +
                       ", which the pack does not hold before it");
            if (!sectionIdOfTag(r.tag)) p.fail("names the section \"" + r.tag + "\"");
            pack.references.push_back(std::move(r));
        } else if (tag == "TEXT") {
            CivPack::TextEntry e;
            e.file = p.u32();
            e.key = p.str();
            const uint32_t lines = p.u32();
            for (uint32_t k = 0; k < lines; ++k) {
                e.body.push_back(p.str());
                // A line holding a line break or starting with # would split the entry when it is
                // written back into a text file.
                if (e.body.back().find('\n') != std::string::npos ||
                    (!e.body.back().empty() && e.body.back()[0] == '#'))
                    p.fail("a line of entry " + e.key + " would start an entry of its own");
            }
            // Only the two files of kTextFiles.
            if (e.file > 1) p.fail("names text file " + std::to_string(e.file));
            if (e.key.empty() || e.key.find_first_of("\r\n") != std::string::npos)
                p.fail("an entry has no key");
            pack.entries.push_back(std::move(e));
        } else if (tag == "FILE") {
            CivPack::ArtFile f;
            f.path = p.str();
            f.bytes = p.str();
            try {
                checkArtPath(f.path);
            } catch (const CivPackError& e) {
                // The path's reason, with the part's position and tag in front.
                p.fail(e.what());
            }
            pack.files.push_back(std::move(f));
        } else {
            p.fail("unknown part");
        }
        // Every part must be used up to its last byte.
        p.end();
    }
    // Nothing may follow the last counted part before the checksum.
    in.end();
    if (!haveVersion || !haveRace) throw CivPackError("the pack has no civilization record");
    // Run last, once every TEXT entry is known, since art files are judged against what the
    // entries name, whatever the order of the parts.
    checkArtFiles(pack);
    return pack;
}

std::string civPackName(const CivPack& pack) {
    using namespace civpackio;
    try {
        // Read and written at its own version both ways, so only the pack's own consistency
        // matters; any exception gives an empty name.
        const ScenarioVersion v(pack.verMajor, pack.verMinor);
        BIC_RaceStructure r = recordFrom<BIC_RaceStructure>(pack.race, v, v, "RACE");
        return textOf(r, v, "Name");
    } catch (const std::exception&) {
        return {};
    }
}

// ---- export

CivPackExport exportCivPack(const BIC2& scenario, int32_t race, const std::vector<fs::path>& roots) {
    using namespace civpackio;
    // The section accessors used below are not const, hence the cast.
    BIC2& s = const_cast<BIC2&>(scenario);
    const BicSection* races = scenario.section(SectionId::RACE);
    if (!races || !races->isValid()) throw EditRefused("the file has no civilizations (no section RACE)");
    if (race < 0 || race >= races->Count())
        throw EditRefused("RACE[" + std::to_string(race) + "]: the file has " +
                          std::to_string(races->Count()) + " civilizations");
    const ScenarioVersion v = scenario.formatVersion();
    CivPackExport out;
    CivPack& pack = out.pack;
    pack.verMajor = v.major();
    pack.verMinor = v.minor();
    const BIC_RaceStructure& civ = s.RACES().Item(race);
    pack.race = recordBytes(civ, v);
    // The civilization's references are record 0.
    collectReferences(scenario, civ, 0, pack.references);

    // Its units: those only it may build, with their strategy entries.
    std::vector<std::string> keys{trimmed(textOf(scenario, SectionId::RACE, race, "ID"))};
    const BicSection* prtos = scenario.section(SectionId::PRTO);
    if (prtos && prtos->isValid()) {
        const int32_t n = races->Count();
        // A mask of the bits of all n civilizations, 0b11111 for five; from 32 on, every bit.
        const uint32_t all = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
        // A file with more civilizations than a unit's Availability has bits gives the others none.
        const uint32_t bit = race < 32 ? 1u << race : 0;
        std::map<int32_t, int32_t> packed;  // unit -> its place in the pack
        // Its king (regicide) unit too, when no other civilization names it.
        int32_t king = civ.KingUnit >= 0 && civ.KingUnit < prtos->Count() && v >= kV11_10 ? civ.KingUnit : -1;
        // Dropped as soon as another civilization has the same king unit.
        for (int32_t k = 0; k < n && king >= 0; ++k)
            if (k != race && s.RACES().Item(k).KingUnit == king) king = -1;
        // In the pack a unit's Availability has one bit: bit 0, the civilization's.
        auto packUnit = [&](int32_t k, int32_t primary) {
            BIC_PrototypeStructure u = s.PRTOS().Item(k);
            // With race 2, Availability 0b00100 gives 1; a king unit its civilization may not
            // build gives 0.
            u.Availability = (uint32_t(u.Availability) & bit) ? 1 : 0;
            pack.units.push_back({primary, recordBytes(u, v)});
            // References are numbered by the unit's place after the push, i + 1 for unit i.
            collectReferences(scenario, u, uint32_t(pack.units.size()), pack.references);
        };
        for (int32_t k = 0; k < prtos->Count(); ++k) {
            const BIC_PrototypeStructure& u = s.PRTOS().Item(k);
            const uint32_t avail = uint32_t(u.Availability);
            // Skips strategy entries and any unit another civilization may build: with five
            // civilizations and race 2, Availability 0b00110 is skipped and 0b00100 is kept.
            if (u.SameAs != -1 || (avail & all & ~bit)) continue;
            // A unit this civilization may not build is packed only when it is the king unit.
            if (!(avail & bit) && k != king) continue;
            // packed maps the scenario's index to the pack's place, so strategy entries below can
            // name their primary.
            packed[k] = int32_t(pack.units.size());
            packUnit(k, -1);
            // The unit's civilopedia key joins the keys that entries are chosen by.
            keys.push_back(trimmed(textOf(scenario, SectionId::PRTO, k, "ID")));
        }
        // A second pass, so every primary is packed before any strategy entry names it, as
        // decodeCivPack requires.
        for (int32_t k = 0; k < prtos->Count(); ++k) {
            const BIC_PrototypeStructure& u = s.PRTOS().Item(k);
            if (u.SameAs == -1 || !packed.count(u.SameAs)) continue;
            packUnit(k, packed[u.SameAs]);
        }
    }
    // Records with no ID add no key, so belongsTo is never asked about an empty one.
    std::erase_if(keys, [](const std::string& k) { return k.empty(); });

    // The records are packed even without a game folder; only text and art are left out.
    if (roots.empty()) {
        out.notes.push_back("no game folder: no civilopedia entries or art files packed");
        return out;
    }
    std::set<std::string> taken;
    // file 0 is Civilopedia.txt and 1 PediaIcons.txt, in kTextFiles order.
    for (uint32_t file = 0; file < 2; ++file) {
        const fs::path p = findScenarioFile(roots, kTextFiles[file]);
        if (p.empty()) {
            out.notes.push_back(std::string(kTextFiles[file]) + " not found: none of its entries packed");
            continue;
        }
        // The text is read within kTextLimit.
        const gametext::PediaText text = gametext::PediaText::parse(readInputText(p, kTextLimit));
        for (const gametext::PediaText::Entry& e : text.entries()) {
            const bool ours = std::any_of(keys.begin(), keys.end(), [&](const std::string& k) {
                // An entry is taken when it belongs to any key, with the key passed as both
                // arguments of belongsTo.
                return gametext::PediaText::belongsTo(e.key, k, k).has_value();
            });
            // taken keys on the file number and the lowercased key, so an entry that appears twice
            // in one file is packed once.
            if (!ours || !taken.insert(std::to_string(file) + lower(e.key)).second) continue;
            CivPack::TextEntry entry{file, e.key, {}};
            for (const gametext::TextLine& line : text.body(e.key)) entry.body.push_back(line.text);
            pack.entries.push_back(std::move(entry));
        }
    }
    // The art the entries name, as the reader takes it: what it would refuse is named and left out.
    const NamedArt named = namedArt(pack.entries);
    // Keyed by the folded game path, so two spellings of one file are packed once.
    std::map<std::string, fs::path> packedFiles;  // folded game path -> the file packed
    auto addFile = [&](const std::string& gamePath, const fs::path& p) {
        const auto [at, added] = packedFiles.try_emplace(folded(gamePath), p);
        if (!added) {
            // Two files Windows takes for one: the first is packed.
            if (at->second != p)
                out.notes.push_back(p.string() + " has the name of " + at->second.string() +
                                    " in other case: not packed");
            return;
        }
        // A path the reader would refuse becomes a note here instead of failing the whole export
        // later in encodeCivPack.
        try {
            checkArtPath(gamePath);
        } catch (const CivPackError& e) {
            out.notes.push_back(std::string(e.what()) + ": not packed");
            return;
        }
        // The file is read within kGameFileLimit and held whole in the pack.
        pack.files.push_back({gamePath, readInputText(p, kGameFileLimit)});
    };
    for (const std::string& pic : named.pictures) {
        const fs::path p = findScenarioFile(roots, pic);
        if (p.empty()) {
            out.notes.push_back(pic + " not found: not packed");
            continue;
        }
        addFile(pic, p);
    }
    for (const std::string& gamePath : named.folders) {
        const fs::path dir = findScenarioFile(roots, gamePath);
        std::error_code ec;
        // A folder that is missing or not a directory leaves that unit's art out.
        if (dir.empty() || !fs::is_directory(dir, ec)) {
            out.notes.push_back(gamePath + " not found: the unit's art not packed");
            continue;
        }
        std::vector<fs::path> inside;
        // Only the folder's own entries count; subfolders are passed over without a note.
        for (const auto& f : fs::directory_iterator(dir, ec)) {
            if (f.is_regular_file(ec))
                inside.push_back(f.path());
            else if (!f.is_directory(ec))
                out.notes.push_back(f.path().string() +
                                    " is not a plain file (a device, pipe or socket): not packed");
        }
        // Sorted, so the pack's order does not depend on the order the directory lists in.
        std::sort(inside.begin(), inside.end());
        for (const fs::path& f : inside) addFile(gamePath + "\\" + f.filename().string(), f);
    }
    int64_t total = 0;
    for (const CivPack::ArtFile& f : pack.files) total += int64_t(f.bytes.size());
    // The art is held to 1 MiB under the pack limit, leaving room for the records and text;
    // encodeCivPack still checks the whole.
    if (total > kCivPackLimit - 1024 * 1024)
        throw EditRefused("the art files of the civilization exceed what a pack holds (256 MiB)");
    return out;
}

// ---- import

namespace civpackio {

// A record appended through the references layer, which renumbers what follows it.
// `where` is told the index on the first run only: later redos put it in the same place.
template <class R>
std::unique_ptr<edit::Command> insertCommand(BIC2* s, SectionId id, R record, int32_t at, int32_t& where) {
    // made receives the Edit the insert returns, which the undo hands back to the scenario; both
    // closures share it, and the record, through shared pointers.
    auto made = std::make_shared<Edit>();
    auto rec = std::make_shared<RecordOf<R>>(std::move(record));
    auto c = edit::makeCommand(
        "Insert", [s, id, at, made, rec] { *made = s->section(id)->insertRecord(at, *rec); },
        [s, made] { s->undo(*made); });
    // Run once here so the caller learns the index at once; the caller stores the command as
    // already run.
    c->redo();
    where = made->index;
    return c;
}

// A record of a collection changed in place: the whole record before and after.
template <class C, class F>
std::unique_ptr<edit::Command> changeCommand(C& collection, int32_t index, F&& change) {
    // The before image is taken when the command is made, so it must be made only after every
    // earlier command has run.
    auto before = std::make_shared<typename C::Record>(collection.Item(index));
    auto after = std::make_shared<typename C::Record>(*before);
    change(*after);
    C* c = &collection;
    return edit::makeCommand(
        "Change", [c, index, after] { c->Item(index) = *after; },
        [c, index, before] { c->Item(index) = *before; });
}

// Where a reference of the pack points in the target.
struct Target {
    // Both fields -1: the reference is set to none.
    int32_t index = -1;     // a record of the target
    int32_t packUnit = -1;  // else a unit of the pack
};

// Where the pack's art files are, or are to go, below the scenario's folders. Each folder is looked
// up and read once, so that a pack of many files takes time in proportion to them; folders are
// matched without case, and one the pack spells two ways is one folder, as on Windows.
class ArtFolders {
public:
    // Holds a reference to roots, which must outlive this object.
    ArtFolders(const std::vector<fs::path>& roots, fs::path base) : roots_(roots), base_(std::move(base)) {}

    // The file in the first folder of the roots that has it, as findScenarioFile finds it; empty: none.
    fs::path find(const std::string& gamePath) {
        // Roots are tried in order, each through its cached listing of the folder.
        const auto [folder, name] = split(gamePath);
        for (const Listing& l : listings(folder)) {
            // Where the platform tells case apart, an exact name is preferred to one that matches
            // only without case.
            if (!platform::namesIgnoreCase() && l.exact.count(name))
                return l.dir / platform::pathFromUtf8(name);
            // Otherwise the match without case, in ASCII.
            if (auto it = l.byLower.find(lower(name)); it != l.byLower.end()) return l.dir / it->second;
        }
        return {};
    }

    // Where a file none of the roots has is written: in its folder below the base.
    fs::path place(const std::string& gamePath) {
        const auto [folder, name] = split(gamePath);
        auto it = placed_.find(folded(folder));
        if (it == placed_.end())
            it = placed_.emplace(folded(folder), gamepaths::resolveGamePath(base_, folder)).first;
        return it->second / platform::pathFromUtf8(name);
    }

private:
    // One root's copy of a folder: its names as they are and by lower case.
    struct Listing {
        fs::path dir;
        std::set<std::string> exact;
        std::map<std::string, fs::path> byLower;  // the first name in order, as the resolver takes it
    };

    // Splits at the last backslash into folder and file name.
    static std::pair<std::string, std::string> split(const std::string& gamePath) {
        const size_t slash = gamePath.rfind('\\');
        return {gamePath.substr(0, slash), gamePath.substr(slash + 1)};
    }

    const std::vector<Listing>& listings(const std::string& folder) {
        // Cached by folded folder name, so each folder is listed once however many files the pack
        // puts in it.
        auto [it, fresh] = listed_.try_emplace(folded(folder));
        if (!fresh) return it->second;
        for (const fs::path& root : roots_) {
            Listing l{gamepaths::resolveGamePath(root, folder), {}, {}};
            std::error_code ec;
            // A root that lacks the folder adds no listing.
            if (!fs::is_directory(l.dir, ec)) continue;
            // Stops at the first iteration error instead of throwing; whatever was listed by then
            // stays.
            for (fs::directory_iterator d(l.dir, ec), end; !ec && d != end; d.increment(ec)) {
                const fs::path name = d->path().filename();
                const std::string utf8 = platform::utf8Of(name);
                l.exact.insert(utf8);
                auto [at, added] = l.byLower.try_emplace(lower(utf8), name);
                // Of names that differ only in case, the smallest is kept, so A.pcx wins over
                // a.pcx.
                if (!added && name < at->second) at->second = name;
            }
            it->second.push_back(std::move(l));
        }
        return it->second;
    }

    // A reference, not a copy: the caller's vector must stay alive.
    const std::vector<fs::path>& roots_;
    fs::path base_;
    // Both maps are keyed by folded folder names.
    std::map<std::string, std::vector<Listing>> listed_;
    std::map<std::string, fs::path> placed_;
};

// The reference fields of a unit that are lists: entries that name nothing are left out of them.
bool inUnitList(const std::string& field) {
    // Prefix match, so each element such as PRTOTelepads[2] counts.
    for (const char* list : {"PRTOTelepads[", "StealthTargets[", "BLDGTelepads["})
        if (field.rfind(list, 0) == 0) return true;
    return false;
}

}  // namespace civpackio

std::unique_ptr<edit::Command> importCivPackCommand(BIC2& scenario, GameFiles* files, CivPack pack,
                                                    const GameTree& tree,
                                                    std::shared_ptr<CivPackOutcome> outcome) {
    using namespace civpackio;
    // Without an outcome from the caller, one is made that only the command sees.
    if (!outcome) outcome = std::make_shared<CivPackOutcome>();
    BicSection* races = scenario.section(SectionId::RACE);
    if (!races || !races->isValid()) throw EditRefused("Import a civilization: the file has no section RACE");
    const int32_t r = races->Count();
    // The new civilization takes index r and bit 1 << r in the units' Availability, so 32
    // civilizations already leave no bit for it.
    if (r >= 32)
        throw EditRefused(
            "Import a civilization: the file has " + std::to_string(r) +
            " civilizations and a unit's Availability has bits for 32 only: no room for 1 more");
    const ScenarioVersion from(pack.verMajor, pack.verMinor);
    const ScenarioVersion v = scenario.formatVersion();
    // Refused unless the pack's civilization fits this file's version byte for byte.
    BIC_RaceStructure civ = recordFrom<BIC_RaceStructure>(pack.race, from, v, "the pack's civilization");
    const std::string civName = textOf(civ, v, "Name");
    const std::string what = "Import " + civName;
    const std::string civKey = trimmed(textOf(civ, v, "ID"));
    // Names and keys are compared without case in ASCII; an empty ID is not compared.
    for (int32_t k = 0; k < r; ++k) {
        if (lower(textOf(scenario, SectionId::RACE, k, "Name")) == lower(civName))
            throw EditRefused(what + ": RACE[" + std::to_string(k) + "] has that name already");
        if (!civKey.empty() && lower(trimmed(textOf(scenario, SectionId::RACE, k, "ID"))) == lower(civKey))
            throw EditRefused(what + ": RACE[" + std::to_string(k) + "] has the civilopedia key " + civKey +
                              " already");
    }
    const bool haveUnits = scenario.section(SectionId::PRTO) && scenario.section(SectionId::PRTO)->isValid();
    // Units need PRTO, but a pack without units imports into a file without it.
    if (!pack.units.empty() && !haveUnits)
        throw EditRefused(what + ": the file has no section PRTO for its units");

    std::vector<BIC_PrototypeStructure> units;
    std::vector<int32_t> reuse(pack.units.size(), -1);
    std::map<std::string, int32_t> packUnitByName;
    for (size_t i = 0; i < pack.units.size(); ++i) {
        units.push_back(recordFrom<BIC_PrototypeStructure>(pack.units[i].record, from, v,
                                                           "the pack's unit " + std::to_string(i)));
        // Only primaries are matched by name; strategy entries follow their primary.
        if (pack.units[i].primary != -1) continue;
        const std::string name = textOf(units.back(), v, "Name");
        // emplace keeps the first pack unit of a name.
        packUnitByName.emplace(lower(name), int32_t(i));
        // A primary the file already has by name is reused, and its strategy entries are not
        // imported.
        reuse[i] = findByName(scenario, SectionId::PRTO, name);
        if (reuse[i] >= 0)
            outcome->notes.push_back("the file has the unit " + name + " already (PRTO[" +
                                     std::to_string(reuse[i]) + "]): taken instead of the pack's");
    }

    // The pack's references, found by name.
    std::map<std::pair<uint32_t, std::string>, Target> targets;
    std::set<std::string> missing;
    for (const CivPack::Reference& ref : pack.references) {
        Target t;
        // Relies on the tag being one that decodeCivPack accepts.
        const SectionId id = *sectionIdOfTag(ref.tag);
        // A unit reference is matched against the pack's own primaries by name first; when that
        // unit is reused, it points at the file's unit.
        if (id == SectionId::PRTO && packUnitByName.count(lower(ref.name))) {
            const int32_t u = packUnitByName[lower(ref.name)];
            if (reuse[size_t(u)] >= 0)
                t.index = reuse[size_t(u)];
            else
                t.packUnit = u;
        } else {
            t.index = findByName(scenario, id, ref.name);
            // A name the file lacks becomes -1, with one note for each distinct section and name.
            if (t.index < 0) missing.insert(ref.tag + " " + ref.name);
        }
        // Keyed by record number and field name, as collectReferences stored them.
        targets[{ref.record, ref.field}] = t;
    }
    for (const std::string& m : missing) outcome->notes.push_back("the file has no " + m + ": set to none");

    // Each record's references as the target numbers them; a unit of the pack is set once it is in.
    std::vector<std::pair<std::string, int32_t>> raceLater;
    std::vector<std::vector<std::pair<std::string, int32_t>>> unitLater(units.size());
    // Sets every reference of a record: to the file's index, or to -1 when it has no target or
    // points at a pack unit still to be inserted; such pack-unit fields outside lists are
    // remembered in later.
    auto remap = [&](auto& record, uint32_t which, std::vector<std::pair<std::string, int32_t>>& later) {
        std::vector<Field> fields = recordFields(record, v);
        for (Field* f : leafFields(fields)) {
            if (!f->isReference() || f->name == "SameAs" || f->integer() < 0) continue;
            auto it = targets.find({which, f->name});
            const Target t = it == targets.end() ? Target{} : it->second;
            // List entries pointing at pack units are not remembered: they become -1 like the rest
            // and are removed below.
            if (t.packUnit >= 0 && !inUnitList(f->name)) later.push_back({f->name, t.packUnit});
            f->setNumber(t.index);
        }
    };
    remap(civ, 0, raceLater);
    for (size_t i = 0; i < units.size(); ++i) {
        // Unit i is record i + 1, the export's numbering.
        remap(units[i], uint32_t(i + 1), unitLater[i]);
        BIC_PrototypeStructure& u = units[i];
        // The -1 entries are removed from the three lists and each count set to the new length:
        // {4, -1, 7} becomes {4, 7} with count 2.
        for (auto* list : {&u.PRTOTelepads, &u.StealthTargets, &u.BLDGTelepads}) std::erase(*list, -1);
        u.numPRTOTelepads = int32_t(u.PRTOTelepads.size());
        u.numStealthTargets = int32_t(u.StealthTargets.size());
        u.numBLDGTelepads = int32_t(u.BLDGTelepads.size());
        // The pack's bit 0 becomes the new civilization's bit: with r = 5, Availability 1 becomes
        // 32.
        u.Availability = (u.Availability & 1) ? int32_t(1u << r) : 0;
    }
    uint32_t used = 0;
    // The colours the existing civilizations use are gathered so the new one gets a free one.
    for (int32_t k = 0; k < r; ++k) used |= uniqueColorBit(scenario.RACES().Item(k).UniqueColor);
    // Counter is its index, r, as it is appended last.
    civ.Counter = r;
    civ.UniqueColor = AllocateUniqueColor(used);

    // The game's files.
    std::vector<FileChange> changes;
    std::vector<fs::path> folders;
    // Without game files or roots, only the records are imported.
    if (!files || tree.roots.empty()) {
        if (!pack.entries.empty() || !pack.files.empty())
            outcome->notes.push_back("no game folder: civilopedia entries and art files not added");
    } else {
        std::map<fs::path, size_t> changed;  // path -> its place in changes
        // One FileChange per path: a later change to the same path replaces only the after bytes,
        // so before stays what was read first.
        auto change = [&](const fs::path& p, std::string bytes) {
            if (auto it = changed.find(p); it != changed.end()) {
                changes[it->second].after = std::move(bytes);
                return;
            }
            std::optional<std::string> before;
            try {
                // A read error refuses the import before anything has changed.
                before = files->read(p);
            } catch (const std::runtime_error& e) {
                throw EditRefused(what + ": " + e.what());
            }
            changed.emplace(p, changes.size());
            changes.push_back({p, std::move(before), std::move(bytes)});
        };
        fs::path base;
        for (uint32_t file = 0; file < 2; ++file) {
            std::vector<const CivPack::TextEntry*> mine;
            for (const CivPack::TextEntry& e : pack.entries)
                if (e.file == file) mine.push_back(&e);
            const fs::path p = findScenarioFile(tree.roots, kTextFiles[file]);
            // The scenario folder is taken as two levels above Civilopedia.txt, the folder holding
            // Text; new art goes below it.
            if (file == 0 && !p.empty()) base = p.parent_path().parent_path();
            // The path is looked up even for a file with no entries, because it sets the base.
            if (mine.empty()) continue;
            std::optional<std::string> bytes;
            try {
                if (!p.empty()) bytes = files->read(p);
            } catch (const std::runtime_error& e) {
                throw EditRefused(what + ": " + e.what());
            }
            if (!bytes) {
                outcome->notes.push_back(std::string(kTextFiles[file]) +
                                         " not found: " + std::to_string(mine.size()) + " entries not added");
                continue;
            }
            gametext::PediaText text = gametext::PediaText::parse(*bytes);
            int kept = 0;
            for (const CivPack::TextEntry* e : mine) {
                // An entry the file already has is kept as it is, and the pack's body is dropped.
                if (text.contains(e->key)) {
                    ++kept;
                    continue;
                }
                try {
                    text.insertEntry(e->key, e->body);
                } catch (const std::exception& ex) {
                    throw EditRefused(what + ": " + p.string() + ": " + ex.what());
                }
            }
            if (kept)
                outcome->notes.push_back(p.string() + " has " + std::to_string(kept) +
                                         " of the entries already: kept as they are");
            // The text file is rewritten only when at least one entry was added.
            if (size_t(kept) < mine.size()) change(p, text.bytes());
        }
        // Without a Civilopedia.txt, new art goes below the first root.
        if (base.empty()) base = tree.roots.front();
        ArtFolders art(tree.roots, base);
        std::set<fs::path> made;
        for (CivPack::ArtFile& f : pack.files) {
            // A file already present in any root is left alone, with a note only when its contents
            // differ.
            const fs::path there = art.find(f.path);
            if (!there.empty()) {
                std::optional<std::string> now;
                try {
                    now = files->read(there);
                } catch (const std::runtime_error& e) {
                    throw EditRefused(what + ": " + e.what());
                }
                if (now && *now != f.bytes)
                    outcome->notes.push_back(there.string() + " is there already: kept as it is");
                continue;
            }
            const fs::path p = art.place(f.path);
            const fs::path dir = p.parent_path();
            std::error_code ec;
            // A folder is recorded as new once, and only when it does not exist yet.
            if (made.insert(dir).second && !fs::is_directory(dir, ec)) folders.push_back(dir);
            // The pack's bytes go to the edit: a large file is held once.
            change(p, std::move(f.bytes));
        }
        // The outcome lists the paths to be written and the folders to be made before the command
        // has run.
        for (const FileChange& c : changes) outcome->changedFiles.push_back(c.path);
        outcome->newFolders = folders;
    }

    // build copies everything it needs and keeps a pointer to the scenario, so it holds nothing of
    // this function's locals.
    BIC2* s = &scenario;
    std::vector<int32_t> primaryOf;  // each unit's pack.units[i].primary
    for (const CivPack::Unit& u : pack.units) primaryOf.push_back(u.primary);
    auto build = [s, r, civ, units, reuse, primaryOf, raceLater, unitLater,
                  outcome](std::vector<std::unique_ptr<edit::Command>>& done) {
        // run builds and then runs each change at once, so the next changeCommand takes its before
        // image from the state after it.
        auto run = [&done](std::unique_ptr<edit::Command> c) {
            c->redo();
            done.push_back(std::move(c));
        };
        // An insert has run once when it is made.
        auto ran = [&done](std::unique_ptr<edit::Command> c) { done.push_back(std::move(c)); };
        const ScenarioVersion v = s->formatVersion();
        // The new civilization's bit; r is below 32.
        const uint32_t bit = 1u << r;
        // Cleared so that a repeated build does not list units twice.
        outcome->units.clear();
        // Which units every civilization but the barbarians may build, before the new one is there.
        std::vector<int32_t> common;
        // Needs at least one civilization besides the barbarians.
        if (r >= 2 && s->section(SectionId::PRTO) && s->section(SectionId::PRTO)->isValid()) {
            // Bits 1 to r - 1: with r = 4 that is 0b1110, and a unit whose Availability holds all
            // of them gets the new bit too.
            const uint32_t others = ((r >= 32 ? 0u : (1u << r)) - 1) & ~1u;
            for (int32_t k = 0; k < s->PRTOS().Count(); ++k)
                if ((uint32_t(s->PRTOS().Item(k).Availability) & others) == others) common.push_back(k);
        }
        int32_t at = -1;
        // The civilization is appended; at receives its index.
        ran(insertCommand(s, SectionId::RACE, civ, -1, at));
        outcome->race = at;
        for (int32_t k : common) {
            run(changeCommand(s->PRTOS(), k, [bit](BIC_PrototypeStructure& u) {
                u.Availability = int32_t(uint32_t(u.Availability) | bit);
            }));
        }
        std::vector<int32_t> placed(units.size(), -1);
        for (size_t i = 0; i < units.size(); ++i) {
            if (primaryOf[i] != -1) continue;
            // A reused unit gets the new bit only when the pack's copy was available to the
            // civilization.
            if (reuse[i] >= 0) {
                placed[i] = reuse[i];
                if (units[i].Availability != 0)
                    run(changeCommand(s->PRTOS(), reuse[i], [bit](BIC_PrototypeStructure& u) {
                        u.Availability = int32_t(uint32_t(u.Availability) | bit);
                    }));
                continue;
            }
            // placed[i] receives the new unit's index.
            ran(insertCommand(s, SectionId::PRTO, units[i], -1, placed[i]));
            outcome->units.push_back(placed[i]);
        }
        for (size_t i = 0; i < units.size(); ++i) {
            const int32_t primary = primaryOf[i];
            // Strategy entries of reused primaries are dropped; the rest go at the end, pointing
            // at their primary's new index.
            if (primary == -1 || reuse[size_t(primary)] >= 0) continue;
            BIC_PrototypeStructure entry = units[i];
            entry.SameAs = placed[size_t(primary)];
            ran(insertCommand(s, SectionId::PRTO, std::move(entry), s->PRTOS().Count(), placed[i]));
        }
        // References to the pack's own units, now that they have their places.
        auto setLater = [&](auto& collection, int32_t index,
                            const std::vector<std::pair<std::string, int32_t>>& later) {
            // Nothing to do without deferred references or a place.
            if (later.empty() || index < 0) return;
            std::vector<std::pair<std::string, int32_t>> values;
            // Pack unit numbers become the places they were given above.
            for (const auto& [field, unit] : later) values.push_back({field, placed[size_t(unit)]});
            run(changeCommand(collection, index, [values, v](auto& record) {
                std::vector<Field> fields = recordFields(record, v);
                for (const auto& [field, value] : values)
                    if (Field* f = findField(fields, field)) f->setNumber(value);
            }));
        };
        setLater(s->RACES(), at, raceLater);
        // Only for records actually inserted; a reused unit keeps its own references.
        for (size_t i = 0; i < units.size(); ++i)
            if (reuse[i] < 0 && (primaryOf[i] == -1 || reuse[size_t(primaryOf[i])] < 0))
                setLater(s->PRTOS(), placed[i], unitLater[i]);
        // A place among the civilizations a player may choose, where the file names them.
        if (const BicSection* game = s->section(SectionId::GAME);
            game && game->isValid() && game->Count() > 0 && s->GAMES().Item(0).NumPlayableCivs > 0) {
            // Appended as the last playable civilization, by its new index.
            run(changeCommand(s->GAMES(), 0, [at](BIC_GameStructure& g) {
                // The alliances share the count (Conquests files).
                const bool alliances = g.AllianceID.size() == size_t(g.NumPlayableCivs);
                g.PlayableCiv.push_back(at);
                // An alliance list of the same length grows with it, the new entry in alliance 0;
                // a list of another length is left alone.
                if (alliances) g.AllianceID.push_back(0);
                ++g.NumPlayableCivs;
            }));
        }
    };
    // build, the file changes and the new folders go into one FilesCommand named what.
    return std::make_unique<FilesCommand>(what, std::move(build), files, std::move(changes),
                                          std::move(folders));
}

CivPackOutcome importCivPack(CopyDocument& doc, CivPack pack, const GameTree& tree) {
    auto outcome = std::make_shared<CivPackOutcome>();
    // Game files are passed only when the tree has roots; the outcome is filled as the command
    // runs and is copied out afterwards.
    doc.apply(importCivPackCommand(doc.model(), tree.roots.empty() ? nullptr : &doc.gameFiles(),
                                   std::move(pack), tree, outcome));
    return *outcome;
}

}  // namespace vorn::copytool
