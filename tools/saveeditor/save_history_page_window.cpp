// The history page: the chart of the histograph and its summary.
#include "tools/saveeditor/save_history_page_window.h"

#include "tools/saveeditor/save_editor_parts_window.h"

namespace vorn::saveeditor {

using namespace detail;

// The mode combo keeps each HistographMode as int item data. Choosing another mode fills the whole
// page again, and the Update button rewrites only the summary.
SaveHistoryPage::SaveHistoryPage(SaveEditorWindow& window, QWidget* parent) : SavePage(window, parent) {
    setProperty("tag", QStringLiteral("Filter=0;Batch=0"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lstHistographMode_ = new QComboBox(this);
    lstHistographMode_->setObjectName("lstHistographMode");
    lstHistographMode_->addItem(window_.sgeText(kScoreText, "Score"), int(sge::HistographMode::Score));
    lstHistographMode_->addItem(window_.sgeText(kPowerText, "Power"), int(sge::HistographMode::Power));
    lstHistographMode_->addItem(window_.sgeText(kCultureText, "Culture"), int(sge::HistographMode::Culture));
    auto* modeLabel = new QLabel("&Show:", this);
    modeLabel->setBuddy(lstHistographMode_);
    // Fills the chart and the summary again for the chosen mode.
    connect(lstHistographMode_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    auto* update = new QPushButton("Upda&te", this);
    update->setObjectName("cmdUpdateHistograph");
    connect(update, &QPushButton::clicked, this, [this] { updateHistograph(); });
    top->addWidget(modeLabel);
    top->addWidget(lstHistographMode_);
    top->addStretch();
    top->addWidget(update);
    layout->addLayout(top);
    chart_ = new HistographChart(this);
    chart_->setObjectName("picHistograph");
    layout->addWidget(chart_, 3);
    txtHistograph_ = new QPlainTextEdit(this);
    txtHistograph_->setObjectName("txtHistograph");
    txtHistograph_->setReadOnly(true);
    layout->addWidget(txtHistograph_, 2);
}

// Clearing first leaves the summary empty when no save is open. The summary is made from the
// game's bytes through the save's code page.
void SaveHistoryPage::updateHistograph() {
    edit::SaveDocument* doc = window_.saveDocument();
    txtHistograph_->clear();
    if (!doc) return;
    txtHistograph_->setPlainText(fromGameText(window_.codePage(), sge::namedHistographSummary(doc->model())));
}

// Without a document, or when the save's tail was not read, the chart gets no series and the
// summary is cleared.
void SaveHistoryPage::refresh() {
    edit::SaveDocument* doc = window_.saveDocument();
    if (!doc || !doc->model().Tail().restRead()) {
        chart_->setSeries({}, {});
        txtHistograph_->clear();
        return;
    }
    // The mode comes from the combo's item data, which holds a HistographMode as an int.
    const auto mode = sge::HistographMode(lstHistographMode_->currentData().toInt());
    std::vector<sge::HistographSeries> series = sge::histographSeries(doc->model().Histograph(), mode);
    std::vector<QString> names;
    // One name per series, in the same order, such as "3: " followed by slot 3's player name.
    for (const auto& s : series)
        names.push_back(QStringLiteral("%1: %2").arg(s.slot).arg(window_.playerName(s.slot)));
    chart_->setSeries(std::move(series), std::move(names));
    // Chart and summary are filled together, so a refresh always rewrites both.
    updateHistograph();
}

}  // namespace vorn::saveeditor
