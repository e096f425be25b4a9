#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "edit/document.h"

namespace vorn {

// Holds one open document (the current scenario, the current saved game, or a document a tool owns)
// and tells the windows about it: when another document takes its place, and after every edit, undo,
// redo and save. It is the one observer of the document's undo stack.
class DocumentSlot : public QObject {
    Q_OBJECT

public:
    explicit DocumentSlot(QObject* parent = nullptr) : QObject(parent) {}
    ~DocumentSlot() override;

    edit::Document* document() const { return document_.get(); }
    std::shared_ptr<edit::Document> shared() const { return document_; }
    // The document as the type a tool works with; null when the slot is empty or holds another kind.
    template <class D>
    D* as() const {
        return dynamic_cast<D*>(document_.get());
    }
    bool isDirty() const { return document_ && document_->isDirty(); }

    // Puts `document` (may be null) in the slot; windows are told through replaced().
    void set(std::shared_ptr<edit::Document> document);
    void clear() { set(nullptr); }
    // The user chose to lose the unsaved changes (closed a window and answered Yes): the document
    // goes back to its file, with nothing left to undo, so that the next window on this slot does not
    // see them and a later save does not write them. When the file's state cannot be reached by
    // undo, the slot lets the document go and it is read again.
    void discardChanges();

signals:
    void replaced(edit::Document* document);
    // The document's undo stack moved: an edit, an undo or redo, a save.
    void changed();

private:
    void release();

    std::shared_ptr<edit::Document> document_;
    std::function<void()> previousHook_;
};

}  // namespace vorn
