#include "tools/saveeditor/save_page_window.h"

#include "tools/saveeditor/save_editor_window.h"

namespace vorn::saveeditor {

FieldSpin* SavePage::spin(QWidget* parent, const char* name, int min, int max, std::function<void(int)> commit) {
    return window_.spin(parent, name, min, max, std::move(commit));
}

bool SavePage::run(const std::function<void(edit::SaveDocument&)>& edit, sge::DocumentChange touches) {
    return window_.run(edit, std::move(touches));
}

bool SavePage::filling() const {
    return window_.filling_;
}

void SavePage::setFilling(bool on) {
    window_.filling_ = on;
}

std::vector<int> SavePage::usedSlots() const {
    return window_.usedSlots();
}

void SavePage::fillPlayerCombo(QComboBox* box, const QString& first) {
    window_.fillPlayerCombo(box, first);
}

}  // namespace vorn::saveeditor
