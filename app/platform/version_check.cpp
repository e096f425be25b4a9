/*
 * Asks a version server, with one raw HTTP HEAD request over a QTcpSocket, whether a newer release
 * exists, and offers its download page. start() stops early while the expiry stored in the
 * registry lies ahead or no usable network address exists; otherwise onConnected sends the
 * request, onReadyRead gathers the reply until the header block ends, and handleReply reads the
 * headers. A Location header repeats the request at the new target, up to maxRedirects times;
 * otherwise the next allowed check time is stored and, for a newer version, the download question
 * runs queued after the socket is closed. close() emits finished, and settled follows once no
 * question is open.
 */
#include "app/platform/version_check.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QPointer>
#include <QTcpSocket>
#include <QTimeZone>

#include "app/lang/language.h"
#include "app/platform/registry.h"
#include "core/popup_numbers.h"

namespace vorn {

namespace {

// An address counts only when it is not loopback, null, the IPv4 any-address or link-local, so a
// machine with nothing else skips the check.
bool anyUsableAddress() {
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (!a.isLoopback() && !a.isNull() && a != QHostAddress::AnyIPv4 && !a.isLinkLocal()) return true;
    return false;
}

// Finds the blank line that ends the headers, with LF or CR LF endings, whichever comes first; -1
// while neither has arrived.
qsizetype headerEnd(const QByteArray& data) {
    const qsizetype lf = data.indexOf("\n\n");
    const qsizetype crlf = data.indexOf("\r\n\r\n");
    if (lf < 0) return crlf;
    if (crlf < 0) return lf;
    return std::min(lf, crlf);
}

}  // namespace

// Headers match case-insensitively at the start of a line, and since a field already set is
// skipped only the first occurrence counts: two "VORNVersion:" lines keep the first value. Lines
// split on LF, and trimming removes a trailing CR.
VersionReply VersionReply::parse(const QByteArray& reply) {
    VersionReply r;
    const struct {
        const char* name;
        std::optional<QString> VersionReply::*field;
    } headers[] = {
        {"VORNVersion:", &VersionReply::version}, {"VORNURL:", &VersionReply::url},
        {"VORNURLName:", &VersionReply::urlName}, {"VORNExtra:", &VersionReply::extra},
        {"Location:", &VersionReply::location},   {"Lifetime:", &VersionReply::lifetime},
    };
    for (const QByteArray& raw : reply.split('\n')) {
        // Header text is ASCII; a server's 8-bit bytes are taken as Latin-1 rather than dropped.
        const QString line = QString::fromLatin1(raw).trimmed();
        for (const auto& h : headers) {
            const QLatin1String name(h.name);
            if (!(r.*h.field) && line.startsWith(name, Qt::CaseInsensitive))
                r.*h.field = line.mid(name.size()).trimmed();
        }
    }
    return r;
}

VersionCheck::VersionCheck(ProgramVersion running, Registry& registry, Diagnostics& diag,
                           VersionCheckOptions options, QObject* parent)
    : QObject(parent), running_(running), registry_(registry), diag_(diag), options_(std::move(options)) {}

VersionCheck::~VersionCheck() {
    // Keeps the socket's signals from reaching this object while it is being destroyed.
    if (socket_) socket_->disconnect(this);
}

QByteArray VersionCheck::request(const QString& host, const QString& path, ProgramVersion running) {
    // The minor is padded to two digits, so version 1.5 sends "Vorn/1.05"; the revision is not
    // sent. Lines end in a bare LF.
    const QString minor = QString::number(running.minor).rightJustified(2, '0');
    const QString text = "HEAD " + path + " HTTP/1.1\nHost: " + host + "\nUser-Agent: Vorn/" +
                         QString::number(running.major) + "." + minor + "\n\n";
    return text.toLatin1();
}

// Missing or non-numeric parts count as 0, and the revision is padded on the right like
// ProgramVersion::parse, so "1.11.5" against a running 1.11.0 compares 5000 with 0 and is newer.
bool VersionCheck::isNewer(const QString& announced, ProgramVersion running) {
    const QStringList parts = announced.trimmed().split('.');
    const int major = parts.value(0).toInt();
    const int minor = parts.value(1).toInt();
    QString rev = parts.value(2).trimmed();
    const int revision = rev.isEmpty() ? 0 : rev.leftJustified(4, '0').toInt();
    if (major != running.major) return major > running.major;
    if (minor != running.minor) return minor > running.minor;
    return revision > running.revision;
}

qint64 VersionCheck::secondsSince2000(const QDateTime& t) {
    // Measured in t's own time zone, so the stored expiry and the comparison in start() use the
    // same reference.
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0), t.timeZone()).secsTo(t);
}

void VersionCheck::splitHost(const QString& text, QString& host, quint16& port, quint16 defaultPort) {
    host = text.trimmed();
    port = defaultPort;
    const qsizetype colon = host.lastIndexOf(':');
    // "[::1]:80" and "host:80"; a bare IPv6 address has more than one colon and no port.
    if (colon > 0 && (host.count(':') == 1 || host.startsWith('['))) {
        bool ok = false;
        const uint p = host.mid(colon + 1).toUInt(&ok);
        if (ok && p > 0 && p <= 65535) {
            port = quint16(p);
            host.truncate(colon);
        }
    }
    if (host.startsWith('[') && host.endsWith(']')) host = host.mid(1, host.size() - 2);
}

QDateTime VersionCheck::now() const {
    return options_.now ? options_.now() : QDateTime::currentDateTime();
}

void VersionCheck::log(const QString& text) {
    diag_.sessionLog(LogCategory::Startup, text.toStdString());
}

bool VersionCheck::start() {
    // Without a configured host there is no check at all.
    if (options_.host.isEmpty()) return false;
    int32_t expire = 0;
    registry_.RegReadValue(RegRoot::CurrentUser, kVornKey, kCheckExpireValue, expire);
    // The stored value is the time, in seconds since 2000, before which no new check is made;
    // expire starts at 0, which lies in the past.
    if (secondsSince2000(now()) < expire) {
        log("Ignoring versioncheck due to recent up-to-date check...");
        return false;
    }
    // A hook given in the options replaces the scan of the network interfaces.
    const bool usable = options_.networkUsable ? options_.networkUsable() : anyUsableAddress();
    if (!usable) return false;
    log("Checking for new version...");
    connectTo(options_.host, options_.port, "/vornver.php");
    return true;
}

bool VersionCheck::busy() const {
    // Busy means a socket exists that is not yet unconnected: looking up, connecting, connected or
    // closing.
    return socket_ && socket_->state() != QAbstractSocket::UnconnectedState;
}

bool VersionCheck::abort() {
    // Once the reply was handled there is nothing to abort; otherwise close() ends the attempt and
    // emits finished.
    if (!busy() || handled_) return false;
    close();
    return true;
}

bool VersionCheck::parseRedirect(const QString& target, quint16 defaultPort, QString& host, quint16& port,
                                 QString& path, const QString& currentHost, quint16 currentPort) {
    // A "\r" or "\n" would end the request line early and let the server write the next one.
    for (QChar c : target)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    const QLatin1String scheme("http://");
    QString location = target;
    // Servers answer with a path alone, or a host without "http://": the same request goes there.
    if (location.startsWith("//")) {
        location = "http:" + location;
    } else if (location.startsWith('/')) {
        if (currentHost.isEmpty()) return false;
        const QString authority =
            currentHost.contains(':') ? QStringLiteral("[") + currentHost + QStringLiteral("]") : currentHost;
        location =
            scheme + authority + ':' + QString::number(currentPort ? currentPort : defaultPort) + location;
    } else if (!location.contains("://")) {
        location = scheme + location;
    }
    if (!location.startsWith(scheme, Qt::CaseInsensitive)) return false;
    const QString rest = location.mid(scheme.size());
    qsizetype authorityEnd = rest.size();
    // The authority ends at the first "/", "?" or "#", whichever comes earliest.
    for (QChar c : {QChar('/'), QChar('?'), QChar('#')}) {
        const qsizetype at = rest.indexOf(c);
        if (at >= 0) authorityEnd = std::min(authorityEnd, at);
    }
    const QString authority = rest.left(authorityEnd);
    // No user name before the host ("http://trusted@elsewhere/"), no port that is not one.
    if (authority.contains('@')) return false;
    splitHost(authority, host, port, defaultPort);
    // An empty host is refused, and so is an authority with one colon whose port did not parse,
    // since splitHost then leaves the host equal to the whole authority: "example:99999" fails.
    if (host.isEmpty() || (authority.count(':') == 1 && host == authority)) return false;
    const bool address = !QHostAddress(host).isNull();
    // A name that is not an IP address may hold only ASCII letters, digits, "-" and ".", and must
    // not start with "." or "-" or contain "..".
    if (!address) {
        for (QChar c : host)
            if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != '-' && c != '.') return false;
        if (host.startsWith('.') || host.startsWith('-') || host.contains("..")) return false;
    }
    QString raw = rest.mid(authorityEnd);
    raw.truncate(raw.indexOf('#') >= 0 ? raw.indexOf('#') : raw.size());
    if (!raw.startsWith('/')) raw.prepend('/');
    // What the server sent as 8-bit bytes (read as Latin-1) and what may not stand in a request
    // line goes out percent-encoded; escapes already there stay as they are.
    path.clear();
    // Printable ASCII other than space and the listed characters is kept, and everything else
    // becomes %XX of its low byte: a space becomes "%20", while "%" is kept, so existing escapes
    // stay intact.
    for (QChar c : raw) {
        const ushort u = c.unicode();
        if (u > 0x20 && u < 0x7F && !QByteArray("\"<>\\^`{|}").contains(char(u)))
            path += c;
        else
            path += QString::asprintf("%%%02X", unsigned(u & 0xFF));
    }
    return true;
}

// A missing or non-numeric lifetime means one hour; a number is clamped to 0..kMaxLifetime.
qint64 VersionCheck::lifetimeSeconds(const std::optional<QString>& lifetime) {
    bool ok = false;
    const qint64 seconds = lifetime ? lifetime->toLongLong(&ok) : 0;
    if (!ok) return 3600;
    // A server's answer is trusted for a week at most: a huge value would silence the check for
    // years (or overflow the date).
    return std::clamp<qint64>(seconds, 0, kMaxLifetime);
}

void VersionCheck::connectTo(const QString& host, quint16 port, const QString& path) {
    // An earlier socket, such as the one whose reply carried a redirect, is detached and deleted
    // later rather than at once, because this may run inside one of its own signal handlers.
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
    }
    host_ = host;
    port_ = port;
    request_ = request(host, path, running_);
    reply_.clear();
    // handled_ is reset so the new reply is processed; redirects_ is not, so the limit counts the
    // whole chain.
    handled_ = false;
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, &VersionCheck::onConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &VersionCheck::onReadyRead);
    connect(socket_, &QTcpSocket::errorOccurred, this, &VersionCheck::onError);
    connect(socket_, &QTcpSocket::disconnected, this, &VersionCheck::onDisconnected);
    socket_->connectToHost(host, port);
}

void VersionCheck::onConnected() {
    log("Connected to host... Sending request");
    socket_->write(request_);
}

void VersionCheck::onReadyRead() {
    // A reply longer than any header block a version server sends is not ours.
    constexpr qsizetype kMaxReply = 64 * 1024;
    // Reads at most one byte past the limit, so an oversized reply is caught without buffering
    // more: with 65000 bytes held it reads up to 537.
    reply_ += socket_->read(kMaxReply - reply_.size() + 1);
    if (reply_.size() > kMaxReply) {
        // An oversized reply goes through onError's failure path instead of being parsed.
        onError();
        return;
    }
    // The headers are read once they are complete, so a reply split over packets is not missed.
    if (headerEnd(reply_) >= 0) handleReply();
}

void VersionCheck::onDisconnected() {
    // A server that closes before the blank line still has its partial headers read; with nothing
    // received the check fails.
    if (!handled_ && !reply_.isEmpty()) {
        handleReply();
        return;
    }
    if (!handled_) onError();
}

void VersionCheck::onError() {
    if (!socket_ || handled_) return;
    // The remote side closing after sending data is no failure: what arrived is read as the reply.
    if (socket_->error() == QAbstractSocket::RemoteHostClosedError && !reply_.isEmpty()) {
        handleReply();
        return;
    }
    // Marked handled before close(), so close() emits finished even when the socket was idle.
    handled_ = true;
    log("Versioncheck falied");
    close();
}

void VersionCheck::handleReply() {
    if (handled_) return;
    handled_ = true;
    const VersionReply r = VersionReply::parse(reply_);
    // The defaults for the offer when the server names no page: the configured host's root and its
    // name.
    QString url = "http://" + options_.host + "/";
    QString urlName = options_.host;
    QString extra;
    if (r.version) {
        log("Newest version: " + *r.version);
        // The assignments inside the log calls replace those defaults with the server's values.
        if (r.url) log("Download location: " + (url = *r.url));
        if (r.urlName) log("Location name: " + (urlName = *r.urlName));
        if (r.extra) {
            extra = Unescape(*r.extra);
            log("Extra versioninfo: " + extra);
        }
    }
    if (r.location) {
        log("Ridirected to : " + *r.location);
        QString host, path;
        quint16 port = 80;
        // The count covers the whole chain, so with maxRedirects 3 the fourth Location fails the
        // check. A relative Location resolves against host_ and port_, the server that sent it.
        if (++redirects_ > options_.maxRedirects ||
            !parseRedirect(*r.location, options_.port, host, port, path, host_, port_)) {
            log("Versioncheck falied");
            close();
            return;
        }
        // The new request goes out from the connect handler; this reply is done.
        connectTo(host, port, path);
        return;
    }
    // The expiry is now plus the lifetime, clamped to the int32 range the registry value takes: a
    // lifetime of 3600 at second 800000000 stores 800003600.
    const qint64 expire =
        std::clamp<qint64>(secondsSince2000(now()) + lifetimeSeconds(r.lifetime), INT32_MIN, INT32_MAX);
    registry_.RegWriteValue(RegRoot::CurrentUser, kVornKey, kCheckExpireValue, int32_t(expire));
    // The expiry is written before the version test, so an up-to-date answer also holds off
    // further checks until then.
    if (r.version && isNewer(*r.version, running_)) {
        log("Newversion found");
        QString text = languageTable().GetPopupMessage(popup::kNewVersion, {*r.version, url, urlName});
        if (!extra.isEmpty()) text += "\r\n\r\n" + extra;
        // The socket is closed before the question: nothing of it may run while the user decides.
        asking_ = true;
        // Queued, so the question runs from the event loop only after this handler and close()
        // have returned.
        QMetaObject::invokeMethod(
            this, [this, text, url] { offerDownload(text, url); }, Qt::QueuedConnection);
    }
    close();
}

void VersionCheck::offerDownload(const QString& text, const QString& url) {
    // The question runs an event loop: anything may happen meanwhile, the program may even end.
    const QPointer<VersionCheck> self(this);
    // Copied, so the call does not depend on options_ of an object that may be deleted during it.
    const auto ask = options_.askDownload;
    // Without a question handler the answer is No.
    const Answer a = ask ? ask(text) : Answer::No;
    if (!self) return;
    asking_ = false;
    if (a == Answer::Yes) {
        log("Sending user to download url");
        const QUrl page(url);
        const QString scheme = page.scheme().toLower();
        // Only web pages are handed to the desktop, whatever else a server names.
        if (page.isValid() && (scheme == "http" || scheme == "https")) {
            if (options_.openPage)
                options_.openPage(page);
            else
                QDesktopServices::openUrl(page);
        }
    } else {
        log("User has rejected the upgrade");
    }
    emit settled();
}

void VersionCheck::close() {
    if (!socket_) return;
    // Taken before abort(), which leaves the socket unconnected.
    const bool wasBusy = busy();
    socket_->disconnect(this);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
    // A socket that was idle and whose reply was never handled ends quietly, without finished.
    if (!wasBusy && !handled_) return;
    // A slot connected to finished may delete this object; the guard keeps a deleted object from
    // emitting settled.
    const QPointer<VersionCheck> self(this);
    emit finished();
    if (self && !asking_) emit settled();
}

}  // namespace vorn
