// The cities page: the city list, its fields, buildings, production and citizens.
#include "tools/saveeditor/save_cities_page_window.h"

#include "tools/saveeditor/save_editor_parts_window.h"

namespace vorn::saveeditor {

using namespace detail;

namespace {

// A city's name is 24 bytes of the game's code page with the NUL that ends it: the field takes no
// more than that, counted in bytes (a Chinese character takes two). A character the code page cannot
// hold is let through for the rename to name it.
class CityNameValidator : public QValidator {
public:
    // Keeps a reference to the code page, not a copy, so the window's code page must outlive this
    // validator; here the validator is parented to the name field.
    CityNameValidator(const CodePage& codePage, QObject* parent) : QValidator(parent), codePage_(codePage) {}
    // Trims the text and encodes it into at most kCityNameBytes with shortening allowed. Only a
    // result that had to be shortened makes the text Invalid, so a keystroke that would overflow
    // the bytes is refused. The cursor position is ignored.
    State validate(QString& text, int&) const override {
        const FieldText t =
            codePage_.encodeForField(text.trimmed().toStdString(), kCityNameBytes, TooLong::Shorten);
        return t.shortened ? Invalid : Acceptable;
    }
    // One limit is shared by three places: the validator, the field's character cap and
    // renameCity's final encoding. Changing it here changes all three.
    static constexpr int kCityNameBytes = 24;

private:
    const CodePage& codePage_;
};

}  // namespace

// The page has three columns stretched 2:3:3: the list, then the city and its production, then
// buildings and citizens. Every widget writes back through a lambda, and these writes are guarded
// by filling(), so that showing a city does not turn into edits of it.
SaveCitiesPage::SaveCitiesPage(SaveEditorWindow& window, QWidget* parent) : SavePage(window, parent) {
    QWidget* page = this;
    setProperty("tag", QStringLiteral("Filter=0;Batch=0"));
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    layout->addLayout(left, 2);
    lstCITY_ = new QListWidget(page);
    lstCITY_->setObjectName("lstCITY");
    lstCITY_->setUniformItemSizes(true);
    left->addWidget(lstCITY_, 1);
    // While the list is cleared and refilled, filling() is set, so showCity runs once at the end
    // from refresh rather than for each intermediate row.
    connect(lstCITY_, &QListWidget::currentRowChanged, this, [this] {
        if (!filling()) showCity();
    });
    auto* del = new QPushButton("De&lete city", page);
    del->setObjectName("cmdCityDelete");
    left->addWidget(del);
    connect(del, &QPushButton::clicked, this, [this] { deleteCity(); });

    auto* middle = new QVBoxLayout;
    layout->addLayout(middle, 3);
    auto* city = new QGroupBox("City", page);
    city->setObjectName("fraCity");
    auto* form = new QFormLayout(city);
    txtCityName_ = new QLineEdit(city);
    txtCityName_->setObjectName("txtCityName");
    // This caps the field in characters, leaving one of the 24 bytes for the terminator; the
    // validator then enforces the byte count for characters that take two bytes.
    txtCityName_->setMaxLength(CityNameValidator::kCityNameBytes - 1);
    txtCityName_->setValidator(new CityNameValidator(window_.codePage(), txtCityName_));
    auto* rename = new QPushButton("&Rename", city);
    rename->setObjectName("cmdRename");
    connect(rename, &QPushButton::clicked, this, [this] { renameCity(); });
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(txtCityName_, 1);
    nameRow->addWidget(rename);
    // Registers the field's binding once, at build time, and returns a setter that writes the
    // value as text into that field of the city selected when the value changes.
    const auto cityField = [this](const char* field) {
        bind(sge::Page::Cities, {"", "CITY", field});
        return [this, field](int v) { setField("CITY", selectedCity(), field, QString::number(v)); };
    };
    lstCityOwner_ = combo(city, "lstCityOwner", cityField("Owner"));
    // A city moves with its tile's link, through the move that keeps it.
    txtCITYX_ = spin(city, "txtCITYX", 0, 32767, [this](int x) {
        const int c = selectedCity();
        if (c >= 0 && window_.saveDocument()->model().City(c).X() != x)
            run([&](edit::SaveDocument& d) { moveCity(d, c, x, d.model().City(c).Y()); }, {false, "CITY", "X"});
    });
    txtCITYY_ = spin(city, "txtCITYY", 0, 32767, [this](int y) {
        const int c = selectedCity();
        if (c >= 0 && window_.saveDocument()->model().City(c).Y() != y)
            run([&](edit::SaveDocument& d) { moveCity(d, c, d.model().City(c).X(), y); }, {false, "CITY", "Y"});
    });
    // A step of 2 keeps the parity of the coordinate the same when the user steps with the arrows,
    // e.g. 10 goes to 12 or 8.
    txtCITYX_->setSingleStep(2);
    txtCITYY_->setSingleStep(2);
    // These fields take any value in the kMinLong..kMaxLong range; their setters come from
    // cityField, so they write whatever is typed.
    txtFounded_ = spin(city, "txtFounded", kMinLong, kMaxLong, cityField("FoundYear"));
    txtFood_ = spin(city, "txtFood", kMinLong, kMaxLong, cityField("TotalFood"));
    txtShields_ = spin(city, "txtShields", kMinLong, kMaxLong, cityField("ShieldsCollected"));
    txtPollution_ = spin(city, "txtPollution", kMinLong, kMaxLong, cityField("Pollution"));
    auto* nameLabel = new QLabel("&Name:", city);
    nameLabel->setBuddy(txtCityName_);
    form->addRow(nameLabel, nameRow);
    form->addRow("O&wner:", lstCityOwner_);
    form->addRow("&X:", txtCITYX_);
    form->addRow("&Y:", txtCITYY_);
    lblFounded_ = new QLabel(city);
    lblFounded_->setObjectName("lblFounded");
    auto* founded = new QHBoxLayout;
    founded->addWidget(txtFounded_, 1);
    founded->addWidget(lblFounded_, 1);
    auto* foundedLabel = new QLabel("Founded:", city);
    foundedLabel->setBuddy(txtFounded_);
    form->addRow(foundedLabel, founded);
    form->addRow("F&ood:", txtFood_);
    form->addRow("&Shields:", txtShields_);
    form->addRow("Pollution:", txtPollution_);
    middle->addWidget(city);

    auto* production = new QGroupBox("Production", page);
    production->setObjectName("fraProduction");
    auto* prod = new QVBoxLayout(production);
    auto* kinds = new QHBoxLayout;
    optBuildBuilding_ = new QRadioButton("Bu&ilding", production);
    optBuildBuilding_->setObjectName("optBuildType");
    optBuildUnit_ = new QRadioButton("Unit", production);
    optBuildUnit_->setObjectName("optBuildTypeUnit");
    kinds->addWidget(optBuildBuilding_);
    kinds->addWidget(optBuildUnit_);
    prod->addLayout(kinds);
    // The same combo holds either buildings or units; showCity refills it from BLDG or PRTO
    // according to the city's build type before choosing its ConstructID.
    lstBLDG_ = combo(production, "lstBLDG", cityField("ConstructID"));
    prod->addWidget(lstBLDG_);
    // The radio buttons are bound by name but are not made through combo or spin, so their handler
    // checks filling() itself.
    bind(sge::Page::Cities, {"optBuildType", "CITY", "ConstructType"});
    const auto buildType = [this](int type) {
        if (filling()) return;
        setField("CITY", selectedCity(), "ConstructType", QString::number(type));
    };
    // QAbstractButton::clicked is emitted only on user action, not by setChecked, so showCity's
    // setChecked calls never reach this handler.
    connect(optBuildBuilding_, &QRadioButton::clicked, this, [buildType] { buildType(kBuildBuilding); });
    connect(optBuildUnit_, &QRadioButton::clicked, this, [buildType] { buildType(kBuildUnit); });
    auto* queueLabel = new QLabel("&Queue:", production);
    lstQueue_ = new QListWidget(production);
    lstQueue_->setObjectName("lstQueue");
    lstQueue_->setMaximumHeight(90);
    queueLabel->setBuddy(lstQueue_);
    prod->addWidget(queueLabel);
    prod->addWidget(lstQueue_);
    // What the city can build, by name; added after the chosen entry, else at the end.
    lstQueueAdd_ = new QComboBox(production);
    lstQueueAdd_->setObjectName("lstQueueAdd");
    prod->addWidget(lstQueueAdd_);
    auto* queueButtons = new QHBoxLayout;
    // Captures production and queueButtons by reference; this is sound only because it is called
    // within this constructor. Each button keeps the member-function pointer it was given.
    const auto queueButton = [&](const char* name, const char* text, void (SaveCitiesPage::*act)()) {
        auto* b = new QPushButton(text, production);
        b->setObjectName(name);
        queueButtons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, act] { (this->*act)(); });
    };
    queueButton("cmdQueueAdd", "Add to the queue", &SaveCitiesPage::addToQueue);
    queueButton("cmdQueueRemove", "Remo&ve", &SaveCitiesPage::removeFromQueue);
    queueButton("cmdQueueUp", "Up", &SaveCitiesPage::moveQueueUp);
    queueButton("cmdQueueDown", "Down", &SaveCitiesPage::moveQueueDown);
    prod->addLayout(queueButtons);
    middle->addWidget(production);
    middle->addStretch();

    auto* right = new QVBoxLayout;
    layout->addLayout(right, 3);
    auto* buildings = new QGroupBox("Buildings", page);
    buildings->setObjectName("fraCityBuildings");
    auto* bl = new QFormLayout(buildings);
    lstCITYBLDG_ = new QListWidget(buildings);
    lstCITYBLDG_->setObjectName("lstCITYBLDG");
    connect(lstCITYBLDG_, &QListWidget::currentRowChanged, this, [this] {
        if (!filling()) showCityBuilding();
    });
    // Returns the setter for the chosen building's culture or year built. It needs both a city and
    // a chosen building, and it skips the edit when the value equals the stored one.
    const auto binf = [this](bool culture) {
        return [this, culture](int v) {
            const int c = selectedCity();
            const int b = currentData(lstCITYBLDG_);
            if (c < 0 || b < 0) return;
            const auto& info = window_.saveDocument()->model().City(c).BuildingInformation;
            // The equality check is made only when b has an information entry. When b is at or
            // beyond Count(), the edit always runs and the setter is left to deal with it.
            if (b < info.Count() && (culture ? info.Culture(b) : info.YearBuilt(b)) == v) return;
            run([&](edit::SaveDocument& d) {
                if (culture)
                    setBuildingCulture(d, c, b, v);
                else
                    setBuildingYear(d, c, b, v);
            }, {false, "CITY", "BuildingInformation"});
        };
    };
    txtImprovementYear_ = spin(buildings, "txtImprovementYear", kMinLong, kMaxLong, binf(false));
    txtImprovementCulture_ = spin(buildings, "txtImprovementCulture", kMinLong, kMaxLong, binf(true));
    bl->addRow(lstCITYBLDG_);
    bl->addRow("Year buil&t:", txtImprovementYear_);
    bl->addRow("Culture:", txtImprovementCulture_);
    right->addWidget(buildings, 1);

    auto* citizens = new QGroupBox("Citizens", page);
    citizens->setObjectName("fraCitizens");
    auto* cl = new QVBoxLayout(citizens);
    lstCitizen_ = new QListWidget(citizens);
    lstCitizen_->setObjectName("lstCitizen");
    cl->addWidget(lstCitizen_);
    connect(lstCitizen_, &QListWidget::currentRowChanged, this, [this] {
        if (!filling()) showCitizen();
    });
    // The chosen citizen: its job (the rules' citizen kinds), mood and nationality.
    auto* cf = new QFormLayout;
    // Each citizen widget forwards its value to setCitizenField together with the field it stands
    // for.
    const auto citizenField = [this](CitizenField field) {
        return [this, field](int v) { setCitizenField(field, v); };
    };
    lstCTZN_ = combo(citizens, "lstCTZN", citizenField(CitizenField::Job));
    txtCTZNMood_ = spin(citizens, "txtCTZNMood", 0, kMaxLong, citizenField(CitizenField::Mood));
    lstCTZNNationality_ = combo(citizens, "lstCTZNNationality", citizenField(CitizenField::Nationality));
    cf->addRow("&Job:", lstCTZN_);
    cf->addRow("Mood:", txtCTZNMood_);
    cf->addRow("Nationality:", lstCTZNNationality_);
    cl->addLayout(cf);
    auto* cb = new QHBoxLayout;
    auto* addC = new QPushButton("Add citi&zen", citizens);
    addC->setObjectName("cmdCTZNAdd");
    auto* killC = new QPushButton("&Kill citizen", citizens);
    killC->setObjectName("cmdCTZNKill");
    cb->addWidget(addC);
    cb->addWidget(killC);
    cl->addLayout(cb);
    connect(addC, &QPushButton::clicked, this, [this] { addCitizen(); });
    connect(killC, &QPushButton::clicked, this, [this] { killCitizen(); });
    right->addWidget(citizens, 1);
}

// The city is remembered before the owner combo and list are rebuilt. If it is no longer listed,
// the first row is chosen. showCity is called explicitly because the refill ran with filling()
// set.
void SaveCitiesPage::refresh() {
    const int cityNow = selectedCity();
    setFilling(true);
    fillPlayerCombo(lstCityOwner_);
    setFilling(false);
    refreshCityList();
    // selectCity commits typed text first, so a value still being typed is stored before the list
    // moves.
    if (cityNow >= 0) selectCity(cityNow);
    if (lstCITY_->currentRow() < 0 && lstCITY_->count() > 0) lstCITY_->setCurrentRow(0);
    showCity();
}

void SaveCitiesPage::clearSelection() {
    lstCITY_->setCurrentRow(-1);
}

// After deleting, the same row stays chosen, or the last row when the deleted one was last: row 4
// with a count of 4 gives row 3.
void SaveCitiesPage::deleteCity() {
    const int c = selectedCity();
    if (c < 0) return;
    const int row = lstCITY_->currentRow();
    if (run([&](edit::SaveDocument& d) { saveeditor::deleteCity(d, c); }, {false, "CITY", {}}))
        lstCITY_->setCurrentRow(std::min(row, lstCITY_->count() - 1));
}

// Selects the citizen the add returned; added stays -1 when run fails, but the selection happens
// only on success.
void SaveCitiesPage::addCitizen() {
    const int c = selectedCity();
    if (c < 0) return;
    int added = -1;
    if (run([&](edit::SaveDocument& d) { added = saveeditor::addCitizen(d, c); }, {false, "CITY", {}}))
        lstCitizen_->setCurrentRow(added);
}

// Returns without an edit when no city or citizen is chosen, there is no document, or the citizen
// row is beyond the city's citizens. The same applies when the value is unchanged, so filling the
// widgets adds no Undo step.
void SaveCitiesPage::setCitizenField(CitizenField field, int value) {
    const int c = selectedCity();
    const int z = lstCitizen_->currentRow();
    const edit::SaveDocument* doc = window_.saveDocument();
    if (c < 0 || z < 0 || !doc || z >= doc->model().Rest().Cities[size_t(c)].Citizens.Count()) return;
    const SAVE_City_Citizens_Citizen& now =
        doc->model().Rest().Cities[size_t(c)].Citizens.Citizens[size_t(z)];
    // Mood is read from the citizen's Group field; Job and Nationality are read from their own
    // fields.
    const int32_t was = field == CitizenField::Job    ? now.CitizenJob
                        : field == CitizenField::Mood ? now.Group
                                                      : now.Nationality;
    if (was == value) return;
    if (run([&](edit::SaveDocument& d) { saveeditor::setCitizen(d, c, z, field, value); },
            {false, "CITY", {}}))
        lstCitizen_->setCurrentRow(z);
}

// Unlike showCity, this checks the city index against Rest().Cities.size() before taking it, and
// shows blank, disabled fields when it fails.
void SaveCitiesPage::showCitizen() {
    const edit::SaveDocument* doc = window_.saveDocument();
    const int c = selectedCity();
    const int z = lstCitizen_->currentRow();
    const SAVE_City* city = doc && c >= 0 && size_t(c) < doc->model().Rest().Cities.size()
                                ? &doc->model().Rest().Cities[size_t(c)]
                                : nullptr;
    const bool has = city && z >= 0 && z < city->Citizens.Count();
    setFilling(true);
    if (has) {
        const SAVE_City_Citizens_Citizen& ctzn = city->Citizens.Citizens[size_t(z)];
        fillRuleCombo(lstCTZN_, SectionId::CTZN);
        fillRuleCombo(lstCTZNNationality_, SectionId::RACE);
        // A value outside the rules is shown by its number.
        for (auto [box, value] :
             {std::pair{lstCTZN_, ctzn.CitizenJob}, std::pair{lstCTZNNationality_, ctzn.Nationality}}) {
            if (box->findData(value) < 0) box->addItem(QString::number(value), value);
            setCurrentData(box, value);
        }
        txtCTZNMood_->setValue(ctzn.Group);
    }
    enableOrBlank(has, {lstCTZN_, txtCTZNMood_, lstCTZNNationality_});
    setFilling(false);
}

// The clamp keeps the same row, or the new last one: killing row 2 of 3 leaves row 1.
void SaveCitiesPage::killCitizen() {
    const int c = selectedCity();
    const int z = lstCitizen_->currentRow();
    if (c < 0 || z < 0) return;
    if (run([&](edit::SaveDocument& d) { saveeditor::killCitizen(d, c, z); }, {false, "CITY", {}}))
        lstCitizen_->setCurrentRow(std::min(z, lstCitizen_->count() - 1));
}

namespace {

// A queue entry in a list's data: the type above the number.
int queueData(const QueueEntry& e) {
    // The type goes above bit 16 and the id is kept to 16 bits: type 1 with id 5 gives 65541.
    return e.type << 16 | (e.id & 0xFFFF);
}

QueueEntry queueEntryOf(int data) {
    // The low 16 bits are sign-extended, so an id of -1 stored as 0xFFFF comes back as -1; 65541
    // gives {1, 5}.
    return {data >> 16, int32_t(int16_t(data & 0xFFFF))};
}

}  // namespace

// Passes row + 1 as the position, or -1 when no queue entry is chosen. The entry returned by the
// add is then chosen.
void SaveCitiesPage::addToQueue() {
    const int c = selectedCity();
    const QVariant chosen = lstQueueAdd_->currentData();
    if (c < 0 || !chosen.isValid()) return;
    const int row = lstQueue_->currentRow();
    int32_t added = -1;
    if (run(
            [&](edit::SaveDocument& d) {
                added = saveeditor::addToQueue(d, c, queueEntryOf(chosen.toInt()), row < 0 ? -1 : row + 1);
            },
            {false, "CITY", "QueueBuildID"}))
        lstQueue_->setCurrentRow(added);
}

void SaveCitiesPage::removeFromQueue() {
    const int c = selectedCity(), row = lstQueue_->currentRow();
    if (c < 0 || row < 0) return;
    if (run([&](edit::SaveDocument& d) { saveeditor::removeFromQueue(d, c, row); },
            {false, "CITY", "QueueBuildID"}))
        lstQueue_->setCurrentRow(std::min(row, lstQueue_->count() - 1));
}

// Moves only when both ends lie in the list: Up on row 0 gives -1 and returns, as does Down on the
// last row.
void SaveCitiesPage::moveQueueEntry(int by) {
    const int c = selectedCity(), row = lstQueue_->currentRow();
    if (c < 0 || row < 0 || row + by < 0 || row + by >= lstQueue_->count()) return;
    if (run([&](edit::SaveDocument& d) { moveInQueue(d, c, row, row + by); },
            {false, "CITY", "QueueBuildID"}))
        lstQueue_->setCurrentRow(row + by);
}

void SaveCitiesPage::moveQueueUp() {
    moveQueueEntry(-1);
}

void SaveCitiesPage::moveQueueDown() {
    moveQueueEntry(1);
}

// The name is trimmed as in the validator and encoded into the same 24 bytes. A problem, such as a
// character the code page cannot hold, is shown through diagnostics, and the rename does not run.
void SaveCitiesPage::renameCity() {
    const int c = selectedCity();
    if (c < 0) return;
    const FieldText t =
        toGameText(window_.codePage(), txtCityName_->text().trimmed(), CityNameValidator::kCityNameBytes);
    if (!t.ok()) {
        window_.context().diagnostics.message(t.problem);
        return;
    }
    run([&](edit::SaveDocument& d) { saveeditor::renameCity(d, c, t.bytes); }, {false, "CITY", "Name"});
}

// Returns the city index stored in the item's data, not the list row, since a filter can leave
// gaps.
int SaveCitiesPage::selectedCity() const {
    return currentData(lstCITY_);
}

// Commits typed text before switching, so pending typing goes to the city it was typed for.
void SaveCitiesPage::selectCity(int index) {
    commitTyped();
    selectData(lstCITY_, index);
}

// Cities are listed only when the rest of the save has been read. Each item is labelled "index:
// name" and carries the city index as its data.
void SaveCitiesPage::refreshCityList() {
    const edit::SaveDocument* doc = window_.saveDocument();
    const int now = selectedCity();
    setFilling(true);
    lstCITY_->clear();
    if (doc && doc->model().Tail().restRead()) {
        // With the filter in use, the cities it selects.
        for (int32_t c : selectCities(doc->model(), window_.filterInUse() ? window_.cityFilter() : CityFilter{})) {
            auto* item = new QListWidgetItem(
                QStringLiteral("%1: %2").arg(c).arg(fromGameText(window_.codePage(), cityLabel(doc->model(), c))),
                lstCITY_);
            item->setData(Qt::UserRole, int(c));
        }
    }
    // The city chosen before the refill is chosen again if the filter still lists it.
    selectData(lstCITY_, now);
    setFilling(false);
}

// All lists and the name are cleared first, so with no city the page shows nothing stale. The
// chosen rows are read before clearing so they can be restored for the same city.
void SaveCitiesPage::showCity() {
    edit::SaveDocument* doc = window_.saveDocument();
    const int c = selectedCity();
    setFilling(true);
    const bool has = doc && c >= 0;
    lstCITYBLDG_->clear();
    lblFounded_->clear();
    const int queueRow = lstQueue_->currentRow(), choice = lstQueueAdd_->currentIndex(),
              citizenRow = lstCitizen_->currentRow();
    lstQueue_->clear();
    lstQueueAdd_->clear();
    lstCitizen_->clear();
    txtCityName_->clear();
    if (has) {
        SaveFile& save = doc->model();
        const SAVE_City& city = save.City(c);
        txtCityName_->setText(fromGameText(window_.codePage(), city.Name()));
        setCurrentData(lstCityOwner_, city.Owner());
        txtCITYX_->setValue(city.X());
        txtCITYY_->setValue(city.Y());
        txtFounded_->setValue(city.Founded());
        lblFounded_->setText(QString::fromStdString(sge::foundedText(save, c)));
        txtFood_->setValue(city.Food());
        txtShields_->setValue(city.Shields());
        txtPollution_->setValue(city.Part1.Pollution);
        // A build type other than kBuildUnit is shown as a building.
        const bool unit = city.BuildType() == kBuildUnit;
        optBuildUnit_->setChecked(unit);
        optBuildBuilding_->setChecked(!unit);
        fillRuleCombo(lstBLDG_, unit ? SectionId::PRTO : SectionId::BLDG);
        setCurrentData(lstBLDG_, city.BuildID());
        const QStringList buildings = ruleNames(SectionId::BLDG);
        const QStringList units = ruleNames(SectionId::PRTO);
        // Only buildings whose BuildingBuilt bit is set are listed, each carrying its building
        // number as data for showCityBuilding.
        for (int b = 0; b < buildings.size(); ++b)
            if (city.BuildingBuilt.Bit(b)) {
                auto* item = new QListWidgetItem(buildings[b], lstCITYBLDG_);
                item->setData(Qt::UserRole, b);
            }
        const auto queueName = [&](const QueueEntry& e) {
            // An id outside the rules' names is shown as its number: id 12 with 10 buildings shows
            // "12".
            const QStringList& names = e.type == kBuildUnit ? units : buildings;
            return e.id >= 0 && e.id < names.size() ? names[e.id] : QString::number(e.id);
        };
        for (const QueueEntry& e : cityQueue(save, c)) lstQueue_->addItem(queueName(e));
        for (const QueueEntry& e : queueChoices(save, c)) lstQueueAdd_->addItem(queueName(e), queueData(e));
        const QStringList races = ruleNames(SectionId::RACE);
        for (int z = 0; z < city.Citizens.Count(); ++z) {
            const auto& ctzn = city.Citizens.Citizens[size_t(z)];
            const QString nation = ctzn.Nationality >= 0 && ctzn.Nationality < races.size()
                                       ? races[ctzn.Nationality]
                                       : QString::number(ctzn.Nationality);
            // The placeholders are filled with replace, not arg, so a translated text may order
            // them freely; citizen 0 shows as "Citizen 1".
            lstCitizen_->addItem(window_.sgeText(kCitizenText, "Citizen %1 (%2), born %3")
                                     .replace("%1", QString::number(z + 1))
                                     .replace("%2", nation)
                                     .replace("%3", QString::number(ctzn.BirthDate)));
        }
    }
    // The same city again after an edit: its entry and choice stay chosen.
    if (has && c == queueCity_) {
        // Each row is clamped to the refilled list; a saved -1, or an empty list, leaves nothing
        // chosen.
        lstQueue_->setCurrentRow(std::min(queueRow, lstQueue_->count() - 1));
        lstQueueAdd_->setCurrentIndex(std::min(choice, lstQueueAdd_->count() - 1));
        lstCitizen_->setCurrentRow(std::min(citizenRow, lstCitizen_->count() - 1));
    }
    // Remembers the city now shown, or -1 when none, so the next showCity can tell whether it is
    // the same city.
    queueCity_ = has ? c : -1;
    enableOrBlank(has, {txtCityName_, lstCityOwner_, txtCITYX_, txtCITYY_, txtFounded_, txtFood_, txtShields_,
                        txtPollution_, lstBLDG_, lstQueueAdd_});
    setFilling(false);
    // These run after filling is cleared because each of them sets and clears filling itself.
    showCityBuilding();
    showCitizen();
}

void SaveCitiesPage::showCityBuilding() {
    edit::SaveDocument* doc = window_.saveDocument();
    const int c = selectedCity(), b = currentData(lstCITYBLDG_);
    setFilling(true);
    // A building can be built yet lack an information entry; then its year and culture show blank
    // and disabled.
    const bool has = doc && c >= 0 && b >= 0 && b < doc->model().City(c).BuildingInformation.Count();
    enableOrBlank(has, {txtImprovementYear_, txtImprovementCulture_});
    if (has) {
        const auto& info = doc->model().City(c).BuildingInformation;
        txtImprovementYear_->setValue(info.YearBuilt(b));
        txtImprovementCulture_->setValue(info.Culture(b));
    }
    setFilling(false);
}

}  // namespace vorn::saveeditor
