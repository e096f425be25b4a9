#pragma once

#include "app/widgets/tool_window.h"

class QLabel;
class QTableWidget;

namespace vorn::copytool {

// The sections of the program's open scenario in the order they are written, each with its records
// and bytes: the rows `vorn-cli info` lists, so that a modder sees what a scenario holds before
// copying from it. Read only; it follows the scenario through edits and when another is opened.
class SectionOrderWindow : public ToolWindow {
    Q_OBJECT

public:
    explicit SectionOrderWindow(const ToolContext& context, QWidget* parent = nullptr);
    ~SectionOrderWindow() override;

    QTableWidget* table() const { return table_; }
    // The rows again from the scenario as it is now.
    void refresh();

private:
    QString text(int n, const QString& fallback) const;

    QTableWidget* table_ = nullptr;
    QLabel* lblFile_ = nullptr;
};

}  // namespace vorn::copytool
