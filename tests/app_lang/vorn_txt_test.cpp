/*
 * Loads the shipped English language file from VORN_LANG_DIR and checks it against what the
 * program asks of it. The load must produce no messages, popups or warnings. Every popup number in
 * use needs a text with no placeholders beyond the arguments that message receives. Missing
 * entries and sections get fallback texts, and known captions and entry counts are pinned. The
 * fixture gives its RecordingDiagnostics to the LanguageTable, so everything the load reports can
 * be counted afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <map>

#include "app/lang/language.h"
#include "core/popup_numbers.h"
#include "core/diagnostics.h"

namespace vorn {
namespace {

// The English file as shipped, read from the source tree.
class ShippedLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        table.setProgramDirectory(VORN_LANG_DIR);
        // Loading in SetUp gives each test a freshly loaded table, since gtest builds a new
        // fixture for every test.
        table.LoadConstantFile("VORN.TXT", false, true);
    }
    RecordingDiagnostics diag;
    // Declared after diag so the pointer refers to an object that is already built. Members are
    // initialised in declaration order.
    LanguageTable table{&diag};
};

TEST_F(ShippedLanguage, LoadsWithoutAWord) {
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 0);
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Popup), 0);
    for (const std::string& line : diag.logLines()) {
        // Log lines are searched as well, since a load can log a problem without raising a message
        // or a popup.
        EXPECT_EQ(line.find("WARN"), std::string::npos) << line;
        EXPECT_EQ(line.find("Unknown"), std::string::npos) << line;
        EXPECT_EQ(line.find("doesn't exist"), std::string::npos) << line;
    }
    EXPECT_FALSE(table.AboutNotice().isEmpty());
}

// The highest "$n" of every message with arguments; all others take none.
int argumentsOf(int number) {
    // Numbers missing from this map take no arguments, so any placeholder in their text fails the
    // check.
    static const std::map<int, int> counts = {
        {popup::kCannotOpenScenario, 1}, {popup::kMapStatistics, 5},  {popup::kUpgraded, 2},
        {popup::kUnknownVersion, 1},     {popup::kVersionTooNew, 1},  {popup::kUnknownSection, 2},
        {popup::kSgeGameVersion, 1},     {popup::kPasswordPrompt, 1}, {popup::kAssociation, 4},
        {popup::kImageMissing, 1},       {popup::kNewVersion, 3},     {popup::kCrashedSession, 1},
        {popup::kDeleteCrashedLog, 1},   {popup::kBatchConfirm, 1},   {popup::kNotDiplomacyFile, 2},
        {popup::kDiplomacyVersion, 2},   {popup::kUnsavedNamed, 1},   {popup::kRemoveMapNow, 1},
        {popup::kImportMapNow, 2},
    };
    auto it = counts.find(number);
    return it == counts.end() ? 0 : it->second;
}

int highestPlaceholder(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("\\$([0-9]+)"));
    int highest = 0;
    // "$$" is removed from a copy before matching, so escaped dollars are not read as
    // placeholders. For example, "cost $$5 and $2" gives 2.
    for (auto it = placeholder.globalMatch(QString(text).replace("$$", "")); it.hasNext();)
        highest = std::max(highest, it.next().captured(1).toInt());
    return highest;
}

TEST_F(ShippedLanguage, HasEveryPopupMessageTheProgramShows) {
    const int section = table.FindSection("POPUPMESSAGES");
    ASSERT_GE(section, 0);
    for (int number : kPopupNumbersInUse) {
        const QString text = table.GetString(section, number, QString(), true);
        EXPECT_FALSE(text.trimmed().isEmpty()) << "popup message " << number;
        EXPECT_LE(highestPlaceholder(text), argumentsOf(number))
            << "popup message " << number << ": " << text.toStdString();
    }
    // With two arguments, the first must appear exactly once, so substitution neither drops nor
    // repeats it.
    EXPECT_EQ(table.GetPopupMessage(popup::kUnknownSection, {"ABCD", "BLDG"}).count("ABCD"), 1);
}

TEST_F(ShippedLanguage, ErrorMessages) {
    const int errors = table.FindSection("ERRORMESSAGES");
    ASSERT_GE(table.GetEntryCount(errors), 3);
    // A missing entry gives a text naming its section and number, not an empty string.
    EXPECT_EQ(table.GetString(table.FindSection("BICSTATUS"), 9), "Missing text (BICSTATUS:9)");
    // A negative section index gives a text beginning "Missing language section".
    EXPECT_TRUE(table.GetString(-1, 3).startsWith("Missing language section"));
    const QString surplus = table.GetErrorMessage(errmsg::kRecordSurplus, {"PRTO", "12"});
    // The message follows the second argument with " bytes", so "12 bytes" shows the argument
    // landed in its place.
    EXPECT_TRUE(surplus.contains("PRTO") && surplus.contains("12 bytes")) << surplus.toStdString();
    EXPECT_FALSE(surplus.contains("%UNDEFINED_STRING%"));
}

TEST_F(ShippedLanguage, DialogsStatusAndCaptions) {
    // Only the listed common dialog numbers are required to have text.
    for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 10, 11, 13, 22, 42, 43, 44})
        EXPECT_FALSE(table.GetCommonDialogString(n).isEmpty()) << "common dialog text " << n;
    EXPECT_EQ(table.GetBICStatus(3), "Rules and map");

    const int main = table.FindSection("MAINOVERRIDE");
    EXPECT_EQ(table.GetString(main, 0), "Exit");
    EXPECT_EQ(table.GetString(main, 1), "About");
    // Each main-menu button takes entry 0 of its tool's section as caption.
    for (const char* name : {"CTOVERRIDE", "SGEOVERRIDE", "PEDIAOVERRIDE", "UCWOVERRIDE", "SETTINGSOVERRIDE",
                             "MPCNVOVERRIDE", "CDDEDTOVERRIDE", "TECHTREEOVERRIDE", "I2MOVERRIDE"}) {
        const int s = table.FindSection(name);
        EXPECT_GE(s, 0) << name;
        EXPECT_FALSE(table.GetString(s, 0, QString(), true).isEmpty()) << name;
    }
    const int settings = table.FindSection("SETTINGSOVERRIDE");
    // FindSubsection looks up a named part inside a section, and its index works with the same
    // entry functions.
    EXPECT_EQ(table.GetEntryCount(table.FindSubsection(settings, "BUTTONS")), 2);
    EXPECT_EQ(table.GetString(table.FindSubsection(settings, "LABELS"), 0), "Language:");
    EXPECT_EQ(table.GetEntryCount(table.FindSubsection(settings, "OPTIONS")), 8);
    // The common texts of tool windows, and the map view's status line down to its last terrain.
    EXPECT_EQ(table.GetEntryCount(table.FindSection("TOOLSTRINGS")), 12);
    EXPECT_EQ(table.GetString(table.FindSection("TOOLSTRINGS"), 5), "Saved $1 ($2 files)");
    EXPECT_EQ(table.GetEntryCount(table.FindSection("CTSTRINGS")), 5);
    EXPECT_EQ(table.GetString(table.FindSection("CTSTRINGS"), 4), "Civilization $1 added with $2 units");
    const int map = table.FindSection("MAPVIEWSTRINGS");
    EXPECT_EQ(table.GetString(map, 0), "Tile $1, $2");
    EXPECT_EQ(table.GetString(map, 13), "Desert");
    EXPECT_EQ(table.GetString(map, 26), "Ocean");
}

TEST_F(ShippedLanguage, IsListedAsEnglish) {
    QList<LanguageChoice> list;
    ASSERT_GE(table.EnumLanguages(list), 1);
    bool found = false;
    // A choice counts only when both its name and its file match.
    for (const auto& l : list) found |= l.displayName == "English" && l.fileName == "VORN.TXT";
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace vorn
