/*
 * Provides the common base of the tool windows. It owns undo and redo actions that act on the
 * document of its DocumentSlot, and it picks the code page the texts are shown in. It applies
 * captions and the saved window placement on the first show, and it guards closing against unsaved
 * changes and against work still running. setDocumentSlot wires the slot's changed and replaced
 * signals to refresh the undo texts, the code page and documentChanged. runWithProgress runs long
 * work with a delayed progress dialog, and closeEvent refuses to close while that work runs.
 */
#include "app/widgets/tool_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>
#include <memory>

#include "app/lang/language.h"
#include "app/platform/settings.h"
#include "app/widgets/program_icon.h"
#include "app/widgets/text_codec.h"
#include "app/widgets/window_place.h"
#include "core/code_page_guess.h"
#include "edit/save_document.h"
#include "edit/scenario_document.h"
#include "savegame/file_texts.h"

namespace vorn {

// The action is created by the menu and parented to it, and it is given an object name along with
// its shortcut.
QAction* ToolWindow::menuAction(QMenu* menu, const char* name, const QString& text,
                                const QKeySequence& keys) {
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

// shownCodePage_ starts as the code page of the settings, so updateCodePage calls codePageChanged
// only when it wants a different page.
ToolWindow::ToolWindow(const ToolContext& context, ToolWindowInfo info, QWidget* parent)
    : QMainWindow(parent), context_(context), info_(std::move(info)), shownCodePage_(gameCodePage(context)) {
    // Opened without the shell (a test, a tool of its own): the program's icon all the same.
    if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(programIcon());
    // The actions exist before any menu does; editMenu() later adds these same actions to its
    // menu.
    undo_ = new QAction(this);
    undo_->setObjectName("mnuUndo");
    undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_ = new QAction(this);
    redo_->setObjectName("mnuRedo");
    redo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    // On the window itself, so the keys work with or without a menu holding them.
    addAction(undo_);
    addAction(redo_);
    // Each handler looks up the document when it is triggered and checks the stack, because the
    // slot and its document can change after this connection is made.
    connect(undo_, &QAction::triggered, this, [this] {
        if (edit::Document* d = document(); d && d->undoStack().canUndo()) d->undo();
    });
    connect(redo_, &QAction::triggered, this, [this] {
        if (edit::Document* d = document(); d && d->undoStack().canRedo()) d->redo();
    });
    updateUndoActions();
}

ToolWindow::~ToolWindow() = default;

// A missing TOOLSTRINGS section, or an empty string in it, falls back to the given text.
QString ToolWindow::toolString(int n, const QString& fallback) const {
    const int section = context_.language.FindSection("TOOLSTRINGS");
    if (section < 0) return fallback;
    const QString text = context_.language.GetString(section, n, fallback, true);
    return text.isEmpty() ? fallback : text;
}

void ToolWindow::setDocumentSlot(DocumentSlot* slot) {
    // Setting the same slot again returns here, so the connections are not made twice.
    if (slot_ == slot) return;
    // Removes every connection from the old slot to this window, including the lambdas below.
    if (slot_) disconnect(slot_, nullptr, this, nullptr);
    slot_ = slot;
    if (slot_) {
        // An edit refreshes only the undo texts; a replaced document can carry texts in another
        // code page, so that handler checks the code page as well.
        connect(slot_, &DocumentSlot::changed, this, [this] {
            updateUndoActions();
            documentChanged();
        });
        connect(slot_, &DocumentSlot::replaced, this, [this] {
            updateUndoActions();
            updateCodePage();
            documentChanged();
        });
    }
    // The new slot, or none, takes effect at once, as if its document had just been replaced.
    updateUndoActions();
    updateCodePage();
    documentChanged();
}

namespace {

// A save or scenario document gives its texts for the code-page guess; any other type, or null,
// gives none, and the chosen page then stands.
std::vector<std::string> documentTexts(const edit::Document* d) {
    if (auto* save = dynamic_cast<const edit::SaveDocument*>(d)) return saveTexts(save->model());
    if (auto* scenario = dynamic_cast<const edit::ScenarioDocument*>(d))
        return scenarioTexts(scenario->model());
    return {};
}

}  // namespace

// Returns false only when a different page was wanted and codePageChanged refused it. For example,
// a guess of 1251 while the settings choose 1252 switches the window to 1251 and notes it.
bool ToolWindow::updateCodePage() {
    const CodePage chosen = gameCodePage(context_);
    CodePage page = chosen;
    QString note;
    const CodePageGuess guess = guessCodePage(documentTexts(document()), chosen);
    const auto name = [](const CodePage& cp) { return QString::fromStdString(cp.name()); };
    // A nonzero guess means the texts fit another page better than the chosen one; findOrDefault
    // turns that number into the page to show.
    if (guess.number != 0) {
        page = CodePage::findOrDefault(guess.number);
        note = SubstituteArgs(toolString(kGuessedCodePageText,
                                         "Texts in code page $1: they look like it, not like $2; another is "
                                         "chosen under Settings, \"Code page of the game's texts\""),
                              {name(page), name(chosen)});
    } else if (guess.unclear) {
        // No better page was found, but the chosen page does not fit either, so it stays and a
        // warning is written.
        note =
            SubstituteArgs(toolString(kUnclearCodePageText,
                                      "Texts in code page $1, though they do not look like it and no other "
                                      "fits clearly; another is chosen under Settings, \"Code page of the "
                                      "game's texts\""),
                           {name(chosen)});
    }
    bool applied = true;
    if (page.number() != shownCodePage_.number()) {
        // The subclass decides whether it can switch; if it refuses, shownCodePage_ keeps the old
        // page.
        applied = codePageChanged(page);
        if (applied) {
            shownCodePage_ = page;
        } else if (guess.number != 0) {
            // The window keeps what it shows: it can only point to the code page.
            note = SubstituteArgs(toolString(kLikelyCodePageText,
                                             "The texts look like code page $1, not $2; choose it under "
                                             "Settings, \"Code page of the game's texts\""),
                                  {name(page), name(shownCodePage_)});
        }
    }
    // The status-bar label is created only when the first nonempty note appears; after that, an
    // empty note hides it instead of removing it.
    codePageNote_ = note;
    if (!note.isEmpty() && !codePageLabel_) {
        codePageLabel_ = new QLabel(this);
        codePageLabel_->setObjectName("lblCodePage");
        codePageLabel_->setWordWrap(true);
        statusBar()->addPermanentWidget(codePageLabel_, 1);
    }
    if (codePageLabel_) {
        codePageLabel_->setText(note);
        codePageLabel_->setVisible(!note.isEmpty());
    }
    // Each nonempty note is written to the session log every time this runs.
    if (!note.isEmpty()) log(note);
    return applied;
}

QString ToolWindow::codePageNote() const {
    return codePageNote_;
}

// Asks each top-level ToolWindow to re-check its code page and returns the titles of the windows
// that kept their old one.
QStringList ToolWindow::applyCodePageEverywhere() {
    QStringList kept;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* tool = qobject_cast<ToolWindow*>(w);
        if (tool && !tool->updateCodePage()) kept << tool->windowTitle();
    }
    return kept;
}

// Each action is enabled only when the current document's stack allows it, and its text names the
// top command; with no document or nothing to undo, the text is the bare verb.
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

// The menu is built on the first call, holding the shared undo and redo actions; later calls
// return the same menu.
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
    // Asks only when the slot is dirty or the tool reports unsaved work of its own.
    if (!(slot_ && slot_->isDirty()) && !hasUnsavedWork()) return true;
    const Answer a = context_.diagnostics.ask(info_.unsavedQuestion, {unsavedName().toStdString()},
                                              Buttons::SaveDiscardCancel);
    if (a == Answer::Discard) return true;
    // Yes saves first and allows the close only if the save succeeds; Cancel, or any other answer,
    // keeps the window open.
    if (a == Answer::Yes) return saveBeforeDiscard();
    return false;
}

// For example, a dirty document saved at x/a.biq is named "a.biq"; a window whose only unsaved
// work is the tool's own, or one without a path, gets the generic phrase.
QString ToolWindow::unsavedName() const {
    if (const edit::Document* d = document();
        d && !d->path().empty() && (slot_->isDirty() || !hasUnsavedWork()))
        return QString::fromStdU16String(d->path().filename().u16string());
    return toolString(kUnsavedWorkText, "the changes of this window");
}

bool ToolWindow::saveBeforeDiscard() {
    edit::Document* d = document();
    // With no dirty document there is nothing to save here, so the answer depends only on whether
    // the tool still has work of its own.
    if (!d || !d->isDirty()) return !hasUnsavedWork();
    const QString path = QString::fromStdU16String(d->path().u16string());
    // A failed save shows the document's last error with its path and keeps the window open.
    if (!d->save()) {
        showError(path, d->lastError());
        return false;
    }
    tellDone(savedText(QString::fromStdU16String(d->path().filename().u16string()), 1));
    return true;
}

void ToolWindow::tellDone(const QString& text) {
    statusBar()->showMessage(text);
    log(text);
}

// With the default texts, ("a.biq", 3) gives "Saved a.biq (3 files)", and 1 or fewer gives "Saved
// a.biq".
QString ToolWindow::savedText(const QString& fileName, int files) const {
    if (files > 1)
        return SubstituteArgs(toolString(kSavedFilesText, "Saved $1 ($2 files)"),
                              {fileName, QString::number(files)});
    return SubstituteArgs(toolString(kSavedText, "Saved $1"), {fileName});
}

QString ToolWindow::loadedText(const QString& fileName) const {
    return SubstituteArgs(toolString(kLoadedText, "Loaded $1"), {fileName});
}

void ToolWindow::showError(const QString& path, const std::string& problem) const {
    QString text = QString::fromStdString(problem);
    // The path is added only when the problem text does not already contain it; for example,
    // "cannot write" with no path becomes "Cannot write".
    if (!path.isEmpty() && !text.contains(path)) text = path + ": " + text;
    // A refusal reads as a sentence.
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    context_.diagnostics.error(text.toStdString());
}

void ToolWindow::log(const QString& text) const {
    context_.diagnostics.sessionLog(info_.category, text.toStdString());
}

void ToolWindow::applyCaptions() {
    // A tool without a caption section keeps its built-in texts; otherwise the tool's excluded
    // controls and the common edit entries are left out.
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
    // Size and position are restored once, on the first show the program requests, then fitted to
    // the screen; spontaneous shows from the window system leave them as they are.
    if (!placed_ && !event->spontaneous()) {
        placed_ = true;
        restoreWindowSize(this, context_.registry);
        fitIntoScreen(this);
    }
    QMainWindow::showEvent(event);
}

void ToolWindow::keyPressEvent(QKeyEvent* event) {
    // Escape without modifiers goes through close(), so the unsaved-changes question still
    // applies; any other key goes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void ToolWindow::closeForShutdown() {
    // During shutdown, closeEvent skips the question and the bye line but still stores the window
    // size.
    ending_ = true;
    close();
}

// Afterwards, no signal of a child object reaches this window or any of the given receivers.
void ToolWindow::cutControlsOff(const QList<QObject*>& receivers) {
    for (QObject* child : findChildren<QObject*>()) {
        QObject::disconnect(child, nullptr, this, nullptr);
        for (QObject* r : receivers) QObject::disconnect(child, nullptr, r, nullptr);
    }
}

// Checks in order: running work blocks the close, then the discard question (outside shutdown),
// and only an accepted close stores the window size.
void ToolWindow::closeEvent(QCloseEvent* event) {
    if (working_) {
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
        // The bye line is logged only for a close the user confirmed, never at shutdown.
        log(info_.byeLine);
    }
    rememberWindowSize(this, context_.registry);
    event->accept();
}

// Runs the work synchronously, passing it a report function, and returns false only when
// cancellable work was cancelled; a cancel takes effect only if the work stops once report returns
// false.
bool ToolWindow::runWithProgress(const QString& label, const std::function<void(const ProgressFn&)>& work,
                                 bool cancellable) {
    // Made by the first report after the delay, not by a timer of its own: a timer would show the
    // window-modal progress over a question asked meanwhile, which then takes no answer.
    std::unique_ptr<QProgressDialog> dialog;
    bool cancelled = false;
    // Loading shows its progress when the settings ask for it; work that can be stopped always
    // shows its Cancel button.
    const bool shows = cancellable || context_.settings.ShowLoadProgress;
    // started times the delay before the dialog may appear; sinceEvents limits how often events
    // are processed.
    QElapsedTimer started;
    started.start();
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    const auto show = [&] {
        // The range 0..0 shows a busy bar until a report sets a real maximum; auto reset and auto
        // close are off, so reaching the maximum does not hide the dialog.
        dialog = std::make_unique<QProgressDialog>(label, QString(), 0, 0, this);
        dialog->setObjectName("frmProgress");
        dialog->setWindowModality(Qt::WindowModal);
        // The wait is already done by report's delay check, so the dialog appears at once.
        dialog->setMinimumDuration(0);
        dialog->setAutoReset(false);
        dialog->setAutoClose(false);
        if (cancellable) {
            auto* cancel = new QPushButton(toolString(kCancelText, "Cancel"), dialog.get());
            cancel->setObjectName("cmdCancel");
            dialog->setCancelButton(cancel);
        } else {
            dialog->setCancelButton(nullptr);
        }
        // progress_ gives the rest of the window access to the dialog while the work runs; Reset
        // clears it again.
        progress_ = dialog.get();
        dialog->show();
    };
    // The work calls this with its done and total counts; it shows the dialog late, updates it,
    // processes events and returns false once Cancel has been pressed.
    const ProgressFn report = [&](int64_t done, int64_t total) {
        bool fresh = false;
        // The dialog appears only after progressDelayMs_, and never while another modal widget is
        // up, so short work shows nothing.
        if (!dialog && shows && started.elapsed() >= progressDelayMs_ && !QApplication::activeModalWidget()) {
            show();
            fresh = true;
        }
        if (dialog) {
            // The bar counts in an int: large totals are shown in steps.
            const int64_t divisor = std::max<int64_t>(1, total / 1000000 + 1);
            // For example, a total of 5,000,000 gives divisor 6 and maximum 833,333, and done
            // 3,000,000 shows as 500,000; a negative total becomes 0, and done is clamped to
            // 0..total.
            dialog->setMaximum(int(std::max<int64_t>(total, 0) / divisor));
            dialog->setValue(int(std::clamp<int64_t>(done, 0, std::max<int64_t>(total, 0)) / divisor));
        }
        // Often enough to stay responsive, seldom enough not to slow the work down.
        if (fresh || sinceEvents.elapsed() >= 30 || done >= total) {
            // Processing events here is what lets Cancel clicks and repaints through while the
            // work holds the thread; closeEvent meanwhile refuses to close because working_ is
            // set.
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
        // Once cancelled, later reports keep returning false.
        if (cancellable && dialog && dialog->wasCanceled()) cancelled = true;
        return !cancelled;
    };
    // Reset clears progress_ and working_ whenever this function leaves, including when the work
    // throws; it is declared after dialog, so it runs before the dialog is destroyed.
    struct Reset {
        ToolWindow* w;
        ~Reset() {
            w->progress_ = nullptr;
            w->working_ = false;
        }
    } reset{this};
    working_ = true;
    work(report);
    // Checked once more after the work returns, in case the cancel came after the last report
    // looked.
    if (cancellable && dialog && dialog->wasCanceled()) cancelled = true;
    return !cancelled;
}

}  // namespace vorn
