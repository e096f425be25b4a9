#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/widgets/tool_window.h"
#include "core/code_page.h"
#include "edit/compare.h"
#include "scenario/section_id.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vorn {

class BIC2;
class ScenarioFiles;

namespace copytool {

// How the comparison hands a record to the copy tool: which sections the copy tool lists, and
// selecting a record there. `file` is the scenario that holds the record, empty for the program's
// open scenario; the copy tool loads it first when it holds another. False when it was not shown.
struct RecordOpener {
    std::function<bool(SectionId section)> lists;
    std::function<bool(const QString& file, SectionId section, int index)> open;
};

// Two scenarios side by side: what the second changes against the first, grouped by section and
// record, each changed field with its value on the left and on the right. The left side is the
// program's open scenario (as it is now, unsaved edits too) or a file; the right side a file. The
// window only reads: nothing of either is changed.
class CompareWindow : public ToolWindow {
    Q_OBJECT

public:
    CompareWindow(const ToolContext& context, RecordOpener opener, QWidget* parent = nullptr);
    ~CompareWindow() override;

    // The sides. Each compares again once both are set; false when the file does not read (the
    // reader said why) or there is no open scenario.
    bool useOpenScenario();
    bool setLeftFile(const QString& path);
    bool setRightFile(const QString& path);
    // The Browse buttons: the open dialog, then the above.
    bool browseLeft();
    bool browseRight();
    // Compares the two sides (the open scenario as it is now) with a progress window whose Cancel
    // ends it; false when a side is missing or it was cancelled.
    bool compare();

    // Only the differences of the section tagged `tag` show; empty: all of them.
    void setSectionFilter(const QString& tag);
    // The selected record (or a field of it) in the copy tool's list; false when there is none to show.
    bool openSelectedInCopyTool();

    const std::vector<edit::Difference>& differences() const { return differences_; }
    QTreeWidget* tree() const { return tree_; }
    QComboBox* sectionChoice() const { return cboSection_; }

    // Roles of the tree's items: the section's tag, the record's index in the left and the right
    // file (-1 where it is absent, and for items that are no record).
    static constexpr int kTagRole = Qt::UserRole;
    static constexpr int kLeftIndexRole = Qt::UserRole + 1;
    static constexpr int kRightIndexRole = Qt::UserRole + 2;

private:
    struct Side {
        std::shared_ptr<const BIC2> model;
        QString path;  // empty for the open scenario
        bool openScenario = false;
    };

    void buildControls();
    bool readSide(Side& side, const QString& path);
    // The left side from the program's open scenario as it is now; false (said in the summary) when
    // none is open.
    bool useOpenScenarioModel();
    void showSides();
    void fillTree();
    void updateOpenButton();
    QString text(int n, const QString& fallback) const;
    QString sideName(const Side& side) const;
    QString shownValue(const edit::Difference& d, const std::string& value) const;
    // A section's tag, what it holds and the count of its differences.
    QString sectionCaption(const std::string& tag, int differences) const;

    RecordOpener opener_;
    Side left_, right_;
    std::vector<edit::Difference> differences_;
    CodePage codePage_;
    std::unique_ptr<ScenarioFiles> files_;

    QLineEdit* txtLeft_ = nullptr;
    QLineEdit* txtRight_ = nullptr;
    QPushButton* cmdOpenScenario_ = nullptr;
    QPushButton* cmdBrowseLeft_ = nullptr;
    QPushButton* cmdBrowseRight_ = nullptr;
    QPushButton* cmdCompare_ = nullptr;
    QPushButton* cmdOpenInCopyTool_ = nullptr;
    QComboBox* cboSection_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QLabel* lblSummary_ = nullptr;
};

}  // namespace copytool
}  // namespace vorn
