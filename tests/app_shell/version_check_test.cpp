// The version check against loopback servers: the request bytes, the comparison, the offer, the
// redirect, "CheckExpire" and the time-out.
#include <QTcpServer>
#include <QTcpSocket>

#include "app/frm_main.h"
#include "app/frm_splash.h"
#include "app/version_check.h"
#include "tests/app_shell/shell_fixture.h"

namespace vorn::test {
namespace {

// Answers each connection with `reply` once the request's empty line has arrived (never, when
// `reply` is empty), and keeps the requests.
class ReplyServer {
public:
    explicit ReplyServer(QByteArray reply) : reply_(std::move(reply)) {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                requests.append(QByteArray());
                const qsizetype n = requests.size() - 1;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s, n] {
                    requests[n] += s->readAll();
                    if (requests[n].endsWith("\n\n") && !reply_.isEmpty()) {
                        s->write(reply_);
                        s->disconnectFromHost();
                    }
                });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }

    QList<QByteArray> requests;

private:
    QTcpServer server_;
    QByteArray reply_;
};

class VersionCheckTest : public ShellFixture {
protected:
    // Popup 142 comes from the program's language table.
    VersionCheckTest() {
        languageTable().clear();
        languageTable().setDiagnostics(nullptr);
        languageTable().setProgramDirectory(path("prog"));
        languageTable().LoadConstantFile("VORN.TXT");
    }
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
        VORN_WAIT_FOR(!check.busy());
    }
    int32_t checkExpire() {
        int32_t v = -1;
        registry->RegReadValue(RegRoot::CurrentUser, kVornKey, kCheckExpireValue, v);
        return v;
    }

    QDateTime clock{QDate(2024, 5, 1), QTime(12, 0)};
    RecordingDiagnostics diag;
    QStringList asked;
    Answer answer = Answer::No;
    QList<QUrl> pages;
};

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
    const Case cases[] = {
        {"1.11.5", false},  // revision 5000: the same
        {"1.11.51", true},  // 5100
        {"1.11.4999", false}, {"1.12", true},       {"1.12.0", true}, {"2.0.0", true},
        {"1.10.9", false},    {"0.99.9999", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionCheck::isNewer(c.announced, running), c.newer) << c.announced;

    const VersionReply r = VersionReply::parse(
        "HTTP/1.1 200 OK\r\nvornversion:  1.12.0 \r\nVORNURL: http://x/\r\nLifetime: 60\r\n\r\n");
    EXPECT_EQ(r.version, "1.12.0");
    EXPECT_EQ(r.url, "http://x/");
    EXPECT_EQ(r.lifetime, "60");
    EXPECT_FALSE(r.location);
    EXPECT_FALSE(r.extra);

    EXPECT_EQ(VersionCheck::secondsSince2000(QDateTime(QDate(2000, 1, 2), QTime(0, 0, 5))), 86405);
}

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

TEST_F(VersionCheckTest, RedirectLoopEnds) {
    ReplyServer loop("HTTP/1.1 302 Found\r\nLocation: /again\r\n\r\n");
    // "Location: /again" has no host part: the loop is the same host, port from the options.
    run(loop.port());
    EXPECT_LE(loop.requests.size(), 7);
    EXPECT_TRUE(diag.logged("STARTUP: Versioncheck falied"));
}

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
    QTest::qWait(20);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_TRUE(diag.entries.empty());
}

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
