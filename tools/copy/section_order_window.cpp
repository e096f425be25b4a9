/*
 * Shows the sections of the program's open scenario as a read-only four-column table of tag, name,
 * record count and byte size, under a label giving the file name, the section count and the total
 * bytes. The constructor builds the label and table, then connects the scenario slot's replaced
 * and changed signals to refresh, so any edit or newly opened file rebuilds every row from
 * sectionSummaries. refresh always clears the table first and shows only a message when the slot
 * holds no ScenarioDocument. Column headers and label texts come from BICORDERSTRINGS, with
 * English fallbacks.
 */
#include "tools/copy/section_order_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/lang/language.h"
#include "app/widgets/tool_files.h"
#include "edit/scenario_document.h"
#include "scenario/bic2.h"
#include "scenario/section_summary.h"

namespace vorn::copytool {

namespace {

// Entries of "BICORDERSTRINGS".
constexpr int kOrderTagColumnText = 0;
constexpr int kOrderSectionColumnText = 1;
constexpr int kOrderRecordsColumnText = 2;
constexpr int kOrderBytesColumnText = 3;
constexpr int kOrderFileText = 4;
constexpr int kOrderNoScenarioText = 5;

}  // namespace

SectionOrderWindow::SectionOrderWindow(const ToolContext& context, QWidget* parent)
    : ToolWindow(
          context,
          [] {
              ToolWindowInfo i;
              i.captionSection = "BICORDEROVERRIDE";
              i.category = LogCategory::CopyTool;
              // Not the copy tool's own good-bye: that one stays open.
              i.byeLine = "Section order closed";
              // refresh writes this label's text itself, so it is left out of the window's caption
              // overrides.
              i.excludedControls = {"lblFile"};
              return i;
          }(),
          parent) {
    setObjectName("frmBICOrder");
    setWindowTitle("VORN - Section order");
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);
    lblFile_ = new QLabel(central);
    lblFile_->setObjectName("lblFile");
    layout->addWidget(lblFile_);
    // Starts with no rows; refresh sets the row count each time.
    table_ = new QTableWidget(0, 4, central);
    table_->setObjectName("lstSections");
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Only the section name column (1) takes the spare width; the others fit their contents.
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->setHorizontalHeaderLabels(
        {text(kOrderTagColumnText, "Tag"), text(kOrderSectionColumnText, "Section"),
         text(kOrderRecordsColumnText, "Records"), text(kOrderBytesColumnText, "Bytes")});
    layout->addWidget(table_, 1);
    resize(520, 640);

    // An edit changes counts and sizes; another file changes everything.
    connect(&context.scenario, &DocumentSlot::replaced, this, [this] { refresh(); });
    connect(&context.scenario, &DocumentSlot::changed, this, [this] { refresh(); });
    refresh();
}

SectionOrderWindow::~SectionOrderWindow() {
    cutControlsOff();
}

QString SectionOrderWindow::text(int n, const QString& fallback) const {
    const QString t =
        context().language.GetString(context().language.FindSection("BICORDERSTRINGS"), n, fallback, true);
    // An empty entry in the language file falls back to the English text as well.
    return t.isEmpty() ? fallback : t;
}

void SectionOrderWindow::refresh() {
    // Cleared before the document check, so with no scenario open the table is left empty under
    // the message.
    table_->setRowCount(0);
    const auto* doc = context().scenario.as<edit::ScenarioDocument>();
    if (!doc) {
        lblFile_->setText(text(kOrderNoScenarioText, "No scenario is open."));
        return;
    }
    const std::vector<SectionSummary> rows = sectionSummaries(doc->model());
    // A file header counts as 4 bytes towards the total; for example, a header and two sections of
    // 100 and 50 bytes give 154.
    int64_t total = doc->model().hasHeader() ? 4 : 0;
    table_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const SectionSummary& row = rows[size_t(r)];
        // A negative size means it is not known: it adds nothing to the total and its cell shows
        // "?".
        total += std::max<int64_t>(row.bytes, 0);
        const QStringList cells = {QString::fromStdString(row.tag), QString::fromStdString(row.name),
                                   QString::number(row.records),
                                   row.bytes < 0 ? "?" : QString::number(row.bytes)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The record and byte columns (2 and 3) hold numbers and are right aligned.
            if (c >= 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(r, c, item);
        }
    }
    // $1 is only the file name, not its folder; $2 is the number of rows listed.
    lblFile_->setText(SubstituteArgs(
        text(kOrderFileText, "$1: $2 sections, $3 bytes uncompressed"),
        {pathText(doc->path().filename()), QString::number(rows.size()), QString::number(total)}));
}

}  // namespace vorn::copytool
