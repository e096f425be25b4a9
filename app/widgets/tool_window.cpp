#include "app/widgets/tool_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <algorithm>

#include "app/lang/language.h"

namespace vorn {

QAction* ToolWindow::menuAction(QMenu* menu, const char* name, const QString& text, const QKeySequence& keys) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    a->setShortcut(keys);
    return a;
}

namespace {

// The undo and redo entries are the common window's, not the tool's: the tool's MENUS numbering
// does not count them.
const QStringList kOwnControls{QStringLiteral("mnuEdit"), QStringLiteral("mnuUndo"),
                               QStringLiteral("mnuRedo")};

}  // namespace

ToolWindow::ToolWindow(const ToolContext& context, ToolWindowInfo info, QWidget* parent)
    : QMainWindow(parent), context_(context), info_(std::move(info)) {
    undo_ = new QAction(this);
    undo_->setObjectName("mnuUndo");
    undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_ = new QAction(this);
    redo_->setObjectName("mnuRedo");
    redo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    // On the window itself, so the keys work with or without a menu holding them.
    addAction(undo_);
    addAction(redo_);
    connect(undo_, &QAction::triggered, this, [this] {
        if (edit::Document* d = document(); d && d->undoStack().canUndo()) d->undo();
    });
    connect(redo_, &QAction::triggered, this, [this] {
        if (edit::Document* d = document(); d && d->undoStack().canRedo()) d->redo();
    });
    updateUndoActions();
}

ToolWindow::~ToolWindow() = default;

QString ToolWindow::toolString(int n, const QString& fallback) const {
    const int section = context_.language.FindSection("TOOLSTRINGS");
    if (section < 0) return fallback;
    const QString text = context_.language.GetString(section, n, fallback, true);
    return text.isEmpty() ? fallback : text;
}

void ToolWindow::setDocumentSlot(DocumentSlot* slot) {
    if (slot_ == slot) return;
    if (slot_) disconnect(slot_, nullptr, this, nullptr);
    slot_ = slot;
    if (slot_) {
        connect(slot_, &DocumentSlot::changed, this, [this] {
            updateUndoActions();
            documentChanged();
        });
        connect(slot_, &DocumentSlot::replaced, this, [this] {
            updateUndoActions();
            documentChanged();
        });
    }
    updateUndoActions();
    documentChanged();
}

void ToolWindow::updateUndoActions() {
    edit::Document* d = document();
    const bool canUndo = d && d->undoStack().canUndo();
    const bool canRedo = d && d->undoStack().canRedo();
    const auto name = [this](const QString& verb, const std::string& what) {
        return what.empty() ? verb : verb + ' ' + commandText(what);
    };
    undo_->setEnabled(canUndo);
    redo_->setEnabled(canRedo);
    undo_->setText(name(toolString(kUndoText, "&Undo"), canUndo ? d->undoStack().undoText() : std::string()));
    redo_->setText(name(toolString(kRedoText, "&Redo"), canRedo ? d->undoStack().redoText() : std::string()));
}

QMenu* ToolWindow::editMenu() {
    if (!editMenu_) {
        editMenu_ = new QMenu(toolString(kEditMenuText, "&Edit"), this);
        editMenu_->setObjectName("mnuEdit");
        editMenu_->addAction(undo_);
        editMenu_->addAction(redo_);
    }
    return editMenu_;
}

bool ToolWindow::confirmDiscard() {
    if (!(slot_ && slot_->isDirty()) && !hasUnsavedWork()) return true;
    return context_.diagnostics.ask(info_.unsavedQuestion, {}, Buttons::YesNo) == Answer::Yes;
}

void ToolWindow::log(const QString& text) const {
    context_.diagnostics.sessionLog(info_.category, text.toStdString());
}

void ToolWindow::applyCaptions() {
    if (info_.captionSection.isEmpty()) return;
    ApplyLanguage(this, info_.excludedControls + kOwnControls, info_.captionFlags, info_.captionSection,
                  context_.language);
}

void ToolWindow::showEvent(QShowEvent* event) {
    // The tool has built its controls by now.
    if (!captionsApplied_) {
        captionsApplied_ = true;
        applyCaptions();
    }
    QMainWindow::showEvent(event);
}

void ToolWindow::closeForShutdown() {
    ending_ = true;
    close();
}

void ToolWindow::closeEvent(QCloseEvent* event) {
    if (progress_) {
        // Long work is still running in this window's event loop; it has to end first.
        event->ignore();
        return;
    }
    if (!ending_) {
        if (!confirmDiscard()) {
            event->ignore();
            return;
        }
        // The slot may be the program's current scenario or save, which outlives this window.
        if (slot_) slot_->discardChanges();
        log(info_.byeLine);
    }
    event->accept();
}

bool ToolWindow::runWithProgress(const QString& label, const std::function<void(const ProgressFn&)>& work,
                                 bool cancellable) {
    QProgressDialog dialog(label, QString(), 0, 0, this);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(progressDelayMs_);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    if (cancellable) {
        auto* cancel = new QPushButton(toolString(kCancelText, "Cancel"), &dialog);
        cancel->setObjectName("cmdCancel");
        dialog.setCancelButton(cancel);
    }
    progress_ = &dialog;
    bool cancelled = false;
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    const ProgressFn report = [&](int64_t done, int64_t total) {
        // The bar counts in an int: large totals are shown in steps.
        const int64_t divisor = std::max<int64_t>(1, total / 1000000 + 1);
        dialog.setMaximum(int(std::max<int64_t>(total, 0) / divisor));
        // Setting the value pumps the window's events; often enough to stay responsive, seldom
        // enough not to slow the work down.
        if (sinceEvents.elapsed() >= 30 || done >= total) {
            dialog.setValue(int(std::clamp<int64_t>(done, 0, std::max<int64_t>(total, 0)) / divisor));
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
        if (cancellable && dialog.wasCanceled()) cancelled = true;
        return !cancelled;
    };
    struct Reset {
        QPointer<QProgressDialog>& p;
        ~Reset() { p = nullptr; }
    } reset{progress_};
    work(report);
    if (cancellable && dialog.wasCanceled()) cancelled = true;
    return !cancelled;
}

}  // namespace vorn
