#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace vorn::edit {

// An edit that was refused before it changed anything (a name already taken, a record still
// referred to, ...). The message is for the user.
class EditRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One change of a document. redo() applies it (the first time too) and undo() takes it back
// exactly, references and counters included. A redo() that throws must leave the model unchanged.
class Command {
public:
    virtual ~Command() = default;
    // What the Edit menu names: "Undo <text>".
    virtual std::string text() const = 0;
    virtual void redo() = 0;
    virtual void undo() = 0;
};

// A command from two functions, for edits whose inverse is at hand when they are made.
std::unique_ptr<Command> makeCommand(std::string text, std::function<void()> redo, std::function<void()> undo);

// Sets one value and puts the old one back on undo.
template <class T>
std::unique_ptr<Command> makeSetCommand(std::string text, T& target, T value) {
    auto old = std::make_shared<T>(target);
    auto now = std::make_shared<T>(std::move(value));
    T* where = &target;
    return makeCommand(
        std::move(text), [where, now] { *where = *now; }, [where, old] { *where = *old; });
}

}  // namespace vorn::edit
