#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include <QFile>
#include <QFileInfo>
#include <QString>

#include "app/platform/logs_dat.h"
#include "app/platform/system_info.h"
#include "core/diagnostics.h"

namespace vorn {

class Registry;

// Popup messages of the crash check: "a log of a crashed session was found, show it?" (Yes, No,
// Cancel) and, after showing it, "delete it?" (Yes, No). $1 is the log's path.
inline constexpr int kPopupCrashedLog = 129;
inline constexpr int kPopupDeleteCrashedLog = 130;

// Shows an error to the user: title and text; the button chosen.
using ErrorBox = std::function<ErrorChoice(const QString& title, const QString& text)>;
// Shows a text file to the user (the desktop's viewer for text files); false when it could not.
using FileOpener = std::function<bool(const QString& path)>;

struct SessionLogOptions {
    QString folder;                // where "s<N>.log" and "logs.dat" go: SessionFilesFolder(...)
    ProgramInfo program;           // AppPath and version for the header
    QString commandLine;           // "STARTUP: arguments: ..."
    QString systemText;            // "STARTUP: Running on ..."; empty: SystemInfo::GetWindowsVersionString()
    Registry* registry = nullptr;  // machine-wide "SessionID"; none: numbering starts at 1 every run
};

// The session log "s<N>.log": what one run does, line by line with a category prefix. It is
// registered in "logs.dat" while open and deleted at a normal end, so a log still there at the next
// start is the trace of a crash. The file is made exclusively (a name that is taken is passed over
// for the next number) and kept open; lines are handed to the system every third call, so a crash
// loses at most the last two.
class SessionLog {
public:
    explicit SessionLog(SessionLogOptions options);
    // Closes the file without deleting it (only EndSessionLog deletes).
    ~SessionLog();
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // Next session number (stored back as "SessionID"), registration in "logs.dat", header.
    void StartSessionLog();
    // category: -1 writes the header (text ignored), 0 the text alone, 1..17
    // prefix + text (see LogCategory); anything else writes nothing. Nothing is written before
    // StartSessionLog or after EndSessionLog.
    void WriteSessionLog(int category, const QString& text);
    void WriteSessionLog(int category, std::string_view utf8Text) {
        WriteSessionLog(category, QString::fromUtf8(utf8Text.data(), qsizetype(utf8Text.size())));
    }
    // Closes the file, unregisters it and deletes it.
    void EndSessionLog();

    // "Error: <description> (<number>) in <source>::<procedure> Line <line>" to the session log
    // (category 0) and in the error box (critical, Abort / Retry / Ignore, titled
    // "Hollowmere System - Error"); returns the choice.
    ErrorChoice ReportError(const ErrorReport& error);
    // The box ReportError shows; unset: a QMessageBox (Abort when there is no QApplication).
    void setErrorBox(ErrorBox box) { errorBox_ = std::move(box); }

    // Offers the logs of crashed sessions registered in "logs.dat", asking through diag.ask with
    // popups 129 and 130; `open` shows a log (unset: the desktop's viewer), `waitForVersionCheck`
    // returns once the splash window's version check is idle. Call it only when no other instance
    // of the program runs (another instance's live log would be offered too).
    void CheckCrashedSessions(Diagnostics& diag, const FileOpener& open = {},
                              const std::function<void()>& waitForVersionCheck = {});

    int sessionNumber() const { return sessionNumber_; }
    int registrationId() const { return registrationId_; }
    const QString& fileName() const { return fileName_; }
    bool isOpen() const { return file_ && file_->isOpen(); }
    LogsDat& logsDat() { return logsDat_; }

private:
    bool inOwnFolder(const QFileInfo& log) const;
    void writeHeader();
    void writeLine(const QString& line);

    SessionLogOptions options_;
    LogsDat logsDat_;
    bool sessionNumberRead_ = false;
    int sessionNumber_ = 0;
    QString fileName_;
    std::unique_ptr<QFile> file_;
    int registrationId_ = -1;
    int writeCounter_ = 0;
    ErrorBox errorBox_;
};

// The default error box: QMessageBox::critical with Abort, Retry and Ignore.
ErrorBox messageBoxErrorBox();
// The default opener: QDesktopServices with the file's URL (the viewer the desktop chose for text).
FileOpener desktopFileOpener();
// The text ReportError shows and logs.
QString ErrorReportText(const ErrorReport& error);
// True for a file name this program gives its session logs ("s" + number + ".log").
bool isSessionLogName(const QString& fileName);

}  // namespace vorn
