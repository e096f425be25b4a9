#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/widgets/tool_window.h"
#include "core/code_page.h"
#include "edit/scenario_document.h"
#include "tools/techtree/tech_tree.h"

class QAction;
class QComboBox;

namespace vorn {

class ScenarioFiles;

namespace techtree {

// One era of the science screen: the era's background, the technologies' boxes, the arrows to the
// neighbouring eras. A box is dragged with the mouse, or chosen with Tab and moved with the arrow
// keys (Shift: ten pixels); Page Up and Page Down turn the page. Ctrl+drag from one box to another
// makes the first a prerequisite of the second; the context menu of a box asks for its prerequisites.
class SciencePage : public QWidget {
    Q_OBJECT

public:
    explicit SciencePage(QWidget* parent = nullptr);

    void setPage(int era, std::vector<TechBox> boxes, const QImage& background, const CodePage& codePage);
    // The game's box and arrow sheets and its plain background; a null image is drawn as before.
    void setSheets(const QImage& boxes, const QImage& navigation, const QImage& plainBackground);
    int era() const { return era_; }
    const std::vector<TechBox>& boxes() const { return boxes_; }
    // The technology chosen by Tab or a click, -1 for none.
    int32_t selected() const { return selected_; }
    void select(int32_t tech);

    bool drawLines = false;  // the game's backgrounds have their own arrows
    bool simple = false;
    bool clearBackground = false;

    QSize sizeHint() const override { return {kScreenWidth, kScreenHeight}; }

signals:
    // The box was let go (or moved by a key) at this top-left corner.
    void moved(int32_t tech, Position to);
    void eraWanted(int era);
    // Ctrl+drag let go over another box of the page.
    void prerequisiteDragged(int32_t prerequisite, int32_t tech);
    // The context menu of a box (by the mouse or the keyboard, for the chosen box), at `at` on the screen.
    void menuWanted(int32_t tech, QPoint at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    const TechBox* box(int32_t tech) const;

    int era_ = 0;
    std::vector<TechBox> boxes_;
    QImage background_;
    QImage boxSheet_, navigationSheet_, plainBackground_;
    CodePage codePage_;
    int32_t selected_ = -1;
    int32_t dragged_ = -1;
    QPoint grip_;            // the mouse's offset from the dragged box's corner
    QPoint dragAt_;          // where the dragged box is drawn
    int32_t linkFrom_ = -1;  // the prerequisite of a Ctrl+drag
    QPoint linkTo_;
};

// The four prerequisites of a technology, each "(none)" or one of the scenario's technologies.
class PrerequisitesDialog : public QDialog {
    Q_OBJECT

public:
    PrerequisitesDialog(const BIC2& scenario, int32_t tech, const CodePage& codePage, const QString& title,
                        const QString& none, QWidget* parent = nullptr);
    Prerequisites chosen() const;
    QComboBox* place(size_t i) const { return places_[i]; }

private:
    std::array<QComboBox*, kPrerequisites> places_{};
};

// The tech-tree builder: the current scenario's technologies on the science screen, one era per
// page; every move of a box is an undoable edit of the scenario.
class TechTreeWindow : public ToolWindow {
    Q_OBJECT

public:
    explicit TechTreeWindow(const ToolContext& context, QWidget* parent = nullptr);
    ~TechTreeWindow() override;

    // Asks before unsaved changes are lost, then reads `path`; refused (message 133) without rules
    // of its own.
    bool loadScenario(const QString& path);
    bool chooseScenario();
    bool save();
    bool saveAs();
    void showEra(int era);
    // The dialog of a technology's prerequisites; its answer is one edit.
    bool editPrerequisites(int32_t tech);

    edit::ScenarioDocument* scenarioDocument() const;
    SciencePage* page() const { return page_; }

protected:
    void documentChanged() override;
    QString commandText(const std::string& text) const override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString treeText(int n, const char* fallback) const;
    // An edit of the scenario on its undo stack; a refusal is said in a box, and false.
    bool applyEdit(const std::function<std::unique_ptr<edit::Command>(BIC2&)>& make);
    void updateTitle();
    void buildMenus();
    void loadGraphics();
    void loadSheets(const std::vector<std::filesystem::path>& roots);
    bool openScenario(const QString& path);

    SciencePage* page_;
    QAction* mnuSave_ = nullptr;
    QAction* mnuSaveAs_ = nullptr;
    std::array<QImage, kEraPages> backgrounds_;
    QImage boxSheet_, navigationSheet_, plainBackground_;
    const edit::Document* graphicsFor_ = nullptr;
    CodePage codePage_;
    QString baseTitle_;
    std::unique_ptr<ScenarioFiles> files_;
};

}  // namespace techtree
}  // namespace vorn
