// Text of the game's files in the code page of the edition that wrote it.
#include <gtest/gtest.h>

#include "core/code_page.h"
#include "core/code_page_guess.h"

namespace vorn {
namespace {

CodePage page(int number) {
    std::string error;
    auto cp = CodePage::find(number, &error);
    if (!cp) ADD_FAILURE() << error;
    return cp ? *cp : CodePage();
}

struct Sample {
    int codePage;
    const char* text;     // UTF-8
    const char* stored;   // the bytes in the code page
    int32_t fieldSize;    // a field too small for the text
    const char* cut;      // what fits in it, cut on a character boundary
    const char* lacking;  // a character the code page does not have
};

const Sample kSamples[] = {
    {1252, "Zürich Œuvre", "Z\xFCrich \x8Cuvre", 6, "Z\xFCric", "中"},
    {936, "中国人民", "\xD6\xD0\xB9\xFA\xC8\xCB\xC3\xF1", 6, "\xD6\xD0\xB9\xFA", "한"},
    {932, "東京タワー", "\x93\x8C\x8B\x9E\x83\x5E\x83\x8F\x81\x5B", 6, "\x93\x8C\x8B\x9E", "한"},
    {949, "서울특별시", "\xBC\xAD\xBF\xEF\xC6\xAF\xBA\xB0\xBD\xC3", 6, "\xBC\xAD\xBF\xEF", "Å"},
    {1251, "Москва", "\xCC\xEE\xF1\xEA\xE2\xE0", 4, "\xCC\xEE\xF1", "ä"},
    {1250, "Łódź Plzeň", "\xA3\xF3\x64\x9F\x20\x50\x6C\x7A\x65\xF2", 4, "\xA3\xF3\x64", "Å"},
};

TEST(CodePage, DecodesEncodesCutsAndRefusesInEveryEditionsCodePage) {
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.codePage);
        const CodePage cp = page(s.codePage);
        ASSERT_EQ(cp.number(), s.codePage);

        std::string utf8;
        EXPECT_TRUE(cp.decode(s.stored, utf8));
        EXPECT_EQ(utf8, s.text);

        FieldText whole = cp.encode(s.text);
        EXPECT_TRUE(whole.ok()) << whole.problem;
        EXPECT_EQ(whole.bytes, s.stored);
        FieldText fits = cp.encodeForField(s.text, int32_t(whole.bytes.size()) + 1);
        EXPECT_TRUE(fits.ok() && !fits.shortened) << fits.problem;

        // The NUL takes the last byte of the field; a double-byte character is never split.
        FieldText cut = cp.encodeForField(s.text, s.fieldSize, TooLong::Shorten);
        EXPECT_TRUE(cut.ok());
        EXPECT_TRUE(cut.shortened);
        EXPECT_EQ(cut.bytes, s.cut);
        EXPECT_NE(cut.problem.find("shortened"), std::string::npos) << cut.problem;
        FieldText refused = cp.encodeForField(s.text, s.fieldSize);
        EXPECT_TRUE(refused.refused);
        EXPECT_TRUE(refused.bytes.empty());
        EXPECT_NE(refused.problem.find("the field holds " + std::to_string(s.fieldSize - 1)),
                  std::string::npos)
            << refused.problem;

        FieldText lacking = cp.encode(std::string("A") + s.lacking);
        EXPECT_TRUE(lacking.refused);
        EXPECT_TRUE(lacking.bytes.empty());
        EXPECT_NE(lacking.problem.find(std::string("'") + s.lacking + "'"), std::string::npos)
            << lacking.problem;
        EXPECT_NE(lacking.problem.find("code page " + std::to_string(s.codePage)), std::string::npos);
    }
}

TEST(CodePage, BytesThatBeginNoCharacterShowAsReplacementAndAreReported) {
    std::string utf8;
    // A lead byte cut off at the end of the field, and one followed by an ASCII byte.
    EXPECT_FALSE(page(936).decode("\xD6\xD0\xB9", utf8));
    EXPECT_EQ(utf8, "中\xEF\xBF\xBD");
    EXPECT_FALSE(page(936).decode("\xD6 A", utf8));
    EXPECT_EQ(utf8, "\xEF\xBF\xBD A");
    EXPECT_EQ(page(932).toUtf8("\x93\x8C\x80"), "東\xEF\xBF\xBD");
    // The program's own table converts every byte, the five 1252 leaves undefined included.
    std::string all;
    for (int b = 1; b < 256; ++b) all += char(b);
    EXPECT_TRUE(CodePage().decode(all, utf8));
    EXPECT_EQ(CodePage().encode(utf8).bytes, all);
}

TEST(CodePage, RefusesTextThatCannotBeStored) {
    const CodePage cp = page(936);
    EXPECT_NE(cp.encode("\xE4\xB8").problem.find("not valid UTF-8"), std::string::npos);
    EXPECT_NE(cp.encode("\xC0\xAF").problem.find("not valid UTF-8"), std::string::npos);  // overlong '/'
    EXPECT_NE(cp.encode(std::string("a\0b", 3)).problem.find("NUL"), std::string::npos);
    EXPECT_EQ(describeCharacter(U'\x07'), "U+0007");
    // A field of one byte holds the NUL alone.
    FieldText none = cp.encodeForField("中", 1, TooLong::Shorten);
    EXPECT_TRUE(none.ok() && none.shortened && none.bytes.empty());
}

TEST(CodePage, UnknownOrUnfitCodePagesFallBackToWindows1252) {
    std::string error;
    EXPECT_FALSE(CodePage::find(99999, &error));
    EXPECT_NE(error.find("99999"), std::string::npos);
    EXPECT_FALSE(CodePage::find(0, &error));
    // UTF-16 is known to the converter but its bytes below 128 are no ASCII.
    EXPECT_FALSE(CodePage::find(1200, &error));
    std::string warning;
    const CodePage fallback = CodePage::findOrDefault(99999, &warning);
    EXPECT_EQ(fallback.number(), 1252);
    EXPECT_NE(warning.find("1252"), std::string::npos);
    EXPECT_EQ(page(936).name(), "936 (Chinese Simplified, GBK)");
}

// Names as a file of each edition stores them.
std::vector<std::string> stored(int codePage, std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    const CodePage cp = page(codePage);
    for (const char* n : names) {
        FieldText t = cp.encode(n);
        EXPECT_TRUE(t.ok()) << t.problem;
        out.push_back(t.bytes);
    }
    return out;
}

TEST(CodePageGuess, NamesTheDoubleByteCodePageTheTextsLookLike) {
    const auto chinese = stored(936, {"中国", "北京", "上海", "毛泽东", "宫殿", "兵营", "粮仓", "寺庙",
                                      "市场", "图书馆", "法院", "城墙", "共和国", "民主", "君主制", "专制"});
    const auto korean = stored(949, {"서울", "부산", "대한민국", "한국인", "세종대왕", "평양", "인천", "대구",
                                     "경주", "공화국", "민주주의", "궁전", "시장", "도서관"});
    const auto japanese = stored(932, {"東京", "京都", "大阪", "日本", "徳川家康", "江戸", "名古屋", "宮殿",
                                       "兵舎", "寺院", "市場", "図書館", "ひらがな", "カタカナ"});
    const auto western = stored(1252, {"Itzcóatl", "Nezahualcóyotl", "Wilhelm Röntgen", "Dmitri Mendeléev",
                                       "St. Pölten", "Größe", "São Paulo", "Besançon", "Århus", "¿Qué?"});
    const auto russian = stored(1251, {"Москва", "Санкт-Петербург", "Рим", "Россия", "Екатерина Великая",
                                       "Новгород", "Киев", "Деспотизм", "Республика", "Монархия"});
    const std::vector<std::string> english = {"Rome", "Caesar", "Romans", "Monarchy"};

    struct Case {
        const char* what;
        const std::vector<std::string>& texts;
        int chosen;
        int guess;
    };
    const Case cases[] = {
        {"Chinese as 1252", chinese, 1252, 936},
        {"Chinese as 1251", chinese, 1251, 936},
        {"Chinese as 949", chinese, 949, 936},
        {"Chinese as 936", chinese, 936, 0},
        {"Korean as 1252", korean, 1252, 949},
        {"Korean as 936", korean, 936, 949},
        {"Korean as 949", korean, 949, 0},
        {"Japanese as 1252", japanese, 1252, 932},
        {"Japanese as 932", japanese, 932, 0},
        {"Western as 1252", western, 1252, 0},
        {"Russian as 1251", russian, 1251, 0},
        {"Russian as 1252", russian, 1252, 0},
        {"ASCII", english, 936, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(guessCodePage(c.texts, page(c.chosen)).number, c.guess) << c.what;

    // One short name is too little to tell.
    EXPECT_EQ(guessCodePage(stored(936, {"秦"}), CodePage()).number, 0);
}

}  // namespace
}  // namespace vorn
