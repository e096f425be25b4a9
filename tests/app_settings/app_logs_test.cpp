// The session log, "logs.dat", the crash check, the tool log and the error report.
#include <gtest/gtest.h>

#include <filesystem>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "app/platform/registry.h"
#include "app/platform/report_error.h"
#include "app/platform/session_log.h"
#include "app/platform/system_info.h"
#include "app/platform/tool_log.h"

namespace vorn {
namespace {

QStringList fileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.endsWith("\r\n")) text.chop(2);
    return text.isEmpty() ? QStringList{} : text.split("\r\n");
}

class LogTest : public ::testing::Test {
protected:
    SessionLogOptions options() {
        return {dir.path(), {"/opt/vorn/", "vorn", {1, 11, 5000}}, "vorn /ct", "TestOS 1", &reg};
    }
    std::vector<int> registeredIds() {
        std::vector<int> ids;
        for (const auto& e : LogsDat(dir.filePath("logs.dat")).entries()) ids.push_back(e.id);
        return ids;
    }

    QTemporaryDir dir;
    Registry reg{RegistryLocation{dir.filePath("config")}};
};

// StartSessionLog picks the first free name, s1.log in an empty folder. It stores that session
// number as SessionID under the machine root and registers the log in logs.dat. Nothing is read
// back from the file until the third call.
TEST_F(LogTest, HeaderSessionNumberAndFlushEveryThirdCall) {
    SessionLog log(options());
    log.StartSessionLog();
    EXPECT_EQ(log.fileName(), dir.filePath("s1.log"));
    int32_t stored = 0;
    EXPECT_TRUE(reg.RegReadValue(RegRoot::LocalMachine, kVornKey, "SessionID", stored));
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(registeredIds(), std::vector<int>{log.registrationId()});

    // The header was the first call; the third call brings everything to the disk.
    EXPECT_TRUE(fileLines(log.fileName()).isEmpty());
    // This is the second call. Category 2 is written with the "STARTUP: " prefix, as the header's
    // own lines show.
    log.WriteSessionLog(2, QString("second"));
    EXPECT_TRUE(fileLines(log.fileName()).isEmpty());
    // This is the third call, so the header and both lines reach the disk together. Passing a
    // std::string_view checks that UTF-8 bytes come out as the same character. Category 4 gets the
    // "SETTINGS: " prefix.
    log.WriteSessionLog(4, std::string_view("third \xC3\xA9"));
    QStringList lines = fileLines(log.fileName());
    // The header takes 13 lines, indexes 0 to 12, with the empty line at 6. The two writes follow
    // at 13 and 14, so there are 15 lines.
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(lines[0], "INFO: VORN session log file alpha version");
    EXPECT_EQ(
        lines[5],
        "INFO: Before sending this file with a bugreport you should read through the file and see that it "
        "doesn't contain any info you don't want to give away");
    EXPECT_EQ(lines[6], "");
    // The start time is written to the second, in year-month-day order.
    EXPECT_TRUE(
        QRegularExpression("^STARTUP: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(lines[7]).hasMatch())
        << lines[7].toStdString();
    EXPECT_EQ(lines[8], "STARTUP: /opt/vorn/::1.11.5");
    EXPECT_EQ(lines[9], "STARTUP: arguments: vorn /ct");
    EXPECT_EQ(lines[10], "STARTUP: logfile " + dir.filePath("s1.log"));
    EXPECT_TRUE(QRegularExpression("^STARTUP: MainThread: \\d+$").match(lines[11]).hasMatch());
    EXPECT_EQ(lines[12], "STARTUP: Running on TestOS 1");
    EXPECT_EQ(lines[13], "STARTUP: second");
    EXPECT_EQ(lines[14], QString("SETTINGS: third \u00e9"));

    // Calls that write nothing still count towards the flush.
    log.WriteSessionLog(0, QString("plain"));
    // The flush counter restarted after the third call, so "plain" and this line, calls four and
    // five, are still only in memory. Category 17 is the last one with a prefix; category 0 writes
    // the text bare.
    log.WriteSessionLog(17, QString("last category"));
    EXPECT_EQ(fileLines(log.fileName()).size(), 15);
    // Category 18 lies past the known categories and adds no line. As the sixth call it still
    // triggers the flush, so 15 + 2 = 17 lines and "out of range" is absent.
    log.WriteSessionLog(18, QString("out of range"));
    lines = fileLines(log.fileName());
    ASSERT_EQ(lines.size(), 17);
    EXPECT_EQ(lines[15], "plain");
    EXPECT_EQ(lines[16], "IMAGE2MAP: last category");

    // Ending the session deletes its file and removes its logs.dat entry. An ended log is not a
    // crashed log.
    log.EndSessionLog();
    EXPECT_FALSE(QFile::exists(dir.filePath("s1.log")));
    EXPECT_TRUE(registeredIds().empty());
    // Three calls would normally flush. After the end they must not create the file again.
    for (int i = 0; i < 3; ++i) log.WriteSessionLog(2, QString("after the end"));
    EXPECT_FALSE(QFile::exists(dir.filePath("s1.log")));

    // A new session in the same folder takes s2.log even though s1.log is gone, and its
    // registration id is higher. So neither number is reused after an end.
    SessionLog next(options());
    next.StartSessionLog();
    EXPECT_EQ(next.fileName(), dir.filePath("s2.log"));
    EXPECT_GT(next.registrationId(), log.registrationId());
    next.EndSessionLog();
}

TEST_F(LogTest, LogsDatIdsAreNeverReused) {
    LogsDat dat(dir.filePath("logs.dat"));
    // Ids start at 1 and rise by one with each registration.
    EXPECT_EQ(dat.Register("/a/s1.log"), 1);
    EXPECT_EQ(dat.Register("/a/s2.log"), 2);
    EXPECT_TRUE(dat.Unregister(2));
    EXPECT_TRUE(dat.Unregister(1));
    // Removing an id that is already gone reports false instead of succeeding twice.
    EXPECT_FALSE(dat.Unregister(1));
    EXPECT_TRUE(dat.entries().empty());
    // The table is empty, yet the next id is 3, not 1. The last id handed out is kept apart from
    // the entries.
    EXPECT_EQ(dat.Register("/a/s3.log"), 3);

    // More logs than one block of the table holds; one at a time in id order.
    for (int i = 0; i < 40; ++i) dat.Register(QString("/b/s%1.log").arg(i));
    // Ids 3 to 43 now exist, 41 entries. Dropping 10 leaves the 40 that are checked below.
    dat.Unregister(10);
    auto all = dat.entries();
    ASSERT_EQ(all.size(), 40u);
    int after = 0, seen = 0;
    // Each next(after) must return an id above after. Reaching all 40 while every step rises means
    // the walk visits every entry in ascending order and skips the removed 10.
    while (auto e = dat.next(after)) {
        EXPECT_GT(e->id, after);
        EXPECT_NE(e->id, 10);
        after = e->id;
        ++seen;
    }
    EXPECT_EQ(seen, 40);
    // lastId is the highest id ever handed out, 3 + 40 = 43, not the entry count.
    EXPECT_EQ(dat.lastId(), 43);
    // Build and parse are run twice in a row. Contents pairs the last id with the entries, and all
    // 40 survive both round trips.
    EXPECT_EQ(LogsDat::parse(LogsDat::build(LogsDat::parse(LogsDat::build({43, all})))).entries.size(), 40u);
}

TEST_F(LogTest, DamagedLogsDatIsReadSafely) {
    // Lays out each value as four little-endian bytes, lowest byte first. Damaged tables can then
    // be written by hand.
    auto le = [](std::initializer_list<qint32> ints) {
        QByteArray b;
        for (qint32 v : ints)
            for (int i = 0; i < 4; ++i) b.append(char((quint32(v) >> (8 * i)) & 0xFF));
        return b;
    };
    // This is a well-formed table with last id 7 and records for ids 5 and 7. The damaged cases
    // below are cut or patched from it.
    const QByteArray good = LogsDat::build({7, {{5, "/x/s5.log"}, {7, "/x/s7.log"}}});
    QByteArray lastLie = good;
    lastLie[4] = 1;  // the header claims a smaller last id than a record carries
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("\x01\x02\x03", 3),
        le({1, 9}),                                 // header only
        le({1000000000, 9, 1000000000, 0}),         // huge counts
        le({1, 9, 1, 8, 24, 3, 1000000}),           // a cycle, and a record longer than the file
        le({1, 9, 2, 0, 8, -5, 3, 4, 0x61616161}),  // offsets into the table itself and negative
        good.left(good.size() - 3),                 // cut off in the last path
        lastLie,
    };
    // Every damaged case must hold three rules. Parsing yields no more entries than the file has
    // 8-byte groups. No entry id exceeds the parsed last id. Registering on that file returns an
    // id above it, so a new id can never collide with a surviving record.
    for (const QByteArray& bytes : cases) {
        LogsDat::Contents c = LogsDat::parse(bytes);
        // The bound is the byte count divided by 8. The empty and the 3-byte inputs may therefore
        // yield no entry at all, and the 8-byte header alone at most one.
        EXPECT_LE(c.entries.size(), size_t(bytes.size() / 8)) << bytes.toHex().toStdString();
        for (const auto& e : c.entries) EXPECT_LE(e.id, c.lastId);

        QFile f(dir.filePath("logs.dat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        // The same bytes go through the file-backed class, not just the static parser.
        LogsDat dat(f.fileName());
        EXPECT_GT(dat.Register("/x/new.log"), c.lastId);
    }
    // Cutting three bytes out of the last path drops only that record. The first one, id 5, is
    // kept.
    EXPECT_EQ(LogsDat::parse(good.left(good.size() - 3)).entries.size(), 1u);
    // The header claims a smaller last id, but the parsed last id is 7, the highest id a record
    // carries. This is what keeps the next Register above every existing record.
    EXPECT_EQ(LogsDat::parse(lastLie).lastId, 7);
}

// A session that ended without EndSessionLog leaves its log behind.
QString crashedSession(const SessionLogOptions& o) {
    // The object is destroyed at return without EndSessionLog. Its log stays on disk and
    // registered, as a crash would leave it. The three writes make the flush put the header and
    // lines into the file.
    SessionLog crashed(o);
    crashed.StartSessionLog();
    for (int i = 0; i < 3; ++i) crashed.WriteSessionLog(2, QString("working"));
    return crashed.fileName();
}

TEST_F(LogTest, CrashedSessionsAreOffered) {
    struct Case {
        // The answers are handed to the recorded questions in order. The first question names the
        // crashed log. Yes opens it and then asks whether to delete it. No deletes it unopened.
        // Cancel keeps it and asks nothing more.
        std::vector<Answer> answers;
        bool opened, deleted;
        int questions;
    };
    const Case cases[] = {
        {{Answer::No}, false, true, 1},               // No deletes it without showing it
        {{Answer::Yes, Answer::Yes}, true, true, 2},  // shown, then deleted
        {{Answer::Yes, Answer::No}, true, false, 2},  // shown and kept
        {{Answer::Cancel}, false, false, 1},
    };
    for (const Case& c : cases) {
        const QString old = crashedSession(options());
        SessionLog now(options());
        now.StartSessionLog();
        RecordingDiagnostics diag;
        diag.answers = c.answers;
        QStringList opened;
        int waited = 0;
        // The opener records each path and reports success. The wait callback must run exactly
        // once per check whatever the answers were, Cancel included.
        now.CheckCrashedSessions(
            diag, [&](const QString& p) { return opened << p, true; }, [&] { ++waited; });

        // Only Yes opens the crashed log, and it passes exactly its path.
        EXPECT_EQ(opened, c.opened ? QStringList{old} : QStringList{});
        EXPECT_EQ(QFile::exists(old), !c.deleted);
        EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Question), c.questions);
        EXPECT_EQ(waited, 1);
        ASSERT_NE(diag.entries.size(), 0u);
        EXPECT_EQ(diag.entries[0].number, kPopupCrashedLog);
        // The first question carries the crashed log's path as its only argument.
        EXPECT_EQ(diag.entries[0].args, std::vector<std::string>{old.toStdString()});
        if (c.questions == 2) {
            EXPECT_EQ(diag.entries[1].number, kPopupDeleteCrashedLog);
        }
        // The running session's own log is never offered, and stays registered.
        EXPECT_TRUE(QFile::exists(now.fileName()));
        std::vector<int> ids = registeredIds();
        EXPECT_NE(std::find(ids.begin(), ids.end(), now.registrationId()), ids.end());
        // Every outcome that keeps the file also keeps its registration, so two ids remain.
        // Cancel, and Yes then No, both leave the log for the next check.
        EXPECT_EQ(ids.size(), c.deleted ? 1u : 2u);
        now.EndSessionLog();
        // Clean up for the next case.
        for (const auto& e : LogsDat(dir.filePath("logs.dat")).entries()) {
            // Remove the file and unregister it for each entry read above, so the next case starts
            // with an empty logs.dat. The entry list is read once before the loop.
            QFile::remove(e.path);
            LogsDat(dir.filePath("logs.dat")).Unregister(e.id);
        }
    }
}

TEST_F(LogTest, CrashCheckGoesOnAfterAKeptLogAndDropsVanishedOnes) {
    const QString first = crashedSession(options());
    const QString second = crashedSession(options());
    SessionLog now(options());
    now.StartSessionLog();
    RecordingDiagnostics diag;
    // The first log gets Yes, so it is opened, then No, so it is kept. The second gets No and is
    // deleted. Keeping one log must not end the check before the next is offered.
    diag.answers = {Answer::Yes, Answer::No, Answer::No};
    now.CheckCrashedSessions(diag, [](const QString&) { return true; });
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(second));

    // A registered log that is gone, or a file that is not one of our logs: unregistered silently,
    // and such a file is never deleted.
    QFile::remove(first);
    // An empty file that was never a session log is registered below as if it were one.
    QFile foreign(dir.filePath("notes.txt"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    LogsDat dat(dir.filePath("logs.dat"));
    dat.Register(foreign.fileName());
    RecordingDiagnostics quiet;
    // The first run drops both the vanished log and notes.txt without a question. The second run
    // shows nothing remains to ask about.
    now.CheckCrashedSessions(quiet, [](const QString&) { return true; });
    now.CheckCrashedSessions(quiet, [](const QString&) { return true; });
    EXPECT_EQ(quiet.count(RecordingDiagnostics::Entry::Question), 0);
    EXPECT_TRUE(QFile::exists(foreign.fileName()));
    // Only the running session's registration is left. notes.txt lost its entry but was kept on
    // disk.
    EXPECT_EQ(registeredIds(), std::vector<int>{now.registrationId()});
    now.EndSessionLog();
}

// A logs.dat that names a session log of another folder (another user's, a test's, a copied file):
// that log is never offered and never deleted, only its line in this logs.dat goes.
TEST_F(LogTest, LogsOfAnotherFolderAreNeitherOfferedNorDeleted) {
    QTemporaryDir other;
    SessionLogOptions elsewhere = options();
    // This crashed session writes its log and its own logs.dat in the other folder. It is then
    // also registered in this folder's logs.dat.
    elsewhere.folder = other.path();
    const QString foreign = crashedSession(elsewhere);
    ASSERT_TRUE(QFile::exists(foreign));
    LogsDat(dir.filePath("logs.dat")).Register(foreign);
    const QString own = crashedSession(options());

    SessionLog now(options());
    now.StartSessionLog();
    RecordingDiagnostics diag;
    // Two No answers are supplied, but over both runs only the own log is asked about. The second
    // answer is never used.
    diag.answers = {Answer::No, Answer::No};
    for (int run = 0; run < 2; ++run) now.CheckCrashedSessions(diag, [](const QString&) { return true; });
    EXPECT_TRUE(QFile::exists(foreign));
    EXPECT_FALSE(QFile::exists(own)) << "its own crashed log is still offered, and No deletes it";
    ASSERT_EQ(diag.count(RecordingDiagnostics::Entry::Question), 1);
    EXPECT_EQ(diag.entries[0].args, std::vector<std::string>{own.toStdString()});
    EXPECT_EQ(registeredIds(), std::vector<int>{now.registrationId()});
    // The other folder's own registry still knows its log.
    EXPECT_EQ(LogsDat(other.filePath("logs.dat")).entries().size(), 1u);
    now.EndSessionLog();
}

// The user's state folder: $XDG_STATE_HOME/Ostrel/VORN, else ~/.local/state/Ostrel/VORN, open to the user alone.
TEST(UserStateFolder, FollowsXdgStateHomeElseHome) {
    QTemporaryDir tmp;
    // Both variables are process-wide, so they are saved here and restored at the end for the
    // tests that follow.
    const QByteArray state = qgetenv("XDG_STATE_HOME"), home = qgetenv("HOME");
    struct Case {
        const char* xdg;  // nullptr: unset
        QString expected;
    };
    const Case cases[] = {
        {"state", tmp.filePath("state/Ostrel/VORN/")},
        {nullptr, tmp.filePath("home/.local/state/Ostrel/VORN/")},
        {"relative/state", tmp.filePath("home/.local/state/Ostrel/VORN/")},  // a relative value is ignored
    };
    qputenv("HOME", tmp.filePath("home").toLocal8Bit());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "unset");
        if (c.xdg)
            qputenv("XDG_STATE_HOME", QString(c.xdg).startsWith("state") ? tmp.filePath(c.xdg).toLocal8Bit()
                                                                         : QByteArray(c.xdg));
        else
            qunsetenv("XDG_STATE_HOME");
        EXPECT_EQ(UserStateFolder(), c.expected);
        // Asking for the folder creates it. The test requires that neither group nor others have
        // read or write permission on it.
        EXPECT_TRUE(QFileInfo(c.expected).isDir());
        EXPECT_EQ(QFile(c.expected).permissions() &
                      (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions());
#ifndef Q_OS_WIN
        // Even when given the temporary folder as the program's folder, the session files go to
        // the user state folder on non-Windows systems.
        EXPECT_EQ(SessionFilesFolder(tmp.path()), c.expected) << "never the program's folder";
#endif
    }
    qputenv("HOME", home);
    // A null value means the variable was unset; an empty one means it was set to nothing.
    // Restoring follows whichever it was.
    if (state.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", state);
}

TEST_F(LogTest, ToolLogKinds) {
    ToolLog tool(dir.path(), "vorn /ct");
    // A fixed clock makes the time stamp in error lines predictable. The current error and file
    // paths feed the kinds that print them.
    tool.setClock([] { return QDateTime(QDate(2024, 3, 9), QTime(12, 34, 56)); });
    tool.setCurrentError("Overflow", 6);
    tool.setCurrentFiles("/games/a.biq", "");
    // Kind -1 is the upgrade banner: three lines, the version between rows of 25 characters.
    EXPECT_TRUE(tool.WriteToolLog(-1, {"1.11.5"}));
    EXPECT_TRUE(tool.WriteToolLog(0, {"in", "getLong"}));
    EXPECT_TRUE(tool.WriteToolLog(1, {"GAME", "BLDG"}));
    EXPECT_TRUE(tool.WriteToolLog(2, {"Started with"}));
    EXPECT_TRUE(tool.WriteToolLog(3, {"Copied vorn.dll to the system directory"}));
    EXPECT_TRUE(tool.WriteToolLog(4, {"Bad file", "53", "x.sav"}));
    // An unknown kind writes nothing and reports false. The file therefore holds the 3 banner
    // lines plus one line each for kinds 0 to 4, 8 lines in all.
    EXPECT_FALSE(tool.WriteToolLog(5, {"nothing"}));

    const QStringList lines = fileLines(tool.filePath());
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], QString(25, '_'));
    EXPECT_EQ(lines[1], "Upgrade to version 1.11.5");
    EXPECT_EQ(lines[2], QString(25, QChar(0x00AF)));
    // An error line joins the current error name and number, the clock's time and the extra text.
    EXPECT_TRUE(lines[3].startsWith("Error: Overflow(6)")) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].endsWith("12:34:56 in getLong")) << lines[3].toStdString();
    // The four tag characters are packed with the first one in the lowest byte, "G" being 0x47.
    // The empty second path still leaves its "SAV: " label.
    EXPECT_EQ(lines[4], "Unexpected Section: 0x454D4147 after BLDG BIC: /games/a.biq SAV: ");
    EXPECT_EQ(lines[5], "Started with vorn /ct");
    EXPECT_EQ(lines[6], "Copied vorn.dll to the system directory");
    EXPECT_TRUE(lines[7].startsWith("Error: Bad file(53)") && lines[7].endsWith("12:34:56 x.sav"));
    // An 8-bit tag byte is shown as the file holds it.
    EXPECT_EQ(tool.entryLines(1, {QString("AB\u00e9"), "X", "b", "s"}).value(0),
              "Unexpected Section: 0xE94241 after X BIC: b SAV: s");
}

// Names that anyone can guess, in a folder someone else got to first: the logs are never written
// through what was put there.
TEST_F(LogTest, LogsAreNeverWrittenThroughWhatOthersPutAtTheirNames) {
    namespace fs = std::filesystem;
    // The expectations compare the temporary folder's contents byte for byte. A file outside the
    // log names stands for data that must survive.
    const fs::path folder = dir.path().toStdString();
    const fs::path victim = folder / "victim.txt";
    const auto victimBytes = [&] {
        QFile f(QString::fromStdString(victim.string()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QFile v(QString::fromStdString(victim.string()));
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("precious");
    v.close();

    // s1.log a link, s2.log someone's file: the session takes s3.log.
    fs::create_symlink(victim, folder / "s1.log");
    // A file that already exists at s2.log is not the session's.
    QFile planted(dir.filePath("s2.log"));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("not ours");
    planted.close();
    SessionLog log(options());
    log.StartSessionLog();
    // Both the link at s1.log and the existing s2.log are skipped, so the session takes the next
    // free number.
    EXPECT_EQ(log.fileName(), dir.filePath("s3.log"));
    for (int i = 0; i < 3; ++i) log.WriteSessionLog(2, QString("line"));
    EXPECT_EQ(fileLines(log.fileName()).value(0), "INFO: VORN session log file alpha version");
    // The session log is created with owner read and write only, and no other permission bits.
    EXPECT_EQ(fs::status(log.fileName().toStdString()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The link was not followed and the existing file was not appended to.
    EXPECT_EQ(victimBytes(), "precious");
    EXPECT_TRUE(fs::is_symlink(folder / "s1.log"));
    EXPECT_EQ(fileLines(dir.filePath("s2.log")), QStringList{"not ours"});
    log.EndSessionLog();

    // VORN.LOG a link, or a second name of another file: nothing is written.
    ToolLog tool(dir.path());
    for (bool link : {true, false}) {
        // Clears the previous round's name. For a symbolic link, std::filesystem::remove deletes
        // the link itself, not its target.
        fs::remove(folder / "VORN.LOG");
        if (link)
            fs::create_symlink(victim, folder / "VORN.LOG");
        else
            fs::create_hard_link(victim, folder / "VORN.LOG");
        // Both a symbolic link and a hard link to the victim are refused. The write reports false
        // and the victim keeps its bytes.
        EXPECT_FALSE(tool.WriteToolLog(3, {"entry"})) << link;
        EXPECT_EQ(victimBytes(), "precious") << link;
    }
    fs::remove(folder / "VORN.LOG");
    // With the name free, the tool log creates VORN.LOG, and the second write appends instead of
    // replacing.
    EXPECT_TRUE(tool.WriteToolLog(3, {"entry"}));
    EXPECT_TRUE(tool.WriteToolLog(3, {"more"}));
    EXPECT_EQ(fileLines(tool.filePath()), QStringList({"entry", "more"}));
}

TEST_F(LogTest, ReportErrorLogsAndAsksTheBox) {
    SessionLog log(options());
    log.StartSessionLog();
    QString title, text;
    // The hook receives the title and the formatted text. Its return value is what ReportError
    // hands back.
    log.setErrorBox([&](const QString& t, const QString& m) {
        title = t, text = m;
        return ErrorChoice::Ignore;
    });
    EXPECT_EQ(log.ReportError({"Overflow", 6, "StreamBuffer", "getLong", 12}), ErrorChoice::Ignore);
    EXPECT_EQ(title, "Hollowmere System - Error");
    EXPECT_EQ(text, "Error: Overflow (6) in StreamBuffer::getLong Line 12");
    // A number above the signed 32-bit range is printed as its signed 32-bit value, which is
    // negative here.
    EXPECT_EQ(ErrorReportText({"Bad", 0x800A0035, "S", "P", 0}), "Error: Bad (-2146828235) in S::P Line 0");
    // The report text becomes the first line after the 13 header lines. This further write makes
    // it readable from disk.
    log.WriteSessionLog(2, QString("next"));
    EXPECT_EQ(fileLines(log.fileName()).value(13), text);
    log.EndSessionLog();
}

TEST(ErrorBox, TheRealMessageBox) {
    int argc = 1;
    // QApplication keeps argc and argv by reference, so both must outlive it.
    char name[] = "app_settings_tests";
    char* argv[] = {name, nullptr};
    // The environment of vorn_add_test loses QT_QPA_PLATFORM (its list is split as properties).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString title;
    bool critical = false;
    // A zero-delay timer runs once the modal box's event loop is going. It inspects the box and
    // clicks Retry, which ends the call with that choice.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        title = box->windowTitle();
        // The box must be critical, offer Abort and Ignore next to Retry, and treat its text as
        // plain text.
        critical = box->icon() == QMessageBox::Critical && box->button(QMessageBox::Abort) &&
                   box->button(QMessageBox::Ignore) && box->textFormat() == Qt::PlainText;
        box->button(QMessageBox::Retry)->click();
    });
    // The description may quote a file: it is shown as it stands, never as markup.
    EXPECT_EQ(messageBoxErrorBox()("Hollowmere System - Error", "Error: <a href=\"file:///x\">x</a>"),
              ErrorChoice::Retry);
    EXPECT_EQ(title, "Hollowmere System - Error");
    EXPECT_TRUE(critical);
}

}  // namespace
}  // namespace vorn
