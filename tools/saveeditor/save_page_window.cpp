/*
 * Every SavePage helper forwards to the SaveEditorWindow the page was built with. This way each
 * page works on the window's single save, page model, scenario files and filling flag without
 * holding any of them itself. The stale marks and field bindings live in window_.pages_, so one
 * page's markRefreshed or bind is seen by the whole window.
 */
#include "tools/saveeditor/save_page_window.h"

#include "tools/saveeditor/save_editor_window.h"
#include "tools/saveeditor/save_game_page_window.h"

namespace vorn::saveeditor {

FieldSpin* SavePage::spin(QWidget* parent, const char* name, int min, int max, std::function<void(int)> commit) {
    return window_.spin(parent, name, min, max, std::move(commit));
}

bool SavePage::run(const std::function<void(edit::SaveDocument&)>& edit, sge::DocumentChange touches) {
    // Unless the caller passes a narrower change, touches defaults to DocumentChange::all(), which
    // marks every page stale.
    return window_.run(edit, std::move(touches));
}

bool SavePage::runOnMap(const std::function<void(edit::SaveDocument&)>& edit) {
    return window_.runOnMap(edit);
}

void SavePage::markRefreshed(sge::Page page) {
    window_.pages_.refreshed(page);
}

void SavePage::tell(const QString& text) {
    window_.tell(text);
}

ScenarioFiles& SavePage::scenarioFiles() {
    // Dereferences the window's files_, so they must exist before a page asks for them.
    return *window_.files_;
}

const std::vector<QCheckBox*>& SavePage::scenarioExportBoxes() const {
    // Reads the game page's boxes, so the game page must already be built.
    return window_.gamePage_->exportBoxes();
}

bool SavePage::filling() const {
    return window_.filling_;
}

void SavePage::setFilling(bool on) {
    // The flag belongs to the window and is shared by all pages: while one page has it on, every
    // page's field commits are held back.
    window_.filling_ = on;
}

std::vector<int> SavePage::usedSlots() const {
    return window_.usedSlots();
}

void SavePage::fillPlayerCombo(QComboBox* box, const QString& first) {
    window_.fillPlayerCombo(box, first);
}

void SavePage::fillPlayerList(QListWidget* list, const QString& first) {
    window_.fillPlayerList(list, first);
}

void SavePage::fillRuleCombo(QComboBox* box, SectionId id, const QString& none) {
    window_.fillRuleCombo(box, id, none);
}

QStringList SavePage::ruleNames(SectionId id) const {
    return window_.ruleNames(id);
}

QLineEdit* SavePage::textField(QWidget* parent, const char* name, std::function<void(const QString&)> commit) {
    return window_.textField(parent, name, std::move(commit));
}

QComboBox* SavePage::combo(QWidget* parent, const char* name, std::function<void(int)> commit) {
    return window_.combo(parent, name, std::move(commit));
}

void SavePage::tag(QWidget* w, const char* tag) {
    window_.tag(w, tag);
}

void SavePage::bind(sge::Page page, sge::FieldBinding binding) {
    // The binding is recorded against `page`, so bindingsOf(page) later returns it.
    window_.pages_.bind(page, std::move(binding));
}

void SavePage::setField(const char* tag, int index, const char* field, const QString& value) {
    window_.setField(tag, index, field, value);
}

void SavePage::setFieldText(const char* tag, int index, const char* field, const QString& text, int size) {
    window_.setFieldText(tag, index, field, text, size);
}

void SavePage::commitTyped() {
    window_.commitTyped();
}

}  // namespace vorn::saveeditor
