/*
 * Builds the text of an error report and shows it in a modal box offering Abort, Retry and Ignore,
 * and gives the default way to open a file through the desktop. SessionLog::ReportError writes the
 * text to the session log before asking.
 */
#include "app/platform/report_error.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "app/platform/app_diagnostics.h"
#include "app/lang/format_printf.h"

namespace vorn {

QString ErrorReportText(const ErrorReport& e) {
    // Error numbers are 32-bit: 0x800A0035 is shown as the negative number the system gives.
    const long long number = e.number >= 0 && e.number <= 0xFFFFFFFFLL ? int32_t(uint32_t(e.number))
                                                                       : static_cast<long long>(e.number);
    return QString::fromStdString(FormatPrintf("Error: %s (%d) in %s::%s Line %d",
                                               {e.description, number, e.source, e.procedure, e.line}));
}

ErrorBox messageBoxErrorBox() {
    return [](const QString& title, const QString& text) {
        // Without a widget application no box can be shown, so the answer is Abort.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return ErrorChoice::Abort;
        QMessageBox box(QMessageBox::Critical, title, text,
                        QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        plainText(box);
        const int b = box.exec();
        if (b == QMessageBox::Retry) return ErrorChoice::Retry;
        if (b == QMessageBox::Ignore) return ErrorChoice::Ignore;
        return ErrorChoice::Abort;
    };
}

FileOpener desktopFileOpener() {
    return [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

ErrorChoice SessionLog::ReportError(const ErrorReport& error) {
    const QString text = ErrorReportText(error);
    WriteSessionLog(int(LogCategory::Plain), text);
    // A box set on the session log takes the place of the message box.
    const ErrorBox box = errorBox_ ? errorBox_ : messageBoxErrorBox();
    return box("Hollowmere System - Error", text);
}

}  // namespace vorn
