/*
 * Connects the core Diagnostics calls to Qt dialogs and to the shell's logs. QtMessageBoxes shows
 * each box modally over its owner as plain text and maps the pressed button to an Answer or
 * ErrorChoice. AppDiagnostics looks up message numbers in the language table, runs the before-box
 * hook through wait(), and then hands the text to its MessageBoxes. Log calls go to the optional
 * sinks, whose lambdas hold references to the SessionLog and ToolLog they were built from.
 */
#include "app/platform/app_diagnostics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "app/lang/alt_letters.h"
#include "app/platform/session_log.h"
#include "app/platform/tool_log.h"
#include "core/popup_numbers.h"

namespace vorn {

// Each std::string is decoded as UTF-8.
QStringList toQStringList(const std::vector<std::string>& utf8) {
    QStringList out;
    out.reserve(qsizetype(utf8.size()));
    for (const std::string& s : utf8) out.append(QString::fromStdString(s));
    return out;
}

AppDiagnostics::SessionLogSink sessionLogSink(SessionLog& log) {
    // The lambda captures the log by reference, so the SessionLog must outlive every copy of the
    // returned function.
    return [&log](LogCategory category, std::string_view text) { log.WriteSessionLog(int(category), text); };
}

AppDiagnostics::ToolLogSink toolLogSink(ToolLog& log) {
    return [&log](ToolLogKind kind, const std::vector<std::string>& args) {
        log.WriteToolLog(int(kind), toQStringList(args));
    };
}

QWidget* QtMessageBoxes::owner() const {
    // With no parent given, the box belongs to whatever window is active when it opens, which may
    // be none.
    return parent_ ? parent_ : QApplication::activeWindow();
}

void plainText(QMessageBox& box) {
    // Message texts carry file names, file contents and what an update server sends: shown as
    // rich text, such a text could put a link to anything in front of the user.
    box.setTextFormat(Qt::PlainText);
}

void QtMessageBoxes::information(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, owner());
    plainText(box);
    box.exec();
}

void QtMessageBoxes::error(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, owner());
    plainText(box);
    box.exec();
}

Answer QtMessageBoxes::question(const QString& title, const QString& text, Buttons buttons) {
    // A YesNo box keeps this Yes and No set. YesNoCancel adds Cancel, while OkCancel and
    // SaveDiscardCancel replace the set.
    QMessageBox::StandardButtons standard = QMessageBox::Yes | QMessageBox::No;
    if (buttons == Buttons::YesNoCancel) standard |= QMessageBox::Cancel;
    if (buttons == Buttons::OkCancel) standard = QMessageBox::Ok | QMessageBox::Cancel;
    if (buttons == Buttons::SaveDiscardCancel)
        standard = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Question, title, text, standard, owner());
    plainText(box);
    if (buttons == Buttons::SaveDiscardCancel) {
        // Enter and Escape lose nothing: the changes stay and the user goes back to them.
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
    }
    // Save, Discard and Cancel come without Alt letters.
    giveAltLetters(box.buttons());
    // Yes, Ok and Save all come back as Answer::Yes, so callers see one "go ahead" answer for
    // every button set.
    switch (box.exec()) {
        case QMessageBox::Yes:
        case QMessageBox::Ok:
        case QMessageBox::Save:
            return Answer::Yes;
        case QMessageBox::Discard:
            return Answer::Discard;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            // A result that matches no button, such as the box being closed another way, counts as
            // No for a YesNo box and as Cancel for every other set.
            return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
}

ErrorChoice QtMessageBoxes::critical(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text,
                    QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, owner());
    plainText(box);
    switch (box.exec()) {
        case QMessageBox::Retry:
            return ErrorChoice::Retry;
        case QMessageBox::Ignore:
            return ErrorChoice::Ignore;
        default:
            // Abort and any result without its own case end here, so closing the box counts as
            // Abort.
            return ErrorChoice::Abort;
    }
}

std::optional<QString> QtMessageBoxes::password(const QString& title, const QString& prompt) {
    QInputDialog dialog(owner());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Password);
    // Cancelling or closing the dialog gives nothing, rather than an empty password.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

AppDiagnostics::AppDiagnostics(const LanguageTable& language, MessageBoxes& boxes, SessionLogSink sessionLog,
                               ToolLogSink toolLog)
    : language_(language), boxes_(boxes), sessionLog_(std::move(sessionLog)), toolLog_(std::move(toolLog)) {}

void AppDiagnostics::wait() {
    // The hook is optional. Every box-showing method below calls wait() only after its text is
    // built and just before the box opens.
    if (beforeBox_) beforeBox_();
}

void AppDiagnostics::sessionLog(LogCategory category, std::string_view text) {
    if (sessionLog_) sessionLog_(category, text);
}

void AppDiagnostics::toolLog(ToolLogKind kind, const std::vector<std::string>& args) {
    if (toolLog_) toolLog_(kind, args);
}

void AppDiagnostics::popup(int number, const std::vector<std::string>& args) {
    const QString text = language_.GetPopupMessage(number, toQStringList(args));
    wait();
    boxes_.information(QString::fromLatin1(kTitle), text);
}

void AppDiagnostics::message(std::string_view text) {
    wait();
    boxes_.information(QString::fromLatin1(kTitle), QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void AppDiagnostics::error(std::string_view text) {
    wait();
    boxes_.error(QString::fromLatin1(kTitle), QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void AppDiagnostics::languageError(LogCategory category, int number, const std::vector<std::string>& args) {
    // A language error is only logged and never shows a box.
    sessionLog(category, language_.GetErrorMessage(number, toQStringList(args)).toStdString());
}

ErrorChoice AppDiagnostics::reportError(const ErrorReport& error) {
    const QString text = ErrorReportText(error);
    // The report is logged before the wait, so it reaches the session log even while the box is
    // still held back or left open.
    sessionLog(LogCategory::Plain, text.toStdString());
    wait();
    return boxes_.critical(QString::fromLatin1(kErrorTitle), text);
}

Answer AppDiagnostics::ask(int number, const std::vector<std::string>& args, Buttons buttons) {
    const QString text = language_.GetPopupMessage(number, toQStringList(args));
    wait();
    return boxes_.question(QString::fromLatin1(kTitle), text, buttons);
}

std::optional<std::string> AppDiagnostics::askPassword(std::string_view fileName) {
    // The file name is the single argument put into the prompt text.
    const QString prompt = language_.GetPopupMessage(
        popup::kPasswordPrompt, {QString::fromUtf8(fileName.data(), qsizetype(fileName.size()))});
    const QString title = language_.GetPopupMessage(popup::kPasswordTitle);
    wait();
    const std::optional<QString> entered = boxes_.password(title, prompt);
    if (!entered) return std::nullopt;
    // toStdString encodes the entered text as UTF-8. The text is only returned here and is not
    // written to any log.
    return entered->toStdString();
}

}  // namespace vorn
