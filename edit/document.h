#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "edit/undo_stack.h"

namespace vorn::edit {

// An open file with its model, the edits made to it and whether they are saved. The scenario and
// saved-game documents derive from it; tool windows and vorn-cli change models only through
// apply(), so every change can be undone and marks the document changed.
class Document {
public:
    virtual ~Document() = default;

    const std::filesystem::path& path() const { return path_; }
    bool isDirty() const { return !undo_.isClean(); }
    UndoStack& undoStack() { return undo_; }
    const UndoStack& undoStack() const { return undo_; }

    // Runs an edit; an EditRefused or other exception leaves the document as it was.
    void apply(std::unique_ptr<Command> command) { undo_.push(std::move(command)); }
    void undo() { undo_.undo(); }
    void redo() { undo_.redo(); }

    // Writes the model to `target` (the document's own path when empty) with the backup rules; on
    // success the document is clean and belongs to `target`. False with `lastError()` set when
    // nothing was written.
    bool save(const std::filesystem::path& target = {}) {
        const std::filesystem::path to = target.empty() ? path_ : target;
        if (to.empty()) {
            lastError_ = "the document has no file yet";
            return false;
        }
        if (!write(to)) return false;
        path_ = to;
        undo_.setClean();
        return true;
    }
    const std::string& lastError() const { return lastError_; }

protected:
    virtual bool write(const std::filesystem::path& target) = 0;
    void setPath(std::filesystem::path p) { path_ = std::move(p); }
    void setLastError(std::string why) { lastError_ = std::move(why); }

private:
    std::filesystem::path path_;
    UndoStack undo_;
    std::string lastError_;
};

}  // namespace vorn::edit
