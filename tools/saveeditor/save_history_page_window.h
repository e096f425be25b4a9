#pragma once

#include "tools/saveeditor/save_page_window.h"

class QComboBox;
class QPlainTextEdit;

namespace vorn::saveeditor {

class HistographChart;

// The history page: the chart of the histograph by score, power or culture, and its summary.
class SaveHistoryPage : public SavePage {
    Q_OBJECT

public:
    explicit SaveHistoryPage(SaveEditorWindow& window, QWidget* parent = nullptr);
    void refresh() override;
    // The summary of the histograph written again.
    void updateHistograph();
    HistographChart* chart() const { return chart_; }

private:
    HistographChart* chart_ = nullptr;
    QComboBox* lstHistographMode_ = nullptr;
    QPlainTextEdit* txtHistograph_ = nullptr;
};

}  // namespace vorn::saveeditor
