/*
 * Reads and writes the diplomacy file: an 8-byte magic, a little-endian int32 version, then tagged
 * sections, DEAL for deals and, from version 2, RELA for relations. Reading goes through a
 * bounds-checked Cursor, and every malformed detail throws Refused. readCdd catches it once and
 * turns it into a popup number and a detail text, leaving `out` as it was. writeCdd emits the same
 * layout, with each relation at record length kRelationRecordLength.
 */
#include "ops/diplomacy/cdd_file.h"

#include <cstring>
#include <string_view>

#include "core/popup_numbers.h"

namespace vorn::diplomacy {

namespace {

// Fewest bytes of one deal: two parties of two int32s plus the item count, 5 × 4 = 20.
constexpr size_t kDealFixed = 20;
// One item: kind, data1 and data2 as int32s.
constexpr size_t kItemSize = 12;
// Fixed part of a relation after its length: two parties (16), the contact byte (1) and
// refuseContact (4), 21 in all.
constexpr size_t kRelationFixed = 21;

// Refuses the file: thrown inside the reader, caught at its top.
struct Refused {
    // The popup number shown to the user; detail carries the offset or index.
    int popup;
    std::string detail;
};

class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> b) : bytes_(b) {}

    size_t left() const { return bytes_.size() - at_; }
    size_t offset() const { return at_; }
    bool atEnd() const { return at_ >= bytes_.size(); }

    // Every read checks first, so a cut-short file becomes a Refused instead of a read past the
    // span.
    void need(size_t n, const char* what) const {
        if (left() < n)
            throw Refused{popup::kDiplomacyVersion, std::string(what) + " at offset " + std::to_string(at_) +
                                                        " runs past the end of the file"};
    }
    // Assembles little-endian bytes by hand, independent of host byte order: 01 00 00 00 gives 1.
    int32_t i32(const char* what) {
        need(4, what);
        const uint8_t* p = bytes_.data() + at_;
        at_ += 4;
        return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    }
    uint8_t u8(const char* what) {
        need(1, what);
        return bytes_[at_++];
    }
    std::string_view text(size_t n, const char* what) {
        need(n, what);
        std::string_view v(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        return v;
    }
    // Unchecked; its only caller passes a rest bounded by a record length already checked against
    // left().
    void skip(size_t n) { at_ += n; }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

// A count of records of at least `minSize` bytes each must fit into what is left of the file.
size_t checkedCount(Cursor& c, const char* what, size_t minSize) {
    // Checks the count against the bytes left before any vector grows, so 0x7fffffff in a short
    // file is refused. The product is taken in uint64_t so it cannot wrap.
    const size_t at = c.offset();
    const int32_t n = c.i32(what);
    if (n < 0)
        throw Refused{popup::kDiplomacyVersion,
                      std::string(what) + " at offset " + std::to_string(at) + " is negative"};
    if (uint64_t(n) * minSize > c.left())
        throw Refused{popup::kDiplomacyVersion, std::string(what) + " " + std::to_string(n) + " at offset " +
                                                    std::to_string(at) + " is more than the file holds"};
    return size_t(n);
}

// Two int32s, type then number, in the order writeCdd puts them.
Party readParty(Cursor& c) {
    Party p;
    p.type = c.i32("a party type");
    p.number = c.i32("a party number");
    return p;
}

void refuseSelf(const Party& a, const Party& b, const char* what, size_t index) {
    if (a == b)
        throw Refused{popup::kDiplomacyVersion,
                      std::string(what) + " " + std::to_string(index) + " is between a party and itself"};
}

void readDeals(Cursor& c, std::vector<Deal>& deals) {
    const size_t n = checkedCount(c, "the number of deals", kDealFixed);
    for (size_t i = 0; i < n; ++i) {
        Deal d;
        d.a = readParty(c);
        d.b = readParty(c);
        // deals.size() indexes the whole list, so a second DEAL section appends and keeps
        // counting.
        refuseSelf(d.a, d.b, "deal", deals.size());
        const int32_t items = c.i32("the item count of a deal");
        // Zero or negative counts read as no items; positive counts must fit in the bytes left, 12
        // each.
        if (items > 0) {
            if (uint64_t(items) * kItemSize > c.left())
                throw Refused{popup::kDiplomacyVersion, "deal " + std::to_string(deals.size()) + " has " +
                                                            std::to_string(items) +
                                                            " items, more than the file holds"};
            d.items.resize(size_t(items));
            for (DealItem& item : d.items) {
                item.kind = c.i32("a deal item");
                item.data1 = c.i32("a deal item");
                item.data2 = c.i32("a deal item");
            }
        }
        deals.push_back(std::move(d));
    }
}

void readRelations(Cursor& c, std::vector<Relation>& relations, Diagnostics& diag) {
    // A record is its length and at least the fixed fields.
    const size_t n = checkedCount(c, "the number of relations", 4 + kRelationFixed);
    for (size_t i = 0; i < n; ++i) {
        // The length covers the record after its own four bytes; under 21 or past the file it is
        // refused.
        const int32_t length = c.i32("the length of a relation record");
        if (length < int32_t(kRelationFixed) || size_t(length) > c.left())
            throw Refused{popup::kDiplomacyVersion, "relation " + std::to_string(relations.size()) +
                                                        " has a record length of " + std::to_string(length)};
        Relation r;
        r.a = readParty(c);
        r.b = readParty(c);
        refuseSelf(r.a, r.b, "relation", relations.size());
        r.contact = c.u8("a relation");
        r.refuseContact = c.i32("a relation");
        // Length 25 also reads warWeariness; 21 leaves it at its default; 30 reads it and skips 5
        // bytes with a log line.
        size_t rest = size_t(length) - kRelationFixed;
        if (rest >= 4) {
            r.warWeariness = c.i32("a relation");
            rest -= 4;
        }
        if (rest > 0) {
            diag.sessionLog(LogCategory::IO, "UNKNOWN LENGTH in RELA section: " + std::to_string(rest) +
                                                 " bytes skipped in relation " +
                                                 std::to_string(relations.size()));
            c.skip(rest);
        }
        relations.push_back(r);
    }
}

void put32(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = uint32_t(v);
    out.insert(out.end(), {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)});
}

void putTag(std::vector<uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

}  // namespace

bool readCdd(std::span<const uint8_t> bytes, DiplomacyData& out, CddError& error, Diagnostics& diag) {
    try {
        Cursor c(bytes);
        // Checked before any read, so a short file is reported as no diplomacy file, not as a
        // version problem.
        if (bytes.size() < 20)
            throw Refused{popup::kNotDiplomacyFile, "the file is shorter than a header (20 bytes)"};
        if (c.text(8, "the header") != std::string_view(kCddMagic, 8))
            throw Refused{popup::kNotDiplomacyFile, "the file does not begin with VORNDPLO"};
        DiplomacyData data;
        data.version = c.i32("the version");
        // Only versions 1 and 2 are accepted.
        if (data.version < 1 || data.version >= 3)
            throw Refused{popup::kDiplomacyVersion,
                          "version " + std::to_string(data.version) + " is not 1 or 2"};
        // Sections follow in any order up to the exact end; a partial tag is refused by text().
        while (!c.atEnd()) {
            const size_t at = c.offset();
            const std::string_view tag = c.text(4, "a section tag");
            if (tag == "DEAL") {
                readDeals(c, data.deals);
            } else if (tag == "RELA") {
                if (data.version < 2)
                    throw Refused{popup::kDiplomacyVersion, "a version 1 file holds a RELA section"};
                readRelations(c, data.relations, diag);
            } else {
                std::string shown;
                // Tag bytes outside printable ASCII show as '?' in the message.
                for (char ch : tag) shown += (ch >= 0x20 && ch < 0x7f) ? ch : '?';
                throw Refused{popup::kDiplomacyVersion,
                              "unknown section \"" + shown + "\" at offset " + std::to_string(at)};
            }
        }
        // Assigned only after the whole file has been read.
        out = std::move(data);
        return true;
    } catch (Refused& r) {
        error.popup = r.popup;
        error.detail = std::move(r.detail);
        return false;
    }
}

std::vector<uint8_t> writeCdd(const DiplomacyData& data) {
    // A version 1 output holds only DEAL, so it passes readCdd's RELA check when read back.
    std::vector<uint8_t> out(kCddMagic, kCddMagic + 8);
    put32(out, data.version);
    putTag(out, "DEAL");
    put32(out, int32_t(data.deals.size()));
    for (const Deal& d : data.deals) {
        // The field order matches readDeals.
        for (int32_t v : {d.a.type, d.a.number, d.b.type, d.b.number, int32_t(d.items.size())}) put32(out, v);
        for (const DealItem& item : d.items)
            for (int32_t v : {item.kind, item.data1, item.data2}) put32(out, v);
    }
    if (data.version >= 2) {
        putTag(out, "RELA");
        put32(out, int32_t(data.relations.size()));
        for (const Relation& r : data.relations) {
            // Each relation gets kRelationRecordLength and exactly the fields readRelations reads,
            // with contact as one byte.
            for (int32_t v : {kRelationRecordLength, r.a.type, r.a.number, r.b.type, r.b.number})
                put32(out, v);
            out.push_back(r.contact);
            put32(out, r.refuseContact);
            put32(out, r.warWeariness);
        }
    }
    return out;
}

}  // namespace vorn::diplomacy
