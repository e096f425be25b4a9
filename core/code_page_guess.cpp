#include "core/code_page_guess.h"

#include <cmath>
#include <optional>

#include "core/ansi.h"

namespace vorn {
namespace {

// A double-byte code page of the game's editions: which bytes lead a character, and where the
// common characters of its script lie (the ones names are made of), with the number of characters
// in that area and in the whole code page.
struct DoubleByte {
    int number;
    bool (*lead)(unsigned char b);
    bool (*common)(unsigned char lead, unsigned char trail);
    double commonCount;
    double allCount;
};

bool leadFrom81(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}
bool leadShiftJis(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

constexpr DoubleByte kDoubleByte[] = {
    // GB2312 level 1: the 3755 most used hanzi.
    {936, leadFrom81, [](unsigned char l, unsigned char t) { return l >= 0xB0 && l <= 0xD7 && t >= 0xA1; },
     3760, 21886},
    // Big5 frequent hanzi, A440 to C67E.
    {950, leadFrom81,
     [](unsigned char l, unsigned char t) {
         const bool trail = (t >= 0x40 && t <= 0x7E) || t >= 0xA1;
         return trail && ((l >= 0xA4 && l <= 0xC5) || (l == 0xC6 && t <= 0x7E));
     },
     5401, 13500},
    // Hiragana, katakana and the level 1 kanji of Shift JIS.
    {932, leadShiftJis,
     [](unsigned char l, unsigned char t) {
         if (l == 0x82) return t >= 0x9F && t <= 0xF1;
         if (l == 0x83) return t >= 0x40 && t <= 0x96;
         if (l == 0x88) return t >= 0x9F && t <= 0xFC;
         if (l == 0x98) return t >= 0x40 && t <= 0x72;
         return l > 0x88 && l < 0x98 && t >= 0x40 && t <= 0xFC;
     },
     3134, 7400},
    // The 2350 hangul syllables of KS X 1001.
    {949, leadFrom81, [](unsigned char l, unsigned char t) { return l >= 0xB0 && l <= 0xC8 && t >= 0xA1; },
     2350, 17048},
};

constexpr double kValidShare = 0.95;       // texts that must convert
constexpr double kCommonShare = 0.75;      // characters that must be common ones
constexpr double kSuspiciousShare = 0.20;  // characters of the chosen code page that make it implausible
constexpr double kClearlyBetter = 0.2;     // log-likelihood per character that decides between two
constexpr int kLeastCharacters = 4;        // fewer double-byte characters tell nothing

bool hasHighByte(const std::string& t) {
    for (unsigned char b : t)
        if (b >= 0x80) return true;
    return false;
}

struct Fit {
    bool valid = false;
    double common = 0;           // share of the non-ASCII characters that are common ones
    double perCharacter = -1e9;  // log-likelihood of a character
    int characters = 0;
};

// How well the texts fit a double-byte code page: a character is drawn from the common area with
// probability 0.95, from the rest of the code page with 0.05.
Fit fitDoubleByte(const std::vector<const std::string*>& texts, const DoubleByte& page, const CodePage& cp) {
    Fit fit;
    size_t converted = 0;
    double logLikelihood = 0;
    int common = 0;
    std::string utf8;
    for (const std::string* t : texts) {
        if (!cp.decode(*t, utf8)) continue;
        ++converted;
        for (size_t i = 0; i < t->size(); ++i) {
            const unsigned char b = (*t)[i];
            if (b < 0x80) continue;
            ++fit.characters;
            if (page.lead(b) && i + 1 < t->size() && page.common(b, (unsigned char)(*t)[i + 1])) {
                ++common;
                logLikelihood += std::log(0.95 / page.commonCount);
            } else {
                logLikelihood += std::log(0.05 / page.allCount);
            }
            if (page.lead(b)) ++i;
        }
    }
    fit.valid = double(converted) >= kValidShare * double(texts.size());
    if (fit.characters > 0) {
        fit.common = double(common) / fit.characters;
        fit.perCharacter = logLikelihood / fit.characters;
    }
    return fit;
}

bool isLetter(char32_t c) {
    if (c >= 0xC0 && c <= 0xFF) return c != 0xD7 && c != 0xF7;
    if (c == 0xAA || c == 0xBA) return true;
    static constexpr char32_t kLetters[][2] = {
        {0x0100, 0x024F}, {0x0300, 0x036F}, {0x0370, 0x03FF}, {0x0400, 0x04FF}, {0x05B0, 0x05C7},
        {0x05D0, 0x05EA}, {0x0620, 0x065F}, {0x066E, 0x06D3}, {0x0E01, 0x0E3A}, {0x0E40, 0x0E4E},
        {0x1E00, 0x1EFF}, {0x3040, 0x30FF}, {0x3400, 0x9FFF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}};
    for (const auto& r : kLetters)
        if (c >= r[0] && c <= r[1]) return true;
    return false;
}

// Spaces and punctuation that names do use.
bool isNameMark(char32_t c) {
    switch (c) {
        case 0xA0:
        case 0xA1:
        case 0xAB:
        case 0xB7:
        case 0xBB:
        case 0xBF:
        case 0x2013:
        case 0x2014:
        case 0x2018:
        case 0x2019:
        case 0x201C:
        case 0x201D:
        case 0x2026:
        case 0x20AC:
            return true;
        default:
            return false;
    }
}

// +1 capital, -1 small, 0 neither, for the scripts the single-byte code pages hold.
int letterCase(char32_t c) {
    if (c >= 'A' && c <= 'Z') return 1;
    if (c >= 'a' && c <= 'z') return -1;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return 1;
    if (c >= 0xDF && c <= 0xFF && c != 0xF7) return -1;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c % 2 ? -1 : 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 ? 1 : -1;
    if (c == 0x178) return 1;
    if (c >= 0x386 && c <= 0x3AB) return 1;
    if (c >= 0x3AC && c <= 0x3CE) return -1;
    if (c >= 0x400 && c <= 0x42F) return 1;
    if (c >= 0x430 && c <= 0x45F) return -1;
    if (c >= 0x460 && c <= 0x4FF) return c % 2 ? -1 : 1;
    return 0;
}

// Whether the texts read as names in a code page that is none of the double-byte ones: they convert,
// and few of their characters are symbols or a capital straight after a small letter, which is what
// double-byte text read one byte at a time looks like ("ÖÐ¹ú").
bool plausibleSingleByte(const std::vector<const std::string*>& texts, const CodePage& cp) {
    size_t converted = 0;
    int characters = 0, suspicious = 0;
    std::string utf8;
    for (const std::string* t : texts) {
        if (!cp.decode(*t, utf8)) continue;
        ++converted;
        char32_t previous = 0;
        for (size_t pos = 0; pos < utf8.size();) {
            char32_t c;
            if (!nextUtf8(utf8, pos, c)) break;
            if (c >= 0x80) {
                ++characters;
                if (isNameMark(c))
                    ;
                else if (!isLetter(c) || (letterCase(c) > 0 && letterCase(previous) < 0))
                    ++suspicious;
            }
            previous = c;
        }
    }
    if (double(converted) < kValidShare * double(texts.size())) return false;
    return characters == 0 || double(suspicious) < kSuspiciousShare * characters;
}

}  // namespace

CodePageGuess guessCodePage(const std::vector<std::string>& texts, const CodePage& chosen) {
    std::vector<const std::string*> high;
    for (const std::string& t : texts)
        if (hasHighByte(t)) high.push_back(&t);
    if (high.empty()) return {};

    std::optional<Fit> chosenFit;
    const DoubleByte* best = nullptr;
    Fit bestFit;
    // Half of the characters common ones of a script: double-byte text, but no code page clearly.
    bool looksDoubleByte = false;
    for (const DoubleByte& page : kDoubleByte) {
        auto cp = CodePage::find(page.number);
        if (!cp) continue;
        const Fit fit = fitDoubleByte(high, page, *cp);
        if (page.number == chosen.number()) chosenFit = fit;
        if (fit.valid && fit.characters >= kLeastCharacters && fit.common >= 0.5) looksDoubleByte = true;
        if (!fit.valid || fit.common < kCommonShare || fit.characters < kLeastCharacters) continue;
        if (!best || fit.perCharacter > bestFit.perCharacter) best = &page, bestFit = fit;
    }
    // A chosen double-byte code page fits when nearly all converts to common characters.
    const bool chosenFits =
        chosenFit ? chosenFit->valid && chosenFit->common >= kCommonShare : plausibleSingleByte(high, chosen);
    // Western names that read oddly in 1252 are no reason to doubt it; only double-byte text is.
    if (!best || best->number == chosen.number()) return {0, !chosenFits && looksDoubleByte};
    // Keep a chosen double-byte code page unless another fits clearly better.
    if (chosenFit && chosenFits && bestFit.perCharacter - chosenFit->perCharacter < kClearlyBetter) return {};
    if (!chosenFit && chosenFits) return {};
    return {best->number};
}

}  // namespace vorn
