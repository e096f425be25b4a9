#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "tools/saveeditor/save_pages.h"

class QComboBox;

namespace vorn {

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
    bool run(const std::function<void(edit::SaveDocument&)>& edit, sge::DocumentChange touches);
    bool filling() const;
    void setFilling(bool on);
    std::vector<int> usedSlots() const;
    // "slot: name" of every player in use, after `first` when it is given (data -1).
    void fillPlayerCombo(QComboBox* box, const QString& first = {});

    SaveEditorWindow& window_;
};

}  // namespace saveeditor
}  // namespace vorn
