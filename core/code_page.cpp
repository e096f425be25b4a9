/*
 * Converts the game's stored text bytes to and from UTF-8 for one code page. Without a system
 * converter, a CodePage uses the built-in Windows-1252 functions ansiToUtf8 and ansiByte. Any
 * other number gets a platform SystemCodec, which find accepts only when ASCII passes through it
 * unchanged both ways. encode refuses text the page cannot hold or that does not read back as
 * typed. encodeForField adds the field's size limit, refusing the text or cutting it between
 * characters.
 */
#include "core/code_page.h"

#include <cstdio>
#include <vector>

#include "core/ansi.h"
#include "core/platform/system_codec.h"

namespace vorn {
namespace {

constexpr GameCodePage kGamePages[] = {
    {1252, "Western European"},
    {1250, "Central European"},
    {1251, "Cyrillic"},
    {936, "Chinese Simplified, GBK"},
    {950, "Chinese Traditional, Big5"},
    {932, "Japanese, Shift JIS"},
    {949, "Korean"},
};

std::string asciiRange() {
    std::string s;
    for (int b = 1; b < 0x80; ++b) s += char(b);
    return s;
}

FieldText refusal(std::string problem) {
    FieldText r;
    r.refused = true;
    r.problem = std::move(problem);
    return r;
}

// The character of valid UTF-8 text that begins at byte `at`.
char32_t characterAt(std::string_view utf8, size_t at) {
    // Stays U+FFFD unless nextUtf8 stores a character; it serves only to name the character a
    // converter stopped on.
    char32_t c = 0xFFFD;
    nextUtf8(utf8, at, c);
    return c;
}

}  // namespace

CodePage::CodePage() = default;

CodePage::CodePage(int number, std::shared_ptr<const platform::SystemCodec> system)
    : number_(number), system_(std::move(system)) {}

std::optional<CodePage> CodePage::find(int number, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<CodePage> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (number == kDefault) return CodePage();
    if (number <= 0) return fail(std::to_string(number) + " is not a code page number");
    std::shared_ptr<const platform::SystemCodec> system = platform::openSystemCodec(number);
    if (!system) return fail("code page " + std::to_string(number) + " is not known to this system");
    // Tags, keys and file names in the game's files are ASCII and must read as such.
    const std::string ascii = asciiRange();
    std::string decoded, encoded;
    size_t at = 0;
    // The ASCII check runs both ways: decoding bytes 1 to 127, and encoding the same text, must
    // each give it back unchanged.
    if (!system->toUtf8(ascii, decoded) || decoded != ascii || !system->fromUtf8(ascii, encoded, at) ||
        encoded != ascii)
        return fail("code page " + std::to_string(number) +
                    " cannot hold the game's texts: its bytes below 128 are not ASCII");
    return CodePage(number, std::move(system));
}

CodePage CodePage::findOrDefault(int number, std::string* warning) {
    std::string why;
    // When find succeeds, `warning` is left untouched; otherwise it gets find's reason plus the
    // fallback's name.
    if (auto found = find(number, &why)) return *found;
    if (warning) *warning = why + "; texts are shown in code page " + CodePage().name();
    return CodePage();
}

std::string CodePage::name() const {
    for (const GameCodePage& p : kGamePages)
        if (p.number == number_) return std::to_string(number_) + " (" + p.name + ")";
    return std::to_string(number_);
}

std::string CodePage::toUtf8(std::string_view bytes) const {
    std::string utf8;
    decode(bytes, utf8);
    return utf8;
}

bool CodePage::decode(std::string_view bytes, std::string& utf8) const {
    if (!system_) {
        utf8 = ansiToUtf8(bytes);
        return true;
    }
    return system_->toUtf8(bytes, utf8);
}

FieldText CodePage::encode(std::string_view utf8) const {
    FieldText r;
    // This pass rejects bad UTF-8 and NUL for both paths; only the built-in path builds bytes
    // here, one per character.
    for (size_t pos = 0; pos < utf8.size();) {
        const size_t at = pos;
        char32_t c;
        if (!nextUtf8(utf8, pos, c))
            return refusal("the text is not valid UTF-8 (at byte " + std::to_string(at) + ")");
        if (c == 0) return refusal("the text holds a NUL character, which would end it in the file");
        if (!system_) {
            const int b = ansiByte(c);
            if (b < 0) return refusal(describeCharacter(c) + " is not in code page " + name());
            r.bytes += char(b);
        }
    }
    if (!system_) return r;
    size_t at = 0;
    // `at` is read back as an offset into `utf8`, and the character found there is the one named.
    if (!system_->fromUtf8(utf8, r.bytes, at))
        return refusal(describeCharacter(characterAt(utf8, at)) + " is not in code page " + name());
    // A converter may store a look-alike for a character it lacks; what is written must read back
    // as what was typed.
    std::string back;
    if (system_->toUtf8(r.bytes, back) && back == utf8) return r;
    // The whole text did not read back, so each character is tried alone to name the first one at
    // fault; if every one survives alone, the text as a whole is refused.
    for (size_t pos = 0; pos < utf8.size();) {
        const size_t start = pos;
        char32_t c;
        nextUtf8(utf8, pos, c);
        const std::string_view one = utf8.substr(start, pos - start);
        std::string bytes;
        if (!system_->fromUtf8(one, bytes, at) || !system_->toUtf8(bytes, back) || back != one)
            return refusal(describeCharacter(c) + " is not in code page " + name());
    }
    return refusal("the text does not read back unchanged from code page " + name());
}

FieldText CodePage::encodeForField(std::string_view utf8, int32_t fieldSize, TooLong tooLong) const {
    // Room for the text before its NUL: fieldSize 5 leaves 4, and fieldSize 0 or 1 leaves none.
    const size_t room = fieldSize > 1 ? size_t(fieldSize - 1) : 0;
    FieldText whole = encode(utf8);
    // A refused text is returned as it is, even under Shorten.
    if (!whole.ok() || whole.bytes.size() <= room) return whole;
    if (tooLong == TooLong::Refuse)
        return refusal("the text takes " + std::to_string(whole.bytes.size()) + " bytes in code page " +
                       name() + "; the field holds " + std::to_string(room));
    // Ends of the characters; the longest run of whole characters that fits.
    std::vector<size_t> ends{0};
    // ends[k] is the byte offset after k characters of the UTF-8 text, so prefixes are cut only
    // between characters.
    for (size_t pos = 0; pos < utf8.size();) {
        char32_t c;
        nextUtf8(utf8, pos, c);
        ends.push_back(pos);
    }
    size_t lo = 0, hi = ends.size() - 1;  // prefix `lo` fits, prefix `hi` does not
    FieldText best;
    // The binary search keeps prefix lo fitting and prefix hi not, and relies on longer prefixes
    // never encoding shorter. In 936, "中文字" with fieldSize 5 gives ends {0,3,6,9} and room 4; mid
    // 1 encodes to 2 bytes, so lo becomes 1; mid 2 encodes to 4, so lo becomes 2; the loop stops
    // with "中文".
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        FieldText part = encode(utf8.substr(0, ends[mid]));
        if (part.ok() && part.bytes.size() <= room) {
            lo = mid;
            best = std::move(part);
        } else {
            hi = mid;
        }
    }
    // When not even one character fits, best is still the empty default, and the result is an
    // empty shortened text.
    best.shortened = true;
    best.problem = "the text takes " + std::to_string(whole.bytes.size()) + " bytes in code page " + name() +
                   "; shortened to \"" + std::string(utf8.substr(0, ends[lo])) + "\" to fit the " +
                   std::to_string(room) + " the field holds";
    return best;
}

std::span<const GameCodePage> gameCodePages() {
    return kGamePages;
}

std::string describeCharacter(char32_t c) {
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", unsigned(c));
    // C0 controls, DEL and C1 controls are shown by number alone, as "U+0009"; others are shown as
    // "'é' (U+00E9)". %04X pads to at least four hex digits.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return number;
    std::string text = "'";
    appendUtf8(text, c);
    return text + "' (" + number + ")";
}

}  // namespace vorn
