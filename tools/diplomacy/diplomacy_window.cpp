/*
 * Edits diplomacy data files (.cdd): two party panels each pick a race or a leader, two relation
 * panels edit contact, refused contact and war weariness for each direction, and a deals area
 * switches between a list of deals and relations and an editor for one deal's items. Each change
 * goes through edit(), which calls a DiplomacyDocument method and turns EditRefused into a
 * message, and documentChanged redraws everything from the document. Party names and dates come
 * from a scenario loaded separately; the registry keeps which scenario went with each saved file,
 * so loading a file brings its scenario back. filling_ is set while widgets are filled from the
 * document, so their signals do not write back.
 */
#include "tools/diplomacy/diplomacy_window.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <limits>

#include "app/lang/language.h"
#include "app/platform/registry.h"
#include "app/widgets/file_dialogs.h"
#include "app/widgets/text_codec.h"
#include "app/widgets/tool_files.h"
#include "edit/command.h"

namespace vorn {

namespace {

using diplomacy::Deal;
using diplomacy::DealItem;
using diplomacy::DiplomacyDocument;
using diplomacy::Party;
using diplomacy::PartyType;
using diplomacy::Relation;

// kStrings holds the window's own texts; kItemSection holds the deal item kind names and the
// meanings of each kind's two values, in its NAMES, DATA1 and DATA2 subsections.
constexpr char kStrings[] = "CDDEDTSTRINGS";
constexpr char kItemSection[] = "CDDDEALITEMS";

// Entries of CDDEDTSTRINGS.
enum Text {
    kUnknownRace = 0,    // $1 number
    kUnknownLeader = 1,  // $1 number
    kOtherParty = 2,     // $1 number, $2 type
    kDealLine = 3,       // $1 and $2 the parties, $3 number of items
    kDealEnds = 4,       // $1 the date
    kRelationLine = 5,   // $1 towards $2, then what follows
    kHasContact = 6,
    kRefuses = 7,    // $1 the number
    kWeariness = 8,  // $1 the points
    kNoScenario = 9,
    kScenarioIs = 10,  // $1 the file
    kItemLine = 11,    // $1 kind name, $2 and $3 data1's meaning and value, $4 and $5 data2's
    kTurnDate = 12,    // $1 the date
    kNothingSet = 13,
    kUntitled = 14,
};

// Text numbers handed to FileFilter, openFileDialog and saveFileDialog for the .cdd filter and the
// open and save dialogs.
constexpr int kDiplomacyFilesText = 14;
constexpr int kOpenDiplomacyText = 15;
constexpr int kSaveDiplomacyText = 16;

// Pairs of a diplomacy data file and its scenario, the latest first.
const QString kScenariosValue = QStringLiteral("DiplomacyScenarios");
// At most this many file and scenario pairs are kept, so the registry list holds at most 100
// strings.
constexpr int kScenariosKept = 50;

// Makes paths comparable in the registry list: made absolute, then lexically normalized, so
// "a/../b.cdd" and "b.cdd" in the same folder match. When absolute() fails, the path as given is
// normalized instead. The UTF-16 conversion keeps non-Latin characters in file names.
QString fullPath(const std::filesystem::path& p) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(p, ec);
    return QString::fromStdU16String((ec ? p : full).lexically_normal().u16string());
}

QList<FileFilter> diplomacyFilters() {
    return {FileFilter{kDiplomacyFilesText, QStringLiteral("*.cdd")}};
}

ToolWindowInfo windowInfo() {
    ToolWindowInfo i;
    i.captionSection = QStringLiteral("CDDEDTOVERRIDE");
    i.category = LogCategory::Info;
    // Texts the window writes itself.
    i.excludedControls = {"lblData1", "lblData2", "lblData2Date", "lblDealEndDate", "lblStatus"};
    return i;
}

// The range runs from `low` (by default the lowest int32) to the highest int32, which covers every
// value the file can hold. With keyboard tracking off, the value changes only when typing is
// finished, not on each keystroke.
QSpinBox* numberBox(QWidget* parent, const char* name, int low = std::numeric_limits<int32_t>::min()) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(low, std::numeric_limits<int32_t>::max());
    box->setKeyboardTracking(false);
    return box;
}

// Sets the object name and, only for widget types that have setText(QString) (checked at compile
// time), a non-empty caption. List widgets and combo boxes therefore take just the name, and group
// boxes get their title through their constructor instead.
template <class W>
W* named(W* w, const char* name, const QString& caption = {}) {
    w->setObjectName(name);
    if constexpr (requires { w->setText(caption); })
        if (!caption.isEmpty()) w->setText(caption);
    return w;
}

}  // namespace

// buildUi must run first: fillPartyLists writes the status label it makes, and setDocument's
// refresh reads every panel. With no scenario taken yet, the party lists start empty.
DiplomacyWindow::DiplomacyWindow(const ToolContext& context, QWidget* parent)
    : ToolWindow(context, windowInfo(), parent) {
    setWindowTitle(QStringLiteral("VORN - Civilization Diplomacy Data editor"));
    buildUi();
    setDocumentSlot(&slot_);
    fillPartyLists();
    setDocument(std::make_shared<DiplomacyDocument>());
    log(QStringLiteral("Diplomacy data editor opened"));
}

DiplomacyWindow::~DiplomacyWindow() {
    cutControlsOff();
    slot_.clear();
}

void DiplomacyWindow::buildUi() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName("mnuFile");
    QAction* newAction = named(file->addAction(QStringLiteral("&New...")), "mnuNew");
    newAction->setShortcut(QKeySequence::New);
    connect(newAction, &QAction::triggered, this, [this] { newFile(); });
    QAction* loadAction = named(file->addAction(QStringLiteral("&Load...")), "mnuLoad");
    loadAction->setShortcut(QKeySequence::Open);
    connect(loadAction, &QAction::triggered, this, [this] { loadMenu(); });
    connect(named(file->addAction(QStringLiteral("Scenario for the na&mes...")), "mnuScenario"),
            &QAction::triggered, this, [this] { scenarioMenu(); });
    QAction* saveAction = named(file->addAction(QStringLiteral("&Save")), "mnuSave");
    saveAction->setShortcut(QKeySequence::Save);
    connect(saveAction, &QAction::triggered, this, [this] { save(); });
    connect(named(file->addAction(QStringLiteral("Save &As...")), "mnuSaveAs"), &QAction::triggered, this,
            [this] { saveAs(); });
    file->addSeparator();
    connect(named(file->addAction(QStringLiteral("E&xit")), "mnuExit"), &QAction::triggered, this,
            [this] { close(); });
    menuBar()->addMenu(editMenu());
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName("mnuHelp");
    connect(named(help->addAction(QStringLiteral("&About")), "mnuAbout"), &QAction::triggered, this, [this] {
        // The language file's notice, or just "VORN" when it has none.
        QMessageBox::about(this, windowTitle(),
                           context().language.AboutNotice().isEmpty() ? QStringLiteral("VORN")
                                                                      : context().language.AboutNotice());
    });

    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* top = new QVBoxLayout(central);
    auto* row = new QHBoxLayout;
    top->addLayout(row, 1);

    // The two party panels.
    const char* sideFrames[] = {"fraSide0", "fraSide1"};
    const char* sideTitles[] = {"First party", "Second party"};
    const char* raceNames[] = {"optTypeRace0", "optTypeRace1"};
    const char* leadNames[] = {"optTypeLead0", "optTypeLead1"};
    const char* raceLists[] = {"lstRACE0", "lstRACE1"};
    const char* leadLists[] = {"lstLEAD0", "lstLEAD1"};
    // Each side's radio buttons choose which page of its stacked widget is shown: page 0 the
    // races, page 1 the leaders, in the order they are added below.
    for (int s = 0; s < 2; ++s) {
        Side& side = sides_[s];
        auto* frame = named(new QGroupBox(QString::fromLatin1(sideTitles[s]), central), sideFrames[s]);
        auto* v = new QVBoxLayout(frame);
        auto* types = new QHBoxLayout;
        side.race = named(new QRadioButton(frame), raceNames[s], QStringLiteral("Races"));
        side.lead = named(new QRadioButton(frame), leadNames[s], QStringLiteral("Leaders"));
        // Races are chosen at the start, so party() reads the race list until Leaders is picked.
        side.race->setChecked(true);
        // One group per frame, so the two radios of a side exclude each other without affecting
        // the other side.
        auto* group = new QButtonGroup(frame);
        group->addButton(side.race);
        group->addButton(side.lead);
        types->addWidget(side.race);
        types->addWidget(side.lead);
        v->addLayout(types);
        side.lists = new QStackedWidget(frame);
        side.races = named(new QListWidget(side.lists), raceLists[s]);
        side.leaders = named(new QListWidget(side.lists), leadLists[s]);
        side.lists->addWidget(side.races);
        side.lists->addWidget(side.leaders);
        v->addWidget(side.lists);
        row->addWidget(frame, 1);
        // toggled fires both when Races is checked and when it is unchecked, so picking Leaders
        // also lands here, shows page 1 and re-reads the pair.
        connect(side.race, &QRadioButton::toggled, this, [this, s](bool on) {
            sides_[s].lists->setCurrentIndex(on ? 0 : 1);
            refreshRelations();
        });
        // A new row in either list of either side may change the pair, so the relation panels are
        // read again.
        for (QListWidget* list : {side.races, side.leaders})
            connect(list, &QListWidget::currentRowChanged, this, [this] { refreshRelations(); });
    }

    // The relation of each direction.
    auto* relations = new QVBoxLayout;
    row->addLayout(relations, 1);
    const char* relFrames[] = {"fraRelation0", "fraRelation1"};
    const char* relTitles[] = {"First party towards the second", "Second party towards the first"};
    const char* contactNames[] = {"chkContact0", "chkContact1"};
    const char* refuseNames[] = {"chkRefuseContact0", "chkRefuseContact1"};
    const char* refuseValues[] = {"txtRefuseContact0", "txtRefuseContact1"};
    const char* wwLabels[] = {"lblWWPoints0", "lblWWPoints1"};
    const char* wwNames[] = {"txtWWPoints0", "txtWWPoints1"};
    for (int s = 0; s < 2; ++s) {
        Side& side = sides_[s];
        auto* frame = named(new QGroupBox(QString::fromLatin1(relTitles[s]), central), relFrames[s]);
        auto* grid = new QVBoxLayout(frame);
        // The game keeps contact for both directions alike; the document sets both at once.
        side.contact = named(new QCheckBox(frame), contactNames[s], QStringLiteral("Contact (both ways)"));
        auto* refuseRow = new QHBoxLayout;
        side.refuse = named(new QCheckBox(frame), refuseNames[s], QStringLiteral("Refuses contact"));
        // The refusal number cannot go below 0: the document's -1 for "no refusal" is shown by the
        // unticked box instead.
        side.refuseValue = numberBox(frame, refuseValues[s], 0);
        refuseRow->addWidget(side.refuse);
        refuseRow->addWidget(side.refuseValue);
        auto* wwRow = new QHBoxLayout;
        auto* wwLabel = named(new QLabel(frame), wwLabels[s], QStringLiteral("War weariness points:"));
        wwLabel->setProperty("tag", QStringLiteral("OR0"));
        side.weariness = numberBox(frame, wwNames[s]);
        wwRow->addWidget(wwLabel);
        wwRow->addWidget(side.weariness);
        grid->addWidget(side.contact);
        grid->addLayout(refuseRow);
        grid->addLayout(wwRow);
        grid->addStretch();
        relations->addWidget(frame);
        // clicked, unlike toggled, comes only from the user, so the setChecked calls in
        // refreshRelations do not start an edit.
        connect(side.contact, &QCheckBox::clicked, this, [this, s] { relationEdited(s); });
        connect(side.refuse, &QCheckBox::clicked, this, [this, s] { relationEdited(s); });
        connect(side.refuseValue, &QSpinBox::editingFinished, this, [this, s] { relationEdited(s); });
        connect(side.weariness, &QSpinBox::editingFinished, this, [this, s] { relationEdited(s); });
    }

    // The deals: their list, and the deal editor with its items.
    auto* deals = named(new QGroupBox(QStringLiteral("Deals and relations"), central), "fraDeals");
    auto* dealsLayout = new QVBoxLayout(deals);
    top->addWidget(deals, 1);

    // The list page and the deal page share the deals frame; showDealEditor shows exactly one of
    // them.
    auto* listPage = listPage_ = new QWidget(deals);
    auto* listLayout = new QVBoxLayout(listPage);
    // Each row's UserRole holds its deal index, or -1 for a relation row (set in refreshDeals).
    dealList_ = named(new QListWidget(listPage), "picDiplomacy");
    dealList_->verticalScrollBar()->setObjectName("vsDiplo");
    auto* listButtons = new QHBoxLayout;
    addDeal_ = named(new QPushButton(listPage), "cmdAddDeal", QStringLiteral("Add deal"));
    deleteDeal_ = named(new QPushButton(listPage), "cmdDeleteDeal", QStringLiteral("Delete deal"));
    listButtons->addWidget(addDeal_);
    listButtons->addWidget(deleteDeal_);
    listButtons->addStretch();
    listLayout->addWidget(dealList_);
    listLayout->addLayout(listButtons);
    dealsLayout->addWidget(listPage);
    connect(addDeal_, &QPushButton::clicked, this, [this] { addDeal(); });
    connect(deleteDeal_, &QPushButton::clicked, this, [this] { deleteDeal(); });
    connect(dealList_, &QListWidget::currentRowChanged, this, [this] { refreshDeals(); });
    // Activating a deal row opens its editor; relation rows carry -1 and do nothing.
    connect(dealList_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const int deal = item->data(Qt::UserRole).toInt();
        if (deal >= 0) openDeal(deal);
    });

    auto* dealPage = dealPage_ = new QWidget(deals);
    auto* dealLayout = new QVBoxLayout(dealPage);
    auto* endRow = new QHBoxLayout;
    auto* endLabel = named(new QLabel(dealPage), "lblDealEnd", QStringLiteral("The deal ends on turn:"));
    endLabel->setProperty("tag", QStringLiteral("OR1"));
    dealEnd_ = numberBox(dealPage, "txtDealEnd");
    dealEndDate_ = named(new QLabel(dealPage), "lblDealEndDate");
    endRow->addWidget(endLabel);
    endRow->addWidget(dealEnd_);
    endRow->addWidget(dealEndDate_, 1);
    dealEndDate_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    dealLayout->addLayout(endRow);
    auto* itemsRow = new QHBoxLayout;
    dealItems_ = named(new QListWidget(dealPage), "picDiplomacyDeal");
    dealItems_->verticalScrollBar()->setObjectName("vsDiploDeal");
    itemEditor_ = named(new QScrollArea(dealPage), "picDiploEdit");
    itemEditor_->verticalScrollBar()->setObjectName("vsDiploEdit");
    itemEditor_->setWidgetResizable(true);
    auto* editorBody = new QWidget;
    auto* editorLayout = new QVBoxLayout(editorBody);
    auto* kindLabel = named(new QLabel(editorBody), "lblItemKind", QStringLiteral("Kind of item:"));
    kindLabel->setProperty("tag", QStringLiteral("OR2"));
    itemKind_ = named(new QComboBox(editorBody), "cboItemKind");
    data1Label_ = named(new QLabel(editorBody), "lblData1");
    data1_ = numberBox(editorBody, "txtData1");
    data2Label_ = named(new QLabel(editorBody), "lblData2");
    data2_ = numberBox(editorBody, "txtData2");
    data2Date_ = named(new QLabel(editorBody), "lblData2Date");
    for (QWidget* w : std::initializer_list<QWidget*>{kindLabel, itemKind_, data1Label_, data1_, data2Label_})
        editorLayout->addWidget(w);
    // The date beside its turn, never below the editor's fold; the whole of it shown.
    auto* data2Row = new QHBoxLayout;
    data2Row->addWidget(data2_, 1);
    data2Row->addWidget(data2Date_);
    data2Date_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    editorLayout->addLayout(data2Row);
    editorLayout->addStretch();
    itemEditor_->setWidget(editorBody);
    itemsRow->addWidget(dealItems_, 2);
    itemsRow->addWidget(itemEditor_, 1);
    dealLayout->addLayout(itemsRow, 1);
    auto* dealButtons = new QHBoxLayout;
    addItem_ = named(new QPushButton(dealPage), "cmdAddItem", QStringLiteral("Add item"));
    deleteItem_ = named(new QPushButton(dealPage), "cmdDeleteItem", QStringLiteral("Delete item"));
    auto* back = named(new QPushButton(dealPage), "cmdBackToDeals", QStringLiteral("Back to the deals"));
    dealButtons->addWidget(addItem_);
    dealButtons->addWidget(deleteItem_);
    dealButtons->addStretch();
    dealButtons->addWidget(back);
    dealLayout->addLayout(dealButtons);
    dealsLayout->addWidget(dealPage);
    dealPage->hide();

    connect(back, &QPushButton::clicked, this, [this] { backToDeals(); });
    // The fields of the item on show are stored first, before the added item changes the list.
    // When the document refuses, `at` stays -1 and the selection is left alone.
    connect(addItem_, &QPushButton::clicked, this, [this] {
        if (currentDeal_ < 0) return;
        commitItem();
        int at = -1;
        edit([&] { at = diplomacy()->addDealItem(currentDeal_); });
        if (at >= 0) dealItems_->setCurrentRow(at);
    });
    // Removes the selected item of the open deal; nothing happens when no deal is open or no item
    // is selected.
    connect(deleteItem_, &QPushButton::clicked, this, [this] {
        const int item = dealItems_->currentRow();
        if (currentDeal_ >= 0 && item >= 0) edit([&] { diplomacy()->removeDealItem(currentDeal_, item); });
    });
    connect(dealItems_, &QListWidget::currentRowChanged, this, [this] { refreshItemEditor(); });
    connect(dealEnd_, &QSpinBox::editingFinished, this, [this] { commitDealEnd(); });
    // activated comes only from a user's choice, not from setCurrentIndex in refreshItemEditor.
    connect(itemKind_, &QComboBox::activated, this, [this] { commitItem(); });
    connect(data1_, &QSpinBox::editingFinished, this, [this] { commitItem(); });
    connect(data2_, &QSpinBox::editingFinished, this, [this] { commitItem(); });

    status_ = named(new QLabel(central), "lblStatus");
    top->addWidget(status_);
}

QString DiplomacyWindow::text(int n, const QString& fallback) const {
    const LanguageTable& lang = context().language;
    return lang.GetString(lang.FindSection(kStrings), n, fallback, true);
}

// Kinds outside the known range get dealItemKindName's text directly; known kinds are looked up in
// NAMES by their offset from the first kind, so the first kind is entry 0.
QString DiplomacyWindow::kindName(int32_t kind) const {
    const LanguageTable& lang = context().language;
    const int section = lang.FindSubsection(lang.FindSection(kItemSection), QStringLiteral("NAMES"));
    const QString fallback = QString::fromStdString(diplomacy::dealItemKindName(kind));
    if (kind < diplomacy::kFirstDealItemKind || kind > diplomacy::kLastDealItemKind) return fallback;
    return lang.GetString(section, kind - diplomacy::kFirstDealItemKind, fallback, true);
}

// Indexed like kindName, but in the DATA1 or DATA2 subsection; `which` other than 1 means the
// second value.
QString DiplomacyWindow::dataMeaning(int32_t kind, int which) const {
    const LanguageTable& lang = context().language;
    const int section = lang.FindSubsection(lang.FindSection(kItemSection), which == 1 ? "DATA1" : "DATA2");
    const QString fallback =
        which == 1 ? QStringLiteral("unknown first value") : QStringLiteral("unknown second value");
    if (kind < diplomacy::kFirstDealItemKind || kind > diplomacy::kLastDealItemKind) return fallback;
    return lang.GetString(section, kind - diplomacy::kFirstDealItemKind, fallback, true);
}

// The scenario's name for the party when it has one. Otherwise leaders show as a player number
// counted from 1 (leader 0 is "Player 1") while races keep their raw number.
QString DiplomacyWindow::partyText(const Party& p) const {
    if (scenario_)
        if (const auto name = scenario_->partyName(p)) return fromGameText(gameCodePage(context()), *name);
    if (p.type == int32_t(PartyType::Race))
        return SubstituteArgs(text(kUnknownRace, "Race $1 (not in the scenario)"),
                              {QString::number(p.number)});
    if (p.type == int32_t(PartyType::Leader))
        return SubstituteArgs(text(kUnknownLeader, "Player $1 (not in the scenario)"),
                              {QString::number(p.number + 1)});
    return SubstituteArgs(text(kOtherParty, "Party $1 of type $2"),
                          {QString::number(p.number), QString::number(p.type)});
}

// Without a scenario, turns are dated on the standard time scale.
QString DiplomacyWindow::dateOf(int32_t turn) const {
    const TimeScale scale = scenario_ ? scenario_->timeScale : TimeScale::standard();
    return QString::fromStdString(dateText(scale.dateOfTurn(turn)));
}

QString DiplomacyWindow::turnText(int32_t turn) const {
    return SubstituteArgs(text(kTurnDate, "($1)"), {dateOf(turn)});
}

QString DiplomacyWindow::itemText(const DealItem& item) const {
    QString line =
        SubstituteArgs(text(kItemLine, "$1: $2 $3, $4 $5"),
                       {kindName(item.kind), dataMeaning(item.kind, 1), QString::number(item.data1),
                        dataMeaning(item.kind, 2), QString::number(item.data2)});
    // For kinds whose second value is a turn, that turn's date is appended in brackets.
    if (diplomacy::dealItemTurn(item.kind)) line += " " + turnText(item.data2);
    return line;
}

diplomacy::DiplomacyDocument* DiplomacyWindow::diplomacy() const {
    return slot_.as<DiplomacyDocument>();
}

// The party is the selected row of the list its radio button shows, typed race or leader; no row
// selected gives nullopt.
std::optional<Party> DiplomacyWindow::party(int side) const {
    const Side& s = sides_[side];
    const bool race = s.race->isChecked();
    const int row = race ? s.races->currentRow() : s.leaders->currentRow();
    if (row < 0) return std::nullopt;
    return Party{int32_t(race ? PartyType::Race : PartyType::Leader), row};
}

// Does nothing without a document. A refused edit is reported as a message and the lambda's
// results (such as a returned index) keep their initial values; any other exception passes
// through.
template <class F>
void DiplomacyWindow::edit(F&& f) {
    if (!diplomacy()) return;
    try {
        f();
    } catch (const edit::EditRefused& e) {
        context().diagnostics.message(e.what());
    }
}

// Diagnostics are attached before the document goes into the slot. The selection is cleared so
// that party rows and a deal index from the previous file do not carry over.
void DiplomacyWindow::setDocument(std::shared_ptr<DiplomacyDocument> doc) {
    doc->setDiagnostics(context().diagnostics);
    slot_.set(std::move(doc));
    clearSelection();
    refresh();
}

// The blockers stop each clear and add from calling refreshRelations. Without a scenario both
// lists stay empty, and the status label says so.
void DiplomacyWindow::fillPartyLists() {
    const CodePage cp = gameCodePage(context());
    for (Side& side : sides_) {
        const QSignalBlocker a(side.races), b(side.leaders);
        side.races->clear();
        side.leaders->clear();
        if (!scenario_) continue;
        for (const std::string& name : scenario_->races) side.races->addItem(fromGameText(cp, name));
        for (const std::string& name : scenario_->leaders) side.leaders->addItem(fromGameText(cp, name));
    }
    status_->setText(scenario_ ? SubstituteArgs(text(kScenarioIs, "Scenario: $1"),
                                                {QString::fromStdString(scenario_->path.string())})
                               : text(kNoScenario, "No scenario"));
}

// Rows go to -1 under blockers, so refreshRelations is not called per list; the caller refreshes
// afterwards.
void DiplomacyWindow::clearSelection() {
    for (Side& side : sides_) {
        const QSignalBlocker a(side.races), b(side.leaders);
        side.races->setCurrentRow(-1);
        side.leaders->setCurrentRow(-1);
    }
    currentDeal_ = -1;
    showDealEditor(false);
}

void DiplomacyWindow::documentChanged() {
    updateTitle();
    refresh();
}

void DiplomacyWindow::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    // The captions are in by now: the title of the language file is the one the file name joins.
    if (baseTitle_.isEmpty()) {
        baseTitle_ = windowTitle();
        updateTitle();
    }
}

// Does nothing until the first show has recorded baseTitle_. "[*]" is where Qt puts its
// unsaved-changes mark, which setWindowModified turns on from the document's dirty flag.
void DiplomacyWindow::updateTitle() {
    if (baseTitle_.isEmpty()) return;
    const DiplomacyDocument* doc = diplomacy();
    const QString file = doc && !doc->path().empty() ? pathText(doc->path().filename()) : QString();
    setWindowTitle(doc ? baseTitle_ + " - " + (file.isEmpty() ? text(kUntitled, "(new file)") : file) + "[*]"
                       : baseTitle_);
    setWindowModified(doc && doc->isDirty());
}

// An edit or an undo can remove the open deal; its editor is closed first so that refreshDeal
// never indexes past the deals.
void DiplomacyWindow::refresh() {
    if (!diplomacy()) return;
    if (currentDeal_ >= int(diplomacy()->data().deals.size())) {
        currentDeal_ = -1;
        showDealEditor(false);
    }
    refreshRelations();
    refreshDeals();
    refreshDeal();
}

// Both parties must be selected and differ. Side 0's panel shows the first party's relation
// towards the second, side 1's the reverse. With no stored relation the panel shows unticked boxes
// and zeros; refuseContact -1 means no refusal, so the number box is enabled only once a refusal
// is stored.
void DiplomacyWindow::refreshRelations() {
    filling_ = true;
    const auto a = party(0), b = party(1);
    const bool pair = a && b && !(*a == *b) && diplomacy();
    for (int s = 0; s < 2; ++s) {
        Side& side = sides_[s];
        const Relation* r = pair ? diplomacy()->relation(s == 0 ? *a : *b, s == 0 ? *b : *a) : nullptr;
        for (QWidget* w : std::initializer_list<QWidget*>{side.contact, side.refuse, side.weariness})
            w->setEnabled(pair);
        side.contact->setChecked(r && r->contact != 0);
        side.refuse->setChecked(r && r->refuseContact != -1);
        side.refuseValue->setEnabled(pair && r && r->refuseContact != -1);
        side.refuseValue->setValue(r && r->refuseContact != -1 ? r->refuseContact : 0);
        side.weariness->setValue(r ? r->warWeariness : 0);
    }
    addDeal_->setEnabled(pair);
    filling_ = false;
}

// The selected row is kept by position across the rebuild; when it is past the new end, nothing
// stays selected. Deals are listed first, then relations.
void DiplomacyWindow::refreshDeals() {
    const DiplomacyDocument* doc = diplomacy();
    if (!doc) return;
    const int keep = dealList_->currentRow();
    {
        const QSignalBlocker block(dealList_);
        dealList_->clear();
        const auto& deals = doc->data().deals;
        for (size_t i = 0; i < deals.size(); ++i) {
            const Deal& d = deals[i];
            QString line = SubstituteArgs(text(kDealLine, "$1 and $2: $3 items"),
                                          {partyText(d.a), partyText(d.b), QString::number(d.items.size())});
            // A leading item of kind -1 holds the deal's end turn in its second value, shown as a
            // date.
            if (!d.items.empty() && d.items.front().kind == -1)
                line += ", " + SubstituteArgs(text(kDealEnds, "ends $1"), {dateOf(d.items.front().data2)});
            auto* item = new QListWidgetItem(line, dealList_);
            item->setData(Qt::UserRole, int(i));
        }
        for (const Relation& r : doc->data().relations) {
            QStringList what;
            if (r.contact) what << text(kHasContact, "contact");
            if (r.refuseContact != -1)
                what << SubstituteArgs(text(kRefuses, "refuses contact ($1)"),
                                       {QString::number(r.refuseContact)});
            if (r.warWeariness)
                what << SubstituteArgs(text(kWeariness, "war weariness $1"),
                                       {QString::number(r.warWeariness)});
            // A relation with no contact, no refusal (-1) and no weariness is still listed, as
            // "nothing set".
            if (what.isEmpty()) what << text(kNothingSet, "nothing set");
            auto* item =
                new QListWidgetItem(SubstituteArgs(text(kRelationLine, "$1 towards $2: $3"),
                                                   {partyText(r.a), partyText(r.b), what.join(", ")}),
                                    dealList_);
            item->setData(Qt::UserRole, -1);
        }
        if (keep < dealList_->count()) dealList_->setCurrentRow(keep);
    }
    const QListWidgetItem* current = dealList_->currentItem();
    // Only deal rows can be deleted; relation rows carry -1.
    deleteDeal_->setEnabled(current && current->data(Qt::UserRole).toInt() >= 0);
}

// filling_ keeps the end turn's setValue from being committed. The item row is kept when still
// valid, otherwise the first item is selected, or none for an empty deal. refreshItemEditor runs
// after filling_ is cleared because it sets the flag itself.
void DiplomacyWindow::refreshDeal() {
    const DiplomacyDocument* doc = diplomacy();
    if (!doc || currentDeal_ < 0) return;
    filling_ = true;
    const Deal& d = doc->data().deals[size_t(currentDeal_)];
    dealEnd_->setValue(doc->dealEnd(currentDeal_));
    dealEndDate_->setText(turnText(doc->dealEnd(currentDeal_)));
    const int keep = dealItems_->currentRow();
    {
        const QSignalBlocker block(dealItems_);
        dealItems_->clear();
        for (const DealItem& item : d.items) dealItems_->addItem(itemText(item));
        dealItems_->setCurrentRow(keep >= 0 && keep < dealItems_->count() ? keep
                                                                          : (d.items.empty() ? -1 : 0));
    }
    filling_ = false;
    refreshItemEditor();
}

// The kind box is filled once with every known kind, its data being the kind number. A kind
// outside that range is appended under its number and stays in the box afterwards. With no item
// selected, the editor's fields and the delete button are disabled.
void DiplomacyWindow::refreshItemEditor() {
    const DiplomacyDocument* doc = diplomacy();
    const int row = dealItems_->currentRow();
    const bool have = doc && currentDeal_ >= 0 && row >= 0;
    for (QWidget* w : std::initializer_list<QWidget*>{itemKind_, data1_, data2_, deleteItem_})
        w->setEnabled(have);
    if (!have) return;
    filling_ = true;
    const DealItem& item = doc->data().deals[size_t(currentDeal_)].items[size_t(row)];
    if (itemKind_->count() == 0)
        for (int32_t k = diplomacy::kFirstDealItemKind; k <= diplomacy::kLastDealItemKind; ++k)
            itemKind_->addItem(kindName(k), k);
    int at = itemKind_->findData(item.kind);
    if (at < 0) {
        // A kind the file holds that has no name: listed under its number.
        itemKind_->addItem(kindName(item.kind), item.kind);
        at = itemKind_->count() - 1;
    }
    itemKind_->setCurrentIndex(at);
    data1Label_->setText(dataMeaning(item.kind, 1));
    data2Label_->setText(dataMeaning(item.kind, 2));
    data1_->setValue(item.data1);
    data2_->setValue(item.data2);
    data2Date_->setText(diplomacy::dealItemTurn(item.kind) ? turnText(item.data2) : QString());
    filling_ = false;
}

// Only values that differ from the stored relation are set, so ticking contact does not rewrite
// weariness. An unticked refusal box stores -1. refreshRelations afterwards shows what the
// document holds, also after a refusal.
void DiplomacyWindow::relationEdited(int s) {
    if (filling_) return;
    const auto a = party(0), b = party(1);
    if (!a || !b) return;
    const Party from = s == 0 ? *a : *b, to = s == 0 ? *b : *a;
    const Side& side = sides_[s];
    // Each edit replaces the relations: the relation is looked up again before every comparison.
    const auto stored = [&]() -> Relation {
        const Relation* r = diplomacy()->relation(from, to);
        return r ? *r : Relation{from, to};
    };
    edit([&] {
        if ((stored().contact != 0) != side.contact->isChecked())
            diplomacy()->setContact(from, to, side.contact->isChecked());
        const int32_t refuse = side.refuse->isChecked() ? int32_t(side.refuseValue->value()) : -1;
        if (stored().refuseContact != refuse) diplomacy()->setRefuseContact(from, to, refuse);
        if (stored().warWeariness != side.weariness->value())
            diplomacy()->setWarWeariness(from, to, side.weariness->value());
    });
    refreshRelations();
}

// The new deal's editor opens at once; nothing happens unless both parties are selected.
void DiplomacyWindow::addDeal() {
    const auto a = party(0), b = party(1);
    if (!a || !b) return;
    int deal = -1;
    edit([&] { deal = diplomacy()->addDeal(*a, *b); });
    if (deal >= 0) openDeal(deal);
}

void DiplomacyWindow::deleteDeal() {
    const QListWidgetItem* current = dealList_->currentItem();
    const int deal = current ? current->data(Qt::UserRole).toInt() : -1;
    if (deal >= 0) edit([&] { diplomacy()->removeDeal(deal); });
}

void DiplomacyWindow::selectParty(int side, const Party& p) {
    Side& s = sides_[side];
    QListWidget* list = p.type == int32_t(PartyType::Leader) ? s.leaders : s.races;
    // A party type that is neither race nor leader leaves the selection as it is. Checking the
    // radio switches the shown list through its toggled signal.
    if (p.type != int32_t(PartyType::Race) && p.type != int32_t(PartyType::Leader)) return;
    (p.type == int32_t(PartyType::Leader) ? s.lead : s.race)->setChecked(true);
    // A number the scenario lacks selects nothing.
    list->setCurrentRow(p.number >= 0 && p.number < list->count() ? p.number : -1);
}

void DiplomacyWindow::showDealEditor(bool on) {
    listPage_->setVisible(!on);
    dealPage_->setVisible(on);
}

// The deal's parties are selected first, so the relation panels show its pair. The item row is
// reset to -1 so that refreshDeal selects the first item.
void DiplomacyWindow::openDeal(int deal) {
    const Deal& d = diplomacy()->data().deals[size_t(deal)];
    selectParty(0, d.a);
    selectParty(1, d.b);
    currentDeal_ = deal;
    dealItems_->setCurrentRow(-1);
    showDealEditor(true);
    refreshDeal();
}

void DiplomacyWindow::commitDealEnd() {
    if (filling_ || currentDeal_ < 0) return;
    const int32_t turn = dealEnd_->value();
    edit([&] { diplomacy()->setDealEnd(currentDeal_, turn); });
}

void DiplomacyWindow::commitItem() {
    if (filling_ || currentDeal_ < 0) return;
    const int row = dealItems_->currentRow();
    if (row < 0) return;
    // The kind comes from the combo box's data, not from its row, so an appended unknown kind
    // keeps its number.
    const DealItem value{itemKind_->currentData().toInt(), int32_t(data1_->value()),
                         int32_t(data2_->value())};
    edit([&] { diplomacy()->setDealItem(currentDeal_, row, value); });
    // The document may keep other numbers than typed (a heading counts its items) or see no change
    // at all and not report back: the fields show what it holds either way.
    refreshItemEditor();
}

// interpretText makes each number box take text typed but not yet confirmed, so that commitDealEnd
// and commitItem store it before the deal page closes.
void DiplomacyWindow::backToDeals() {
    if (currentDeal_ >= 0) {
        // Typed numbers not yet confirmed are taken over too.
        dealEnd_->interpretText();
        data1_->interpretText();
        data2_->interpretText();
        commitDealEnd();
        commitItem();
    }
    currentDeal_ = -1;
    showDealEditor(false);
    refresh();
}

// `ask` is false when the caller has already asked before discarding changes. When opening fails
// the document open before stays. The remembered scenario is taken only when it still exists and
// is not the current one; if it cannot be loaded, the file still opens with the current names.
bool DiplomacyWindow::loadFile(const QString& path, bool ask) {
    if (ask && !confirmDiscard()) return false;
    log("Loading " + path);
    std::string error;
    auto doc = DiplomacyDocument::open(path.toStdString(), context().diagnostics, error);
    if (!doc) {
        log("Not loaded: " + QString::fromStdString(error));
        return false;
    }
    // Its names and dates from the scenario it was saved with, when that is still there.
    const QString named = rememberedScenario(doc->path());
    if (!named.isEmpty() && (!scenario_ || fullPath(scenario_->path) != named) && QFileInfo::exists(named)) {
        log("Parties named after " + named);
        takeScenario(named);
    }
    setDocument(std::shared_ptr<DiplomacyDocument>(std::move(doc)));
    return true;
}

void DiplomacyWindow::loadMenu() {
    // Asked before the dialog, so loadFile is told not to ask again.
    if (!confirmDiscard()) return;
    const auto path = openFileDialog(context(), this, kOpenDiplomacyText, diplomacyFilters());
    if (path) loadFile(*path, false);
}

// Asks only when the current document holds something: a path, unsaved changes, deals or
// relations. A new file needs a scenario; cancelling the dialog, or a scenario that does not load,
// keeps the old document.
void DiplomacyWindow::newFile() {
    DiplomacyDocument* doc = diplomacy();
    const bool open = doc && (!doc->path().empty() || doc->isDirty() || !doc->data().deals.empty() ||
                              !doc->data().relations.empty());
    if (open && context().diagnostics.ask(popup::kDiplomacyDiscard, {}, Buttons::YesNo) != Answer::Yes)
        return;
    const auto path = openFileDialog(context(), this, dialogtext::kOpenScenario, scenarioFilters());
    if (!path) return;
    log("New diplomacy data for " + *path);
    if (takeScenario(*path)) setDocument(std::make_shared<DiplomacyDocument>());
}

// scenario_ is replaced only when loading succeeds.
bool DiplomacyWindow::takeScenario(const QString& path) {
    const auto files = toolScenarioFiles(context());
    std::string error;
    auto loaded = diplomacy::loadScenario(filePath(path), *files, context().diagnostics, error);
    // A scenario that does not do leaves the one before and its document as they were.
    if (!loaded) {
        log("Scenario not taken: " + QString::fromStdString(error));
        return false;
    }
    scenario_ = std::move(loaded);
    fillPartyLists();
    return true;
}

// The party rows referred to the old lists, so the selection is cleared. The open deal is opened
// again when its index is still in range.
void DiplomacyWindow::scenarioMenu() {
    const auto path = openFileDialog(context(), this, dialogtext::kOpenScenario, scenarioFilters());
    if (!path) return;
    log("Parties named after " + *path);
    // The open file stays, deals and all; only the names and dates it is shown with change.
    if (!takeScenario(*path)) return;
    const int deal = currentDeal_;
    clearSelection();
    refresh();
    if (deal >= 0 && deal < int(diplomacy()->data().deals.size())) openDeal(deal);
}

// A file never saved goes to Save As. backToDeals stores pending fields and closes the deal editor
// before writing. The scenario pair is recorded only after a successful write.
bool DiplomacyWindow::save() {
    DiplomacyDocument* doc = diplomacy();
    if (!doc) return false;
    if (doc->path().empty()) return saveAs();
    backToDeals();
    if (!doc->save()) {
        context().diagnostics.message(doc->lastError());
        return false;
    }
    log("Saved " + QString::fromStdString(doc->path().string()));
    rememberScenario(doc->path());
    return true;
}

bool DiplomacyWindow::saveAs() {
    DiplomacyDocument* doc = diplomacy();
    if (!doc) return false;
    backToDeals();
    // Only the current file name is proposed, and "cdd" is the default extension.
    const QString proposed =
        doc->path().empty() ? QString() : QFileInfo(QString::fromStdString(doc->path().string())).fileName();
    const auto path =
        saveFileDialog(context(), this, kSaveDiplomacyText, diplomacyFilters(), proposed, "cdd");
    if (!path) return false;
    if (!doc->save(path->toStdString())) {
        context().diagnostics.message(doc->lastError());
        return false;
    }
    log("Saved " + *path);
    rememberScenario(doc->path());
    return true;
}

// The registry list is flat: file, scenario, file, scenario. The new pair goes first and older
// pairs for other files follow, any earlier pair for this file being dropped; for example, [x.cdd,
// s1, y.cdd, s2] with x.cdd saved against s3 becomes [x.cdd, s3, y.cdd, s2]. A trailing unpaired
// string is ignored. Nothing is written without a scenario or a path.
void DiplomacyWindow::rememberScenario(const std::filesystem::path& cdd) {
    if (!scenario_ || cdd.empty()) return;
    Registry& reg = context().registry;
    QStringList pairs, kept;
    reg.RegReadValue(RegRoot::CurrentUser, kVornKey, kScenariosValue, pairs);
    const QString file = fullPath(cdd);
    kept << file << fullPath(scenario_->path);
    for (int i = 0; i + 1 < pairs.size() && kept.size() < 2 * kScenariosKept; i += 2)
        if (pairs[i] != file) kept << pairs[i] << pairs[i + 1];
    reg.RegWriteValue(RegRoot::CurrentUser, kVornKey, kScenariosValue, kept);
}

// The first match is the latest, since rememberScenario puts the newest pair first; an unreadable
// value or no match gives an empty string.
QString DiplomacyWindow::rememberedScenario(const std::filesystem::path& cdd) const {
    QStringList pairs;
    if (!context().registry.RegReadValue(RegRoot::CurrentUser, kVornKey, kScenariosValue, pairs)) return {};
    const QString file = fullPath(cdd);
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i] == file) return pairs[i + 1];
    return {};
}

}  // namespace vorn
