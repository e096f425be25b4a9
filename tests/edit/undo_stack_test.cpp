/*
 * These tests cover UndoStack and Document. A command from makeSetCommand sets an int when pushed
 * and restores its previous value on undo. The stack keeps a clean mark that setClean places at
 * the current position and that isClean compares against. onChanged is called for each push, undo,
 * redo, setClean and revert that takes effect, but not for an undo with nothing left. A push drops
 * any redo branch, including a clean mark on it. Document::save moves the mark only when the
 * subclass's write succeeds.
 */
#include <gtest/gtest.h>

#include "edit/document.h"

namespace vorn::edit {
namespace {

TEST(UndoStack, UndoRedoAndTheCleanMark) {
    UndoStack stack;
    int changes = 0;
    stack.onChanged = [&] { ++changes; };
    int gold = 10;
    stack.push(makeSetCommand<int>("gold", gold, 20));
    stack.push(makeSetCommand<int>("gold", gold, 30));
    EXPECT_EQ(gold, 30);
    EXPECT_FALSE(stack.isClean());
    EXPECT_EQ(stack.undoText(), "gold");

    stack.undo();
    stack.undo();
    EXPECT_EQ(gold, 10);
    // A new stack's clean mark sits at zero commands, so undoing everything makes it clean again.
    EXPECT_TRUE(stack.isClean());
    EXPECT_FALSE(stack.canUndo());
    stack.undo();  // nothing left: no change
    EXPECT_EQ(gold, 10);

    stack.redo();
    stack.setClean();
    EXPECT_EQ(gold, 20);
    EXPECT_TRUE(stack.isClean());
    stack.undo();
    EXPECT_FALSE(stack.isClean());
    // Seven calls: two pushes, two undos, one redo, setClean and the final undo. The undo with
    // nothing left adds none.
    EXPECT_EQ(changes, 7);
}

TEST(UndoStack, NewEditDropsTheRedoBranchAndAnUnreachableCleanMark) {
    UndoStack stack;
    int v = 0;
    stack.push(makeSetCommand<int>("a", v, 1));
    stack.push(makeSetCommand<int>("b", v, 2));
    stack.setClean();
    stack.undo();
    stack.push(makeSetCommand<int>("c", v, 3));
    EXPECT_FALSE(stack.canRedo());
    // "b" is dropped with the redo branch, leaving "a" and "c".
    EXPECT_EQ(stack.count(), 2u);
    // The saved state (v == 2) can no longer be reached by undo or redo.
    stack.undo();
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(stack.isClean());
    stack.redo();
    EXPECT_FALSE(stack.isClean());
}

TEST(UndoStack, RevertToCleanWalksToTheSavedStateAndForgetsTheCommands) {
    struct Case {
        const char* name;
        // Each case pushes 1, 2 and 3 with the clean mark after 2, then undoes the given number of
        // times, optionally pushes 9, and expects revertToClean's result and the value of v
        // afterwards.
        int undos;           // after pushes 1, 2, 3 with the clean mark at 2
        bool editAfter;      // a new edit after the undos
        bool reverts;
        int value;           // after revertToClean
    };
    const Case cases[] = {
        {"clean behind: undone to it", 0, false, true, 2},
        {"clean ahead: redone to it", 2, false, true, 2},
        {"clean lost: nothing changes", 2, true, false, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoStack stack;
        int v = 0;
        stack.push(makeSetCommand<int>("a", v, 1));
        stack.push(makeSetCommand<int>("b", v, 2));
        stack.setClean();
        stack.push(makeSetCommand<int>("c", v, 3));
        for (int i = 0; i < c.undos; ++i) stack.undo();
        if (c.editAfter) stack.push(makeSetCommand<int>("d", v, 9));
        int changes = 0;
        stack.onChanged = [&] { ++changes; };
        // When the mark is reachable, the revert walks to it and then empties the history. When
        // the mark is unreachable it returns false and leaves v, here 9, untouched.
        EXPECT_EQ(stack.revertToClean(), c.reverts);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(stack.isClean(), c.reverts);
        EXPECT_EQ(stack.canUndo() || stack.canRedo(), !c.reverts);
        // A revert reports a single change however many steps it takes; the second case redoes two
        // commands and still counts 1.
        EXPECT_EQ(changes, c.reverts ? 1 : 0);
    }
}

TEST(UndoStack, RefusedEditIsNotRecorded) {
    UndoStack stack;
    int v = 5;
    stack.push(makeSetCommand<int>("a", v, 6));
    // push runs the command's action first. When that action throws, the exception propagates and
    // the command is not recorded.
    EXPECT_THROW(stack.push(makeCommand(
                     "refused", [] { throw EditRefused("the name is taken"); }, [] {})),
                 EditRefused);
    EXPECT_EQ(stack.count(), 1u);
    EXPECT_EQ(stack.undoText(), "a");
}

// Writes nothing to disk. write either records the target it was given or fails with "disk full",
// so save can be tested without a file.
class MemoryDocument : public Document {
public:
    int value = 0;
    bool failWrite = false;
    std::filesystem::path written;

protected:
    bool write(const std::filesystem::path& target) override {
        if (failWrite) {
            setLastError("disk full");
            return false;
        }
        written = target;
        return true;
    }
};

TEST(Document, SaveMarksCleanOnlyWhenTheWriteSucceeds) {
    MemoryDocument doc;
    // A new document has no path, so save without a target fails.
    EXPECT_FALSE(doc.save());  // no file yet
    doc.apply(makeSetCommand<int>("value", doc.value, 4));
    EXPECT_TRUE(doc.isDirty());

    doc.failWrite = true;
    EXPECT_FALSE(doc.save("/tmp/x.biq"));
    EXPECT_EQ(doc.lastError(), "disk full");
    EXPECT_TRUE(doc.isDirty());
    // The path is taken only from a successful write, so a failed save-as leaves it empty.
    EXPECT_TRUE(doc.path().empty());

    doc.failWrite = false;
    EXPECT_TRUE(doc.save("/tmp/x.biq"));
    EXPECT_FALSE(doc.isDirty());
    EXPECT_EQ(doc.path(), "/tmp/x.biq");
    // Undoing past the saved state makes the document dirty again, because the clean mark stays
    // where the save put it.
    doc.undo();
    EXPECT_EQ(doc.value, 0);
    EXPECT_TRUE(doc.isDirty());
}

}  // namespace
}  // namespace vorn::edit
