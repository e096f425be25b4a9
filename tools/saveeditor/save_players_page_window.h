#pragma once

#include "tools/saveeditor/save_page_window.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace vorn::saveeditor {

// The players page: names, civilization, government, treasury and technologies of the chosen player.
class SavePlayersPage : public SavePage {
    Q_OBJECT

public:
    explicit SavePlayersPage(SaveEditorWindow& window, QWidget* parent = nullptr);
    void refresh() override;
    // The chosen player's slot, -1 for none.
    int selectedPlayer() const;
    void selectPlayer(int slot);
    // No player chosen, as after a load.
    void clearSelection();

private:
    void showPlayer();

    QListWidget* lstLEAD_ = nullptr;
    QLineEdit *txtLEADName_ = nullptr, *txtLEADLeaderName_ = nullptr, *txtLEADLeaderTitle_ = nullptr,
              *txtLEADAdjective_ = nullptr, *txtLEADNoun_ = nullptr;
    QRadioButton *optMale_ = nullptr, *optFemale_ = nullptr;
    QComboBox *lstRACE_ = nullptr, *lstDIFF_ = nullptr, *lstERAS_ = nullptr, *lstGOVT_ = nullptr,
              *lstCivTech_ = nullptr;
    FieldSpin *txtTurnsAnarchy_ = nullptr, *txtGold_ = nullptr, *txtLEADBeakers_ = nullptr,
              *txtLEADTurnsResearched_ = nullptr, *txtGAEnd_ = nullptr;
    QListWidget* lstTECH_ = nullptr;
};

}  // namespace vorn::saveeditor
