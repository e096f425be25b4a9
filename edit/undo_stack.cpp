/*
 * Keeps a linear history of Commands, with index_ counting the applied ones and clean_ holding the
 * optional index at which the document matched its file. push applies a command before storing it
 * and drops any redo tail, while undo and redo step index_ and report changed().
 */
#include "edit/undo_stack.h"

namespace vorn::edit {

namespace {

// A Command over two closures; this is the kind makeCommand returns.
class FunctionCommand : public Command {
public:
    FunctionCommand(std::string text, std::function<void()> redo, std::function<void()> undo)
        : text_(std::move(text)), redo_(std::move(redo)), undo_(std::move(undo)) {}
    std::string text() const override { return text_; }
    void redo() override { redo_(); }
    void undo() override { undo_(); }

private:
    std::string text_;
    std::function<void()> redo_;
    std::function<void()> undo_;
};

}  // namespace

std::unique_ptr<Command> makeCommand(std::string text, std::function<void()> redo, std::function<void()> undo) {
    return std::make_unique<FunctionCommand>(std::move(text), std::move(redo), std::move(undo));
}

void UndoStack::push(std::unique_ptr<Command> command) {
    // redo runs first, so a command that throws is never stored and the history stays as it was.
    command->redo();
    // A clean point in the redo tail being discarded can no longer be reached.
    if (clean_ && *clean_ > index_) clean_.reset();
    commands_.resize(index_);
    commands_.push_back(std::move(command));
    ++index_;
    changed();
}

std::string UndoStack::undoText() const { return canUndo() ? commands_[index_ - 1]->text() : std::string(); }
std::string UndoStack::redoText() const { return canRedo() ? commands_[index_]->text() : std::string(); }

void UndoStack::undo() {
    if (!canUndo()) return;
    commands_[index_ - 1]->undo();
    --index_;
    changed();
}

void UndoStack::redo() {
    if (!canRedo()) return;
    commands_[index_]->redo();
    ++index_;
    changed();
}

void UndoStack::clear() {
    commands_.clear();
    index_ = 0;
    // An empty history counts as clean at 0.
    clean_ = 0;
    changed();
}

bool UndoStack::revertToClean() {
    if (!clean_) return false;
    // One change report for the whole walk: the windows see the file's state, not the steps.
    while (index_ > *clean_) commands_[--index_]->undo();
    while (index_ < *clean_) commands_[index_++]->redo();
    // clear then drops the history, marks the state clean and sends the single change report.
    clear();
    return true;
}

}  // namespace vorn::edit
