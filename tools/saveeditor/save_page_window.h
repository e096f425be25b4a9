#pragma once

#include <QWidget>

namespace vorn::saveeditor {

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
    SaveEditorWindow& window_;
};

}  // namespace vorn::saveeditor
