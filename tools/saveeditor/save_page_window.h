#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "scenario/section_id.h"
#include "tools/saveeditor/save_pages.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;

namespace vorn {

class SaveFile;
class ScenarioFiles;

namespace edit {
class SaveDocument;
}

namespace saveeditor {

class FieldSpin;
class SaveEditorWindow;

// A page of the saved-game editor's tab strip: it owns its controls and fills them from the window's
// save when the page model says what it shows has changed.
class SavePage : public QWidget {
    Q_OBJECT

public:
    explicit SavePage(SaveEditorWindow& window, QWidget* parent = nullptr) : QWidget(parent), window_(window) {}
    // Fills the page from the save again.
    virtual void refresh() = 0;

protected:
    // What every page does through the window: its number fields, its edits of the save, and the
    // flag that keeps a field being filled from committing.
    FieldSpin* spin(QWidget* parent, const char* name, int min, int max, std::function<void(int)> commit);
    bool run(const std::function<void(edit::SaveDocument&)>& edit,
             sge::DocumentChange touches = sge::DocumentChange::all());
    // An edit of the map's tiles alone.
    bool runOnMap(const std::function<void(edit::SaveDocument&)>& edit);
    void markRefreshed(sge::Page page);
    // Said in the status bar and the log: what a bulk action did.
    void tell(const QString& text);
    ScenarioFiles& scenarioFiles();
    // The game page's options of the scenario export.
    const std::vector<QCheckBox*>& scenarioExportBoxes() const;
    bool filling() const;
    void setFilling(bool on);
    std::vector<int> usedSlots() const;
    // "slot: name" of every player in use, after `first` when it is given (data -1).
    void fillPlayerCombo(QComboBox* box, const QString& first = {});
    void fillPlayerList(QListWidget* list, const QString& first);
    void fillRuleCombo(QComboBox* box, SectionId id, const QString& none = {});
    QStringList ruleNames(SectionId id) const;
    QLineEdit* textField(QWidget* parent, const char* name, std::function<void(const QString&)> commit);
    QComboBox* combo(QWidget* parent, const char* name, std::function<void(int)> commit);
    // The modes' tag of a control: where the filter and batch modes show or enable it.
    void tag(QWidget* w, const char* tag);
    // A control of this page bound to a field of the save.
    void bind(sge::Page page, sge::FieldBinding binding);
    // One field of a unit, city or player through the save document.
    void setField(const char* tag, int index, const char* field, const QString& value);
    void setFieldText(const char* tag, int index, const char* field, const QString& text, int size);
    // A value typed into a field is committed before another record takes the page.
    void commitTyped();

    SaveEditorWindow& window_;
};

}  // namespace saveeditor
}  // namespace vorn
