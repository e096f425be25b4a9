#pragma once

#include <QStringList>
#include <optional>
#include <vector>

#include "ops/saveedit/unit_filter.h"
#include "tools/saveeditor/save_page_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace vorn::saveeditor {

// The units page: the unit list (the filter's units when it is in use), the chosen unit's fields and
// its type's values, the filter's criteria and the batch change.
class SaveUnitsPage : public SavePage {
    Q_OBJECT

public:
    explicit SaveUnitsPage(SaveEditorWindow& window, QWidget* parent = nullptr);
    void refresh() override;
    // An index of the save's units, -1 for none.
    int selectedUnit() const;
    void selectUnit(int index);
    // No unit chosen, as after a load.
    void clearSelection();
    // The list again, as the owner list and the filter now select; then the chosen unit.
    void refreshUnitList();
    void showUnit();

    void addUnit();
    void deleteUnit();
    void doBatchChange();
    void batchDelete();

    // nullopt (and the user told) when a number typed among the filter's criteria is none.
    std::optional<UnitFilter> filterFromPage() const;
    CityFilter cityFilterFromPage() const;
    // The filter's lists, filled when the filter is first shown for a save.
    void fillFilterLists();
    // The carriers the filter can look for: the units that carry others now; what is chosen stays.
    void fillFilterCarriers();
    // The carriers a batch change can put units on: every unit, by ID.
    void fillCarriers();

private:
    // The units a batch change or delete reaches: those the filter selects when it is in use.
    int32_t unitsToChange() const;

    QComboBox* lstUnitsections_ = nullptr;
    QListWidget* lstUNITS_ = nullptr;
    FieldSpin *txtX_ = nullptr, *txtY_ = nullptr, *txtDamage_ = nullptr, *txtMovements_ = nullptr;
    QComboBox *lstPRTO_ = nullptr, *lstEXPR_ = nullptr, *lstUnitOwner_ = nullptr;
    QListWidget* lstInCity_ = nullptr;
    QListWidget* chkUnitSpecialFlag_ = nullptr;
    FieldSpin *txtAttack_ = nullptr, *txtDefense_ = nullptr, *txtMoves_ = nullptr, *txtBombard_ = nullptr;
    struct FilterList {
        QCheckBox* multi = nullptr;
        QListWidget* list = nullptr;
    };
    FilterList filterLEAD_, filterPRTO_, filterEXPR_, filterRACE_;
    // The city criteria: the cities' owner, what they build and what stands in their queue.
    FilterList filterLEAD1_, filterPROD_, filterQUEUE_;
    // The carriers (LoadedOnUnit, by unit ID), the numbers typed (blank: any) and the Flags1 bits.
    FilterList filterUNITS_;
    QLineEdit *txtFilterX_ = nullptr, *txtFilterY_ = nullptr, *txtFilterDamage_ = nullptr,
              *txtFilterMovesUsed_ = nullptr;
    std::vector<QCheckBox*> chkFilterFlag_;
    QComboBox* lstBatchLoaded_ = nullptr;
    std::vector<QCheckBox*> chkBatchFlag_;
    QLineEdit *txtBatchX_ = nullptr, *txtBatchY_ = nullptr, *txtBatchDamage_ = nullptr,
              *txtBatchMoves_ = nullptr;
    QComboBox *lstBatchPRTO_ = nullptr, *lstBatchEXPR_ = nullptr, *lstBatchLEAD_ = nullptr,
              *lstBatchRACE_ = nullptr;
    // The save the filter's lists were filled from.
    const void* filterListsFor_ = nullptr;
};

}  // namespace vorn::saveeditor
