/*
 * Keeps one log file per tool session in the configured folder, named s<number>.log, and registers
 * it in logs.dat while it is open. The number comes from the machine-wide setting SessionID and is
 * written back there. A clean end deletes both the file and its registration, so a log still
 * registered at the next start belongs to a run that did not end, and it is offered to the user.
 * StartSessionLog must run before lines reach a file; after EndSessionLog drops the registration,
 * WriteSessionLog writes nothing.
 */
#include "app/platform/session_log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <system_error>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

#include "app/platform/registry.h"
#include "core/platform.h"

namespace vorn {

namespace {

// Bounds the search for a free log name.
constexpr int kMaxNameTries = 1000;

// A QFile over a file the platform layer opened; it closes the file.
std::unique_ptr<QFile> openedLog(platform::NativeFile f) {
    // On failure the native file is closed here, because no QFile owns it yet.
    auto file = std::make_unique<QFile>();
    if (!file->open(platform::runtimeDescriptor(f), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        platform::closeFile(f);
        return nullptr;
    }
    return file;
}

// The id of the calling thread: the kernel thread id on Linux, and Qt's thread handle as a number
// elsewhere.
quint64 mainThreadId() {
#ifdef Q_OS_LINUX
    return quint64(::gettid());
#else
    return quint64(reinterpret_cast<quintptr>(QThread::currentThreadId()));
#endif
}

}  // namespace

// Both sides are resolved to canonical paths, following links; when the folder cannot be resolved
// the answer is false.
bool SessionLog::inOwnFolder(const QFileInfo& log) const {
    const QString own = QFileInfo(options_.folder).canonicalFilePath();
    return !own.isEmpty() && log.canonicalPath() == own;
}

// Case-insensitive: "s12.log" and "S12.LOG" match, while "s.log" and "s12.log.bak" do not.
bool isSessionLogName(const QString& fileName) {
    static const QRegularExpression pattern("^s[0-9]+\\.log$", QRegularExpression::CaseInsensitiveOption);
    return pattern.match(fileName).hasMatch();
}

SessionLog::SessionLog(SessionLogOptions options)
    : options_(std::move(options)), logsDat_(QDir(options_.folder).filePath("logs.dat")) {}

SessionLog::~SessionLog() {
    if (file_) file_->close();
}

void SessionLog::StartSessionLog() {
    // Read only once for each object, so later restarts go on from the number in memory. It is 0
    // when there is no registry or no stored value, which makes the first log s1.log.
    if (!sessionNumberRead_) {
        sessionNumber_ = 0;
        if (options_.registry)
            options_.registry->RegReadValue(RegRoot::LocalMachine, kVornKey, "SessionID", sessionNumber_);
        sessionNumberRead_ = true;
    }
    // The log is made exclusively: a name that is taken (a link someone put there, a log of a run
    // the session number does not know of) is passed over for the next number.
    file_.reset();
    for (int tries = 0; tries < kMaxNameTries; ++tries) {
        ++sessionNumber_;
        fileName_ = QDir(options_.folder).filePath("s" + QString::number(sessionNumber_) + ".log");
        try {
            file_ = openedLog(platform::createExclusive(QFile::encodeName(fileName_).toStdString(), 0600));
            break;
        } catch (const std::system_error& e) {
            // Any error other than a taken name ends the search with no file open.
            if (e.code() != std::errc::file_exists) break;
        }
    }
    // Register gives -1 when logs.dat cannot be written, and that keeps WriteSessionLog from
    // writing anything.
    registrationId_ = logsDat_.Register(fileName_);
    if (options_.registry)
        options_.registry->RegWriteValue(RegRoot::LocalMachine, kVornKey, "SessionID",
                                         int32_t(sessionNumber_));
    WriteSessionLog(int(LogCategory::Header), QString());
}

void SessionLog::writeLine(const QString& line) {
    // Lines end in CRLF on every platform.
    file_->write(line.toUtf8() + "\r\n");
}

void SessionLog::writeHeader() {
    if (!isOpen()) return;
    const QString system =
        options_.systemText.isEmpty() ? SystemInfo::GetWindowsVersionString() : options_.systemText;
    const ProgramVersion& v = options_.program.version;
    writeLine("INFO: VORN session log file alpha version");
    writeLine("INFO: This file will be logged to by a tool session");
    writeLine("INFO: If everything goes well by the end of the session the log will be deleted");
    writeLine(
        "INFO: If the tool crashes this file will stay, and may have valuable information regarding the "
        "crash");
    writeLine(
        "INFO: Note that some data from files worked on as well as constants and settings found might be "
        "shown "
        "in this file");
    writeLine(
        "INFO: Before sending this file with a bugreport you should read through the file and see that it "
        "doesn't contain any info you don't want to give away");
    writeLine(QString());
    writeLine("STARTUP: " + QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss"));
    writeLine("STARTUP: " + options_.program.appPath + "::" + QString::number(v.major) + "." +
              QString::number(v.minor) + "." + v.revisionDigits());
    writeLine("STARTUP: arguments: " + options_.commandLine);
    writeLine("STARTUP: logfile " + fileName_);
    writeLine("STARTUP: MainThread: " + QString::number(mainThreadId()));
    writeLine("STARTUP: Running on " + system);
}

void SessionLog::WriteSessionLog(int category, const QString& text) {
    // Categories outside Header..ImageToMap are ignored, but they still count toward the flush.
    const bool inRange = category >= int(LogCategory::Header) && category <= int(LogCategory::ImageToMap);
    if (registrationId_ != -1 && inRange) {
        if (category == int(LogCategory::Header))
            writeHeader();
        else if (isOpen())
            writeLine(QString::fromLatin1(categoryPrefix(LogCategory(category))) + text);
    }
    // Flushes after every third call, counting calls whether or not a line was written.
    if (++writeCounter_ >= 3) {
        writeCounter_ = 0;
        // To the system, so a crash loses little; the file stays open (reopening it by name would
        // follow whatever was put at the name meanwhile).
        if (isOpen()) file_->flush();
    }
}

void SessionLog::EndSessionLog() {
    if (file_) {
        file_->close();
        file_.reset();
    }
    // Dropping the registration first means the deleted log of a clean run is never offered again.
    if (registrationId_ != -1) logsDat_.Unregister(registrationId_);
    registrationId_ = -1;
    if (!fileName_.isEmpty()) QFile::remove(fileName_);
}

void SessionLog::CheckCrashedSessions(Diagnostics& diag, const FileOpener& open,
                                      const std::function<void()>& waitForVersionCheck) {
    const FileOpener opener = open ? open : desktopFileOpener();
    for (const LogsDat::Entry& e : logsDat_.entries()) {
        // This run's own log is skipped.
        if (e.id == registrationId_) continue;
        // Only session logs this set of files wrote, beside logs.dat, are shown or deleted, whatever
        // a damaged or copied logs.dat may name.
        const QFileInfo log(e.path);
        if (!log.isFile() || !isSessionLogName(log.fileName()) || !inOwnFolder(log)) {
            logsDat_.Unregister(e.id);
            return;
        }
        if (waitForVersionCheck) waitForVersionCheck();
        const std::vector<std::string> args{e.path.toStdString()};
        // Cancel stops for now. Yes opens the log and then asks whether to delete it; answering No
        // there keeps it registered and moves on to the next entry. No at the first question
        // deletes the log.
        Answer a = diag.ask(kPopupCrashedLog, args, Buttons::YesNoCancel);
        if (a == Answer::Cancel) return;
        if (a == Answer::Yes) {
            opener(e.path);
            if (diag.ask(kPopupDeleteCrashedLog, args, Buttons::YesNo) != Answer::Yes) continue;
        }
        logsDat_.Unregister(e.id);
        QFile::remove(e.path);
        // At most one log is deleted per call.
        return;
    }
}

}  // namespace vorn
