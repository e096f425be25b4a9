// Loading and saving the settings: first start, upgrade notice, the predecessor's values, failures.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "app/platform/settings.h"

namespace vorn {
namespace {

// Kept sorted, so it can be compared with the sorted child keys written on the first start.
const QStringList kUserValues{"AssociateFiles",   "AutoCalculateSight",   "CheckForUpdates",
                              "DateMarkBAKs",     "DontCheckAssociation", "LanguageFile",
                              "ReturnToMainMenu", "SaveOnCopy",           "ShowLoadProgress",
                              "TextCodePage",     "UntestedFeatures"};

class SettingsTest : public ::testing::Test {
protected:
    // The revision 5000 shows as "1.11.5", which is the version text the tests expect.
    ProgramInfo program() const { return {"/opt/vorn/", "vorn", {1, 11, 5000}}; }
    QString file(RegRoot root, const QString& key = kVornKey) const { return reg.storeFile(root, key); }
    // Every load shares the fixture's registry, recording diagnostics and hooks. Log lines and
    // popups from repeated loads therefore add up in diag.
    void load(Settings& s) { LoadSettings(s, reg, diag, program(), hooks); }

    QTemporaryDir dir;
    Registry reg{RegistryLocation{dir.path()}};
    RecordingDiagnostics diag;
    SettingsHooks hooks;
};

TEST_F(SettingsTest, FirstStartAsksForTheLanguageAndWritesEveryValue) {
    int asked = 0, waited = 0;
    QStringList loaded;
    // The comma operator counts the question and then returns the chosen file.
    hooks.askLanguage = [&] { return ++asked, QString("Deutsch.txt"); };
    hooks.loadLanguageFile = [&](const QString& f) { loaded << f; };
    hooks.waitForVersionCheck = [&] { ++waited; };

    Settings s;
    s.SaveOnCopy = false;  // whatever the variables held, the defaults apply
    load(s);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(waited, 1);
    EXPECT_EQ(loaded, QStringList{"Deutsch.txt"});
    EXPECT_EQ(s.LanguageFile, "Deutsch.txt");
    // These are the defaults with nothing stored: three options on and the six others off.
    EXPECT_TRUE(s.CheckForUpdates && s.SaveOnCopy && s.ReturnToMainMenu);
    EXPECT_FALSE(s.ShowLoadProgress || s.DateMarkBAKs || s.DontCheckAssociation || s.UntestedFeatures ||
                 s.AutoCalculateSight || s.AssociateFiles);

    QSettings user(file(RegRoot::CurrentUser), QSettings::IniFormat);
    QStringList keys = user.childKeys();
    keys.sort();
    EXPECT_EQ(keys, kUserValues);
    // The text code page defaults to 1252, both as stored and as the converter in use.
    EXPECT_EQ(user.value("TextCodePage").toInt(), 1252);
    EXPECT_EQ(textCodePage(s).number(), 1252);
    EXPECT_EQ(user.value("LanguageFile").toString(), "Deutsch.txt");
    EXPECT_EQ(user.value("SaveOnCopy").toString(), "1");
    EXPECT_EQ(user.value("UntestedFeatures").toString(), "0");
    // The machine root holds the program's folder, executable name and version text.
    QSettings machine(file(RegRoot::LocalMachine), QSettings::IniFormat);
    EXPECT_EQ(machine.value("AppPath").toString(), "/opt/vorn/");
    EXPECT_EQ(machine.value("EXEName").toString(), "vorn");
    EXPECT_EQ(machine.value("Version").toString(), "1.11.5");
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Popup), 0);

    // The order is the language first, then for each root the predecessor's values read and
    // deleted before the own ones, then the save. The double space in the user-specific lines is
    // part of the text.
    const std::vector<std::string> expected{
        "SETTINGS: Loading language settings.",
        "SETTINGS: Asking user for language.",
        "SETTINGS: Loading language file.",
        "SETTINGS: Loading old ZELT settings.",
        "SETTINGS: Deleting old ZELT settings.",
        "SETTINGS: Loading VORN settings.",
        "SETTINGS: Loading old ZELT user specific  settings.",
        "SETTINGS: Deleting old ZELT user specific  settings.",
        "SETTINGS: Loading VORN user specific settings.",
        "SETTINGS: Saving settings...",
        "SETTINGS: Settings saved.",
    };
    EXPECT_EQ(diag.logLines(), expected);

    // The next start knows the language.
    Settings again;
    // The language file is now stored, so the second load does not ask again.
    load(again);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(again.LanguageFile, "Deutsch.txt");
}

TEST_F(SettingsTest, StoredValuesWinAndTheUpdateChoiceIsKept) {
    for (const char* name : {"SaveOnCopy", "ReturnToMainMenu", "CheckForUpdates"})
        reg.RegWriteValue(RegRoot::CurrentUser, kVornKey, name, false);
    for (const char* name : {"ShowLoadProgress", "DateMarkBAKs", "DontCheckAssociation", "UntestedFeatures",
                             "AutoCalculateSight", "AssociateFiles"})
        reg.RegWriteValue(RegRoot::CurrentUser, kVornKey, name, true);
    reg.RegWriteValue(RegRoot::CurrentUser, kVornKey, "LanguageFile", QString("VORN.TXT"));
    // This reads CheckForUpdates straight from the registry, without loading the settings first.
    EXPECT_FALSE(ReadCheckForUpdates(reg));

    Settings s;
    load(s);
    EXPECT_FALSE(s.SaveOnCopy || s.ReturnToMainMenu || s.CheckForUpdates);
    EXPECT_TRUE(s.ShowLoadProgress && s.DateMarkBAKs && s.DontCheckAssociation && s.UntestedFeatures &&
                s.AutoCalculateSight && s.AssociateFiles);
    // Saving at the end of loading must not turn the update check back on.
    EXPECT_FALSE(ReadCheckForUpdates(reg));
    // With LanguageFile stored, the question is skipped.
    EXPECT_FALSE(diag.logged("SETTINGS: Asking user for language."));
}

TEST_F(SettingsTest, UpgradeNoticeOnlyWhenTheStoredVersionIsOlder) {
    struct Case {
        const char* stored;
        bool notice;
    };
    // Versions compare by their numbers. "1.11.4999" is older than the program's 1.11.5000, which
    // is written "1.11.5". "2.0" and "garbage" do not parse, so they give no notice.
    const Case cases[] = {{"1.10.0", true},  {"1.11.4999", true}, {"1.11.5", false},
                          {"1.12.0", false}, {"2.0", false},      {"garbage", false}};
    for (const Case& c : cases) {
        RecordingDiagnostics d;
        reg.RegWriteValue(RegRoot::LocalMachine, kVornKey, "Version", QString(c.stored));
        Settings s;
        LoadSettings(s, reg, d, program(), hooks);
        // The notice carries the stored text and the new version. A single tool log entry of the
        // upgrade banner kind names the new version.
        const auto* popup = d.findPopup(kPopupUpgraded);
        EXPECT_EQ(popup != nullptr, c.notice) << c.stored;
        EXPECT_EQ(d.count(RecordingDiagnostics::Entry::ToolLog), c.notice ? 1 : 0) << c.stored;
        if (c.notice) {
            EXPECT_EQ(popup->args, (std::vector<std::string>{c.stored, "1.11.5"}));
            for (const auto& e : d.entries)
                if (e.kind == RecordingDiagnostics::Entry::ToolLog) {
                    EXPECT_EQ(e.category, int(ToolLogKind::UpgradeBanner));
                    EXPECT_EQ(e.args, std::vector<std::string>{"1.11.5"});
                }
        }
        // The next start with the same version says nothing.
        RecordingDiagnostics next;
        // The first load stored the program's version, so loading again finds nothing older.
        LoadSettings(s, reg, next, program(), hooks);
        EXPECT_EQ(next.findPopup(kPopupUpgraded), nullptr) << c.stored;
    }
}

TEST_F(SettingsTest, PredecessorValuesAreTakenOverAndDeleted) {
    reg.RegWriteValue(RegRoot::CurrentUser, kPredecessorKey, "SaveOnCopy", false);
    reg.RegWriteValue(RegRoot::LocalMachine, kPredecessorKey, "Version", QString("1.0.0"));
    Settings s;
    load(s);
    EXPECT_FALSE(s.SaveOnCopy);
    // The old files are deleted once their values are taken over.
    EXPECT_NE(diag.findPopup(kPopupUpgraded), nullptr);  // the predecessor's version counts as the old one
    EXPECT_FALSE(QFile::exists(file(RegRoot::CurrentUser, kPredecessorKey)));
    EXPECT_FALSE(QFile::exists(file(RegRoot::LocalMachine, kPredecessorKey)));

    // A value of our own wins over the predecessor's.
    reg.RegWriteValue(RegRoot::CurrentUser, kPredecessorKey, "SaveOnCopy", false);
    // With both stored, the own key's value is the one loaded.
    reg.RegWriteValue(RegRoot::CurrentUser, kVornKey, "SaveOnCopy", true);
    load(s);
    EXPECT_TRUE(s.SaveOnCopy);
}

TEST_F(SettingsTest, TextCodePageIsReadAndAnUnknownOneIsKeptButNotUsed) {
    // LanguageFile is stored so that the language question is not part of this test.
    reg.RegWriteValue(RegRoot::CurrentUser, kVornKey, "LanguageFile", QString("VORN.TXT"));
    reg.RegWriteValue(RegRoot::CurrentUser, kVornKey, "TextCodePage", int32_t(936));
    Settings s;
    load(s);
    EXPECT_EQ(s.TextCodePage, 936);
    EXPECT_EQ(textCodePage(s).number(), 936);
    // A known code page is applied without any log line.
    for (const std::string& line : diag.logLines())
        EXPECT_EQ(line.find("TextCodePage"), std::string::npos) << line;

    // Chosen on a system that has a converter for it; this one shows the texts in 1252 meanwhile.
    reg.RegWriteValue(RegRoot::CurrentUser, kVornKey, "TextCodePage", int32_t(99999));
    // An unknown code page is kept in the settings and in the store. Only the converter falls back
    // to 1252, and a log line says so.
    RecordingDiagnostics d;
    LoadSettings(s, reg, d, program(), hooks);
    EXPECT_EQ(s.TextCodePage, 99999);
    EXPECT_EQ(textCodePage(s).number(), 1252);
    EXPECT_TRUE(
        d.logged("SETTINGS: TextCodePage: code page 99999 is not known to this system; texts are "
                 "shown in code page 1252 (Western European)"));
    int32_t stored = 0;
    reg.RegReadValue(RegRoot::CurrentUser, kVornKey, "TextCodePage", stored);
    EXPECT_EQ(stored, 99999);
}

TEST(SaveSettingsErrors, ReportedWithTheRegistryTextAndRetried) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Registry reg{RegistryLocation{dir.filePath("file")}};
    RecordingDiagnostics diag;
    // The first failure is answered Retry, which saves again. The second is answered Ignore, which
    // gives up, so SaveSettings returns false.
    diag.errorChoices = {ErrorChoice::Retry, ErrorChoice::Ignore};
    EXPECT_FALSE(SaveSettings(Settings{}, reg, diag));
    ASSERT_EQ(diag.count(RecordingDiagnostics::Entry::Error), 2);
    // The second error reported carries the registry's own lastError text.
    EXPECT_EQ(diag.entries[1].text, "Error Writing registry");
    EXPECT_FALSE(diag.logged("SETTINGS: Settings saved."));
}

TEST(RegistryInstallPaths, SettingsOverrideWithOriginAndLog) {
    QTemporaryDir dir;
    gamepaths::DiscoveryOptions paths;
    // No environment variables, an empty home and no prefixes leave the stored setting as the only
    // source of an install path.
    paths.env = [](const std::string&) { return std::optional<std::string>(); };
    paths.home = dir.filePath("home").toStdString();
    paths.prefixes = std::vector<std::filesystem::path>{};
    Registry reg{RegistryLocation{dir.path()}, paths};
    RecordingDiagnostics diag;
    reg.setDiagnostics(&diag);
    reg.RegWriteValue(RegRoot::CurrentUser, kVornKey, "C3CPath", QString("/games/c3c"));

    // The stored path comes back with a trailing "/". Index 3 of path() gives the same value, and
    // index 4 matches the empty Civ3Path.
    EXPECT_EQ(reg.C3CPath(), "/games/c3c/");
    EXPECT_EQ(reg.path(3), "/games/c3c/");
    EXPECT_EQ(reg.Civ3Path(), "");
    EXPECT_EQ(reg.path(4), "");
    const auto& info = reg.gamePaths().info(Edition::Conquests);
    // The path's origin is the settings, and its source is the user store file it was read from.
    EXPECT_EQ(info.origin, gamepaths::PathOrigin::Settings);
    EXPECT_EQ(QString::fromStdString(info.source), reg.storeFile(RegRoot::CurrentUser, kVornKey));
    EXPECT_EQ(reg.gamePaths().installPath(Edition::Conquests), std::filesystem::path("/games/c3c/"));
    // Each discovery result is logged, both the editions that were not found and the path that was
    // taken.
    EXPECT_EQ(diag.logLines(), (std::vector<std::string>{"Vanilla Civ3 not installed!", "PTW not installed.",
                                                         "C3Cpath: /games/c3c/"}));
}

TEST(ProgramVersionText, RevisionDigits) {
    struct Case {
        int revision;
        const char* digits;
    };
    // The revision is written as four digits with trailing zeros dropped, keeping at least one. So
    // 5000 gives "5", 123 gives "0123" and 0 gives "0".
    for (Case c : {Case{5000, "5"}, Case{123, "0123"}, Case{1230, "123"}, Case{0, "0"}, Case{9999, "9999"}})
        EXPECT_EQ(ProgramVersion({1, 2, c.revision}).revisionDigits(), c.digits) << c.revision;
    for (int revision : {5000, 123, 1230, 0, 9999}) {
        ProgramVersion v{1, 11, revision};
        // The text of every revision parses back to the same version.
        EXPECT_EQ(ProgramVersion::parse(v.text()), v) << revision;
    }
    // Two parts, or a part that is not a number, do not parse.
    EXPECT_FALSE(ProgramVersion::parse("1.2"));
    EXPECT_FALSE(ProgramVersion::parse("1.x.3"));
}

}  // namespace
}  // namespace vorn
