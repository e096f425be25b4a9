/*
 * Compares two scenario models and shows how the second differs from the first. The left side is
 * either a file or the program's open document, and the right side is always a file. Each side is
 * loaded on its own, and both loaders re-run compare() once the other side is present. compare()
 * runs edit::compareScenarios under a progress window that can be cancelled, then fillTree() turns
 * the flat difference list into section, record and field items. Every item stores its section tag
 * and left/right record indices in item-data roles, so the section filter, the Open button and
 * openSelectedInCopyTool() read all their state from the current tree item.
 */
#include "tools/copy/compare_window.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

#include "app/lang/language.h"
#include "app/widgets/file_dialogs.h"
#include "app/widgets/text_codec.h"
#include "app/widgets/tool_files.h"
#include "edit/scenario_document.h"
#include "scenario/bic2.h"
#include "scenario/scenario_files.h"

namespace vorn::copytool {

namespace {

// Entries of "COMPARESTRINGS".
constexpr int kCompareDifferenceColumnText = 0;
constexpr int kCompareAllSectionsText = 1;
constexpr int kCompareOpenScenarioText = 2;
constexpr int kCompareAbsentText = 3;
constexpr int kCompareRecordsText = 4;
constexpr int kCompareComparingText = 5;
constexpr int kCompareSummaryText = 6;
constexpr int kCompareNoDifferenceText = 7;
constexpr int kCompareCancelledText = 8;
constexpr int kCompareNoOpenScenarioText = 9;
constexpr int kCompareSectionText = 10;
constexpr int kCompareChooseBothText = 11;
constexpr int kCompareOneRecordText = 12;

// Entry of "BICSTATUS" while a file is read.
constexpr int kCompareReadingScenario = 4;

// Past this many differences only the sections open: a whole map of changed tiles would take long
// to lay out and is read a section at a time anyway.
constexpr size_t kCompareMostExpanded = 5000;

}  // namespace

// ToolWindowInfo is built in an immediately invoked lambda because the base class needs it before
// any member exists. files_ is set before buildControls(). showSides() runs last, so the window
// opens with Compare disabled and the summary asking for both scenarios.
CompareWindow::CompareWindow(const ToolContext& context, RecordOpener opener, QWidget* parent)
    : ToolWindow(
          context,
          [] {
              ToolWindowInfo i;
              i.captionSection = "BICCOMPAREOVERRIDE";
              i.category = LogCategory::CopyTool;
              // Not the copy tool's own good-bye: that one stays open.
              i.byeLine = "Comparison closed";
              // Written by the window itself.
              i.excludedControls = {"lblSummary"};
              return i;
          }(),
          parent),
      opener_(std::move(opener)),
      codePage_(gameCodePage(context)) {
    setObjectName("frmBICCompare");
    setWindowTitle("VORN - Scenario comparison");
    // readSide() reads through files_, so it must exist before any side is loaded.
    files_ = toolScenarioFiles(context);
    buildControls();
    showSides();
}

CompareWindow::~CompareWindow() {
    cutControlsOff();
}

void CompareWindow::buildControls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);

    // Setting the buddy makes the label's & mnemonic move focus to the field beside it.
    const auto label = [&](const char* name, const QString& caption, QWidget* buddy, int row) {
        auto* l = new QLabel(caption, central);
        l->setObjectName(name);
        l->setBuddy(buddy);
        grid->addWidget(l, row, 0);
    };
    const auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, central);
        b->setObjectName(name);
        return b;
    };
    const auto pathField = [&](const char* name) {
        auto* f = new QLineEdit(central);
        f->setObjectName(name);
        // The path changes only through the Browse buttons or setLeftFile/setRightFile, so the
        // field always shows the path of the loaded side.
        f->setReadOnly(true);
        return f;
    };
    // Made in the order of the language file's entries: the labels, then the buttons.
    txtLeft_ = pathField("txtLeft");
    txtRight_ = pathField("txtRight");
    cboSection_ = new QComboBox(central);
    cboSection_->setObjectName("cboSection");
    cboSection_->setMinimumContentsLength(28);
    label("lblLeft", "Le&ft:", txtLeft_, 0);
    label("lblRight", "Ri&ght:", txtRight_, 1);
    label("lblSection", "Sec&tion:", cboSection_, 2);
    cmdOpenScenario_ = button("cmdOpenScenario", "Open &scenario");
    cmdBrowseLeft_ = button("cmdBrowseLeft", "&Browse...");
    cmdBrowseRight_ = button("cmdBrowseRight", "Bro&wse...");
    cmdCompare_ = button("cmdCompare", "&Compare");
    cmdOpenInCopyTool_ = button("cmdOpenInCopyTool", "&Open in copy tool");

    grid->addWidget(txtLeft_, 0, 1);
    grid->addWidget(cmdOpenScenario_, 0, 2);
    grid->addWidget(cmdBrowseLeft_, 0, 3);
    grid->addWidget(txtRight_, 1, 1);
    grid->addWidget(cmdBrowseRight_, 1, 3);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(cboSection_);
    filterRow->addStretch();
    grid->addLayout(filterRow, 2, 1);
    grid->addWidget(cmdCompare_, 2, 2);
    grid->addWidget(cmdOpenInCopyTool_, 2, 3);
    grid->setColumnStretch(1, 1);

    tree_ = new QTreeWidget(central);
    tree_->setObjectName("treeDifferences");
    tree_->setColumnCount(3);
    tree_->setUniformRowHeights(true);
    tree_->setAlternatingRowColors(true);
    tree_->header()->setStretchLastSection(false);
    // All three columns (difference, left value, right value) share the width equally.
    for (int c = 0; c < 3; ++c) tree_->header()->setSectionResizeMode(c, QHeaderView::Stretch);
    outer->addWidget(tree_, 1);

    lblSummary_ = new QLabel(central);
    lblSummary_->setObjectName("lblSummary");
    outer->addWidget(lblSummary_);

    connect(cmdOpenScenario_, &QPushButton::clicked, this, [this] { useOpenScenario(); });
    connect(cmdBrowseLeft_, &QPushButton::clicked, this, [this] { browseLeft(); });
    connect(cmdBrowseRight_, &QPushButton::clicked, this, [this] { browseRight(); });
    connect(cmdCompare_, &QPushButton::clicked, this, [this] { compare(); });
    connect(cmdOpenInCopyTool_, &QPushButton::clicked, this, [this] { openSelectedInCopyTool(); });
    // Each combo entry's data is a section tag, empty for "All sections", and is passed straight
    // to the filter.
    connect(cboSection_, &QComboBox::currentIndexChanged, this,
            [this] { setSectionFilter(cboSection_->currentData().toString()); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { updateOpenButton(); });
    // Activating a row by double-click or Enter takes the same path as the button, including its
    // checks.
    connect(tree_, &QTreeWidget::itemActivated, this, [this] { openSelectedInCopyTool(); });
}

// An empty translation also falls back, so a missing entry shows the English default.
QString CompareWindow::text(int n, const QString& fallback) const {
    const QString t =
        context().language.GetString(context().language.FindSection("COMPARESTRINGS"), n, fallback, true);
    return t.isEmpty() ? fallback : t;
}

// For the open scenario the result is its file name followed by the "(open scenario)" text, or
// that text alone when no ScenarioDocument with a file name is open. For a file side it is the
// file name without its directory.
QString CompareWindow::sideName(const Side& side) const {
    if (side.openScenario) {
        const auto* doc = context().scenario.as<edit::ScenarioDocument>();
        const QString name = doc ? pathText(doc->path().filename()) : QString();
        return name.isEmpty() ? text(kCompareOpenScenarioText, "(open scenario)")
                              : name + " " + text(kCompareOpenScenarioText, "(open scenario)");
    }
    return QFileInfo(side.path).fileName();
}

// On failure, useOpenScenarioModel() has already cleared the left side and written the summary.
// The comparison runs straight away only when the right side is loaded.
bool CompareWindow::useOpenScenario() {
    if (!useOpenScenarioModel()) return false;
    showSides();
    if (right_.model) compare();
    return true;
}

// The read runs under a progress window without Cancel. If the read fails, the side keeps the
// model it had before.
bool CompareWindow::readSide(Side& side, const QString& path) {
    log("Loading " + path);
    std::unique_ptr<BIC2> model;
    runWithProgress(
        context().language.GetString(context().language.FindSection("BICSTATUS"), kCompareReadingScenario,
                                     "Reading the scenario...", true),
        [&](const ProgressFn&) { model = readScenarioFile(*files_, context().diagnostics, path); }, false);
    if (!model) return false;
    // The path is kept for display and so it can be handed to the copy tool.
    side = {std::shared_ptr<const BIC2>(std::move(model)), path, false};
    return true;
}

bool CompareWindow::setLeftFile(const QString& path) {
    if (!readSide(left_, path)) return false;
    showSides();
    if (right_.model) compare();
    return true;
}

bool CompareWindow::setRightFile(const QString& path) {
    if (!readSide(right_, path)) return false;
    showSides();
    if (left_.model) compare();
    return true;
}

bool CompareWindow::browseLeft() {
    const auto path = openFileDialog(context(), this, dialogtext::kOpenScenario, scenarioFilters());
    // A cancelled dialog returns false and leaves the side untouched.
    return path && setLeftFile(*path);
}

bool CompareWindow::browseRight() {
    const auto path = openFileDialog(context(), this, dialogtext::kOpenScenario, scenarioFilters());
    return path && setRightFile(*path);
}

void CompareWindow::showSides() {
    // The open scenario has an empty path, so its name is shown in the field instead.
    txtLeft_->setText(left_.openScenario ? sideName(left_) : QDir::toNativeSeparators(left_.path));
    txtRight_->setText(QDir::toNativeSeparators(right_.path));
    tree_->setHeaderLabels({text(kCompareDifferenceColumnText, "Difference"),
                            left_.model ? sideName(left_) : QString(),
                            right_.model ? sideName(right_) : QString()});
    // The summary is replaced only while a side is missing; otherwise the last comparison's
    // summary stays.
    cmdCompare_->setEnabled(left_.model && right_.model);
    if (!left_.model || !right_.model)
        lblSummary_->setText(text(kCompareChooseBothText, "Choose the two scenarios to compare."));
}

bool CompareWindow::compare() {
    // The open scenario as it is now: edited, or another one since it was chosen.
    if (left_.openScenario && !useOpenScenarioModel()) return false;
    if (!left_.model || !right_.model) {
        showSides();
        return false;
    }
    log("Comparing " + sideName(left_) + " with " + sideName(right_));
    // These local shared_ptr copies keep both models alive for the whole run.
    const std::shared_ptr<const BIC2> a = left_.model, b = right_.model;
    std::vector<edit::Difference> found;
    std::string problem;
    const bool finished = runWithProgress(
        text(kCompareComparingText, "Comparing the scenarios..."),
        [&](const ProgressFn& report) {
            // Exceptions are caught inside the worker and turned into a message, so they never
            // cross runWithProgress().
            try {
                found = edit::compareScenarios(
                    *a, *b, [&](int64_t done, int64_t total) { return report(done, total); });
            } catch (const std::exception& e) {
                problem = e.what();
            }
        },
        true);
    if (!problem.empty()) {
        // After an error, differences_ and the tree keep the previous comparison.
        showError(right_.path, problem);
        return false;
    }
    // A cancelled run shows no partial list. fillTree() then writes "No differences", which the
    // next line overwrites.
    differences_ = finished ? std::move(found) : std::vector<edit::Difference>{};
    showSides();
    fillTree();
    if (!finished) lblSummary_->setText(text(kCompareCancelledText, "Comparison cancelled."));
    return finished;
}

bool CompareWindow::useOpenScenarioModel() {
    const std::shared_ptr<edit::Document> doc = context().scenario.shared();
    const auto* scenario = dynamic_cast<const edit::ScenarioDocument*>(doc.get());
    if (!scenario) {
        // fillTree() writes the no-difference summary and showSides() the choose-both one. The
        // message below is set last so it is the one that stays.
        left_ = {};
        differences_.clear();
        fillTree();
        showSides();
        lblSummary_->setText(text(kCompareNoOpenScenarioText, "No scenario is open."));
        return false;
    }
    // The aliasing constructor points at the model but shares ownership of the whole document. The
    // model therefore stays valid while left_ holds it, even after the program drops that
    // document.
    left_ = {std::shared_ptr<const BIC2>(doc, &scenario->model()), {}, true};
    return true;
}

QString CompareWindow::shownValue(const edit::Difference& d, const std::string& value) const {
    // Only text fields are converted from the game code page; they are then made one line and
    // quoted. Numbers and other values are shown as stored.
    if (!d.text) return QString::fromStdString(value);
    return "\"" + QString::fromStdString(edit::oneLineText(codePage_.toUtf8(value))) + "\"";
}

// The display name comes from the first side, left before right, whose model has the section; an
// unknown tag gives an empty name. With an empty name, "$1 $2 ($3)" leaves a double space, which
// simplified() folds to one.
QString CompareWindow::sectionCaption(const std::string& tag, int differences) const {
    const SectionId id = sectionIdOf(tag.c_str());
    QString name;
    for (const Side* side : {&left_, &right_}) {
        const BicSection* s = id != kNoSection && side->model ? side->model->section(id) : nullptr;
        if (s && name.isEmpty()) name = QString::fromLatin1(s->displayName());
    }
    return SubstituteArgs(text(kCompareSectionText, "$1 $2 ($3)"),
                          {QString::fromStdString(tag), name, QString::number(differences)})
        .simplified();
}

void CompareWindow::fillTree() {
    tree_->clear();
    // The blocker stops each clear and add from reaching setSectionFilter(). Because the tree is
    // new, the filter is reset by showing "All sections" and hiding nothing.
    QSignalBlocker block(cboSection_);
    cboSection_->clear();
    cboSection_->addItem(text(kCompareAllSectionsText, "All sections"), QString());

    std::map<std::string, int> counts;
    // std::map counts each distinct tag once, so counts.size() is the number of sections with
    // differences.
    for (const edit::Difference& d : differences_) ++counts[d.section];
    const QString absent = text(kCompareAbsentText, "absent");
    const auto records = [&](const Side& side, SectionId id) {
        const BicSection* s = id != kNoSection && side.model ? side.model->section(id) : nullptr;
        // "absent" covers a side with no model, an unknown tag and an invalid section alike.
        if (!s || !s->isValid()) return absent;
        return s->Count() == 1
                   ? text(kCompareOneRecordText, "1 record")
                   : SubstituteArgs(text(kCompareRecordsText, "$1 records"), {QString::number(s->Count())});
    };

    QTreeWidgetItem* section = nullptr;
    QTreeWidgetItem* record = nullptr;
    std::string sectionTag;
    // A record's differences come one after the other: a record item per run of them.
    int64_t recordLeft = -2, recordRight = -2;
    for (const edit::Difference& d : differences_) {
        // A tag that reappears after another section gets a second section item and a second combo
        // entry, so a section's differences must arrive together.
        if (!section || d.section != sectionTag) {
            sectionTag = d.section;
            const SectionId id = sectionIdOf(sectionTag.c_str());
            section = new QTreeWidgetItem(tree_);
            section->setText(0, sectionCaption(sectionTag, counts[sectionTag]));
            if (id != kNoSection) {
                section->setText(1, records(left_, id));
                section->setText(2, records(right_, id));
            }
            section->setData(0, kTagRole, QString::fromStdString(sectionTag));
            // Section items carry -1 on both sides, which keeps the Open button off for them.
            section->setData(0, kLeftIndexRole, -1);
            section->setData(0, kRightIndexRole, -1);
            cboSection_->addItem(section->text(0), QString::fromStdString(sectionTag));
            // Resetting the record keeps a run of differences from continuing into the next
            // section.
            record = nullptr;
        }
        if (d.record < 0 && d.field.empty()) continue;  // a section only one side has: its item says so
        // Example: a Removed record with oldRecord 4 gives left 4 and right -1. Its item reads
        // "TAG[4]", with "[4]" on the left and "absent" on the right.
        const int64_t leftIndex = d.kind == edit::Difference::Kind::Added ? -1 : d.oldRecord;
        const int64_t rightIndex = d.kind == edit::Difference::Kind::Removed ? -1 : d.record;
        QTreeWidgetItem* parent = section;
        if (d.record >= 0) {
            if (!record || leftIndex != recordLeft || rightIndex != recordRight) {
                record = new QTreeWidgetItem(section);
                recordLeft = leftIndex;
                recordRight = rightIndex;
                const int64_t shownIndex = rightIndex >= 0 ? rightIndex : leftIndex;
                QString caption = QString::fromStdString(d.section) + "[" + QString::number(shownIndex) + "]";
                if (!d.name.empty()) caption += " \"" + fromGameText(codePage_, d.name) + "\"";
                record->setText(0, caption);
                record->setText(1, leftIndex >= 0 ? "[" + QString::number(leftIndex) + "]" : absent);
                record->setText(2, rightIndex >= 0 ? "[" + QString::number(rightIndex) + "]" : absent);
                record->setData(0, kTagRole, QString::fromStdString(d.section));
                record->setData(0, kLeftIndexRole, qlonglong(leftIndex));
                record->setData(0, kRightIndexRole, qlonglong(rightIndex));
            }
            parent = record;
        } else {
            // A difference without a record hangs on the section item and ends any run, so a later
            // difference of the same record starts a new record item.
            record = nullptr;
        }
        if (d.field.empty()) continue;  // an added or removed record: the record item says it all
        auto* field = new QTreeWidgetItem(parent);
        field->setText(0, QString::fromStdString(d.field));
        field->setText(1, shownValue(d, d.oldValue));
        field->setText(2, shownValue(d, d.newValue));
        // Tooltips show the full value when a column is too narrow to display it.
        for (int c = 1; c < 3; ++c) field->setToolTip(c, field->text(c));
        // Field items copy their parent's roles, so selecting a field opens its record;
        // section-level fields get -1 and leave the button off.
        for (int role : {kTagRole, kLeftIndexRole, kRightIndexRole})
            field->setData(0, role, parent->data(0, role));
    }
    // Example: with 6000 differences only the section items are opened; the records stay
    // collapsed.
    if (differences_.size() <= kCompareMostExpanded)
        tree_->expandAll();
    else
        for (int i = 0; i < tree_->topLevelItemCount(); ++i) tree_->topLevelItem(i)->setExpanded(true);

    // The total counts every entry of differences_, including section-only and added or removed
    // record entries.
    lblSummary_->setText(
        differences_.empty()
            ? text(kCompareNoDifferenceText, "No differences: the two scenarios hold the same.")
            : SubstituteArgs(text(kCompareSummaryText, "$1 differences in $2 sections"),
                             {QString::number(differences_.size()), QString::number(counts.size())}));
    // The rebuilt tree has no current item, so the button goes off.
    updateOpenButton();
}

void CompareWindow::setSectionFilter(const QString& tag) {
    // An unknown non-empty tag leaves the combo unchanged but still hides every section below. The
    // blocker keeps setCurrentIndex from calling this method again.
    const int at = cboSection_->findData(tag);
    if (at >= 0 && at != cboSection_->currentIndex()) {
        QSignalBlocker block(cboSection_);
        cboSection_->setCurrentIndex(at);
    }
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree_->topLevelItem(i);
        // Hiding a top-level item hides its records and fields with it.
        item->setHidden(!tag.isEmpty() && item->data(0, kTagRole).toString() != tag);
    }
    // The current item may have just been hidden.
    updateOpenButton();
}

void CompareWindow::updateOpenButton() {
    const QTreeWidgetItem* item = tree_->currentItem();
    // Both opener callbacks must be set. The section must also be one the copy tool lists, and at
    // least one side must have a record index.
    bool on = item && !item->isHidden() && opener_.open && opener_.lists;
    if (on) {
        const SectionId id = sectionIdOf(item->data(0, kTagRole).toString().toLatin1().constData());
        on = id != kNoSection && opener_.lists(id) &&
             (item->data(0, kLeftIndexRole).toInt() >= 0 || item->data(0, kRightIndexRole).toInt() >= 0);
    }
    cmdOpenInCopyTool_->setEnabled(on);
}

bool CompareWindow::openSelectedInCopyTool() {
    // Re-checking first makes double-click activation obey the same rules as the button.
    updateOpenButton();
    if (!cmdOpenInCopyTool_->isEnabled()) return false;
    const QTreeWidgetItem* item = tree_->currentItem();
    const SectionId id = sectionIdOf(item->data(0, kTagRole).toString().toLatin1().constData());
    // The left file's record where it has one: that is the side the open scenario is on.
    const int leftIndex = item->data(0, kLeftIndexRole).toInt();
    // Example: an Added record has left -1 and right 7, so the right file's path and index 7 are
    // passed. The open scenario is always passed as an empty file.
    const bool onLeft = leftIndex >= 0;
    const Side& side = onLeft ? left_ : right_;
    return opener_.open(side.openScenario ? QString() : side.path, id,
                        onLeft ? leftIndex : item->data(0, kRightIndexRole).toInt());
}

}  // namespace vorn::copytool
