// The game page: dates, the last turn, victory points and the rule bits.
#include "tools/saveeditor/save_game_page_window.h"

#include "tools/saveeditor/save_editor_parts_window.h"

namespace vorn::saveeditor {

using namespace detail;

// Builds the game group and the export group. Each FieldSpin commits through run() with a
// DocumentChange that names the GAME record and one of its fields, so an edit refills only the
// pages that depend on that field.
SaveGamePage::SaveGamePage(SaveEditorWindow& window, QWidget* parent) : SavePage(window, parent) {
    QWidget* page = this;
    // When filter or batch mode changes, the window walks every control's tag; this page sets both
    // flags to 0.
    setProperty("tag", QStringLiteral("Filter=0;Batch=0"));
    auto* layout = new QHBoxLayout(page);
    auto* game = new QGroupBox("Game", page);
    game->setObjectName("fraGame");
    auto* form = new QFormLayout(game);
    txtStartYear_ = spin(game, "txtStartYear", kMinLong, kMaxLong, [this](int y) {
        // A commit that leaves the year unchanged returns before run(), so leaving a field without
        // changing it adds no undoable edit.
        if (!window_.saveDocument() || window_.saveDocument()->model().StartYear() == y) return;
        // The braces build the sge::DocumentChange for this edit: the GAME record's StartYear
        // field, from which the window decides which pages to fill again.
        run([&](edit::SaveDocument& d) { setStartYear(d, y); }, {false, "GAME", "StartYear"});
    });
    txtEndYear_ = spin(game, "txtEndYear", kMinLong, kMaxLong, [this](int y) {
        if (window_.saveDocument()->model().EndYear() == y) return;
        run([&](edit::SaveDocument& d) { setEndYear(d, y); }, {false, "GAME", "EndYear"});
    });
    txtEndTurn_ = spin(game, "txtEndTurn", 0, kMaxLong, [this](int t) {
        // An unchanged last turn returns here, so no edit is made and no pages are refilled.
        if (window_.saveDocument()->model().Game().TurnLimit == t) return;
        run([&](edit::SaveDocument& d) { setEndTurn(d, t); }, {false, "GAME", "EndTurn"});
    });
    txtYear_ = spin(game, "txtYear", kMinLong, kMaxLong, [this](int y) {
        if (!window_.saveDocument() || window_.saveDocument()->model().Game().GameYear == y) return;
        run([&](edit::SaveDocument& d) { setGameYear(d, y); }, {false, "GAME", "Year"});
    });
    txtVPLimit_ = spin(game, "txtVPLimit", kMinLong, kMaxLong, [this](int v) {
        // An unchanged victory point limit returns here before any edit.
        if (!window_.saveDocument() || window_.saveDocument()->model().Game().VictoryPointLimit == v) return;
        run([&](edit::SaveDocument& d) { setVictoryPointLimit(d, v); }, {false, "GAME", "VictoryPointLimit"});
    });
    lblVPEstimation_ = new QLabel(game);
    lblVPEstimation_->setObjectName("lblVPEstimation");
    form->addRow("&Start year:", txtStartYear_);
    form->addRow("E&nd year:", txtEndYear_);
    lblEndTurn_ = new QLabel(game);
    lblEndTurn_->setObjectName("lblEndTurn");
    auto* endTurn = new QHBoxLayout;
    endTurn->addWidget(txtEndTurn_, 1);
    endTurn->addWidget(lblEndTurn_, 1);
    auto* endTurnLabel = new QLabel("Last &turn:", game);
    endTurnLabel->setBuddy(txtEndTurn_);
    form->addRow(endTurnLabel, endTurn);
    lblYearNow_ = new QLabel(game);
    lblYearNow_->setObjectName("lblYearNow");
    auto* yearNow = new QHBoxLayout;
    yearNow->addWidget(txtYear_, 1);
    yearNow->addWidget(lblYearNow_, 1);
    auto* yearNowLabel = new QLabel("&Year now:", game);
    yearNowLabel->setBuddy(txtYear_);
    form->addRow(yearNowLabel, yearNow);
    form->addRow("&Victory point limit:", txtVPLimit_);
    form->addRow("Victory points now:", lblVPEstimation_);
    // RulesMask: the first 16 bits, and the upper 16 as the extended rules.
    chkRule_ = new QListWidget(game);
    chkRule_->setObjectName("chkRule");
    chkExtRule_ = new QListWidget(game);
    chkExtRule_->setObjectName("chkExtRule");
    form->addRow("&Rules:", chkRule_);
    form->addRow("E&xtended rules:", chkExtRule_);
    // Both lists share one handler. The bit an item stands for comes from its Qt::UserRole data,
    // which refresh() sets, not from the list the item sits in.
    for (QListWidget* rules : {chkRule_, chkExtRule_})
        connect(rules, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
            // refresh() clears both lists and creates new checkable items, and those items emit
            // itemChanged. Without the filling() guard, every refill would try to write the rules
            // back to the save.
            if (filling() || !window_.saveDocument()) return;
            const int bit = item->data(Qt::UserRole).toInt();
            const bool on = item->checkState() == Qt::Checked;
            // The bit already has this state, so nothing is run and the undo history stays as it
            // is.
            if (window_.saveDocument()->model().Game().getRuleBit(bit) == on) return;
            run([&](edit::SaveDocument& d) { setRule(d, bit, on); }, {false, "GAME", "Rules"});
        });
    layout->addWidget(game, 1);

    auto* exportBox = new QGroupBox("Scenario export", page);
    exportBox->setObjectName("fraExport");
    auto* eg = new QGridLayout(exportBox);
    // captions[i] is read for each index of kExportOptions, so the two lists keep the same order
    // and the captions cover every option.
    const QString captions[] = {"Roads",
                                "Railroads",
                                "Mines",
                                "Irrigation",
                                "Fortresses",
                                "Goody huts",
                                "Pollution",
                                "Barbarian camps",
                                "Starting locations",
                                "Rules",
                                "Cities",
                                "Colonies",
                                "Airbases",
                                "Radar towers",
                                "Outposts",
                                "Victory locations",
                                "Players",
                                "Units"};
    for (size_t i = 0; i < std::size(kExportOptions); ++i) {
        auto* box = new QCheckBox(captions[i], exportBox);
        box->setObjectName(QStringLiteral("chkExport%1").arg(i));
        // The tag holds the option's name; the scenario export reads it back, upper-cased, as the
        // key of the option.
        box->setProperty("tag", QString::fromLatin1(kExportOptions[i]));
        box->setChecked(true);
        // The boxes fill a grid nine rows high, column by column. For example, option 10
        // ("Cities") goes to row 1, column 1.
        eg->addWidget(box, int(i % 9), int(i / 9));
        chkExport_.push_back(box);
    }
    layout->addWidget(exportBox, 1);
}

// Refills every field from the current save. With no document, the fields are blanked and
// disabled.
void SaveGamePage::refresh() {
    edit::SaveDocument* doc = window_.saveDocument();
    // The filling flag stays set for the whole refill, so the new rule items and values do not
    // come back as edits.
    setFilling(true);
    chkRule_->clear();
    chkExtRule_->clear();
    lblEndTurn_->clear();
    lblYearNow_->clear();
    if (doc) {
        SaveFile& save = doc->model();
        // Start and end year can only be edited in saves whose major version is below 18. Their
        // values are set only when the save's tail was read; otherwise the spins keep what they
        // showed.
        const bool base = save.MajorVersion() < 18;
        txtStartYear_->setEnabled(base);
        txtEndYear_->setEnabled(base);
        if (base && save.Tail().restRead()) {
            txtStartYear_->setValue(save.StartYear());
            txtEndYear_->setValue(save.EndYear());
        }
        txtEndTurn_->setValue(save.Game().TurnLimit);
        txtYear_->setValue(save.Game().GameYear);
        lblYearNow_->setText(QString::fromStdString(sge::yearNowText(save)));
        txtVPLimit_->setValue(save.Game().VictoryPointLimit);
        int32_t best = 0;
        // The estimate is the highest VictoryPointTotal among the used slots. For example, totals
        // 12, 40 and 7 show 40, and no used slots show 0.
        for (int s : usedSlots()) best = std::max(best, save.Player(s)->VictoryPointTotal);
        lblVPEstimation_->setText(QString::number(best));
        // The date of the last turn in the game's time scale.
        const TimeScale scale = scenarioTimeScale(save.BICRules(), save.DefaultBICRules().get());
        lblEndTurn_->setText(QString::fromStdString(dateText(scale.dateOfTurn(save.Game().TurnLimit))));
        // Bits 0 to 15 go to the rules list and bits 16 to 31 to the extended list. Each label is
        // the kRuleBitText text with %1 replaced by the bit's name; with the fallback "%1", the
        // label is the name alone.
        for (int bit = 0; bit < 32; ++bit) {
            auto* item = new QListWidgetItem(
                window_.sgeText(kRuleBitText, "%1").replace("%1", QString::fromStdString(sge::ruleBitName(bit))),
                bit < 16 ? chkRule_ : chkExtRule_);
            item->setData(Qt::UserRole, bit);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(save.Game().getRuleBit(bit) ? Qt::Checked : Qt::Unchecked);
        }
    }
    // These fields exist for every save, so they only follow whether a document is open.
    enableOrBlank(doc != nullptr, {txtEndTurn_, txtYear_, txtVPLimit_, chkRule_, chkExtRule_});
    if (!doc) {
        // When a document is open, the two year fields were already enabled by the version check
        // above, so they are only blanked here when there is none.
        enableOrBlank(false, {txtStartYear_, txtEndYear_});
        lblVPEstimation_->clear();
    }
    setFilling(false);
}

}  // namespace vorn::saveeditor
