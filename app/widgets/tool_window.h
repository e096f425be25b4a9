#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>

#include "app/lang/apply_language.h"
#include "app/widgets/tool_context.h"
#include "core/code_page.h"
#include "core/diagnostics.h"
#include "core/popup_numbers.h"

class QAction;
class QKeySequence;
class QLabel;
class QMenu;

namespace vorn {

// Told how far long work has come; false when the user cancelled it (the work then stops).
using ProgressFn = std::function<bool(int64_t done, int64_t total)>;

// What the common window needs to know of its tool.
struct ToolWindowInfo {
    // The override section of its captions ("CTOVERRIDE"), applied by control name at the first show.
    QString captionSection;
    int captionFlags = langflags::kAll;
    QStringList excludedControls;
    // The category of its log lines and its good-bye line.
    LogCategory category = LogCategory::Info;
    QString byeLine = QStringLiteral("Bye");
    // Asked before closing or loading over unsaved changes: Save, Discard or Cancel, $1 what holds
    // them (unsavedName).
    int unsavedQuestion = popup::kUnsavedNamed;
};

// The window every tool derives from: captions from the language file, Undo / Redo of the document
// it edits, the question before unsaved changes are lost, the good-bye line, and a progress window
// for long work.
class ToolWindow : public QMainWindow {
    Q_OBJECT

public:
    ToolWindow(const ToolContext& context, ToolWindowInfo info, QWidget* parent = nullptr);
    ~ToolWindow() override;

    const ToolContext& context() const { return context_; }
    const ToolWindowInfo& info() const { return info_; }

    // The document the window edits (the current scenario, the current save or one of its own):
    // Undo and Redo work on its undo stack, and its unsaved changes are asked about.
    void setDocumentSlot(DocumentSlot* slot);
    DocumentSlot* documentSlot() const { return slot_; }
    edit::Document* document() const { return slot_ ? slot_->document() : nullptr; }

    // Before the document is closed or another loaded over it: asks the unsaved-changes question
    // once when there are changes. Save writes them first (saveBeforeDiscard), Discard goes on
    // without them, Cancel (also Enter and Escape) stays. True to go on.
    bool confirmDiscard();

    // Ctrl+Z and Ctrl+Y; enabled and named after the command they take back or make again.
    QAction* undoAction() const { return undo_; }
    // A menu entry named `name` (so that the language file and the tests find it), with its keys.
    static QAction* menuAction(QMenu* menu, const char* name, const QString& text,
                               const QKeySequence& keys = {});
    QAction* redoAction() const { return redo_; }
    // A menu holding the two, for the tool's menu bar.
    QMenu* editMenu();

    // Runs `work` with a progress window over this one; the work reports through the function it is
    // given. With `cancellable` the window has a Cancel button and the report answers false once it
    // was pressed; the work then puts back what it did. False when the work was cancelled.
    // The window is made only by a report, once the delay has passed and while no other dialog is
    // up: a question the work asks is never covered, and questions belong before the work. Work that
    // cannot be cancelled (loading) shows it only with the setting "Show loading progress".
    bool runWithProgress(const QString& label, const std::function<void(const ProgressFn&)>& work,
                         bool cancellable);
    // The progress window while work runs and it shows, else null.
    QProgressDialog* progressDialog() const { return progress_; }
    // Whether work of runWithProgress is running.
    bool working() const { return working_; }

    // A finished load or save, said in the status bar (and the session log).
    void tellDone(const QString& text);
    // "Saved NAME" or "Saved NAME (N files)"; "Loaded NAME".
    QString savedText(const QString& fileName, int files) const;
    QString loadedText(const QString& fileName) const;
    // Something that failed, in a box with the error icon; `path` is named once (not again when
    // `problem` names it already).
    void showError(const QString& path, const std::string& problem) const;
    // How long work runs before its progress window shows (milliseconds; half a second by default).
    void setProgressDelay(int ms) { progressDelayMs_ = ms; }

    // Captions again from the language file (done at the first show).
    void applyCaptions();
    // The program is ending: the window goes without a question and without its good-bye line.
    void closeForShutdown();

    // A session-log line in the tool's category.
    void log(const QString& text) const;

    // The code page the window shows the game's texts in: the one of the settings, or the one the
    // texts of its document clearly look like (a save of the Chinese edition in 936).
    const CodePage& shownCodePage() const { return shownCodePage_; }
    // What the status bar says about it; empty when the settings' code page fits the texts.
    QString codePageNote() const;
    // Looks at the settings and the document again (the settings changed); false when the window
    // cannot show its texts in another code page while open.
    bool updateCodePage();
    // Every open tool window follows the code page of the settings; the titles of those that cannot
    // until they are opened again.
    static QStringList applyCodePageEverywhere();
    // Text of the language file's "TOOLSTRINGS" section.
    QString toolString(int n, const QString& fallback) const;

    static constexpr int kEditMenuText = 0;
    static constexpr int kUndoText = 1;
    static constexpr int kRedoText = 2;
    static constexpr int kCancelText = 3;
    static constexpr int kSavedText = 4;
    static constexpr int kSavedFilesText = 5;
    static constexpr int kLoadedText = 6;
    static constexpr int kUnsavedWorkText = 7;
    static constexpr int kCancelledText = 8;
    static constexpr int kGuessedCodePageText = 9;
    static constexpr int kUnclearCodePageText = 10;
    static constexpr int kLikelyCodePageText = 11;

protected:
    // For the destructor of a tool: closing hides the window, and a field that loses the focus then
    // commits, by when the tool is half gone; its controls are cut off from it (and from `receivers`)
    // first.
    void cutControlsOff(const QList<QObject*>& receivers = {});
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // After every change of the document (edit, undo, redo, save) and when another took its place.
    virtual void documentChanged() {}
    // The program is ending: nothing may be asked.
    bool ending() const { return ending_; }
    // Work outside the document that closing would lose (a map made but not yet saved); asked about
    // like unsaved changes.
    virtual bool hasUnsavedWork() const { return false; }
    // What the unsaved changes belong to, for the question: the document's file name by default;
    // a tool says what it holds ("the civilopedia texts").
    virtual QString unsavedName() const;
    // Save in the unsaved-changes question: writes the changes; false (said to the user) when they
    // were not written, and nothing is lost then.
    virtual bool saveBeforeDiscard();
    // The window shows the game's texts in `page` from now on (the settings changed, or the document's
    // texts look like another code page): the tool converts them again. False when it cannot.
    virtual bool codePageChanged(const CodePage& page) {
        (void)page;
        return false;
    }
    // Escape closes the window as its close button does, asking the same question.
    void keyPressEvent(QKeyEvent* event) override;
    // An undo text as the Edit menu shows it: names of records in it are in the document's code page
    // for the windows of game files.
    virtual QString commandText(const std::string& text) const { return QString::fromStdString(text); }

private:
    void updateUndoActions();

    const ToolContext context_;
    ToolWindowInfo info_;
    QPointer<DocumentSlot> slot_;
    QAction* undo_;
    QAction* redo_;
    QMenu* editMenu_ = nullptr;
    QPointer<QProgressDialog> progress_;
    int progressDelayMs_ = 500;
    bool working_ = false;
    bool captionsApplied_ = false;
    bool placed_ = false;
    bool ending_ = false;
    CodePage shownCodePage_;
    QString codePageNote_;
    QLabel* codePageLabel_ = nullptr;
};

}  // namespace vorn
