// The history page: the chart of the histograph and its summary.
#include "tools/saveeditor/save_editor_window.h"

#include "tools/saveeditor/save_editor_parts_window.h"

namespace vorn::saveeditor {

using namespace detail;

// Each mode's number is kept as item data. A mode change redraws the chart and the summary through
// showHistory(), and the Update button rebuilds only the summary.
QWidget* SaveEditorWindow::buildHistoryPage() {
    auto* page = new QWidget;
    tag(page, "Filter=0;Batch=0");
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    lstHistographMode_ = combo(page, "lstHistographMode", {});
    lstHistographMode_->addItem(sgeText(kScoreText, "Score"), int(sge::HistographMode::Score));
    lstHistographMode_->addItem(sgeText(kPowerText, "Power"), int(sge::HistographMode::Power));
    lstHistographMode_->addItem(sgeText(kCultureText, "Culture"), int(sge::HistographMode::Culture));
    auto* modeLabel = new QLabel("&Show:", page);
    modeLabel->setBuddy(lstHistographMode_);
    connect(lstHistographMode_, &QComboBox::currentIndexChanged, this, [this] { showHistory(); });
    auto* update = new QPushButton("Upda&te", page);
    update->setObjectName("cmdUpdateHistograph");
    connect(update, &QPushButton::clicked, this, [this] { updateHistograph(); });
    top->addWidget(modeLabel);
    top->addWidget(lstHistographMode_);
    top->addStretch();
    top->addWidget(update);
    layout->addLayout(top);
    chart_ = new HistographChart(page);
    chart_->setObjectName("picHistograph");
    layout->addWidget(chart_, 3);
    txtHistograph_ = new QPlainTextEdit(page);
    txtHistograph_->setObjectName("txtHistograph");
    txtHistograph_->setReadOnly(true);
    layout->addWidget(txtHistograph_, 2);
    return page;
}

// The text is cleared first, so with no save loaded the summary stays empty.
void SaveEditorWindow::updateHistograph() {
    edit::SaveDocument* doc = saveDocument();
    txtHistograph_->clear();
    if (!doc) return;
    txtHistograph_->setPlainText(fromGameText(codePage_, sge::namedHistographSummary(doc->model())));
}

// With no document, or when restRead() of the save's tail is false, the chart and the summary are
// blanked instead of drawn.
void SaveEditorWindow::showHistory() {
    edit::SaveDocument* doc = saveDocument();
    if (!doc || !doc->model().Tail().restRead()) {
        chart_->setSeries({}, {});
        txtHistograph_->clear();
        return;
    }
    const auto mode = sge::HistographMode(lstHistographMode_->currentData().toInt());
    std::vector<sge::HistographSeries> series = sge::histographSeries(doc->model().Histograph(), mode);
    std::vector<QString> names;
    // Each legend name is the slot number followed by the player's name, in the same order as the
    // series.
    for (const auto& s : series)
        names.push_back(QStringLiteral("%1: %2").arg(s.slot).arg(playerName(s.slot)));
    chart_->setSeries(std::move(series), std::move(names));
    updateHistograph();
}

}  // namespace vorn::saveeditor
