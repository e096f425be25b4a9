#pragma once

#include <vector>

#include "tools/saveeditor/save_page_window.h"

class QCheckBox;
class QLabel;
class QListWidget;

namespace vorn::saveeditor {

// The game page: dates, the last turn, victory points, the rule bits and the scenario export's options.
class SaveGamePage : public SavePage {
    Q_OBJECT

public:
    explicit SaveGamePage(SaveEditorWindow& window, QWidget* parent = nullptr);
    void refresh() override;
    // The scenario export's options, each tagged with its name.
    const std::vector<QCheckBox*>& exportBoxes() const { return chkExport_; }

private:
    FieldSpin *txtStartYear_ = nullptr, *txtEndYear_ = nullptr, *txtEndTurn_ = nullptr, *txtYear_ = nullptr,
              *txtVPLimit_ = nullptr;
    QLabel* lblVPEstimation_ = nullptr;
    QLabel* lblEndTurn_ = nullptr;
    QLabel* lblYearNow_ = nullptr;
    QListWidget *chkRule_ = nullptr, *chkExtRule_ = nullptr;
    std::vector<QCheckBox*> chkExport_;
};

}  // namespace vorn::saveeditor
