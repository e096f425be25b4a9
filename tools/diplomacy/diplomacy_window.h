#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "app/widgets/document_slot.h"
#include "app/widgets/tool_window.h"
#include "ops/diplomacy/diplomacy_document.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;

namespace vorn {

// The diplomacy data editor: deals and directed relations between two parties (races or players of a
// scenario) kept in a diplomacy data file. Two party panels pick the pair; the relation fields show
// both directions; the deal list and the deal's items are edited below. Every change is an undoable
// edit of the document.
class DiplomacyWindow : public ToolWindow {
    Q_OBJECT

public:
    explicit DiplomacyWindow(const ToolContext& context, QWidget* parent = nullptr);
    ~DiplomacyWindow() override;

    // Loads a diplomacy data file in place of the open one (after the unsaved-changes question when
    // `ask`). A refused file is told and the open document kept. True when loaded.
    bool loadFile(const QString& path, bool ask = true);

    diplomacy::DiplomacyDocument* diplomacy() const;
    const std::optional<diplomacy::DiplomacyScenario>& scenario() const { return scenario_; }
    // The party picked on side 0 or 1.
    std::optional<diplomacy::Party> party(int side) const;
    // The deal open in the deal editor, -1 on the deal list.
    int currentDeal() const { return currentDeal_; }

    // The menu's entries, for the program and the tests.
    void newFile();
    void loadMenu();
    // Names the parties of the open file after a scenario the user picks (and shows its dates).
    void scenarioMenu();
    bool save();
    bool saveAs();

protected:
    void documentChanged() override;
    void showEvent(QShowEvent* event) override;

private:
    void updateTitle();
    bool takeScenario(const QString& path);
    // The scenario a diplomacy data file was last saved with (the file keeps no names of its own),
    // kept in the settings by the file's full path.
    void rememberScenario(const std::filesystem::path& cdd);
    QString rememberedScenario(const std::filesystem::path& cdd) const;
    struct Side {
        QRadioButton* race = nullptr;
        QRadioButton* lead = nullptr;
        QStackedWidget* lists = nullptr;
        QListWidget* races = nullptr;
        QListWidget* leaders = nullptr;
        QCheckBox* contact = nullptr;
        QCheckBox* refuse = nullptr;
        QSpinBox* refuseValue = nullptr;
        QSpinBox* weariness = nullptr;
    };

    void buildUi();
    QString text(int n, const QString& fallback) const;
    QString partyText(const diplomacy::Party& p) const;
    // A turn as the game date of the scenario's time scale (the standard one without a scenario).
    QString dateOf(int32_t turn) const;
    QString turnText(int32_t turn) const;
    QString itemText(const diplomacy::DealItem& item) const;
    QString kindName(int32_t kind) const;
    QString dataMeaning(int32_t kind, int which) const;

    // Runs an edit; a refused one is told and changes nothing.
    template <class F>
    void edit(F&& f);
    void setDocument(std::shared_ptr<diplomacy::DiplomacyDocument> doc);
    void fillPartyLists();
    void clearSelection();
    void refresh();
    void refreshRelations();
    void refreshDeals();
    void refreshDeal();
    void refreshItemEditor();
    void relationEdited(int side);
    void addDeal();
    void deleteDeal();
    void openDeal(int deal);
    // Takes over what the deal editor's fields hold, then shows the deal list.
    void backToDeals();
    void commitItem();
    void commitDealEnd();
    void selectParty(int side, const diplomacy::Party& p);
    void showDealEditor(bool on);

    DocumentSlot slot_;
    std::optional<diplomacy::DiplomacyScenario> scenario_;
    Side sides_[2];
    // The deal list and the deal editor, one shown at a time. Not a stacked widget: that reorders
    // its pages, and the captions go by order.
    QWidget* listPage_ = nullptr;
    QWidget* dealPage_ = nullptr;
    QListWidget* dealList_ = nullptr;
    QListWidget* dealItems_ = nullptr;
    QScrollArea* itemEditor_ = nullptr;
    QComboBox* itemKind_ = nullptr;
    QSpinBox* data1_ = nullptr;
    QSpinBox* data2_ = nullptr;
    QLabel* data1Label_ = nullptr;
    QLabel* data2Label_ = nullptr;
    QLabel* data2Date_ = nullptr;
    QSpinBox* dealEnd_ = nullptr;
    QLabel* dealEndDate_ = nullptr;
    QPushButton* addDeal_ = nullptr;
    QPushButton* deleteDeal_ = nullptr;
    QPushButton* addItem_ = nullptr;
    QPushButton* deleteItem_ = nullptr;
    QLabel* status_ = nullptr;
    QString baseTitle_;
    int currentDeal_ = -1;
    bool filling_ = false;  // the fields are being filled from the document, not edited
};

}  // namespace vorn
