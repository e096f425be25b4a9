// The version check against loopback servers: the request bytes, the comparison, the offer, the
// redirect, "CheckExpire" and the time-out.
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "app/platform/version_check.h"
#include "app/shell/frm_main.h"
#include "app/shell/frm_splash.h"
#include "tests/app_shell/shell_fixture.h"

namespace vorn::test {
namespace {

// Answers each connection with `reply` once the request's empty line has arrived (never, when
// `reply` is empty), and keeps the requests. With `keepOpen` the connection stays open after the
// reply, as a keep-alive server leaves it.
class ReplyServer {
public:
    // Listens on a loopback port the system picks, which port() hands to the check; keepOpen is
    // captured by value into both lambdas, so it holds for every connection this server accepts.
    explicit ReplyServer(QByteArray reply, bool keepOpen = false) : reply_(std::move(reply)) {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this, keepOpen] {
            // Drains every pending socket in a loop, because one newConnection signal can stand
            // for several queued connections. Each socket gets its own slot in requests, and its
            // index n is fixed at accept time, so later chunks land in the right entry even after
            // more connections arrive.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                requests.append(QByteArray());
                const qsizetype n = requests.size() - 1;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s, n, keepOpen] {
                    // A request can arrive in several chunks, so bytes are appended and the end is
                    // tested on each chunk. The check's requests end with a bare "\n\n", so the
                    // reply is written only once the whole header is in. With an empty reply_
                    // nothing is ever written, which is how the silent server never answers.
                    requests[n] += s->readAll();
                    if (requests[n].endsWith("\n\n") && !reply_.isEmpty()) {
                        s->write(reply_);
                        // Closing after the reply marks the end of the answer; with keepOpen the
                        // check has to finish from the headers alone, without seeing the
                        // connection close.
                        if (!keepOpen) s->disconnectFromHost();
                    }
                });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }

    // One entry per accepted connection, in accept order; the redirect tests count entries to
    // count the requests the check sent.
    QList<QByteArray> requests;

private:
    // The sockets from nextPendingConnection are children of this server, so they go when the
    // ReplyServer goes, at the end of each test or loop pass.
    QTcpServer server_;
    QByteArray reply_;
};

class VersionCheckTest : public ShellFixture {
protected:
    // Popup 142 comes from the program's language table.
    VersionCheckTest() {
        // The language table is shared between tests, so it is cleared and pointed at this test's
        // program folder before the constant file is loaded; that order makes the offer text come
        // from this folder alone.
        languageTable().clear();
        languageTable().setDiagnostics(nullptr);
        languageTable().setProgramDirectory(path("prog"));
        languageTable().LoadConstantFile("VORN.TXT");
    }
    // The callbacks read fixture fields when they are called, not when the options are built. A
    // test that moves clock or changes answer therefore changes what the next start() or offer
    // sees, and openPage only records URLs.
    VersionCheckOptions checkOptions(quint16 port) {
        VersionCheckOptions o;
        o.host = "127.0.0.1";
        o.port = port;
        o.networkUsable = [] { return true; };
        o.now = [this] { return clock; };
        o.askDownload = [this](const QString& text) {
            asked << text;
            return answer;
        };
        o.openPage = [this](const QUrl& u) { pages << u; };
        return o;
    }
    // Runs one check to its end.
    void run(quint16 port, ProgramVersion running = {1, 11, 5000}) {
        VersionCheck check(running, *registry, diag, checkOptions(port));
        ASSERT_TRUE(check.start());
        EXPECT_TRUE(check.busy());
        VORN_WAIT_FOR(!check.pending());
    }
    // The stored expiry is in seconds since 2000, so tests compare it with secondsSince2000(clock)
    // plus the expected lifetime.
    int32_t checkExpire() {
        int32_t v = -1;
        registry->RegReadValue(RegRoot::CurrentUser, kVornKey, kCheckExpireValue, v);
        return v;
    }

    // A fixed clock keeps the expiry values exact: with Lifetime 600 the expiry is
    // secondsSince2000(clock) + 600.
    QDateTime clock{QDate(2024, 5, 1), QTime(12, 0)};
    RecordingDiagnostics diag;
    QStringList asked;
    Answer answer = Answer::No;
    QList<QUrl> pages;
};

// The minor version is written with two digits and the revision is left out: {1, 5, 0} gives
// "Vorn/1.05" and {2, 11, 0} gives "Vorn/2.11". Every line ends with a bare "\n".
TEST(VersionCheckRules, RequestBytesAndComparison) {
    EXPECT_EQ(VersionCheck::request("updates.example", "/vornver.php", {1, 5, 0}),
              QByteArray("HEAD /vornver.php HTTP/1.1\nHost: updates.example\nUser-Agent: Vorn/1.05\n\n"));
    EXPECT_EQ(VersionCheck::request("h", "/", {2, 11, 0}),
              QByteArray("HEAD / HTTP/1.1\nHost: h\nUser-Agent: Vorn/2.11\n\n"));

    const ProgramVersion running{1, 11, 5000};
    struct Case {
        const char* announced;
        bool newer;
    };
    // Against running 1.11 revision 5000, the announced third part is read as though padded to
    // four digits: "5" counts as 5000 (equal, not newer), "51" as 5100 (newer), and "4999" stays
    // below 5000. An empty announcement is never newer.
    const Case cases[] = {
        {"1.11.5", false},  // revision 5000: the same
        {"1.11.51", true},  // 5100
        {"1.11.4999", false}, {"1.12", true},       {"1.12.0", true}, {"2.0.0", true},
        {"1.10.9", false},    {"0.99.9999", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionCheck::isNewer(c.announced, running), c.newer) << c.announced;

    // Header names match whatever their case, and values are trimmed: " 1.12.0 " gives "1.12.0".
    // Lifetime stays text here, and headers that are absent leave location and extra unset.
    const VersionReply r = VersionReply::parse(
        "HTTP/1.1 200 OK\r\nvornversion:  1.12.0 \r\nVORNURL: http://x/\r\nLifetime: 60\r\n\r\n");
    EXPECT_EQ(r.version, "1.12.0");
    EXPECT_EQ(r.url, "http://x/");
    EXPECT_EQ(r.lifetime, "60");
    EXPECT_FALSE(r.location);
    EXPECT_FALSE(r.extra);

    // One day and five seconds after the start of 2000: 86400 + 5 = 86405.
    EXPECT_EQ(VersionCheck::secondsSince2000(QDateTime(QDate(2000, 1, 2), QTime(0, 0, 5))), 86405);
}

// The offer text takes the name from VORNURLName and puts the URL in parentheses. After a blank
// line comes VORNExtra, whose literal backslash-n becomes a real newline. With the Yes answer the
// page is opened, and the expiry is now + 600.
TEST_F(VersionCheckTest, NewerVersionIsOfferedAndItsPageOpened) {
    ReplyServer server(
        "HTTP/1.1 200 OK\r\nVORNVersion: 1.12.0\r\nVORNURL: https://example.org/vorn\r\n"
        "VORNURLName: Example\r\nVORNExtra: Fixes the map export.\\nThanks!\r\nLifetime: 600\r\n\r\n");
    answer = Answer::Yes;
    run(server.port());
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0],
              QByteArray("HEAD /vornver.php HTTP/1.1\nHost: 127.0.0.1\nUser-Agent: Vorn/1.11\n\n"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("version 1.12.0, from Example")) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains("(https://example.org/vorn)"));
    EXPECT_TRUE(asked[0].endsWith("\r\n\r\nFixes the map export.\nThanks!"));
    EXPECT_EQ(pages, QList<QUrl>{QUrl("https://example.org/vorn")});
    EXPECT_EQ(checkExpire(), VersionCheck::secondsSince2000(clock) + 600);
    for (const char* l : {"STARTUP: Checking for new version...",
                          "STARTUP: Connected to host... Sending request", "STARTUP: Newest version: 1.12.0",
                          "STARTUP: Newversion found", "STARTUP: Sending user to download url"})
        EXPECT_TRUE(diag.logged(l)) << l;
}

// A reply without Lifetime stores now + 3600. The same object is then started twice: once inside
// that hour, where start() refuses and logs, and once 3601 s later, where it sends a second
// request.
TEST_F(VersionCheckTest, SameVersionIsNotOfferedAndCheckExpireIsWritten) {
    ReplyServer server("HTTP/1.1 200 OK\r\nVORNVersion: 1.11.5\r\n\r\n");
    run(server.port());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(checkExpire(), VersionCheck::secondsSince2000(clock) + 3600) << "Lifetime missing: one hour";

    // Within that hour no check is made.
    VersionCheck again({1, 11, 5000}, *registry, diag, checkOptions(server.port()));
    EXPECT_FALSE(again.start());
    EXPECT_TRUE(diag.logged("STARTUP: Ignoring versioncheck due to recent up-to-date check..."));
    clock = clock.addSecs(3601);
    EXPECT_TRUE(again.start());
    VORN_WAIT_FOR(!again.busy());
    EXPECT_EQ(server.requests.size(), 2);
}

// The offer is shown and accepted, yet a file: URL is not opened. The expiry is then reset to 0,
// or the second run would be skipped by the hour the first one stored.
TEST_F(VersionCheckTest, RefusedAnswerAndPagesThatAreNotWebPages) {
    ReplyServer server("HTTP/1.1 200 OK\r\nVORNVersion: 3.0.0\r\nVORNURL: file:///etc/passwd\r\n\r\n");
    answer = Answer::Yes;
    run(server.port());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(pages.isEmpty()) << "only http and https pages are opened";

    registry->RegWriteValue(RegRoot::CurrentUser, kVornKey, kCheckExpireValue, int32_t(0));
    answer = Answer::No;
    run(server.port());
    EXPECT_TRUE(diag.logged("STARTUP: User has rejected the upgrade"));
}

// second is built first because first's Location needs second's port. second then gets the
// Location's path, with a Host line that carries the host name but not the port.
TEST_F(VersionCheckTest, RedirectGoesToTheSecondServer) {
    ReplyServer second("HTTP/1.1 200 OK\r\nVORNVersion: 1.13.0\r\nVORNURL: http://example.org/\r\n\r\n");
    ReplyServer first("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" +
                      QByteArray::number(second.port()) + "/check/vorn.php\r\n\r\n");
    run(first.port());
    ASSERT_EQ(first.requests.size(), 1);
    ASSERT_EQ(second.requests.size(), 1);
    EXPECT_EQ(second.requests[0],
              QByteArray("HEAD /check/vorn.php HTTP/1.1\nHost: 127.0.0.1\nUser-Agent: Vorn/1.11\n\n"));
    EXPECT_TRUE(diag.logged("STARTUP: Ridirected to : http://127.0.0.1:" + std::to_string(second.port()) +
                            "/check/vorn.php"));
    EXPECT_EQ(asked.size(), 1);
}

// A target without "http://" is followed, not taken for a failed check.
TEST_F(VersionCheckTest, RedirectWithoutSchemeIsFollowed) {
    ReplyServer second("HTTP/1.1 200 OK\r\nVORNVersion: 1.13.0\r\n\r\n");
    ReplyServer first("HTTP/1.1 302 Found\r\nLocation: 127.0.0.1:" + QByteArray::number(second.port()) +
                      "/check/vorn.php\r\n\r\n");
    run(first.port());
    ASSERT_EQ(second.requests.size(), 1);
    EXPECT_TRUE(second.requests[0].startsWith("HEAD /check/vorn.php HTTP/1.1\n"));
    EXPECT_FALSE(diag.logged("STARTUP: Versioncheck falied"));
    EXPECT_EQ(asked.size(), 1);
}

// The Location has no port, so the options' port is used and the server sends the check back to
// itself. Six requests (the first plus five redirects) are made before the check gives up and logs
// the failure.
TEST_F(VersionCheckTest, RedirectLoopEnds) {
    ReplyServer loop("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1/again\r\n\r\n");
    // No port in the address: the port of the options, so the server sends us back to itself.
    run(loop.port());
    EXPECT_EQ(loop.requests.size(), 6);  // the first request and five redirects
    EXPECT_TRUE(diag.logged("STARTUP: Versioncheck falied"));
}

// parseRedirect takes a location, a default port, out-parameters for host, port and path, and
// optionally the host and port of the server that answered. Accepted cases show that the scheme
// matches in any case, an empty path becomes "/", the fragment is dropped, IPv6 brackets are
// removed and the query is kept. Space, quote, angle brackets and byte 0xE9 in the path are
// percent-encoded, as in "%E9".
TEST(VersionCheckRules, RedirectTargets) {
    struct Case {
        const char* location;
        const char* host;  // nullptr: refused
        quint16 port;
        const char* path;
    };
    const Case cases[] = {
        {"http://updates.example/check/vorn.php?v=1", "updates.example", 80, "/check/vorn.php?v=1"},
        {"HTTP://Host-2.example:8080", "Host-2.example", 8080, "/"},
        {"http://127.0.0.1:81/a%20b#part", "127.0.0.1", 81, "/a%20b"},
        {"http://[::1]:82/p", "::1", 82, "/p"},
        {"http://h.example/v\xe9rsion new\"<x>", "h.example", 80, "/v%E9rsion%20new%22%3Cx%3E"},
        {"http://h.example?q", "h.example", 80, "/?q"},
        {"https://h.example/", nullptr, 0, nullptr},
        {"ftp://h.example/", nullptr, 0, nullptr},
        {"/again", nullptr, 0, nullptr},
        {"http:///path", nullptr, 0, nullptr},
        {"http://h.example/a\rInjected: 1", nullptr, 0, nullptr},
        {"http://h.example/a\x7f", nullptr, 0, nullptr},
        {"http://h.ex\tample/", nullptr, 0, nullptr},
        {"http://trusted.example@evil.example/", nullptr, 0, nullptr},
        {"http://h.example:99999/", nullptr, 0, nullptr},
        {"http://h.example:port/", nullptr, 0, nullptr},
        {"http://h_x.example/", nullptr, 0, nullptr},
        {"http://h\xe9.example/", nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        QString host, path;
        quint16 port = 0;
        // fromLatin1 turns each byte into one character, so "\xe9" reaches the parser as U+00E9
        // rather than as an invalid UTF-8 byte.
        const bool ok = VersionCheck::parseRedirect(QString::fromLatin1(c.location), 80, host, port, path);
        EXPECT_EQ(ok, c.host != nullptr) << c.location;
        // Outputs are compared only when parsing was accepted; on refusal their values are not
        // checked.
        if (!ok || !c.host) continue;
        EXPECT_EQ(host, c.host) << c.location;
        EXPECT_EQ(port, c.port) << c.location;
        EXPECT_EQ(path, c.path) << c.location;
    }
    // Without a scheme: a path stays on the server that answered, a host is reached over http.
    const Case relative[] = {
        {"/again?x", "updates.example", 8080, "/again?x"},
        {"mirror.example/vorn.php", "mirror.example", 80, "/vorn.php"},
        {"//mirror.example:81/v", "mirror.example", 81, "/v"},
        {"mirror.example/a\rInjected: 1", nullptr, 0, nullptr},
        {"https://mirror.example/", nullptr, 0, nullptr},
    };
    // With an answering server of updates.example:8080, a bare path keeps both host and port. A
    // bare host or "//host" uses port 80 unless a port is given, and https is still refused.
    for (const Case& c : relative) {
        QString host, path;
        quint16 port = 0;
        const bool ok = VersionCheck::parseRedirect(QString::fromLatin1(c.location), 80, host, port, path,
                                                    "updates.example", 8080);
        EXPECT_EQ(ok, c.host != nullptr) << c.location;
        if (!ok || !c.host) continue;
        EXPECT_EQ(host, c.host) << c.location;
        EXPECT_EQ(port, c.port) << c.location;
        EXPECT_EQ(path, c.path) << c.location;
    }
}

// A carriage return in the Location stops the redirect at once: first gets its single request,
// second gets none, the failure is logged and nothing is offered.
TEST_F(VersionCheckTest, RedirectWithControlCharactersIsNotFollowed) {
    ReplyServer second("HTTP/1.1 200 OK\r\nVORNVersion: 1.13.0\r\n\r\n");
    ReplyServer first("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" +
                      QByteArray::number(second.port()) + "/a\rInjected: 1\r\n\r\n");
    run(first.port());
    EXPECT_EQ(first.requests.size(), 1);
    EXPECT_TRUE(second.requests.isEmpty());
    EXPECT_TRUE(diag.logged("STARTUP: Versioncheck falied"));
    EXPECT_TRUE(asked.isEmpty());
}

// The lifetime is clamped to 0 through 604800 s (7 × 24 × 3600), even for the largest 64-bit
// value. A negative lifetime gives 0, and a non-numeric or missing one falls back to 3600.
TEST_F(VersionCheckTest, LifetimeIsBoundedToAWeek) {
    struct Case {
        const char* header;  // "Lifetime:" line, empty: none
        qint64 seconds;
    };
    const Case cases[] = {
        {"Lifetime: 600\r\n", 600},
        {"Lifetime: 2147483647\r\n", 7 * 24 * 3600},
        {"Lifetime: 9223372036854775807\r\n", 7 * 24 * 3600},
        {"Lifetime: -20\r\n", 0},
        {"Lifetime: soon\r\n", 3600},
        {"", 3600},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh server, destroyed at the end of its pass, and the expiry is reset
        // to 0 so the run is not skipped.
        ReplyServer server(QByteArray("HTTP/1.1 200 OK\r\nVORNVersion: 1.11.5\r\n") + c.header + "\r\n");
        registry->RegWriteValue(RegRoot::CurrentUser, kVornKey, kCheckExpireValue, int32_t(0));
        run(server.port());
        EXPECT_EQ(checkExpire(), VersionCheck::secondsSince2000(clock) + c.seconds) << c.header;
    }
}

TEST_F(VersionCheckTest, SlowAnswerToTheOfferOutlastsTheTimeOut) {
    // A keep-alive server announces a new version; the user takes longer to answer than the
    // splash's time-out, which meanwhile closes the splash with its check.
    ReplyServer server(
        "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nVORNVersion: 1.12.0\r\nVORNURL: "
        "https://example.org/vorn\r\n"
        "Lifetime: 60\r\n\r\n",
        true);
    ShellOptions o = options();
    o.versionCheck = checkOptions(server.port());
    o.versionCheck.askDownload = [this](const QString& text) {
        asked << text;
        // The QPointer turns null if the splash is deleted during the wait, so the condition never
        // touches a destroyed window.
        const QPointer<FrmSplash> splash = shell->splash();
        // Whether the wait ends on its own or at the limit, the answer comes late.
        (void)QTest::qWaitFor(
            [&] {
                // The wait ends when the splash is gone, its time-out timer has stopped, or its
                // ticks pass the limit by 10. It is capped at 5000 ms, so the answer always comes
                // after the point where the time-out would have fired.
                return !splash || !splash->timeoutTimer()->isActive() ||
                       splash->ticks() > FrmSplash::kTimeoutTicks + 10;
            },
            5000);
        return Answer::Yes;
    };
    // With a pending offer, the splash's time-out must not end the check: the test expects no
    // time-out line, the page opened, and an expiry of now + 60.
    ASSERT_TRUE(startShell(o));
    VORN_ASSERT_WAIT_FOR(!pages.isEmpty());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(pages, QList<QUrl>{QUrl("https://example.org/vorn")});
    EXPECT_FALSE(lines.contains("STARTUP: Version check timed out..."));
    EXPECT_TRUE(lines.contains("STARTUP: Sending user to download url"));
    EXPECT_EQ(checkExpire(), VersionCheck::secondsSince2000(clock) + 60);
    // The splash waited for the answer and goes now.
    VORN_WAIT_FOR(!shell->splash());
}

// Both refusals happen before any connection is made: no network, then an empty host. The server
// therefore sees no request, and the check logs nothing at all, not even its "Checking" line.
TEST_F(VersionCheckTest, NoNetworkNoHostNoCheck) {
    ReplyServer server("HTTP/1.1 200 OK\r\n\r\n");
    VersionCheckOptions o = checkOptions(server.port());
    o.networkUsable = [] { return false; };
    VersionCheck offline({1, 11, 5000}, *registry, diag, o);
    EXPECT_FALSE(offline.start());
    o.networkUsable = [] { return true; };
    o.host.clear();
    VersionCheck noHost({1, 11, 5000}, *registry, diag, o);
    EXPECT_FALSE(noHost.start());
    // The short wait gives any stray connection time to reach the server before its request list
    // is checked.
    QTest::qWait(20);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_TRUE(diag.entries.empty());
}

// An empty reply means the server never answers. Start-up still reaches the main window while the
// check waits, and the time-out is logged later, after exactly one request.
TEST_F(VersionCheckTest, SilentServerTimesOutWithoutHoldingUpStartUp) {
    ReplyServer silent{QByteArray()};
    ShellOptions o = options();
    o.versionCheck = checkOptions(silent.port());
    ASSERT_TRUE(startShell(o));
    // Start-up went on to the main menu while the check waits for its answer.
    ASSERT_TRUE(shell->mainWindow());
    EXPECT_TRUE(lines.contains("STARTUP: Checking for new version..."));
    VORN_WAIT_FOR(lines.contains("STARTUP: Version check timed out..."));
    EXPECT_EQ(silent.requests.size(), 1);

    // A message box waits for the check: the crash-log question comes after the time-out.
    shell.reset();
    lines.clear();
    QFile crashed(path("data/s9.log"));
    ASSERT_TRUE(crashed.open(QIODevice::WriteOnly));
    crashed.close();
    LogsDat(path("data/logs.dat")).Register(crashed.fileName());
    boxes.answers = {Answer::Cancel};
    ASSERT_TRUE(startShell(o));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_LT(lines.indexOf("STARTUP: Version check timed out..."),
              lines.indexOf("STARTUP: Finding Civ3 version..."));
}

}  // namespace
}  // namespace vorn::test
