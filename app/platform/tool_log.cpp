/*
 * Formats entries for the permanent log in the given folder and appends them. entryLines builds
 * the text of one entry from its kind, the stored current error or files, and a time stamp.
 * WriteToolLog opens the file through the platform layer for every entry, writes all of its lines
 * with CR LF endings and closes it again. The current error and files are state set beforehand
 * through setCurrentError and setCurrentFiles, and only kinds 0 and 1 read them.
 */
#include "app/platform/tool_log.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <system_error>

#include "core/ansi.h"
#include "core/platform.h"

namespace vorn {

ToolLog::ToolLog(QString folder, QString commandLine)
    : folder_(std::move(folder)), commandLine_(std::move(commandLine)) {}

QString ToolLog::filePath() const {
    return QDir(folder_).filePath("VORN.LOG");
}

void ToolLog::setCurrentError(const QString& description, qint64 number) {
    errorDescription_ = description;
    errorNumber_ = number;
}

void ToolLog::setCurrentFiles(const QString& scenarioPath, const QString& savePath) {
    scenarioPath_ = scenarioPath;
    savePath_ = savePath;
}

QString ToolLog::dateTimeText() const {
    // A clock set through setClock replaces the system time, so the time stamps can be fixed.
    const QDateTime now = now_ ? now_() : QDateTime::currentDateTime();
    // The general date format: the user's short date and the time with seconds.
    return QLocale().toString(now.date(), QLocale::ShortFormat) + " " + now.time().toString("HH:mm:ss");
}

QStringList ToolLog::UpgradeBanner(const QString& version) {
    // 19 is the length of "Upgrade to version ", so both bars match the middle line: version
    // "1.11.5" gives bars of 25 characters.
    const int width = int(version.size()) + 19;
    return {QString(width, '_'), "Upgrade to version " + version, QString(width, QChar(0x00AF))};
}

QStringList ToolLog::entryLines(int kind, const QStringList& args) const {
    const QString a1 = args.value(0);
    switch (kind) {
        case -1:
            return UpgradeBanner(a1);
        case 0: {
            // No space comes before the time stamp; each further argument follows after a space.
            QString line =
                "Error: " + errorDescription_ + "(" + QString::number(errorNumber_) + ")" + dateTimeText();
            for (const QString& a : args) line += " " + a;
            return {line};
        }
        case 1: {
            // The tag's bytes as the file holds them, last one first (how the game's loader shows a
            // four-character code read as a number).
            const std::string tag = utf8ToAnsi(a1.toStdString());
            QString hex;
            for (auto it = tag.rbegin(); it != tag.rend(); ++it)
                hex +=
                    QString("%1").arg(unsigned(static_cast<unsigned char>(*it)), 2, 16, QChar('0')).toUpper();
            // A third and fourth argument take precedence over the files set by setCurrentFiles.
            const QString bic = args.size() > 2 ? args[2] : scenarioPath_;
            const QString sav = args.size() > 3 ? args[3] : savePath_;
            return {"Unexpected Section: 0x" + hex + " after " + args.value(1) + " BIC: " + bic +
                    " SAV: " + sav};
        }
        case 2:
            return {a1 + " " + commandLine_};
        case 3:
            return {a1};
        case 4: {
            QString line = "Error: " + a1 + "(" + args.value(1) + ")" + dateTimeText();
            // Arguments from the third on are appended, each after a space.
            for (qsizetype i = 2; i < args.size(); ++i) line += " " + args[i];
            return {line};
        }
        default:
            // Unknown kinds give no lines, which WriteToolLog turns into false without touching
            // the file.
            return {};
    }
}

bool ToolLog::WriteToolLog(int kind, const QStringList& args) {
    const QStringList lines = entryLines(kind, args);
    if (lines.isEmpty()) return false;
    // Never through a link or another user's file put at this well-known name.
    platform::NativeFile handle = platform::kNoFile;
    try {
        // openLogForAppend reports failure by throwing std::system_error, and that case returns
        // false.
        handle = platform::openLogForAppend(QFile::encodeName(filePath()).toStdString(), 0600);
    } catch (const std::system_error&) {
        return false;
    }
    QFile f;
    // On success the QFile takes over the descriptor (AutoCloseHandle) and closes it in close();
    // the handle must be closed here only when open() fails.
    if (!f.open(platform::runtimeDescriptor(handle), QIODevice::WriteOnly | QIODevice::Append,
                QFileDevice::AutoCloseHandle)) {
        platform::closeFile(handle);
        return false;
    }
    QByteArray bytes;
    // All lines of an entry go out in one write, and success means every byte was written.
    for (const QString& l : lines) bytes += l.toUtf8() + "\r\n";
    bool ok = f.write(bytes) == bytes.size();
    f.close();
    return ok;
}

}  // namespace vorn
