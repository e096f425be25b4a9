/*
 * Tears the shell down once: it frees the cached images, closes every tracked window with the
 * caller last, ends the session log and exits through finishTerminate. Later calls return at once
 * because shuttingDown_ is set first, which also stops the destroyed handlers from prepareTool
 * from queuing toolClosed while windows close. finishTerminate releases the instance lock and
 * passes exit code 0 to the terminate hook from ShellOptions, or to QCoreApplication::exit when
 * none is set.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include "app/shell/startup.h"
#include "app/widgets/tool_window.h"

namespace vorn {

void Shell::ShutdownSequence(QWidget* callerWindow) {
    if (shuttingDown_) return;
    shuttingDown_ = true;
    const LogCategory cat = LogCategory::Shutdown;
    // With no caller given, the active window counts as the caller and closes last.
    QWidget* caller = callerWindow ? callerWindow : QApplication::activeWindow();
    log("Initiating Shutdown Sequense", cat);

    log("Unloading palettes", cat);
    images_.freePalettes();
    log("Unloading terrain graphics", cat);
    images_.freeTerrain();
    log("Unloading unit icons", cat);
    images_.freeUnitIcons();
    log("Unloading building icons", cat);
    images_.freeBuildingIcons();

    const auto closeWindow = [](QWidget* w) {
        // Read before closing: only windows without WA_DeleteOnClose, or still visible after
        // close, are hidden and deleted here.
        const bool selfDeleting = w->testAttribute(Qt::WA_DeleteOnClose);
        // Tool windows go without their question and good-bye line: the program ends anyway.
        if (auto* tool = qobject_cast<ToolWindow*>(w))
            tool->closeForShutdown();
        else
            w->close();
        // A window that refused to close goes all the same.
        if (!selfDeleting || w->isVisible()) {
            w->hide();
            w->deleteLater();
        }
    };
    QList<QWidget*> open = openWindows();
    while (open.size() > 1) {
        // Closes all but one window, passing over the caller; with [main, tool] and caller main,
        // tool goes first.
        QWidget* w = open.first() == caller ? open.at(1) : open.first();
        log("Stopping " + w->windowTitle(), cat);
        open.removeOne(w);
        windows_.removeAll(w);
        closeWindow(w);
    }
    // Every window goes; without a caller the last one is closed without a line.
    for (QWidget* w : open)
        if (w != caller) {
            windows_.removeAll(w);
            closeWindow(w);
        }
    // A caller is closed even when it was never tracked.
    if (caller) {
        log("Stopping " + caller->windowTitle(), cat);
        windows_.removeAll(caller);
        closeWindow(caller);
    }

    log("Unregistering Logging session", cat);
    if (sessionLog_) sessionLog_->EndSessionLog();
    finishTerminate();
}

void Shell::finishTerminate() {
    terminated_ = true;
    exitCode_ = 0;
    if (instanceLock_) instanceLock_->unlock();
    if (options_.terminate)
        options_.terminate(exitCode_);
    else
        QCoreApplication::exit(exitCode_);
}

}  // namespace vorn
