#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/lang/language.h"
#include "core/diagnostics.h"

class QMessageBox;
class QWidget;

namespace vorn {

class SessionLog;
class ToolLog;

// The boxes the program shows for Diagnostics. QtMessageBoxes is the real one; tests put in their
// own so that nothing waits for a click.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void information(const QString& title, const QString& text) = 0;
    // Something went wrong: the box shows the error icon.
    virtual void error(const QString& title, const QString& text) { information(title, text); }
    virtual Answer question(const QString& title, const QString& text, Buttons buttons) = 0;
    // Abort, Retry and Ignore; closing the box counts as Abort.
    virtual ErrorChoice critical(const QString& title, const QString& text) = 0;
    // A text field that shows no characters; nothing when cancelled.
    virtual std::optional<QString> password(const QString& title, const QString& prompt) = 0;
};

// Modal QMessageBox / QInputDialog over the active window (or `parent` when given). Texts are shown
// as plain text, never as markup.
class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}
    void information(const QString& title, const QString& text) override;
    void error(const QString& title, const QString& text) override;
    Answer question(const QString& title, const QString& text, Buttons buttons) override;
    ErrorChoice critical(const QString& title, const QString& text) override;
    std::optional<QString> password(const QString& title, const QString& prompt) override;

private:
    QWidget* owner() const;
    QWidget* parent_;
};

// The program's Diagnostics: pop-up messages and questions are texts of the language file's
// "POPUPMESSAGES" with "$n" put in, language errors are "ERRORMESSAGES" entries written to the
// session log, run-time errors are logged (ErrorReportText, category 0) and shown with Abort / Retry /
// Ignore, and the password of a saved game is asked in a box that hides it (it is never logged).
//
//   AppDiagnostics diag(languageTable(), boxes, sessionLogSink(sessionLog), toolLogSink(toolLog));
//   languageTable().setDiagnostics(&diag);
class AppDiagnostics : public Diagnostics {
public:
    using SessionLogSink = std::function<void(LogCategory, std::string_view)>;
    using ToolLogSink = std::function<void(ToolLogKind, const std::vector<std::string>&)>;

    // `sessionLog` and `toolLog` receive the log lines (the session-log and tool-log writers of the
    // shell); either may be empty.
    AppDiagnostics(const LanguageTable& language, MessageBoxes& boxes, SessionLogSink sessionLog = {},
                   ToolLogSink toolLog = {});

    // Called before any box is shown: start-up waits there until the version check is over.
    void setBeforeBox(std::function<void()> wait) { beforeBox_ = std::move(wait); }

    void sessionLog(LogCategory category, std::string_view text) override;
    void toolLog(ToolLogKind kind, const std::vector<std::string>& args) override;
    void popup(int number, const std::vector<std::string>& args) override;
    void message(std::string_view text) override;
    void error(std::string_view text) override;
    void languageError(LogCategory category, int number, const std::vector<std::string>& args) override;
    ErrorChoice reportError(const ErrorReport& error) override;
    Answer ask(int number, const std::vector<std::string>& args, Buttons buttons) override;
    std::optional<std::string> askPassword(std::string_view fileName) override;

    // Title of every box but the error box.
    static constexpr const char* kTitle = "VORN";
    static constexpr const char* kErrorTitle = "Hollowmere System - Error";

private:
    void wait();

    const LanguageTable& language_;
    MessageBoxes& boxes_;
    SessionLogSink sessionLog_;
    ToolLogSink toolLog_;
    std::function<void()> beforeBox_;
};

// The sinks of the program: lines go to the shell's session log ("s<N>.log") and tool log
// ("VORN.LOG"), which must outlive the AppDiagnostics.
AppDiagnostics::SessionLogSink sessionLogSink(SessionLog& log);
AppDiagnostics::ToolLogSink toolLogSink(ToolLog& log);

QStringList toQStringList(const std::vector<std::string>& utf8);
// Makes a message box show its text as it stands (no markup, no links).
void plainText(QMessageBox& box);

}  // namespace vorn
