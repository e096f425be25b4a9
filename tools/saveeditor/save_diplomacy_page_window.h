#pragma once

#include <cstdint>
#include <optional>

#include "tools/saveeditor/save_page_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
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
    // The chosen entry takes the kind and values of the fields; its deal the end turn; the deal
    // moves to the list towards `other`.
    void commitDeal();
    void commitDealEnd(int turn);
    void moveDealTo(int other);
    QString dealKindName(int32_t kind) const;
    // Entry `entry` of `a`'s list towards `b` as the lists show it.
    std::optional<QString> dealText(const SaveFile& save, int a, int b, int entry) const;
    // `b`'s list towards `a`, and whether it holds what `a`'s holds.
    void showOtherList(const edit::SaveDocument* doc, int a, int b);
    // The pair turned round: the other player's list comes up for editing, its chosen entry chosen.
    void showOtherSide();

    QComboBox *lstDiploA_ = nullptr, *lstDiploB_ = nullptr;
    QCheckBox *chkContact_ = nullptr, *chkEmbassy_ = nullptr, *chkSpy_ = nullptr, *chkWar_ = nullptr;
    FieldSpin *txtRefuseContact_ = nullptr, *txtWW_ = nullptr;
    RelationsChart* picDiplomacy_ = nullptr;
    QListWidget* picDiplomacyDeal_ = nullptr;
    QListWidget* picDiplomacyDealOther_ = nullptr;
    QLabel* lblDealOtherSide_ = nullptr;
    QComboBox *lstDealKind_ = nullptr, *lstDealParty_ = nullptr;
    FieldSpin *txtDealData1_ = nullptr, *txtDealData2_ = nullptr, *txtDealEnd_ = nullptr;
    QLabel* lblDealEndDate_ = nullptr;
    int dealsOfA_ = -1, dealsOfB_ = -1;  // the pair whose deals the list shows
};

}  // namespace vorn::saveeditor
