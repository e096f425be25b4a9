// The diplomacy page: the relations of a pair of players and their deals.
#include "tools/saveeditor/save_diplomacy_page_window.h"

#include "tools/saveeditor/save_editor_parts_window.h"

namespace vorn::saveeditor {

using namespace detail;

// Lays the page out in two columns at a 3:2 stretch: on the left the pair of players, their
// relations and their deals; on the right the chart of all players. Each widget gets an object
// name, and each label's & marks the mnemonic of the field it is the buddy of.
SaveDiplomacyPage::SaveDiplomacyPage(SaveEditorWindow& window, QWidget* parent) : SavePage(window, parent) {
    QWidget* page = this;
    setProperty("tag", QStringLiteral("Filter=0;Batch=0"));
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    layout->addLayout(left, 3);
    auto* pair = new QFormLayout;
    lstDiploA_ = new QComboBox(page);
    lstDiploA_->setObjectName("lstDiploA");
    lstDiploB_ = new QComboBox(page);
    lstDiploB_->setObjectName("lstDiploB");
    pair->addRow("P&layer:", lstDiploA_);
    pair->addRow("&Towards:", lstDiploB_);
    left->addLayout(pair);
    // Both combos show the pair again when either changes. refresh() and showOtherSide() set
    // filling() while they change the combos, so one showDiplomacy() follows all of their steps
    // instead of one per step.
    for (QComboBox* box : {lstDiploA_, lstDiploB_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!filling()) showDiplomacy();
        });

    auto* relations = new QGroupBox("Relations", page);
    relations->setObjectName("frmRelations");
    auto* rf = new QFormLayout(relations);
    chkContact_ = new QCheckBox("C&ontact", relations);
    chkContact_->setObjectName("chkContact");
    chkEmbassy_ = new QCheckBox("Embassy", relations);
    chkEmbassy_->setObjectName("chkEmbassy");
    chkSpy_ = new QCheckBox("&Spy", relations);
    chkSpy_->setObjectName("chkSpy");
    chkWar_ = new QCheckBox("At &war", relations);
    chkWar_->setObjectName("chkWar");
    // What the pair's relation holds now; only a change becomes an edit.
    const auto relation = [this](Relation r, int v) {
        // The edit is skipped while the fields are being filled, when either combo has no choice,
        // or when the stored value already equals v. So putting the same value back, or
        // showDiplomacy() writing the stored values into the fields, makes no edit.
        const int a = comboChoice(lstDiploA_).value_or(-1), b = comboChoice(lstDiploB_).value_or(-1);
        if (filling() || a < 0 || b < 0 || relationValue(window_.saveDocument()->model(), a, b, r) == v) return;
        run([&](edit::SaveDocument& d) { setRelation(d, a, b, r, v); }, {false, "DEAL", {}});
    };
    const auto flag = [this, relation](QCheckBox* box, Relation r) {
        // QAbstractButton::clicked is emitted only on a user click, not by setChecked(), so the
        // setChecked() calls in showDiplomacy() never reach relation(). A checked box stores 1 and
        // an unchecked box stores 0.
        connect(box, &QCheckBox::clicked, this, [relation, r](bool on) { relation(r, on ? 1 : 0); });
    };
    flag(chkContact_, Relation::Contact);
    flag(chkEmbassy_, Relation::Embassy);
    flag(chkSpy_, Relation::Spy);
    flag(chkWar_, Relation::War);
    const auto number = [this, relation](const char* name, Relation r) {
        // The spins are made without a parent and are put under the group box when they are added
        // to rf further down.
        return spin(nullptr, name, kMinLong, kMaxLong, [relation, r](int v) { relation(r, v); });
    };
    txtRefuseContact_ = number("txtRefuseContact", Relation::RefuseContact);
    txtWW_ = number("txtWW", Relation::WarWeariness);
    auto* checks = new QHBoxLayout;
    for (QCheckBox* c : {chkContact_, chkEmbassy_, chkSpy_, chkWar_}) checks->addWidget(c);
    rf->addRow(checks);
    rf->addRow("&Refuses contact:", txtRefuseContact_);
    rf->addRow("War weari&ness:", txtWW_);
    left->addWidget(relations);

    auto* deals = new QGroupBox("Deals", page);
    deals->setObjectName("fraDeals");
    auto* dl = new QVBoxLayout(deals);
    picDiplomacyDeal_ = new QListWidget(deals);
    picDiplomacyDeal_->setObjectName("picDiplomacyDeal");
    dl->addWidget(picDiplomacyDeal_, 1);
    // A row change puts the chosen entry into the edit fields below the list. While
    // showDiplomacy() rebuilds the list under filling(), no row change gets here.
    connect(picDiplomacyDeal_, &QListWidget::currentRowChanged, this, [this] {
        if (!filling()) showDeal();
    });
    // The chosen entry's kind, values and end, and the player the deal is kept towards; with no entry
    // chosen they are what "Add deal entry" adds.
    auto* edit = new QWidget(deals);
    edit->setObjectName("picDiploEdit");
    auto* ef = new QGridLayout(edit);
    ef->setContentsMargins(0, 0, 0, 0);
    lstDealKind_ = new QComboBox(edit);
    lstDealKind_->setObjectName("lstDealKind");
    // Each kind carries its number as item data, which addDeal() and commitDeal() read back. Kinds
    // outside this range are appended later by showDeal() when an entry holds one.
    for (int32_t k = diplomacy::kFirstDealItemKind; k <= diplomacy::kLastDealItemKind; ++k)
        lstDealKind_->addItem(dealKindName(k), k);
    // activated is emitted only by a user choice, so the setCurrentIndex() in showDeal() does not
    // commit. commitDeal() also returns while filling() is set.
    connect(lstDealKind_, &QComboBox::activated, this, [this] { commitDeal(); });
    txtDealData1_ = spin(edit, "txtDealData1", kMinLong, kMaxLong, [this](int) { commitDeal(); });
    txtDealData2_ = spin(edit, "txtDealData2", kMinLong, kMaxLong, [this](int) { commitDeal(); });
    // The end turn has a minimum of 0, unlike the two data fields. It goes to commitDealEnd(),
    // which edits the deal's head and not the chosen entry.
    txtDealEnd_ = spin(edit, "txtDealEnd", 0, kMaxLong, [this](int turn) { commitDealEnd(turn); });
    lblDealEndDate_ = new QLabel(edit);
    lblDealEndDate_->setObjectName("lblDealEndDate");
    lstDealParty_ = new QComboBox(edit);
    lstDealParty_->setObjectName("lstDealParty");
    // -1 reaches moveDealTo() when the party combo has no choice, and moveDealTo() then does
    // nothing.
    connect(lstDealParty_, &QComboBox::activated, this,
            [this] { moveDealTo(comboChoice(lstDealParty_).value_or(-1)); });
    int column = 0;
    // Row 0 of the grid holds three label and field pairs in columns 0 to 5. Row 1 holds the end
    // turn with its date text spanning columns 3 to 5, and row 2 holds the party combo spanning
    // columns 2 to 5.
    for (auto [text, box] : {std::pair<const char*, QWidget*>{"T&ype:", lstDealKind_},
                             std::pair<const char*, QWidget*>{"Data &1:", txtDealData1_},
                             std::pair<const char*, QWidget*>{"Data &2:", txtDealData2_}}) {
        auto* l = new QLabel(text, edit);
        l->setBuddy(box);
        ef->addWidget(l, 0, column++);
        ef->addWidget(box, 0, column++);
    }
    auto* endLabel = new QLabel("Deal e&xpires on turn:", edit);
    endLabel->setBuddy(txtDealEnd_);
    ef->addWidget(endLabel, 1, 0, 1, 2);
    ef->addWidget(txtDealEnd_, 1, 2);
    ef->addWidget(lblDealEndDate_, 1, 3, 1, 3);
    auto* partyLabel = new QLabel("Mo&ve the deal towards:", edit);
    partyLabel->setBuddy(lstDealParty_);
    ef->addWidget(partyLabel, 2, 0, 1, 2);
    ef->addWidget(lstDealParty_, 2, 2, 1, 4);
    dl->addWidget(edit);
    auto* db = new QHBoxLayout;
    auto* addD = new QPushButton("Add deal entry", deals);
    addD->setObjectName("cmdAddDeal");
    auto* delD = new QPushButton("Delete deal entry", deals);
    delD->setObjectName("cmdDeleteDeal");
    auto* back = new QPushButton("Bac&k to deals", deals);
    back->setObjectName("cmdBackToDeals");
    db->addWidget(addD);
    db->addWidget(delD);
    db->addWidget(back);
    dl->addLayout(db);
    // The other player's list towards this one. The game keeps a deal in both lists, but not the
    // same entries: a gold-per-turn item is in the list of one side only. Each side is edited on
    // its own, so both are shown.
    lblDealOtherSide_ = new QLabel(deals);
    lblDealOtherSide_->setObjectName("lblDealOtherSide");
    lblDealOtherSide_->setWordWrap(true);
    dl->addWidget(lblDealOtherSide_);
    picDiplomacyDealOther_ = new QListWidget(deals);
    picDiplomacyDealOther_->setObjectName("picDiplomacyDealOther");
    picDiplomacyDealOther_->setMaximumHeight(110);
    dl->addWidget(picDiplomacyDealOther_);
    auto* otherSide = new QPushButton("Edit the other s&ide", deals);
    otherSide->setObjectName("cmdDealOtherSide");
    dl->addWidget(otherSide, 0, Qt::AlignRight);
    connect(otherSide, &QPushButton::clicked, this, [this] { showOtherSide(); });
    // A double click or Enter on an entry of the other list does the same as the button.
    connect(picDiplomacyDealOther_, &QListWidget::itemActivated, this, [this] { showOtherSide(); });
    connect(addD, &QPushButton::clicked, this, [this] { addDeal(); });
    connect(delD, &QPushButton::clicked, this, [this] { deleteDeal(); });
    // With no row chosen, showDeal() blanks only the end and party fields. The kind and data
    // fields keep their last values, and addDeal() reads those values.
    connect(back, &QPushButton::clicked, this, [this] {
        picDiplomacyDeal_->setCurrentRow(-1);
        picDiplomacyDeal_->setFocus();
    });
    left->addWidget(deals, 1);

    auto* chart = new QGroupBox("All players", page);
    chart->setObjectName("fraDiplomacy");
    auto* cl = new QVBoxLayout(chart);
    picDiplomacy_ = new RelationsChart(chart);
    picDiplomacy_->setObjectName("picDiplomacy");
    cl->addWidget(picDiplomacy_, 1);
    auto* legend = new QLabel("Blue: contact   Green: embassy   Red: war", chart);
    legend->setObjectName("lblDiplomacyLegend");
    cl->addWidget(legend);
    layout->addWidget(chart, 2);
}

// Notes the chosen slots before the combos are refilled, then puts them back by item data. When a
// slot is no longer in a list, or nothing was chosen (as after a load), A falls back to the item
// at index 1 and B to index 2, provided the list has that many items.
void SaveDiplomacyPage::refresh() {
    const int diploA = comboChoice(lstDiploA_).value_or(-1), diploB = comboChoice(lstDiploB_).value_or(-1);
    setFilling(true);
    fillPlayerCombo(lstDiploA_);
    fillPlayerCombo(lstDiploB_);
    setCurrentData(lstDiploA_, diploA);
    setCurrentData(lstDiploB_, diploB);
    if (lstDiploA_->currentIndex() < 0 && lstDiploA_->count() > 1) lstDiploA_->setCurrentIndex(1);
    if (lstDiploB_->currentIndex() < 0 && lstDiploB_->count() > 2) lstDiploB_->setCurrentIndex(2);
    setFilling(false);
    showDiplomacy();
}

// Setting row -1 emits currentRowChanged, so showDeal() runs and the end and party fields are
// blanked.
void SaveDiplomacyPage::clearSelection() {
    picDiplomacyDeal_->setCurrentRow(-1);
}

// The new entry takes its kind and values from the edit fields. When run() reports success, the
// row at the index that saveeditor::addDeal returned is chosen.
void SaveDiplomacyPage::addDeal() {
    const int a = comboChoice(lstDiploA_).value_or(-1), b = comboChoice(lstDiploB_).value_or(-1);
    if (a < 0 || b < 0) return;
    const SAVE_Player_Diplomacy_Entry entry{lstDealKind_->currentData().toInt(), txtDealData1_->value(),
                                            txtDealData2_->value()};
    int32_t added = -1;
    if (run([&](edit::SaveDocument& d) { added = saveeditor::addDeal(d, a, b, entry); }, {false, "DEAL", {}}))
        picDiplomacyDeal_->setCurrentRow(added);
}

// Works only with an entry chosen. The list row is passed to removeDeal as the entry's index.
void SaveDiplomacyPage::deleteDeal() {
    const int a = comboChoice(lstDiploA_).value_or(-1), b = comboChoice(lstDiploB_).value_or(-1);
    const int e = picDiplomacyDeal_->currentRow();
    if (a < 0 || b < 0 || e < 0) return;
    run([&](edit::SaveDocument& d) { removeDeal(d, a, b, e); }, {false, "DEAL", {}});
}

// The kinds of deal entries are named in the diplomacy data editor's section: a save keeps its deals
// the same way.
QString SaveDiplomacyPage::dealKindName(int32_t kind) const {
    // The name of a kind is read from the section by its offset from the first kind. For example,
    // kind kFirstDealItemKind + 2 reads string 2. A kind outside the range, or a missing string,
    // gives the fallback text, such as "Kind 40".
    const LanguageTable& lang = window_.context().language;
    const int section = lang.FindSubsection(lang.FindSection("CDDDEALITEMS"), QStringLiteral("NAMES"));
    const QString fallback = QStringLiteral("Kind %1").arg(kind);
    if (kind < diplomacy::kFirstDealItemKind || kind > diplomacy::kLastDealItemKind) return fallback;
    return lang.GetString(section, kind - diplomacy::kFirstDealItemKind, fallback, true);
}

// Fills the relation fields, the deal list, the other side's list and the chart from the save for
// the chosen pair. The fields are disabled and blanked unless A has a player and B is a slot
// within kSlots, because b indexes A's per-slot arrays.
void SaveDiplomacyPage::showDiplomacy() {
    edit::SaveDocument* doc = window_.saveDocument();
    const int a = comboChoice(lstDiploA_).value_or(-1), b = comboChoice(lstDiploB_).value_or(-1);
    setFilling(true);
    const SAVE_Player* pa = doc && a >= 0 ? doc->model().Player(a) : nullptr;
    const bool has = pa && b >= 0 && b < SAVE_Player::kSlots;
    enableOrBlank(has,
                  {chkContact_, chkEmbassy_, chkSpy_, chkWar_, txtRefuseContact_, txtWW_, picDiplomacyDeal_});
    // After an edit of the same pair's deals the entry stays chosen.
    const int keep = a == dealsOfA_ && b == dealsOfB_ ? picDiplomacyDeal_->currentRow() : -1;
    // keep must be read before the update of dealsOfA_ and dealsOfB_ and before clear(), which
    // resets the current row. When the pair has changed, keep is -1 and no entry is chosen.
    dealsOfA_ = a;
    dealsOfB_ = b;
    picDiplomacyDeal_->clear();
    if (has) {
        chkContact_->setChecked(pa->Contact[size_t(b)] != 0);
        chkEmbassy_->setChecked(pa->Embassy[size_t(b)] != 0);
        chkSpy_->setChecked(pa->Spy[size_t(b)] != 0);
        chkWar_->setChecked(pa->WarStatus[size_t(b)] != 0);
        txtRefuseContact_->setValue(pa->RefuseContact[size_t(b)]);
        txtWW_->setValue(pa->WarWeariness[size_t(b)]);
        const SAVE_Player_Diplomacy& deals = pa->Deals[size_t(b)];
        // An entry for which dealText() gives nothing is left out of the list.
        for (int e = 0; e < deals.NumberOfEntries(); ++e)
            if (const auto line = dealText(doc->model(), a, b, e)) picDiplomacyDeal_->addItem(*line);
        // keep may be -1, which passes the test and leaves no row chosen. A kept row past the new
        // end stays unchosen; for example, keep 3 with 2 rows.
        if (keep < picDiplomacyDeal_->count()) picDiplomacyDeal_->setCurrentRow(keep);
    }
    // Passing a null document when the pair is not valid makes showOtherList() empty and disable
    // the other list.
    showOtherList(has ? doc : nullptr, a, b);
    if (doc) {
        SaveFile* save = &doc->model();
        // Each cell shows one relation, with war over embassy over contact. For example, a player
        // at war who also has an embassy shows red. setRelations() calls the function for every
        // pair at once, so the captured save pointer is not used after this call.
        picDiplomacy_->setRelations(
            usedSlots(),
            [save](int x, int y) {
                const SAVE_Player* p = save->Player(x);
                if (!p) return RelationsChart::None;
                if (p->WarStatus[size_t(y)]) return RelationsChart::War;
                if (p->Embassy[size_t(y)]) return RelationsChart::Embassy;
                if (p->Contact[size_t(y)]) return RelationsChart::Contact;
                return RelationsChart::None;
            },
            a, b);
    } else {
        picDiplomacy_->setRelations({}, {}, -1, -1);
    }
    // Filling is released before showDeal(), which sets and releases filling() itself for the
    // entry fields.
    setFilling(false);
    showDeal();
}

// A line is built from the sgeText template, with its default shown here. Each placeholder is
// replaced by text, so a template may put the placeholders in any order. The end date is appended
// only when dealLine gives one.
std::optional<QString> SaveDiplomacyPage::dealText(const SaveFile& save, int a, int b, int entry) const {
    const auto d = sge::dealLine(save, a, b, entry);
    if (!d) return std::nullopt;
    QString line = window_.sgeText(kDealText, "%1: %2 with %3, %4, %5")
                       .replace("%1", QString::number(entry))
                       .replace("%2", dealKindName(d->kind))
                       .replace("%3", fromGameText(window_.codePage(), d->party))
                       .replace("%4", QString::number(d->data1))
                       .replace("%5", QString::number(d->data2));
    if (!d->endDate.empty())
        line += ' ' +
                window_.sgeText(kDealEndText, "(ends %1)").replace("%1", QString::fromStdString(d->endDate));
    return line;
}

// Lists B's entries towards A, the reverse of the main list. The label says whether the two lists
// are equal as a whole, which tells the user whether an edit on one side leaves the other side
// different.
void SaveDiplomacyPage::showOtherList(const edit::SaveDocument* doc, int a, int b) {
    picDiplomacyDealOther_->clear();
    lblDealOtherSide_->clear();
    const SAVE_Player* pb = doc && b >= 0 && b < SAVE_Player::kSlots ? doc->model().Player(b) : nullptr;
    const bool has = pb && a >= 0 && a < SAVE_Player::kSlots;
    picDiplomacyDealOther_->setEnabled(has);
    if (!has) return;
    const SaveFile& save = doc->model();
    const SAVE_Player_Diplomacy& theirs = pb->Deals[size_t(a)];
    for (int e = 0; e < theirs.NumberOfEntries(); ++e)
        if (const auto line = dealText(save, b, a, e)) picDiplomacyDealOther_->addItem(*line);
    const bool same = theirs == save.Player(a)->Deals[size_t(b)];
    lblDealOtherSide_->setText(
        window_
            .sgeText(same ? kDealSidesSameText : kDealSidesDifferText,
                     same ? "%1 keeps the same entries towards %2:"
                          : "%1 keeps other entries towards %2 (an edit changes one side only):")
            .replace("%1", fromGameText(window_.codePage(), saveeditor::playerLabel(save, b)))
            .replace("%2", fromGameText(window_.codePage(), saveeditor::playerLabel(save, a))));
}

// The row is read before showDiplomacy() rebuilds both lists. After the swap, the main list holds
// the entries that the other list showed, so the same row picks the same entry.
void SaveDiplomacyPage::showOtherSide() {
    const int a = comboChoice(lstDiploA_).value_or(-1), b = comboChoice(lstDiploB_).value_or(-1);
    const int row = picDiplomacyDealOther_->currentRow();
    if (a < 0 || b < 0) return;
    // The swap happens under filling(), so the two combo changes cause only the one
    // showDiplomacy() below. Because the pair has changed, showDiplomacy() chooses no row, and the
    // row is set afterwards.
    setFilling(true);
    setCurrentData(lstDiploA_, b);
    setCurrentData(lstDiploB_, a);
    setFilling(false);
    showDiplomacy();
    if (row >= 0 && row < picDiplomacyDeal_->count()) picDiplomacyDeal_->setCurrentRow(row);
    picDiplomacyDeal_->setFocus();
}

// A deal is a run of entries led by a kHead entry, and the head's Data2 is the deal's end turn.
// The search walks back from the chosen entry to the nearest head. For example, with heads at 0
// and 3, entry 4 finds head 3 and entry 2 finds head 0.
void SaveDiplomacyPage::showDeal() {
    edit::SaveDocument* doc = window_.saveDocument();
    const int a = comboChoice(lstDiploA_).value_or(-1), b = comboChoice(lstDiploB_).value_or(-1);
    const int e = picDiplomacyDeal_->currentRow();
    const SAVE_Player* pa = doc && a >= 0 ? doc->model().Player(a) : nullptr;
    const bool has =
        pa && b >= 0 && b < SAVE_Player::kSlots && e >= 0 && e < pa->Deals[size_t(b)].NumberOfEntries();
    setFilling(true);
    lblDealEndDate_->clear();
    lstDealParty_->clear();
    int head = -1;
    if (has) {
        const auto& deals = pa->Deals[size_t(b)];
        const auto& d = deals.Entry(e);
        // An entry whose kind is not yet in the combo gets that kind appended, so the combo can
        // always show the entry's own kind.
        int at = lstDealKind_->findData(d.EntryType);
        if (at < 0) {
            // A kind with no name: listed under its number.
            lstDealKind_->addItem(dealKindName(d.EntryType), d.EntryType);
            at = lstDealKind_->count() - 1;
        }
        lstDealKind_->setCurrentIndex(at);
        txtDealData1_->setValue(d.Data1);
        txtDealData2_->setValue(d.Data2);
        for (int i = e; i >= 0 && head < 0; --i)
            if (deals.Entry(i).EntryType == SAVE_Player_Diplomacy::kHead) head = i;
        if (head >= 0) {
            const int32_t end = deals.Entry(head).Data2;
            txtDealEnd_->setValue(end);
            // A turn of 0 or less shows "(none)" in place of a date.
            lblDealEndDate_->setText(end > 0 ? QString::fromStdString(sge::turnDateText(doc->model(), end))
                                             : window_.sgeText(kNoneText, "(none)"));
            // The deal can be moved towards any slot except A itself. B is chosen to start with,
            // and moveDealTo() ignores a choice of B.
            for (int slot = 0; slot < SAVE_Player::kSlots; ++slot)
                if (slot != a)
                    lstDealParty_->addItem(
                        QStringLiteral("%1: %2").arg(slot).arg(
                            fromGameText(window_.codePage(), saveeditor::playerLabel(doc->model(), slot))),
                        slot);
            setCurrentData(lstDealParty_, b);
        }
    }
    // The end and party fields work only when the chosen entry has a head at or before it.
    enableOrBlank(has && head >= 0, {txtDealEnd_, lstDealParty_});
    setFilling(false);
}

// Writes the kind and both values from the fields into the chosen entry of A's list towards B,
// after checking that the entry exists.
void SaveDiplomacyPage::commitDeal() {
    const int a = comboChoice(lstDiploA_).value_or(-1), b = comboChoice(lstDiploB_).value_or(-1);
    const int e = picDiplomacyDeal_->currentRow();
    edit::SaveDocument* doc = window_.saveDocument();
    if (filling() || !doc || a < 0 || b < 0 || e < 0) return;
    const SAVE_Player_Diplomacy_Entry value{lstDealKind_->currentData().toInt(), txtDealData1_->value(),
                                            txtDealData2_->value()};
    const SAVE_Player* pa = doc->model().Player(a);
    if (!pa || e >= pa->Deals[size_t(b)].NumberOfEntries()) return;
    const SAVE_Player_Diplomacy_Entry& now = pa->Deals[size_t(b)].Entry(e);
    // A head's Data1 is the count of its group, which the list keeps whatever is typed.
    const bool headCount = now.EntryType == SAVE_Player_Diplomacy::kHead && value.EntryType == now.EntryType;
    if (now == value) return;
    if (headCount && now.Data2 == value.Data2) {
        showDeal();  // the count as the list keeps it
        return;
    }
    run([&](edit::SaveDocument& d) { setDeal(d, a, b, e, value); }, {false, "DEAL", {}});
}

// The edit is skipped only when the deal's head already holds this turn. This covers a value that
// showDeal() itself put in the field. setDealEnd is given the chosen entry and not the head.
void SaveDiplomacyPage::commitDealEnd(int turn) {
    const int a = comboChoice(lstDiploA_).value_or(-1), b = comboChoice(lstDiploB_).value_or(-1);
    const int e = picDiplomacyDeal_->currentRow();
    const SAVE_Player* pa =
        window_.saveDocument() && a >= 0 ? window_.saveDocument()->model().Player(a) : nullptr;
    if (!pa || b < 0 || e < 0 || e >= pa->Deals[size_t(b)].NumberOfEntries()) return;
    for (int i = e; i >= 0; --i)
        if (pa->Deals[size_t(b)].Entry(i).EntryType == SAVE_Player_Diplomacy::kHead) {
            if (pa->Deals[size_t(b)].Entry(i).Data2 == turn) return;
            break;
        }
    run([&](edit::SaveDocument& d) { setDealEnd(d, a, b, e, turn); }, {false, "DEAL", {}});
}

// Nothing happens with no entry chosen, no target slot, or the target equal to B. moveDeal returns
// the index of the deal's head in the list towards `other`.
void SaveDiplomacyPage::moveDealTo(int other) {
    const int a = comboChoice(lstDiploA_).value_or(-1), b = comboChoice(lstDiploB_).value_or(-1);
    const int e = picDiplomacyDeal_->currentRow();
    if (filling() || a < 0 || b < 0 || e < 0 || other < 0 || other == b) return;
    int32_t head = -1;
    if (!run([&](edit::SaveDocument& d) { head = saveeditor::moveDeal(d, a, b, e, a, other); },
             {false, "DEAL", {}}))
        return;
    // The page follows the deal to the list it is in now.
    setCurrentData(lstDiploB_, other);
    picDiplomacyDeal_->setCurrentRow(head);
}

}  // namespace vorn::saveeditor
