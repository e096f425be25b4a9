/*
 * Reads the text registry files of a Wine prefix into a map of keys, each holding a map of values,
 * and keeps only the requested keys. load streams the file in 64 KiB pieces and parse splits a
 * string; both feed each line in order to RegFile::Parser and then call finish, so a hex value
 * still open at the last line is stored. The parser keeps the current section and, for hex data
 * continued over lines ending in a backslash, the open value between calls. String bodies are
 * unescaped to UTF-16 and kept as little-endian bytes; text() and the look-ups turn them back to
 * UTF-8, with keys and names lower-cased.
 */
#include "gamepaths/wine_registry.h"

#include <fstream>
#include <optional>
#include <set>

#include "core/ansi.h"
#include "core/input_file.h"

namespace vorn::gamepaths {

namespace {

// Longest line and largest value we keep; a prefix's registry never comes near either.
constexpr size_t kMaxLine = size_t(1) << 20;
// A hex value that reaches this many bytes is dropped whole rather than cut short; string values
// are bounded only through kMaxLine.
constexpr size_t kMaxValueBytes = size_t(1) << 20;

// A code point above the BMP becomes a surrogate pair. For example, 0x1F600 less 0x10000 is
// 0xF600, which gives 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00. Any other value is written
// as one unit.
void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
        out += char16_t(cp);
    }
}

// One UTF-8 sequence at `i`; a byte that starts no valid sequence stands for itself (Latin-1), so
// an old prefix written in the local code page still reads.
char32_t decodeUtf8(std::string_view s, size_t& i) {
    unsigned char c = s[i];
    // The lead byte fixes the number of continuation bytes: F0 to F7 take three, E0 to EF two, and
    // C2 to DF one. C0, C1, 80 to BF and F8 to FF start no sequence.
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
    if (extra == 0 || i + extra >= s.size()) {
        ++i;
        return c;
    }
    // This keeps the payload bits of the lead byte, with a mask of 0x1F, 0x0F or 0x07. For
    // example, C3 A9 gives 0x03<<6 | 0x29 = 0xE9.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char d = s[i + k];
        // One bad continuation byte turns only the lead byte into a Latin-1 character, and the
        // scan resumes at the byte after it.
        if ((d & 0xC0) != 0x80) {
            ++i;
            return c;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    i += extra + 1;
    return cp;
}

std::string utf16ToUtf8(const std::u16string& u) {
    std::string out;
    for (size_t i = 0; i < u.size(); ++i) {
        char32_t cp = u[i];
        // A high surrogate followed by a low one joins into one code point; a lone surrogate goes
        // on to appendUtf8 as it is.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(out, cp);
    }
    return out;
}

// Plain text goes through decodeUtf8 one code point at a time. After a backslash come the named
// escapes, \x and octal; any other character stands for itself, so a doubled backslash gives one
// and a backslash-quote gives a quote. A backslash at the very end is dropped.
std::u16string unescapeToUtf16(std::string_view s) {
    std::u16string out;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '\\') {
            appendUtf16(out, decodeUtf8(s, i));
            continue;
        }
        if (++i >= s.size()) break;
        char c = s[i];
        switch (c) {
            case 'a':
                out += u'\a';
                ++i;
                continue;
            case 'b':
                out += u'\b';
                ++i;
                continue;
            case 'e':
                out += char16_t(0x1B);
                ++i;
                continue;
            case 'f':
                out += u'\f';
                ++i;
                continue;
            case 'n':
                out += u'\n';
                ++i;
                continue;
            case 'r':
                out += u'\r';
                ++i;
                continue;
            case 't':
                out += u'\t';
                ++i;
                continue;
            case 'v':
                out += u'\v';
                ++i;
                continue;
            default:
                break;
        }
        if (c == 'x') {
            ++i;
            unsigned v = 0;
            int n = 0;
            while (n < 4 && i < s.size() && hexDigit(s[i]) >= 0) v = v * 16 + hexDigit(s[i++]), ++n;
            if (n == 0)
                out += u'x';
            else
                out += char16_t(v);
            continue;
        }
        // Up to three octal digits are read, so "\101" gives 'A' (65); an '8' or '9' after the
        // backslash takes the generic path below and stands for itself.
        if (c >= '0' && c <= '7') {
            unsigned v = 0;
            int n = 0;
            while (n < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7') v = v * 8 + (s[i++] - '0'), ++n;
            out += char16_t(v);
            continue;
        }
        appendUtf16(out, decodeUtf8(s, i));
    }
    return out;
}

std::vector<uint8_t> utf16Bytes(const std::u16string& u, bool withNul) {
    std::vector<uint8_t> b;
    b.reserve((u.size() + 1) * 2);
    for (char16_t c : u) b.push_back(uint8_t(c & 0xFF)), b.push_back(uint8_t(c >> 8));
    if (withNul) b.push_back(0), b.push_back(0);
    return b;
}

// The body of a quoted item starting after its opening quote: up to the unescaped `close`.
std::optional<std::string_view> quotedBody(std::string_view s, size_t& i, char close) {
    // A backslash also skips the byte after it, so an escaped close does not end the body; on
    // success, i is left one past the close. With no close before the end, nothing is returned and
    // the callers ignore the line.
    size_t start = i;
    while (i < s.size()) {
        if (s[i] == '\\') {
            i += 2;
            continue;
        }
        if (s[i] == close) return s.substr(start, i++ - start);
        ++i;
    }
    return std::nullopt;
}

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    s = trimLeft(s);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::string unescapeRegString(std::string_view body) {
    return utf16ToUtf8(unescapeToUtf16(body));
}

// The bytes are read as UTF-16LE pairs up to the first zero unit, so for MultiSz only the first
// string comes back, and an odd last byte is ignored.
std::string RegFileValue::text() const {
    if (type != uint32_t(RegType::Sz) && type != uint32_t(RegType::ExpandSz) &&
        type != uint32_t(RegType::MultiSz))
        return {};
    std::u16string u;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (c == 0) break;
        u += c;
    }
    return utf16ToUtf8(u);
}

// Holds the state between lines: current_, the value map of the section being read (null outside a
// wanted section), and a hex value that is still open. Lines must arrive in file order, and
// finish() must follow the last one.
class RegFile::Parser {
public:
    Parser(RegFile& out, const std::vector<std::string>& wanted) : out_(out) {
        for (const std::string& k : wanted) wanted_.insert(normalKey(k));
    }

    void line(std::string_view l) {
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        // While a hex value continues, the whole line is hex data, whatever it starts with.
        if (pendingHex_) {
            continueHex(trim(l));
            return;
        }
        std::string_view t = trimLeft(l);
        if (t.empty() || t.front() == ';') return;
        if (t.front() == '#') {
            // Each "#arch=" line overwrites arch_, so the last one counts; any other '#' line is
            // skipped like a comment.
            if (t.substr(0, 6) == "#arch=") out_.arch_ = std::string(trim(t.substr(6)));
            return;
        }
        if (t.front() == '[') {
            size_t i = 1;
            auto body = quotedBody(t, i, ']');
            // This is reset before the header is checked, so the values after a malformed or
            // unwanted header go nowhere instead of into the previous key.
            current_ = nullptr;
            if (!body) return;
            std::string key = normalKey(unescapeRegString(*body));
            // A key that repeats in the file merges into one map, and a value set twice keeps the
            // later one.
            if (wanted_.empty() || wanted_.count(key)) current_ = &out_.keys_[key];
            return;
        }
        if (current_ && (t.front() == '"' || t.front() == '@')) valueLine(t);
    }

    void finish() {
        if (pendingHex_) endHex();
    }

private:
    // Separators as written in the file or by a caller; doubled backslashes of a file name collapse.
    static std::string normalKey(std::string_view k) {
        // For example, "\Software//Wine\\X\" becomes "software\wine\x": slashes turn into
        // backslashes, runs collapse, and the ends are stripped.
        std::string s;
        for (char c : k) {
            if (c == '/') c = '\\';
            if (c == '\\' && !s.empty() && s.back() == '\\') continue;
            s += c;
        }
        while (!s.empty() && s.back() == '\\') s.pop_back();
        while (!s.empty() && s.front() == '\\') s.erase(s.begin());
        return asciiLower(s);
    }

    void valueLine(std::string_view t) {
        size_t i = 0;
        std::string name;
        // The default value, written @, is stored under the empty name.
        if (t[0] == '@') {
            i = 1;
        } else {
            i = 1;
            auto body = quotedBody(t, i, '"');
            if (!body) return;
            name = unescapeRegString(*body);
        }
        std::string_view rest = trimLeft(t.substr(i));
        if (rest.empty() || rest.front() != '=') return;
        rest = trimLeft(rest.substr(1));
        RegFileValue v;
        if (!rest.empty() && rest.front() == '"') {
            stringValue(rest, uint32_t(RegType::Sz), name);
            return;
        }
        // The hex number in "str(N):" becomes the value's type; a number that is not hex gives 0.
        if (rest.substr(0, 4) == "str(") {
            size_t close = rest.find("):");
            if (close == std::string_view::npos) return;
            uint32_t type = parseHexType(rest.substr(4, close - 4));
            stringValue(trimLeft(rest.substr(close + 2)), type, name);
            return;
        }
        if (rest.substr(0, 6) == "dword:") {
            std::string_view h = trim(rest.substr(6));
            // At most eight hex digits fit in 32 bits; more digits or a non-hex digit drops the
            // value. The bytes are stored low byte first, so "dword:00000102" gives 02 01 00 00.
            if (h.empty() || h.size() > 8) return;
            uint32_t d = 0;
            for (char c : h) {
                if (hexDigit(c) < 0) return;
                d = d * 16 + uint32_t(hexDigit(c));
            }
            v.type = uint32_t(RegType::Dword);
            v.data = {uint8_t(d), uint8_t(d >> 8), uint8_t(d >> 16), uint8_t(d >> 24)};
            store(name, std::move(v));
            return;
        }
        if (rest.substr(0, 3) == "hex") {
            uint32_t type = uint32_t(RegType::Binary);
            size_t colon = rest.find(':');
            if (colon == std::string_view::npos) return;
            // A colon past position 3 means "hex(N):" with the type in parentheses; plain "hex:"
            // is REG_BINARY.
            if (colon > 3) {
                if (rest[3] != '(' || rest[colon - 1] != ')') return;
                type = parseHexType(rest.substr(4, colon - 5));
            }
            // Nothing is stored yet: continueHex stores the value at once unless the line ends in
            // a backslash, and otherwise the following lines carry on.
            pendingHex_ = true;
            hexName_ = name;
            hexValue_ = RegFileValue{type, {}};
            hexBad_ = false;
            continueHex(trim(rest.substr(colon + 1)));
        }
    }

    static uint32_t parseHexType(std::string_view h) {
        uint32_t t = 0;
        for (char c : h) {
            if (hexDigit(c) < 0) return 0;
            t = t * 16 + uint32_t(hexDigit(c));
        }
        return t;
    }

    void stringValue(std::string_view rest, uint32_t type, const std::string& name) {
        if (rest.empty() || rest.front() != '"') return;
        size_t i = 1;
        auto body = quotedBody(rest, i, '"');
        if (!body) return;
        RegFileValue v;
        v.type = type;
        v.data = utf16Bytes(unescapeToUtf16(*body), true);
        store(name, std::move(v));
    }

    void continueHex(std::string_view t) {
        bool more = !t.empty() && t.back() == '\\';
        if (more) t.remove_suffix(1);
        size_t i = 0;
        while (i < t.size()) {
            while (i < t.size() && (t[i] == ',' || t[i] == ' ' || t[i] == '\t')) ++i;
            if (i >= t.size()) break;
            // Each byte must be two hex digits. A stray character marks the whole value bad, so it
            // is not stored, but the continuation lines after it are still consumed.
            if (i + 1 >= t.size() || hexDigit(t[i]) < 0 || hexDigit(t[i + 1]) < 0) {
                hexBad_ = true;
                break;
            }
            if (hexValue_.data.size() >= kMaxValueBytes) {
                hexBad_ = true;
                break;
            }
            hexValue_.data.push_back(uint8_t(hexDigit(t[i]) * 16 + hexDigit(t[i + 1])));
            i += 2;
        }
        if (!more) endHex();
    }

    void endHex() {
        pendingHex_ = false;
        if (!hexBad_) store(hexName_, std::move(hexValue_));
        hexValue_ = {};
    }

    void store(const std::string& name, RegFileValue v) {
        // Outside a wanted section current_ is null and the value is dropped; the name is
        // lower-cased for look-ups that ignore case.
        if (current_) (*current_)[asciiLower(name)] = std::move(v);
    }

    RegFile& out_;
    std::set<std::string> wanted_;
    std::map<std::string, RegFileValue>* current_ = nullptr;
    bool pendingHex_ = false;
    bool hexBad_ = false;
    std::string hexName_;
    RegFileValue hexValue_;

    friend class RegFile;
};

RegFile RegFile::parse(std::string_view text, const std::vector<std::string>& wanted) {
    RegFile f;
    Parser p(f, wanted);
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view l = text.substr(0, nl);
        if (l.size() <= kMaxLine) p.line(l);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    p.finish();
    return f;
}

RegFile RegFile::load(const std::filesystem::path& file, const std::vector<std::string>& wanted) {
    RegFile f;
    // Read in pieces below, so any size will do; but a pipe would block the search for the game.
    if (isThereButNoFile(file)) return f;
    std::ifstream in(file, std::ios::binary);
    if (!in) return f;
    Parser p(f, wanted);
    std::string line;
    char buf[64 * 1024];
    bool overlong = false;
    // Lines are read in pieces so that a damaged file without line ends cannot grow one string
    // beyond kMaxLine.
    while (in) {
        in.read(buf, sizeof buf);
        std::streamsize got = in.gcount();
        for (std::streamsize k = 0; k < got; ++k) {
            char c = buf[k];
            if (c == '\n') {
                if (!overlong) p.line(line);
                line.clear();
                overlong = false;
            } else if (!overlong) {
                // The first line to pass kMaxLine is dropped: its bytes are freed and the rest up
                // to the next newline is skipped.
                if (line.size() >= kMaxLine) {
                    overlong = true;
                    line.clear();
                } else {
                    line += c;
                }
            }
        }
    }
    // A last line without a newline is still parsed.
    if (!overlong && !line.empty()) p.line(line);
    p.finish();
    return f;
}

bool RegFile::hasKey(std::string_view key) const {
    // The caller's key is normalized as the file's keys were, so "SOFTWARE/Wine/" finds
    // "Software\Wine".
    return keys_.count(Parser::normalKey(key)) != 0;
}

const RegFileValue* RegFile::value(std::string_view key, std::string_view name) const {
    auto k = keys_.find(Parser::normalKey(key));
    if (k == keys_.end()) return nullptr;
    auto v = k->second.find(asciiLower(name));
    return v == k->second.end() ? nullptr : &v->second;
}

}  // namespace vorn::gamepaths
