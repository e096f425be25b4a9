// The units page: the unit list and fields, the filter's criteria and the batch change.
#include "tools/saveeditor/save_units_page_window.h"

#include "tools/saveeditor/save_editor_parts_window.h"

namespace vorn::saveeditor {

using namespace detail;

// Lays out the unit list and its buttons on the left, with stretch 2. The right column, with
// stretch 3, holds the unit, its type, the filter and the batch change.
SaveUnitsPage::SaveUnitsPage(SaveEditorWindow& window, QWidget* parent) : SavePage(window, parent) {
    QWidget* page = this;
    auto* layout = new QHBoxLayout(page);

    auto* left = new QVBoxLayout;
    layout->addLayout(left, 2);
    // filling() is set while the page fills its own widgets, so refills of the owner list do not
    // rebuild the unit list once per change.
    lstUnitsections_ = combo(page, "lstUnitsections", {});
    connect(lstUnitsections_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling()) refreshUnitList();
    });
    auto* ownerLabel = new QLabel("&Owner:", page);
    ownerLabel->setObjectName("lblUnitsections");
    ownerLabel->setBuddy(lstUnitsections_);
    auto* row = new QHBoxLayout;
    row->addWidget(ownerLabel);
    row->addWidget(lstUnitsections_, 1);
    left->addLayout(row);
    lstUNITS_ = new QListWidget(page);
    lstUNITS_->setObjectName("lstUNITS");
    // Rows of one line each: the list need not measure every one of hundreds of units.
    lstUNITS_->setUniformItemSizes(true);
    left->addWidget(lstUNITS_, 1);
    // Programmatic row changes made during filling do not call showUnit. refreshUnitList calls it
    // once at the end instead.
    connect(lstUNITS_, &QListWidget::currentRowChanged, this, [this] {
        if (!filling()) showUnit();
    });
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton("Add unit", page);
    add->setObjectName("cmdAdd");
    tag(add, "Filter=0;Batch=0");
    auto* del = new QPushButton("De&lete unit", page);
    del->setObjectName("cmdDelete");
    tag(del, "Filter=0;Batch=0");
    buttons->addWidget(add);
    buttons->addWidget(del);
    left->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] { addUnit(); });
    connect(del, &QPushButton::clicked, this, [this] { deleteUnit(); });

    auto* right = new QVBoxLayout;
    layout->addLayout(right, 3);

    // The unit.
    auto* unit = new QGroupBox("Unit", page);
    unit->setObjectName("fraUnit");
    tag(unit, "Filter=-1;Batch=-1");
    auto* form = new QFormLayout(unit);
    // Calls bind for the UNIT field. It then returns a setter that writes the value, as text,
    // through setField to whichever unit is selected when the setter runs.
    const auto unitField = [this](const char* field) {
        bind(sge::Page::Units, {"", "UNIT", field});
        return [this, field](int v) { setField("UNIT", selectedUnit(), field, QString::number(v)); };
    };
    // Edits only when the value differs from the stored X. This way showUnit's setValue, and a
    // value equal to the current one, make no edit. The move keeps the unit's current Y, so X and
    // Y move separately.
    txtX_ = spin(unit, "txtX", 0, 32767, [this](int x) {
        const int u = selectedUnit();
        if (u >= 0 && window_.saveDocument()->model().Unit(u).X != x)
            run([&](edit::SaveDocument& d) { moveUnit(d, u, x, d.model().Unit(u).Y); }, {false, "UNIT", "X"});
    });
    txtY_ = spin(unit, "txtY", 0, 32767, [this](int y) {
        const int u = selectedUnit();
        if (u >= 0 && window_.saveDocument()->model().Unit(u).Y != y)
            run([&](edit::SaveDocument& d) { moveUnit(d, u, d.model().Unit(u).X, y); }, {false, "UNIT", "Y"});
    });
    // Tiles are where X + Y is even: a step goes to the next tile of the row or column.
    txtX_->setSingleStep(2);
    txtY_->setSingleStep(2);
    lstUnitOwner_ = combo(unit, "lstUnitOwner", unitField("OwnerID"));
    lstPRTO_ = combo(unit, "lstPRTO", unitField("PrototypeID"));
    lstEXPR_ = combo(unit, "lstEXPR", unitField("ExperienceID"));
    // Damage and moves used share the same upper bound, kMaxLong, also used by the type fields and
    // the batch validators.
    txtDamage_ = spin(unit, "txtDamage", 0, kMaxLong, unitField("Damage"));
    txtMovements_ = spin(unit, "txtMovements", 0, kMaxLong, unitField("movesused"));
    lstInCity_ = new QListWidget(unit);
    lstInCity_->setObjectName("lstInCity");
    lstInCity_->setMaximumHeight(60);
    form->addRow("&X:", txtX_);
    form->addRow("&Y:", txtY_);
    form->addRow("O&wner:", lstUnitOwner_);
    form->addRow("&Type:", lstPRTO_);
    form->addRow("Exper&ience:", lstEXPR_);
    form->addRow("Damage:", txtDamage_);
    form->addRow("Moves u&sed:", txtMovements_);
    form->addRow("On this tile:", lstInCity_);
    // The unit's Flags1, a box per bit; no bit is known by meaning, so each is named by number.
    chkUnitSpecialFlag_ = new QListWidget(unit);
    chkUnitSpecialFlag_->setObjectName("chkUnitSpecialFlag");
    chkUnitSpecialFlag_->setFlow(QListView::LeftToRight);
    chkUnitSpecialFlag_->setWrapping(true);
    chkUnitSpecialFlag_->setResizeMode(QListView::Adjust);
    chkUnitSpecialFlag_->setUniformItemSizes(true);
    chkUnitSpecialFlag_->setMaximumHeight(90);
    // One checkable item per bit, 0 to 31, with the bit also stored as data. showUnit addresses
    // item(bit) by row, so the row order must stay equal to the bit order.
    for (int bit = 0; bit < 32; ++bit) {
        auto* item = new QListWidgetItem(QString::fromStdString(sge::unitFlagName(bit)), chkUnitSpecialFlag_);
        item->setData(Qt::UserRole, bit);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    form->addRow("Flags1:", chkUnitSpecialFlag_);
    // itemChanged also fires when showUnit sets check states. filling() and the comparison with
    // the stored bit stop those from becoming edits. For example, with Flags1 = 5 and bit 2
    // ticked, (5 >> 2) & 1 is 1, which matches, so nothing runs.
    connect(chkUnitSpecialFlag_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int u = selectedUnit();
        if (filling() || u < 0 || !window_.saveDocument()) return;
        const int bit = item->data(Qt::UserRole).toInt();
        const bool on = item->checkState() == Qt::Checked;
        if ((uint32_t(window_.saveDocument()->model().Unit(u).Flags1) >> bit & 1u) == uint32_t(on)) return;
        run([&](edit::SaveDocument& d) { setUnitFlag(d, u, bit, on); }, {false, "UNIT", "Flags1"});
    });
    right->addWidget(unit);

    // The unit type, in the save's own rules only.
    auto* type = new QGroupBox("Unit type (the saved game's own rules)", page);
    type->setObjectName("fraPRTO");
    tag(type, "Filter=-1;Batch=-1;BIC::PRTO=EMBEDED");
    auto* typeForm = new QGridLayout(type);
    // The setter writes to the PRTO record chosen by the selected unit's PrototypeID. The change
    // lands on the type's record, shared by all units of that type, not on the unit itself.
    const auto typeField = [this](const char* field) {
        bind(sge::Page::Units, {"", "PRTO", field});
        return [this, field](int v) {
            const int u = selectedUnit();
            if (u >= 0)
                setField("PRTO", window_.saveDocument()->model().Unit(u).PrototypeID, field,
                         QString::number(v));
        };
    };
    txtAttack_ = spin(type, "txtAttack", 0, kMaxLong, typeField("attack"));
    txtDefense_ = spin(type, "txtDefense", 0, kMaxLong, typeField("Defense"));
    txtMoves_ = spin(type, "txtMoves", 0, kMaxLong, typeField("moves"));
    txtBombard_ = spin(type, "txtBombard", 0, kMaxLong, typeField("BombardStrenght"));
    // Two label and box pairs per grid row. col 0 goes to row 0, columns 0–1; col 1 to row 0,
    // columns 2–3; col 2 to row 1, columns 0–1.
    int col = 0;
    for (auto [text, box] : {std::pair{"Attac&k:", txtAttack_}, std::pair{"Defe&nce:", txtDefense_},
                             std::pair{"Mo&ves:", txtMoves_}, std::pair{"Bomba&rd:", txtBombard_}}) {
        auto* l = new QLabel(text, type);
        l->setBuddy(box);
        typeForm->addWidget(l, col / 2, (col % 2) * 2);
        typeForm->addWidget(box, col / 2, (col % 2) * 2 + 1);
        ++col;
    }
    right->addWidget(type);

    // The filter: each criterion one value or, with its box ticked, a set of values.
    auto* filter = new QGroupBox("Filter", page);
    filter->setObjectName("fraFilter");
    tag(filter, "Filter=1");
    auto* filterBox = new QVBoxLayout(filter);
    auto* filterGrid = new QGridLayout;
    filterBox->addLayout(filterGrid);
    // Makes the multi-select box and its list in rows 0 and 1 of the given column. Ticking the box
    // switches the list to multiple selection. The value treated as "(any)" is kAnyCarrier for the
    // carrier list, because there -1 stands for "(on no unit)". Every other list uses -1.
    const auto filterList = [&](FilterList& fl, const char* key, const char* caption, int column) {
        fl.multi = new QCheckBox(caption, filter);
        fl.multi->setObjectName(QStringLiteral("chkFilter%1").arg(QLatin1String(key)));
        tag(fl.multi, key);
        fl.list = new QListWidget(filter);
        fl.list->setObjectName(QStringLiteral("lstFilter%1").arg(QLatin1String(key)));
        filterGrid->addWidget(fl.multi, 0, column);
        filterGrid->addWidget(fl.list, 1, column);
        QListWidget* list = fl.list;
        connect(fl.multi, &QCheckBox::toggled, list, [list](bool on) {
            list->setSelectionMode(on ? QAbstractItemView::MultiSelection
                                      : QAbstractItemView::SingleSelection);
        });
        keepAnyAlone(list, std::string_view(key) == "UNITS" ? kAnyCarrier : -1);
    };
    filterList(filterLEAD_, "LEAD", "Owners", 0);
    filterList(filterRACE_, "RACE", "Civilizations", 1);
    filterList(filterPRTO_, "PRTO", "Unit types", 2);
    filterList(filterEXPR_, "EXPR", "Experience", 3);
    filterList(filterUNITS_, "UNITS", "Loaded on", 4);
    // The city criteria narrow the cities page.
    const auto cityList = [&](FilterList& fl, const char* key, const char* caption, int column) {
        // Builds the city criteria like the unit ones, then places them in rows 2 and 3 under the
        // unit lists.
        filterList(fl, key, caption, column);
        filterGrid->addWidget(fl.multi, 2, column);
        filterGrid->addWidget(fl.list, 3, column);
    };
    cityList(filterLEAD1_, "LEAD1", "City owners", 0);
    cityList(filterPROD_, "PROD", "Building now", 1);
    cityList(filterQUEUE_, "QUEUE", "In the queue", 2);
    auto* numbers = new QFormLayout;
    // The numeric criteria span rows 2–3, columns 3–4, beside the three city lists in columns 0–2.
    filterGrid->addLayout(numbers, 2, 3, 2, 2);
    const auto criterionText = [&](const char* name) {
        auto* e = new QLineEdit(filter);
        e->setObjectName(name);
        e->setToolTip("One value, several separated by commas, or blank for any");
        return e;
    };
    txtFilterX_ = criterionText("txtFilterX");
    txtFilterY_ = criterionText("txtFilterY");
    txtFilterDamage_ = criterionText("txtFilterDamage");
    txtFilterMovesUsed_ = criterionText("txtFilterMovesUsed");
    numbers->addRow("&X:", txtFilterX_);
    numbers->addRow("&Y:", txtFilterY_);
    numbers->addRow("Damage:", txtFilterDamage_);
    numbers->addRow("Mo&ves used:", txtFilterMovesUsed_);
    // flagBoxes fills chkFilterFlag_ with the boxes whose ticked and unticked states become
    // flagsSet and flagsClear in filterFromPage.
    filterBox->addWidget(flagBoxes(filter, "chkFilterFlag",
                                   "Flags1 %1: ticked, units that have it; unticked, units that lack it; "
                                   "greyed, either",
                                   chkFilterFlag_));
    auto* applyFilterButton = new QPushButton("App&ly filter", filter);
    applyFilterButton->setObjectName("cmdApplyFilter");
    filterBox->addWidget(applyFilterButton, 0, Qt::AlignRight);
    connect(applyFilterButton, &QPushButton::clicked, this, [this] { window_.applyFilter(); });
    // The lists take the room the window has: a wider window shows longer names whole.
    for (int column = 0; column < 5; ++column) filterGrid->setColumnStretch(column, 1);
    filterGrid->setRowStretch(1, 1);
    filterGrid->setRowStretch(3, 1);
    right->addWidget(filter, 1);

    // The batch change: blank fields and unchosen lists leave their value.
    auto* batch = new QGroupBox("Batch change", page);
    batch->setObjectName("fraBatch");
    tag(batch, "Batch=1");
    auto* batchForm = new QFormLayout(batch);
    // The validator takes whole numbers from 0 to kMaxLong. A blank field stays accepted so it can
    // mean "leave as is".
    const auto number = [&](const char* name) {
        auto* e = new QLineEdit(batch);
        e->setObjectName(name);
        e->setValidator(new QIntValidator(0, kMaxLong, e));
        return e;
    };
    txtBatchX_ = number("txtBatchX");
    txtBatchY_ = number("txtBatchY");
    txtBatchDamage_ = number("txtBatchDamage");
    txtBatchMoves_ = number("txtBatchMoves");
    lstBatchLEAD_ = combo(batch, "lstBatchLEAD", {});
    lstBatchRACE_ = combo(batch, "lstBatchRACE", {});
    lstBatchPRTO_ = combo(batch, "lstBatchPRTO", {});
    lstBatchEXPR_ = combo(batch, "lstBatchEXPR", {});
    lstBatchLoaded_ = combo(batch, "lstBatchLoaded", {});
    batchForm->addRow("&X:", txtBatchX_);
    batchForm->addRow("&Y:", txtBatchY_);
    batchForm->addRow("Damage:", txtBatchDamage_);
    batchForm->addRow("Moves u&sed:", txtBatchMoves_);
    batchForm->addRow("O&wner:", lstBatchLEAD_);
    batchForm->addRow("Ci&vilization:", lstBatchRACE_);
    batchForm->addRow("&Type:", lstBatchPRTO_);
    batchForm->addRow("Exper&ience:", lstBatchEXPR_);
    batchForm->addRow("&Loaded on:", lstBatchLoaded_);
    batchForm->addRow(flagBoxes(batch, "chkBatchFlag",
                                "Flags1 %1: ticked sets it, unticked clears it, greyed leaves it",
                                chkBatchFlag_));
    auto* batchButtons = new QHBoxLayout;
    auto* doBatch = new QPushButton("Change u&nits", batch);
    doBatch->setObjectName("cmdDoBatchChange");
    auto* batchDel = new QPushButton("Delete units", batch);
    batchDel->setObjectName("cmdBatchDelete");
    auto* batchCancel = new QPushButton("Close batch", batch);
    batchCancel->setObjectName("cmdBatchCancel");
    batchButtons->addWidget(doBatch);
    batchButtons->addWidget(batchDel);
    batchButtons->addWidget(batchCancel);
    batchForm->addRow(batchButtons);
    connect(doBatch, &QPushButton::clicked, this, [this] { doBatchChange(); });
    connect(batchDel, &QPushButton::clicked, this, [this] { batchDelete(); });
    connect(batchCancel, &QPushButton::clicked, this, [this] { window_.setBatchMode(false); });
    right->addWidget(batch);
    right->addStretch();
}

// The lists become criteria directly. Each text field is parsed by acceptedValues. The first field
// that fails reports its text, takes the focus and makes the whole result empty, so a half-built
// filter is never returned.
std::optional<UnitFilter> SaveUnitsPage::filterFromPage() const {
    UnitFilter f;
    f.OwnerID = Criterion::of(chosenValues(filterLEAD_.list));
    f.RaceID = Criterion::of(chosenValues(filterRACE_.list));
    f.PrototypeID = Criterion::of(chosenValues(filterPRTO_.list));
    f.ExperienceID = Criterion::of(chosenValues(filterEXPR_.list));
    // The carrier list's "(any)" is kAnyCarrier, not -1, so that "(on no unit)" (-1) can be chosen
    // as a criterion.
    f.LoadedOnUnit = Criterion::of(chosenValues(filterUNITS_.list, kAnyCarrier));
    for (auto [box, criterion] :
         {std::pair{txtFilterX_, &f.X}, std::pair{txtFilterY_, &f.Y}, std::pair{txtFilterDamage_, &f.Damage},
          std::pair{txtFilterMovesUsed_, &f.movesused}}) {
        const auto values = sge::acceptedValues(box->text().toStdString());
        if (!values) {
            window_.context().diagnostics.message("The filter takes whole numbers separated by commas: \"" +
                                                  box->text().toStdString() + "\" is not one.");
            box->setFocus();
            return std::nullopt;
        }
        *criterion = Criterion::of(*values);
    }
    const sge::FlagChoice flags = flagChoiceOf(chkFilterFlag_);
    f.flagsSet = flags.set;
    f.flagsClear = flags.clear;
    return f;
}

namespace {

// A production in a list's data: its kind and index in one number.
constexpr int kProductionKind = 1 << 16;

// Splits each chosen value into kind and index. For example, kind 2 with index 7 is stored as 2 ×
// 65536 + 7 = 131079, giving back 131079 / 65536 = 2 and 131079 % 65536 = 7.
std::vector<Production> chosenProductions(const QListWidget* list) {
    std::vector<Production> out;
    for (int32_t v : chosenValues(list)) out.push_back({v / kProductionKind, v % kProductionKind});
    return out;
}

}  // namespace

CityFilter SaveUnitsPage::cityFilterFromPage() const {
    CityFilter f;
    f.Owner = Criterion::of(chosenValues(filterLEAD1_.list));
    f.producing = chosenProductions(filterPROD_.list);
    f.queued = chosenProductions(filterQUEUE_.list);
    return f;
}

// The owner comes from the owner list. If that is on "(any)", it comes from the selected unit.
// Failing both, it is the second used slot, or 0 when fewer than two slots are used. Type and
// position are copied from the selected unit, or are 0 and (0, 0) when none is selected. The new
// unit is selected only if the edit succeeds.
void SaveUnitsPage::addUnit() {
    edit::SaveDocument* doc = window_.saveDocument();
    if (!doc) return;
    int owner = comboChoice(lstUnitsections_).value_or(-1);
    const int from = selectedUnit();
    if (owner < 0 && from >= 0) owner = doc->model().Unit(from).OwnerID;
    if (owner < 0) owner = usedSlots().size() > 1 ? usedSlots()[1] : 0;
    const int prototype = from >= 0 ? doc->model().Unit(from).PrototypeID : 0;
    const int x = from >= 0 ? doc->model().Unit(from).X : 0;
    const int y = from >= 0 ? doc->model().Unit(from).Y : 0;
    int added = -1;
    if (run([&](edit::SaveDocument& d) { added = saveeditor::addUnit(d, owner, prototype, x, y); },
            {false, "UNIT", {}}))
        selectUnit(added);
}

// Keeps the list at the same row after deleting. Deleting the last row moves to the one above; an
// emptied list gets row -1.
void SaveUnitsPage::deleteUnit() {
    const int u = selectedUnit();
    if (u < 0) return;
    const int row = lstUNITS_->currentRow();
    if (run([&](edit::SaveDocument& d) { saveeditor::deleteUnit(d, u); }, {false, "UNIT", {}}))
        lstUNITS_->setCurrentRow(std::min(row, lstUNITS_->count() - 1));
}

// Fields left blank or on "(unchanged)" stay unset. A change with nothing set returns before
// asking anything.
void SaveUnitsPage::doBatchChange() {
    edit::SaveDocument* doc = window_.saveDocument();
    if (!doc) return;
    BatchChange change;
    change.X = lineNumber(txtBatchX_);
    change.Y = lineNumber(txtBatchY_);
    change.Damage = lineNumber(txtBatchDamage_);
    change.moves = lineNumber(txtBatchMoves_);
    change.OwnerID = comboChoice(lstBatchLEAD_);
    change.RaceID = comboChoice(lstBatchRACE_);
    change.PrototypeID = comboChoice(lstBatchPRTO_);
    change.ExperienceID = comboChoice(lstBatchEXPR_);
    // The carrier list's "(unchanged)" entry carries kAnyCarrier and is skipped. "(on no unit)"
    // sets LoadedOnUnit to -1.
    if (const QVariant carrier = lstBatchLoaded_->currentData();
        carrier.isValid() && carrier.toInt() != kAnyCarrier)
        change.LoadedOnUnit = carrier.toInt();
    const sge::FlagChoice flags = flagChoiceOf(chkBatchFlag_);
    change.flagsSet = flags.set;
    change.flagsClear = flags.clear;
    if (change.empty()) return;
    // The question shows the number of units that match the same filter used below.
    if (window_.context().diagnostics.ask(popup::kBatchConfirm, {std::to_string(unitsToChange())},
                                          Buttons::OkCancel) != Answer::Yes)
        return;
    int32_t changed = 0;
    const UnitFilter f = window_.filterInUse() ? window_.filter() : UnitFilter{};
    if (run([&](edit::SaveDocument& d) { changed = batchChange(d, f, change); }, {false, "UNIT", {}}))
        tell(window_.sgeText(kUnitsChangedText, "Changed %1 units.").replace("%1", QString::number(changed)));
    // The list is rebuilt even when the edit fails or is cancelled inside run.
    refreshUnitList();
}

void SaveUnitsPage::batchDelete() {
    if (!window_.saveDocument()) return;
    if (window_.context().diagnostics.ask(popup::kBatchConfirm, {std::to_string(unitsToChange())},
                                          Buttons::OkCancel) != Answer::Yes)
        return;
    int32_t deleted = 0;
    const UnitFilter f = window_.filterInUse() ? window_.filter() : UnitFilter{};
    if (run([&](edit::SaveDocument& d) { deleted = saveeditor::batchDelete(d, f); }, {false, "UNIT", {}}))
        tell(window_.sgeText(kUnitsDeletedText, "Deleted %1 units.").replace("%1", QString::number(deleted)));
    refreshUnitList();
}

// Counts the units the active filter, or a default UnitFilter, matches. It gives 0 when there is
// no save or its unit data has not been read.
int32_t SaveUnitsPage::unitsToChange() const {
    const edit::SaveDocument* doc = window_.saveDocument();
    if (!doc || !doc->model().Tail().restRead()) return 0;
    const UnitFilter f = window_.filterInUse() ? window_.filter() : UnitFilter{};
    const auto& units = doc->model().Rest().Units;
    return int32_t(
        std::count_if(units.begin(), units.end(), [&](const SAVE_Unit& u) { return f.matches(u); }));
}

// The owner choice is read before its list is refilled and is set back afterwards. All refills run
// under filling, so the list is rebuilt just once, at the end.
void SaveUnitsPage::refresh() {
    const QString unchanged = window_.sgeText(kUnchangedText, "(unchanged)");
    setFilling(true);
    const int unitOwner = comboChoice(lstUnitsections_).value_or(-1);
    fillPlayerCombo(lstUnitsections_, window_.sgeText(kAnyText, "(any)"));
    setCurrentData(lstUnitsections_, unitOwner);
    fillPlayerCombo(lstUnitOwner_);
    fillRuleCombo(lstPRTO_, SectionId::PRTO);
    fillRuleCombo(lstEXPR_, SectionId::EXPR);
    fillPlayerCombo(lstBatchLEAD_, unchanged);
    fillRuleCombo(lstBatchRACE_, SectionId::RACE, unchanged);
    fillRuleCombo(lstBatchPRTO_, SectionId::PRTO, unchanged);
    fillRuleCombo(lstBatchEXPR_, SectionId::EXPR, unchanged);
    // The batch change's carriers and the filter's lists are filled when they are shown.
    if (window_.batchMode()) fillCarriers();
    if (window_.filterMode()) fillFilterLists();
    setFilling(false);
    refreshUnitList();
}

void SaveUnitsPage::clearSelection() {
    lstUNITS_->setCurrentRow(-1);
}

int SaveUnitsPage::selectedUnit() const {
    return currentData(lstUNITS_);
}

// commitTyped runs while the old unit is still selected, before the list moves to the new one.
void SaveUnitsPage::selectUnit(int index) {
    commitTyped();
    selectData(lstUNITS_, index);
}

// The filter page's lists, filled when the page is first shown for a save: with hundreds of units
// they cost more than the rest of the window, and most openings never use them. They keep what is
// chosen in them while the save stays.
void SaveUnitsPage::fillFilterLists() {
    // Refills only for a different document or when the owner list is still empty, so choices made
    // in the lists survive later refreshes.
    const edit::SaveDocument* doc = window_.saveDocument();
    if (filterListsFor_ == doc && filterLEAD_.list->count() > 0) return;
    const QString any = window_.sgeText(kAnyText, "(any)");
    // refresh calls this while filling is already set. Restoring the earlier state instead of
    // clearing it keeps that outer fill guarded.
    const bool wasFilling = filling();
    setFilling(true);
    filterListsFor_ = doc;
    fillPlayerList(filterLEAD_.list, any);
    // Each rule list starts with "(any)" as -1, followed by the records with their indices as
    // data. A blank name shows as its index.
    for (auto [fl, id] : {std::pair{&filterRACE_, SectionId::RACE}, std::pair{&filterPRTO_, SectionId::PRTO},
                          std::pair{&filterEXPR_, SectionId::EXPR}}) {
        fl->list->clear();
        auto* a = new QListWidgetItem(any, fl->list);
        a->setData(Qt::UserRole, -1);
        const QStringList names = ruleNames(id);
        for (int i = 0; i < names.size(); ++i) {
            auto* item = new QListWidgetItem(names[i].isEmpty() ? QString::number(i) : names[i], fl->list);
            item->setData(Qt::UserRole, i);
        }
    }
    fillPlayerList(filterLEAD1_.list, any);
    filterUNITS_.list->clear();
    fillFilterCarriers();
    const QStringList buildings = ruleNames(SectionId::BLDG), prototypes = ruleNames(SectionId::PRTO);
    for (FilterList* fl : {&filterPROD_, &filterQUEUE_}) {
        fl->list->clear();
        auto* a = new QListWidgetItem(any, fl->list);
        a->setData(Qt::UserRole, -1);
        // Buildings and unit types share one list, told apart by the kind encoded above the index.
        // The i < kProductionKind limit stops an index from spilling into the kind.
        for (auto [kind, names] : {std::pair{kBuildBuilding, &buildings}, std::pair{kBuildUnit, &prototypes}})
            for (int i = 0; i < names->size() && i < kProductionKind; ++i) {
                auto* item =
                    new QListWidgetItem((*names)[i].isEmpty() ? QString::number(i) : (*names)[i], fl->list);
                item->setData(Qt::UserRole, kind * kProductionKind + i);
            }
    }
    // Each list starts on its first row, "(any)".
    for (FilterList* fl : {&filterLEAD_, &filterRACE_, &filterPRTO_, &filterEXPR_, &filterUNITS_,
                           &filterLEAD1_, &filterPROD_, &filterQUEUE_})
        fl->list->setCurrentRow(0);
    // A name wider than its column is shown whole when the mouse rests on it.
    for (FilterList* fl :
         {&filterLEAD_, &filterRACE_, &filterPRTO_, &filterEXPR_, &filterLEAD1_, &filterPROD_, &filterQUEUE_})
        for (int r = 0; r < fl->list->count(); ++r) fl->list->item(r)->setToolTip(fl->list->item(r)->text());
    setFilling(wasFilling);
}

// The carrier criterion is rebuilt from the units as they are now, while keeping what was chosen.
// Values picked before the refill are selected again if their carrier still exists. binary_search
// expects chosen in ascending order.
void SaveUnitsPage::fillFilterCarriers() {
    const edit::SaveDocument* doc = window_.saveDocument();
    QListWidget* list = filterUNITS_.list;
    const std::vector<int32_t> chosen = chosenValues(list, kAnyCarrier);
    list->clear();
    auto* any = new QListWidgetItem(window_.sgeText(kAnyText, "(any)"), list);
    any->setData(Qt::UserRole, kAnyCarrier);
    auto* onNoUnit = new QListWidgetItem(window_.sgeText(kOnNoUnitText, "(on no unit)"), list);
    onNoUnit->setData(Qt::UserRole, -1);
    // Only the units that carry others now can be looked for as a carrier.
    if (doc && doc->model().Tail().restRead()) {
        // Collects the IDs named by some unit's LoadedOnUnit. Items carry the unit's ID, not its
        // index as lstUNITS_ does, because LoadedOnUnit is compared against IDs.
        std::set<int32_t> carriers;
        for (const SAVE_Unit& u : doc->model().Rest().Units)
            if (u.LoadedOnUnit >= 0) carriers.insert(u.LoadedOnUnit);
        for (const UnitRow& row : unitListRows(doc->model()))
            if (const int32_t id = doc->model().Rest().Units[size_t(row.index)].ID; carriers.count(id)) {
                auto* item = new QListWidgetItem(fromGameText(window_.codePage(), row.text), list);
                item->setToolTip(item->text());
                item->setData(Qt::UserRole, id);
            }
    }
    for (int r = 0; r < list->count(); ++r)
        if (std::binary_search(chosen.begin(), chosen.end(), list->item(r)->data(Qt::UserRole).toInt()))
            list->item(r)->setSelected(true);
    // When no earlier choice survives, the list falls back to "(any)".
    if (list->selectedItems().isEmpty()) list->setCurrentRow(0);
}

// Rebuilds the batch carrier list with every listed unit, keeping the current choice when its ID
// is still there and falling back to "(unchanged)" otherwise. The signal blocker keeps the clear
// and add calls quiet.
void SaveUnitsPage::fillCarriers() {
    const edit::SaveDocument* doc = window_.saveDocument();
    const QVariant now = lstBatchLoaded_->currentData();
    QSignalBlocker quiet(lstBatchLoaded_);
    lstBatchLoaded_->clear();
    lstBatchLoaded_->addItem(window_.sgeText(kUnchangedText, "(unchanged)"), kAnyCarrier);
    lstBatchLoaded_->addItem(window_.sgeText(kOnNoUnitText, "(on no unit)"), -1);
    if (doc && doc->model().Tail().restRead())
        for (const UnitRow& row : unitListRows(doc->model()))
            lstBatchLoaded_->addItem(fromGameText(window_.codePage(), row.text),
                                     doc->model().Rest().Units[size_t(row.index)].ID);
    const int i = now.isValid() ? lstBatchLoaded_->findData(now) : -1;
    lstBatchLoaded_->setCurrentIndex(i < 0 ? 0 : i);
}

// Rebuilds the unit list from the active filter, or a default UnitFilter when none is in use, and
// keeps the selected unit index when it is still listed.
void SaveUnitsPage::refreshUnitList() {
    const edit::SaveDocument* doc = window_.saveDocument();
    const int now = selectedUnit();
    setFilling(true);
    lstUNITS_->clear();
    if (doc && doc->model().Tail().restRead()) {
        UnitFilter f = window_.filterInUse() ? window_.filter() : UnitFilter{};
        // The owner list narrows the list further.
        if (const auto owner = comboChoice(lstUnitsections_)) {
            // An owner chosen in the list is combined with the filter's owners. With filter owners
            // {1, 2}, choosing 2 gives just 2, while choosing 3 lets nothing pass. A filter with
            // any owner simply takes the chosen one.
            if (f.OwnerID.isAny() || f.OwnerID.accepts(*owner))
                f.OwnerID = Criterion::one(*owner);
            else
                f.OwnerID = Criterion::of({-3});  // no slot: nothing passes
        }
        for (const UnitRow& row : unitListRows(doc->model(), f)) {
            auto* item = new QListWidgetItem(fromGameText(window_.codePage(), row.text), lstUNITS_);
            item->setData(Qt::UserRole, row.index);
        }
    }
    selectData(lstUNITS_, now);
    // If the old unit is no longer listed, the first row is selected.
    if (lstUNITS_->currentRow() < 0 && lstUNITS_->count() > 0) lstUNITS_->setCurrentRow(0);
    setFilling(false);
    // Called explicitly, since the row changes made during filling were not passed on.
    showUnit();
}

// Shows the selected unit under filling, so the setValue and check-state calls do not write back.
void SaveUnitsPage::showUnit() {
    edit::SaveDocument* doc = window_.saveDocument();
    const int u = selectedUnit();
    setFilling(true);
    const bool has = doc && u >= 0;
    enableOrBlank(has, {txtX_, txtY_, lstUnitOwner_, lstPRTO_, lstEXPR_, txtDamage_, txtMovements_,
                        txtAttack_, txtDefense_, txtMoves_, txtBombard_, chkUnitSpecialFlag_});
    lstInCity_->clear();
    // Without a unit, every flag box is unticked.
    const uint32_t flags = has ? uint32_t(doc->model().Unit(u).Flags1) : 0;
    for (int bit = 0; bit < chkUnitSpecialFlag_->count(); ++bit)
        chkUnitSpecialFlag_->item(bit)->setCheckState(flags >> bit & 1u ? Qt::Checked : Qt::Unchecked);
    if (has) {
        const SAVE_Unit& unit = doc->model().Unit(u);
        txtX_->setValue(unit.X);
        txtY_->setValue(unit.Y);
        setCurrentData(lstUnitOwner_, unit.OwnerID);
        setCurrentData(lstPRTO_, unit.PrototypeID);
        setCurrentData(lstEXPR_, unit.ExperienceID);
        txtDamage_->setValue(unit.Damage);
        txtMovements_->setValue(unit.movesused);
        const auto& rest = doc->model().Rest();
        // Lists every city and every other unit on the unit's X and Y.
        for (size_t c = 0; c < rest.Cities.size(); ++c)
            if (rest.Cities[c].X() == unit.X && rest.Cities[c].Y() == unit.Y)
                lstInCity_->addItem(fromGameText(window_.codePage(), cityLabel(doc->model(), int32_t(c))));
        for (size_t o = 0; o < rest.Units.size(); ++o)
            if (int(o) != u && rest.Units[o].X == unit.X && rest.Units[o].Y == unit.Y)
                lstInCity_->addItem(fromGameText(window_.codePage(), unitRowText(doc->model(), int32_t(o))));
        // The unit type's values of the save's own rules.
        std::vector<Field> type;
        // Any failure reading the type record is swallowed; the type boxes are then not set from
        // the record.
        try {
            // The type's values are read only when the save carries its own PRTO section. The
            // boxes are set for the four fields whose record field names match.
            if (sge::hasOwnRulesSection(doc->model(), "PRTO")) {
                BicSection* prto = doc->model().BICRules().section(SectionId::PRTO);
                for (const RecordField& f :
                     sectionRecordFields(*prto, unit.PrototypeID, doc->model().BICRules().formatVersion())) {
                    for (auto [name, box] :
                         {std::pair{"attack", txtAttack_}, std::pair{"Defense", txtDefense_},
                          std::pair{"moves", txtMoves_}, std::pair{"BombardStrenght", txtBombard_}})
                        if (f.name == name) box->setValue(f.number());
                }
            }
        } catch (const std::exception&) {
        }
    }
    setFilling(false);
}

}  // namespace vorn::saveeditor
