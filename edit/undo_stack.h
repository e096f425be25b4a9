#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/command.h"

namespace vorn::edit {

// The commands of one document in the order they were made. Commands past the current index are
// the ones that can be redone; a new command drops them. The clean index is where the document
// matches its file; it is lost for good when the commands that led to it are dropped.
class UndoStack {
public:
    // Runs the command and keeps it. When redo() throws, nothing is kept and the exception goes on.
    void push(std::unique_ptr<Command> command);

    bool canUndo() const { return index_ > 0; }
    bool canRedo() const { return index_ < commands_.size(); }
    std::string undoText() const;
    std::string redoText() const;
    void undo();
    void redo();

    std::size_t index() const { return index_; }
    std::size_t count() const { return commands_.size(); }
    bool isClean() const { return clean_ && *clean_ == index_; }
    void setClean() {
        clean_ = index_;
        changed();
    }
    // Forgets every command; the present state counts as clean.
    void clear();
    // Undoes or redoes to the clean index and forgets every command, so the changes leave no trace
    // in Undo or Redo. False, with nothing changed, when the clean index was lost.
    bool revertToClean();

    // Called after every push, undo, redo, clear and setClean.
    std::function<void()> onChanged;

private:
    void changed() {
        if (onChanged) onChanged();
    }

    std::vector<std::unique_ptr<Command>> commands_;
    std::size_t index_ = 0;
    std::optional<std::size_t> clean_ = 0;
};

}  // namespace vorn::edit
