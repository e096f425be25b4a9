#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "app/platform/system_info.h"
#include "core/diagnostics.h"

class QTcpSocket;

namespace vorn {

class Registry;

// The update server, "host" or "host:port", from the per-user value "UpdateServer" (empty: no
// check is ever made).
inline constexpr const char* kUpdateServerValue = "UpdateServer";
inline constexpr const char* kCheckExpireValue = "CheckExpire";

struct VersionCheckOptions {
    QString host;       // empty: no check
    quint16 port = 80;  // where the server listens (and where a redirect without a port goes)
    // Whether the computer has an address other than loopback; unset: asks the network interfaces.
    std::function<bool()> networkUsable;
    // Now; unset: the system clock.
    std::function<QDateTime()> now;
    // The question of popup 142 (Yes / No); unset: Answer::No.
    std::function<Answer(const QString& text)> askDownload;
    // Opens the download page (only http and https pages get here); unset: the desktop's browser.
    std::function<void(const QUrl& page)> openPage;
    int maxRedirects = 5;
};

// The header lines of a reply that the check reads, each the rest of its line, trimmed.
struct VersionReply {
    std::optional<QString> version, url, urlName, extra, location, lifetime;
    static VersionReply parse(const QByteArray& reply);
};

// Asks the update server, with one HEAD request, for the newest version and offers its download
// page when it is newer than the running one. Runs on socket events; busy() is true until the
// socket is closed again, and finished() is emitted then. The offer is asked afterwards, from the
// event loop, so no socket event and no time-out can reach the check while the user decides;
// pending() covers both, and settled() is emitted when neither is left.
class VersionCheck : public QObject {
    Q_OBJECT

public:
    VersionCheck(ProgramVersion running, Registry& registry, Diagnostics& diag, VersionCheckOptions options,
                 QObject* parent = nullptr);
    ~VersionCheck() override;

    // Starts the check unless the last answer is still to be trusted ("CheckExpire") or there is no
    // network; returns whether a connection is being made.
    bool start();
    bool busy() const;
    // The socket is busy or the user is being asked about a new version.
    bool pending() const { return busy() || asking_; }
    // Closes the socket when it is still busy and its reply was not handled (the time-out); true
    // when it did.
    bool abort();

    // The request, lines ended by LF alone, closed by an empty line.
    static QByteArray request(const QString& host, const QString& path, ProgramVersion running);
    // "1.11.5" against the running version: the revision is padded with "0" to four digits.
    static bool isNewer(const QString& announced, ProgramVersion running);
    // Seconds from 2000-01-01 00:00:00 (local time) to `t`.
    static qint64 secondsSince2000(const QDateTime& t);
    // "host", "host:port".
    static void splitHost(const QString& text, QString& host, quint16& port, quint16 defaultPort);
    // A redirect target: only "http://" with a host name or address, an optional port and no
    // control characters; the path comes back percent-encoded for the request line. A target
    // without a scheme is one too: "/path" on the server that sent it (`currentHost`,
    // `currentPort`; refused when there is none), "host/path" over http. False for anything else.
    static bool parseRedirect(const QString& location, quint16 defaultPort, QString& host, quint16& port,
                              QString& path, const QString& currentHost = {}, quint16 currentPort = 0);
    // "Lifetime:" in seconds, bounded to a week (3600 when missing or not a number).
    static qint64 lifetimeSeconds(const std::optional<QString>& lifetime);
    static constexpr qint64 kMaxLifetime = 7 * 24 * 3600;

signals:
    void finished();
    void settled();

private:
    void connectTo(const QString& host, quint16 port, const QString& path);
    void onConnected();
    void onReadyRead();
    void onError();
    void onDisconnected();
    void handleReply();
    void offerDownload(const QString& text, const QString& url);
    void close();
    void log(const QString& text);
    QDateTime now() const;

    ProgramVersion running_;
    Registry& registry_;
    Diagnostics& diag_;
    VersionCheckOptions options_;
    QTcpSocket* socket_ = nullptr;
    QString host_;
    quint16 port_ = 0;
    QByteArray request_;
    QByteArray reply_;
    bool handled_ = false;
    bool asking_ = false;
    int redirects_ = 0;
};

}  // namespace vorn
