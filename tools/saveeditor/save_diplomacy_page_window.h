#pragma once

#include <cstdint>

#include "tools/saveeditor/save_page_window.h"

class QCheckBox;
class QComboBox;
class QListWidget;

namespace vorn::saveeditor {

class RelationsChart;

// The diplomacy page: the relations of a pair of players, their deals, and every pair as a chart.
class SaveDiplomacyPage : public SavePage {
    Q_OBJECT

public:
    explicit SaveDiplomacyPage(SaveEditorWindow& window, QWidget* parent = nullptr);
    void refresh() override;
    void addDeal();
    void deleteDeal();
    // No deal entry chosen, as after a load.
    void clearSelection();

private:
    void showDiplomacy();
    void showDeal();
    QString dealKindName(int32_t kind) const;

    QComboBox *lstDiploA_ = nullptr, *lstDiploB_ = nullptr;
    QCheckBox *chkContact_ = nullptr, *chkEmbassy_ = nullptr, *chkSpy_ = nullptr, *chkWar_ = nullptr;
    FieldSpin *txtRefuseContact_ = nullptr, *txtWW_ = nullptr;
    RelationsChart* picDiplomacy_ = nullptr;
    QListWidget* picDiplomacyDeal_ = nullptr;
    FieldSpin *txtDealType_ = nullptr, *txtDealData1_ = nullptr, *txtDealData2_ = nullptr;
};

}  // namespace vorn::saveeditor
