// The ".cdd" association as an XDG MIME package and desktop entry in a temporary data folder.
#include <gtest/gtest.h>

#include <filesystem>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/platform/association.h"
#include "app/platform/system_info.h"

namespace vorn {
namespace {

// Gives an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Association : public ::testing::Test {
protected:
    Association() {
        // Everything is written under the temporary folder, not the user's real data home.
        place.dataHome = dir.path();
        // The refresh hook only records the folder, so tests can count how often files were
        // rewritten.
        place.refresh = [this](const QString& home) { refreshed << home; };
    }
    // The four values are reset on every call because AssociateFile writes back what it found when
    // an existing association differs.
    bool associate(bool overwrite) {
        typeName = "VORN.CDDfile";
        description = "Civilization Diplomacy Data";
        command = commandWanted;
        icon = "/opt/vorn/vorn.png";
        return AssociateFile(place, ".cdd", typeName, description, command, icon, overwrite);
    }
    // The file names are the type name in lower case: "VORN.CDDfile" gives "vorn.cddfile".
    QString packageFile() const { return dir.filePath("mime/packages/vorn.cddfile.xml"); }
    QString desktopFile() const { return dir.filePath("applications/vorn.cddfile.desktop"); }

    QTemporaryDir dir;
    AssociationPlace place;
    QStringList refreshed;
    QString typeName, description, command, icon;
    // "%1" marks where the file goes. The path with a space must come out quoted.
    QString commandWanted = desktopExecCommand({"/opt/my games/vorn", "/cdd", "%1"});
};

TEST_F(Association, FirstTimeWritesAndSecondTimeFindsTheSame) {
    EXPECT_TRUE(associate(false));
    // A first write calls refresh once, with the data home.
    EXPECT_EQ(refreshed, QStringList{dir.path()});
    const QByteArray xml = read(packageFile());
    // The MIME type is "application/x-" followed by the lower-cased type name.
    EXPECT_TRUE(xml.contains("<mime-type type=\"application/x-vorn.cddfile\">")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<glob pattern=\"*.cdd\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<comment>Civilization Diplomacy Data</comment>"));
    const QByteArray desktop = read(desktopFile());
    // "%1" became the desktop-entry field code %f.
    EXPECT_TRUE(desktop.contains("Exec=\"/opt/my games/vorn\" /cdd %f\n")) << desktop.toStdString();
    EXPECT_TRUE(desktop.contains("MimeType=application/x-vorn.cddfile;\n"));
    EXPECT_TRUE(desktop.contains("Icon=/opt/vorn/vorn.png\n"));

    EXPECT_TRUE(associate(false));
    EXPECT_EQ(refreshed.size(), 1);  // nothing changed, nothing rewritten
}

TEST_F(Association, DifferencesAreReportedAndKeptUnlessOverwriting) {
    ASSERT_TRUE(associate(false));
    const QByteArray before = read(desktopFile());
    commandWanted = desktopExecCommand({"/usr/bin/vorn-new", "/cdd", "%1"});
    // A different command makes AssociateFile return false, hand back the command it found, and
    // leave the files alone.
    EXPECT_FALSE(associate(false));
    EXPECT_EQ(command, desktopExecCommand({"/opt/my games/vorn", "/cdd", "%1"}));  // what was found
    EXPECT_EQ(typeName, "VORN.CDDfile");  // still ours: start-up may overwrite without asking
    EXPECT_EQ(read(desktopFile()), before);

    // Overwriting writes the new command. That path has no space, so it is not quoted.
    EXPECT_TRUE(associate(true));
    EXPECT_TRUE(read(desktopFile()).contains("Exec=/usr/bin/vorn-new /cdd %f\n"));
    // The next call without overwriting finds its own values and succeeds.
    EXPECT_TRUE(associate(false));
}

TEST_F(Association, AnExtensionOfAnotherProgram) {
    QDir().mkpath(dir.filePath("mime/packages"));
    QFile other(dir.filePath("mime/packages/other.xml"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // Another package claims "*.CDD" in upper case and still matches ".cdd". Its comment without a
    // language is the one reported as the description.
    other.write(
        "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"
        "<mime-type type=\"application/x-other\"><comment>Other data</comment>"
        "<comment xml:lang=\"de\">Andere</comment><glob pattern=\"*.CDD\"/></mime-type></mime-info>");
    other.close();

    EXPECT_FALSE(associate(false));
    EXPECT_EQ(typeName, "application/x-other");
    EXPECT_EQ(description, "Other data");
    EXPECT_FALSE(QFile::exists(packageFile()));
    // Nothing was written, so refresh was never called.
    EXPECT_TRUE(refreshed.isEmpty());

    // Overwriting writes our own package even though the other one remains.
    EXPECT_TRUE(associate(true));
    EXPECT_TRUE(QFile::exists(packageFile()));
    EXPECT_TRUE(QFile::exists(desktopFile()));
}

TEST(DesktopExec, ArgumentsAreQuotedSafely) {
    struct Case {
        QStringList argv;
        const char* exec;
    };
    // An argument with a space, quote, dollar, backquote, backslash, semicolon or newline is put
    // in double quotes. Inside the quotes, quote, dollar, backquote and backslash get a backslash.
    // A literal % is doubled and an empty argument becomes "". A newline stays raw inside the
    // quotes; the desktop file escapes it on writing.
    const Case cases[] = {
        {{"/usr/bin/vorn", "/cdd", "%1"}, "/usr/bin/vorn /cdd %f"},
        {{"/opt/a b/vorn"}, "\"/opt/a b/vorn\""},
        {{"/x/$HOME`id`\"q\"\\"}, "\"/x/\\$HOME\\`id\\`\\\"q\\\"\\\\\""},
        {{"/x/100%", "a;b", ""}, "/x/100%% \"a;b\" \"\""},
        {{"/x/line\nbreak"}, "\"/x/line\nbreak\""},
    };
    for (const Case& c : cases) EXPECT_EQ(desktopExecCommand(c.argv), c.exec) << c.exec;
}

TEST(DesktopExec, WrittenValuesCannotAddLines) {
    QTemporaryDir dir;
    AssociationPlace place{dir.path(), [](const QString&) {}};
    // In the file, the description's newline becomes the two characters \n and the icon's
    // backslash is doubled, so each value stays on its own line.
    QString type = "VORN.CDDfile", description = "Diplomacy\nExec=evil", icon = "\\icon";
    QString command = desktopExecCommand({"/opt/v\nMimeType=x", "%1"});
    ASSERT_TRUE(AssociateFile(place, "cdd", type, description, command, icon, false));
    const QList<QByteArray> lines = read(dir.filePath("applications/vorn.cddfile.desktop")).split('\n');
    int execLines = 0;
    // A single Exec line shows that the newline inside the command did not start a new entry.
    for (const QByteArray& l : lines) execLines += l.startsWith("Exec=");
    EXPECT_EQ(execLines, 1);
    EXPECT_TRUE(lines.contains("Name=Diplomacy\\nExec=evil"));
    EXPECT_TRUE(lines.contains("Icon=\\\\icon"));
    // And read back as they were given.
    QString t2 = type, d2 = "changed", c2 = "changed", i2 = "changed";
    EXPECT_FALSE(AssociateFile(place, "cdd", t2, d2, c2, i2, false));
    EXPECT_EQ(d2, description);
    EXPECT_EQ(c2, command);
    EXPECT_EQ(i2, icon);
}

TEST(SystemInfoTest, VersionTableAndWritableFolder) {
    // windowsVersionCode maps a major number, a minor number and a flag to a code. A minor number
    // outside its table, such as 5.7, gives 0.
    EXPECT_EQ(SystemInfo::windowsVersionCode(4, 0, false), 1);
    EXPECT_EQ(SystemInfo::windowsVersionCode(4, 0, true), 4);
    EXPECT_EQ(SystemInfo::windowsVersionCode(5, 1, true), 6);
    EXPECT_EQ(SystemInfo::windowsVersionCode(5, 7, true), 0);
    EXPECT_EQ(SystemInfo::windowsVersionCode(10, 0, true), 8);
    // The text for code 7 ends with a space, and the comparison includes it.
    EXPECT_EQ(SystemInfo::windowsVersionText(7), "Windows Server 2003 ");
    // On the host running the tests, this is only required to be non-empty.
    EXPECT_FALSE(SystemInfo::GetWindowsVersionString().isEmpty());

    QTemporaryDir dir;
    // A writable program folder comes back with a trailing slash. A missing one falls back to the
    // data folder, which is created.
    EXPECT_EQ(WritableProgramFolder(dir.path(), dir.filePath("data")), dir.path() + "/");
    EXPECT_EQ(WritableProgramFolder(dir.filePath("missing"), dir.filePath("data")),
              dir.filePath("data") + "/");
    EXPECT_TRUE(QDir(dir.filePath("data")).exists());
    // The probe file used to test writing must be gone afterwards, and hidden files are included
    // in the search.
    EXPECT_TRUE(QDir(dir.path()).entryList({"vorn-write-test*"}, QDir::Files | QDir::Hidden).isEmpty());

    // A program folder that other users may write to is never where the logs go.
    namespace fs = std::filesystem;
    const QString shared = dir.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    // World-writable, world-writable with the sticky bit, and group-writable folders must all fall
    // back to the data folder.
    for (fs::perms p : {fs::perms::all, fs::perms::all | fs::perms::sticky_bit,
                        fs::perms::owner_all | fs::perms::group_all}) {
        fs::permissions(shared.toStdString(), p);
        EXPECT_EQ(WritableProgramFolder(shared, dir.filePath("data")), dir.filePath("data") + "/") << int(p);
    }
}

}  // namespace
}  // namespace vorn
