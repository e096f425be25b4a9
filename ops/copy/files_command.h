#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "edit/command.h"
#include "ops/copy/game_files.h"

namespace vorn::copytool {

// One game file an edit changes: its bytes before and after (none: the file is not there).
struct FileChange {
    std::filesystem::path path;
    std::optional<std::string> before;
    std::optional<std::string> after;
};

// An edit of the scenario with the game files that go with it (a copy, an imported civilization).
// The records are made on its first redo, each step one command of the editing core; later redos
// and undos replay those commands and put the files' bytes back.
class FilesCommand final : public edit::Command {
public:
    using Build = std::function<void(std::vector<std::unique_ptr<edit::Command>>&)>;

    FilesCommand(std::string text, Build build, GameFiles* files, std::vector<FileChange> changes,
                 std::vector<std::filesystem::path> folders)
        : text_(std::move(text)), build_(std::move(build)), files_(files), changes_(std::move(changes)),
          folders_(std::move(folders)) {}

    std::string text() const override { return text_; }

    void redo() override {
        if (!built_) {
            std::vector<std::unique_ptr<edit::Command>> done;
            try {
                build_(done);
            } catch (...) {
                for (auto it = done.rbegin(); it != done.rend(); ++it) (*it)->undo();
                throw;
            }
            steps_ = std::move(done);
            built_ = true;
        } else {
            for (auto& c : steps_) c->redo();
        }
        if (files_) {
            for (const auto& f : folders_) files_->addFolder(f);
            for (const FileChange& c : changes_) files_->put(c.path, c.after);
        }
    }

    void undo() override {
        if (files_) {
            for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) files_->put(it->path, it->before);
            for (const auto& f : folders_) files_->dropFolder(f);
        }
        for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) (*it)->undo();
    }

private:
    std::string text_;
    Build build_;
    bool built_ = false;
    std::vector<std::unique_ptr<edit::Command>> steps_;
    GameFiles* files_;
    std::vector<FileChange> changes_;
    std::vector<std::filesystem::path> folders_;
};

}  // namespace vorn::copytool
