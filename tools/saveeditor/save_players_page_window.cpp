// The players page: names, civilization, government, treasury and technologies.
#include "tools/saveeditor/save_players_page_window.h"

#include "tools/saveeditor/save_editor_parts_window.h"

namespace vorn::saveeditor {

using namespace detail;

SavePlayersPage::SavePlayersPage(SaveEditorWindow& window, QWidget* parent) : SavePage(window, parent) {
    QWidget* page = this;
    // Sets the modes' tag for the whole page to 0 for both the Filter and Batch keys.
    setProperty("tag", QStringLiteral("Filter=0;Batch=0"));
    auto* layout = new QHBoxLayout(page);
    lstLEAD_ = new QListWidget(page);
    lstLEAD_->setObjectName("lstLEAD");
    layout->addWidget(lstLEAD_, 2);
    // Row changes made while the page fills are ignored; refresh calls showPlayer itself once the
    // list is settled.
    connect(lstLEAD_, &QListWidget::currentRowChanged, this, [this] {
        if (!filling()) showPlayer();
    });

    auto* fields = new QGroupBox("Player", page);
    fields->setObjectName("fraPlayer");
    auto* form = new QFormLayout(fields);
    // Binds a LEAD text field and makes its control. Each commit writes to the player selected at
    // commit time, passing `size` along to setFieldText.
    const auto text = [this, fields](const char* name, const char* field, int size) {
        bind(sge::Page::Players, {name, "LEAD", field});
        return textField(fields, name, [this, field, size](const QString& t) {
            setFieldText("LEAD", selectedPlayer(), field, t, size);
        });
    };
    txtLEADName_ = text("txtLEADName", "Name", 40);
    txtLEADLeaderName_ = text("txtLEADLeaderName", "LeaderName", 32);
    txtLEADLeaderTitle_ = text("txtLEADLeaderTitle", "LeaderTitle", 24);
    txtLEADAdjective_ = text("txtLEADAdjective", "Adjective", 40);
    txtLEADNoun_ = text("txtLEADNoun", "Noun", 40);
    auto* sex = new QHBoxLayout;
    optMale_ = new QRadioButton("Male", fields);
    optMale_->setObjectName("optSex");
    optFemale_ = new QRadioButton("Female", fields);
    optFemale_->setObjectName("optSexFemale");
    sex->addWidget(optMale_);
    sex->addWidget(optFemale_);
    // One binding, under the name optSex, covers both buttons; Gender 0 is male and any other
    // value is female.
    bind(sge::Page::Players, {"optSex", "LEAD", "Gender"});
    connect(optMale_, &QRadioButton::clicked, this,
            [this] { setField("LEAD", selectedPlayer(), "Gender", "0"); });
    connect(optFemale_, &QRadioButton::clicked, this,
            [this] { setField("LEAD", selectedPlayer(), "Gender", "1"); });
    // The binding is made before its control with an empty control name, as PageModel::nameBinding
    // expects. The returned commit writes the value as a decimal string.
    const auto playerField = [this](const char* field) {
        bind(sge::Page::Players, {"", "LEAD", field});
        return [this, field](int v) { setField("LEAD", selectedPlayer(), field, QString::number(v)); };
    };
    lstRACE_ = combo(fields, "lstRACE", playerField("RaceID"));
    lstDIFF_ = combo(fields, "lstDIFF", playerField("Difficulty"));
    lstERAS_ = combo(fields, "lstERAS", playerField("Era"));
    lstGOVT_ = combo(fields, "lstGOVT", [this](int g) {
        const int p = selectedPlayer();
        // Government goes through setPlayerGovernment rather than a plain field write. The change
        // is tagged LEAD/Government, which is not a name field, so pagesShowing marks only the
        // players page stale.
        run([&](edit::SaveDocument& d) { setPlayerGovernment(d, p, g); }, {false, "LEAD", "Government"});
    });
    lstCivTech_ = combo(fields, "lstCivTech", playerField("Researching"));
    txtTurnsAnarchy_ = spin(fields, "txtTurnsAnarchy", kMinLong, kMaxLong, playerField("TurnsAnarchy"));
    txtGold_ = spin(fields, "txtGold", kMinLong, kMaxLong, [this](int gold) {
        const int p = selectedPlayer();
        // Skipped when no player is selected or the gold equals the stored value, so setting the
        // same amount records no edit.
        if (p < 0 || window_.saveDocument()->model().Player(p)->Gold() == gold) return;
        run([&](edit::SaveDocument& d) { setPlayerGold(d, p, gold); }, {false, "LEAD", "Gold"});
    });
    txtLEADBeakers_ = spin(fields, "txtLEADBeakers", kMinLong, kMaxLong, playerField("Beakers"));
    txtLEADTurnsResearched_ =
        spin(fields, "txtLEADTurnsResearched", kMinLong, kMaxLong, playerField("TurnsResearched"));
    txtGAEnd_ = spin(fields, "txtGAEnd", kMinLong, kMaxLong, playerField("GoldenAgeEndTurn"));
    form->addRow("&Name:", txtLEADName_);
    form->addRow("&Leader:", txtLEADLeaderName_);
    form->addRow("Leader &title:", txtLEADLeaderTitle_);
    form->addRow("Ad&jective:", txtLEADAdjective_);
    form->addRow("N&oun:", txtLEADNoun_);
    form->addRow("Sex:", sex);
    form->addRow("Ci&vilization:", lstRACE_);
    form->addRow("D&ifficulty:", lstDIFF_);
    form->addRow("E&ra:", lstERAS_);
    form->addRow("Government:", lstGOVT_);
    form->addRow("Turns of anarch&y:", txtTurnsAnarchy_);
    form->addRow("Gold:", txtGold_);
    form->addRow("Re&searching:", lstCivTech_);
    form->addRow("Bea&kers:", txtLEADBeakers_);
    form->addRow("Turns researched:", txtLEADTurnsResearched_);
    form->addRow("Golden age ends:", txtGAEnd_);
    layout->addWidget(fields, 3);

    auto* techs = new QGroupBox("Known technologies", page);
    techs->setObjectName("fraTECH");
    auto* tl = new QVBoxLayout(techs);
    lstTECH_ = new QListWidget(techs);
    lstTECH_->setObjectName("lstTECH");
    tl->addWidget(lstTECH_);
    connect(lstTECH_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int p = selectedPlayer();
        // Ignores check changes made while the list fills, and changes made when no player is
        // selected.
        if (filling() || p < 0) return;
        const int t = item->data(Qt::UserRole).toInt();
        const bool on = item->checkState() == Qt::Checked;
        const auto& known = window_.saveDocument()->model().Game().KnownTech;
        // KnownTech keeps one mask per technology, with bit p for player p. For example, with
        // known[t] = 0b101 and p = 2, bit 2 is set, so checking the row is already true and
        // nothing runs. A tech index beyond the mask list goes on to run.
        if (size_t(t) < known.size() && bool((uint32_t(known[size_t(t)]) >> p) & 1u) == on) return;
        run([&](edit::SaveDocument& d) { setTechKnown(d, p, t, on); }, {false, "LEAD", "Techs"});
    });
    layout->addWidget(techs, 2);
}

void SavePlayersPage::refresh() {
    // The selection is read before the list is refilled, so the same slot can be selected again
    // afterwards.
    const int playerNow = selectedPlayer();
    setFilling(true);
    // The rule combos are refilled each time because the save's rules may have changed since the
    // last fill.
    fillRuleCombo(lstRACE_, SectionId::RACE);
    fillRuleCombo(lstDIFF_, SectionId::DIFF);
    fillRuleCombo(lstERAS_, SectionId::ERAS);
    fillRuleCombo(lstGOVT_, SectionId::GOVT);
    fillRuleCombo(lstCivTech_, SectionId::TECH, window_.sgeText(kNoneText, "(none)"));
    fillPlayerList(lstLEAD_, {});
    selectData(lstLEAD_, playerNow);
    // When the earlier slot is no longer listed, the second row is taken, but only if the list has
    // more than one row.
    if (lstLEAD_->currentRow() < 0 && lstLEAD_->count() > 1) lstLEAD_->setCurrentRow(1);
    setFilling(false);
    // Called after filling is cleared; showPlayer sets and clears the flag itself.
    showPlayer();
}

void SavePlayersPage::clearSelection() {
    // Row -1 leaves nothing selected. Qt's row-change signal then calls showPlayer, unless the
    // page is filling.
    lstLEAD_->setCurrentRow(-1);
}

int SavePlayersPage::selectedPlayer() const {
    return currentData(lstLEAD_);
}

void SavePlayersPage::selectPlayer(int slot) {
    // A value still being typed is committed to the current player before the selection moves to
    // another slot.
    commitTyped();
    selectData(lstLEAD_, slot);
}

void SavePlayersPage::showPlayer() {
    edit::SaveDocument* doc = window_.saveDocument();
    const int p = selectedPlayer();
    setFilling(true);
    const SAVE_Player* player = doc && p >= 0 ? doc->model().Player(p) : nullptr;
    // The tech list is always emptied, so a player without data never shows the previous player's
    // techs.
    lstTECH_->clear();
    if (player) {
        txtLEADName_->setText(fromGameText(window_.codePage(), player->Name.StringValue()));
        txtLEADLeaderName_->setText(fromGameText(window_.codePage(), player->LeaderName.StringValue()));
        txtLEADLeaderTitle_->setText(fromGameText(window_.codePage(), player->LeaderTitle.StringValue()));
        txtLEADAdjective_->setText(fromGameText(window_.codePage(), player->Adjective.StringValue()));
        txtLEADNoun_->setText(fromGameText(window_.codePage(), player->Noun.StringValue()));
        // An empty name is the civilization's: shown greyed in the field.
        for (auto [field, kind] :
             {std::pair{txtLEADName_, 0}, std::pair{txtLEADNoun_, 1}, std::pair{txtLEADAdjective_, 2},
              std::pair{txtLEADLeaderTitle_, 3}, std::pair{txtLEADLeaderName_, 4}}) {
            QString name;
            try {
                // Each kind, 0 to 4, asks GetName for the name that stands when the field is
                // empty. If GetName throws, the placeholder stays empty instead of the error
                // leaving the page.
                name = fromGameText(window_.codePage(), player->GetName(kind));
            } catch (const std::exception&) {
            }
            field->setPlaceholderText(name);
        }
        optMale_->setChecked(player->Gender == 0);
        optFemale_->setChecked(player->Gender != 0);
        setCurrentData(lstRACE_, player->RaceID);
        setCurrentData(lstDIFF_, player->Difficulty);
        setCurrentData(lstERAS_, player->Era);
        setCurrentData(lstGOVT_, player->Government);
        setCurrentData(lstCivTech_, player->Researching);
        txtTurnsAnarchy_->setValue(player->TurnsAnarchy);
        txtGold_->setValue(player->Gold());
        txtLEADBeakers_->setValue(player->Beakers);
        txtLEADTurnsResearched_->setValue(player->TurnsResearched);
        txtGAEnd_->setValue(player->GoldenAgeEndTurn);
        const QStringList techs = ruleNames(SectionId::TECH);
        const auto& known = doc->model().Game().KnownTech;
        // Only techs that both the rules name and KnownTech covers get a row. Each row keeps its
        // index in UserRole, which the itemChanged handler reads back.
        for (int t = 0; t < techs.size() && t < int(known.size()); ++t) {
            auto* item = new QListWidgetItem(techs[t], lstTECH_);
            item->setData(Qt::UserRole, t);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(SAVE_GAME::maskBit(known[size_t(t)], p) ? Qt::Checked : Qt::Unchecked);
        }
    }
    enableOrBlank(player != nullptr, {txtLEADName_, txtLEADLeaderName_, txtLEADLeaderTitle_,
                                      txtLEADAdjective_, txtLEADNoun_, optMale_, optFemale_, lstRACE_,
                                      lstDIFF_, lstERAS_, lstGOVT_, lstCivTech_, txtTurnsAnarchy_, txtGold_,
                                      txtLEADBeakers_, txtLEADTurnsResearched_, txtGAEnd_, lstTECH_});
    // Filling ends only after every control is set, so none of the setValue or setCheckState calls
    // above commits an edit.
    setFilling(false);
}

}  // namespace vorn::saveeditor
