#include "app/widgets/document_slot.h"

#include <exception>

namespace vorn {

DocumentSlot::~DocumentSlot() {
    release();
}

void DocumentSlot::release() {
    if (!document_) return;
    document_->undoStack().onChanged = std::move(previousHook_);
    previousHook_ = nullptr;
}

void DocumentSlot::set(std::shared_ptr<edit::Document> document) {
    if (document == document_) return;
    release();
    document_ = std::move(document);
    if (document_) {
        // A hook set before (by the document's own code) keeps being called.
        previousHook_ = std::move(document_->undoStack().onChanged);
        document_->undoStack().onChanged = [this] {
            if (previousHook_) previousHook_();
            emit changed();
        };
    }
    emit replaced(document_.get());
}

void DocumentSlot::discardChanges() {
    if (!isDirty()) return;
    try {
        if (document_->undoStack().revertToClean()) return;
    } catch (const std::exception&) {
        // A step that cannot be taken back leaves the model half way: it cannot be kept.
    }
    clear();
}

}  // namespace vorn
