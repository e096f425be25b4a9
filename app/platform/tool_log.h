#pragma once

#include <functional>

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vorn {

// "VORN.LOG": the permanent log, appended to one entry at a time and closed again so that it never
// stays locked. UTF-8, CR LF line ends. A link, another user's file or a file with a second name at
// that name is never written to.
class ToolLog {
public:
    // `folder`: where the log lives (WritableProgramFolder). `commandLine`: the program's command
    // line for entries of kind 2.
    explicit ToolLog(QString folder, QString commandLine = {});

    // Appends one entry; `kind` as ToolLogKind (-1 upgrade banner with args[0] the version, 0 the
    // current error and each argument, 1 unexpected section args[0] the tag and args[1] the tag
    // before it, optionally args[2]/args[3] the scenario / saved game being read, 2 args[0] and the
    // command line, 3 args[0], 4 "Error: " args[0] "(" args[1] ")" and the further arguments).
    // False for an unknown kind or when the file cannot be written.
    bool WriteToolLog(int kind, const QStringList& args);

    // The fault that kind 0 describes (the last one reported).
    void setCurrentError(const QString& description, qint64 number);
    // The files being read, named by kind 1 entries.
    void setCurrentFiles(const QString& scenarioPath, const QString& savePath);
    // The clock of the entries' time stamps (tests fix it).
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

    QString filePath() const;

    // The lines of one entry, without writing them.
    QStringList entryLines(int kind, const QStringList& args) const;
    // "____", "Upgrade to version " + version, "¯¯¯¯": the bars are version length + 19 long.
    static QStringList UpgradeBanner(const QString& version);

private:
    QString dateTimeText() const;

    QString folder_;
    QString commandLine_;
    QString errorDescription_;
    qint64 errorNumber_ = 0;
    QString scenarioPath_;
    QString savePath_;
    std::function<QDateTime()> now_;
};

}  // namespace vorn
