/*
 * Provides a window that opens a scenario file, lists the records of each game section, and makes
 * a typed number of copies of the selected record, with an optional new name or civilopedia key
 * for the copies. The constructor builds the section frames and buttons, then the menus, then
 * attaches the shared document slot. documentChanged refreshes the window through refreshLists,
 * updateControls, updateTitle and redrawMap. The per-section widgets live in sections_, which the
 * lookup helpers search by SectionId. Map import and map removal edit the document and then save
 * it at once. Map export, starting positions and statistics only read the document, and the map,
 * section order and comparison windows are each made once and then reused.
 */
#include "tools/copy/copy_window.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <functional>
#include <tuple>

#include "app/lang/apply_language.h"
#include "app/lang/language.h"
#include "app/platform/registry.h"
#include "app/platform/settings.h"
#include "app/widgets/file_dialogs.h"
#include "app/widgets/map_view.h"
#include "app/widgets/pcx_view.h"
#include "app/widgets/record_models.h"
#include "app/widgets/text_codec.h"
#include "app/widgets/tool_files.h"
#include "tools/copy/compare_window.h"
#include "tools/copy/section_order_window.h"
#include "core/backup.h"
#include "core/input_file.h"
#include "core/vorn/pcx.h"
#include "edit/command.h"
#include "gamepaths/game_paths.h"
#include "savegame/default_rules.h"
#include "scenario/scenario_files.h"
#include "ops/copy/civ_pack.h"
#include "ops/copy/map_operations.h"
#include "ops/copy/map_statistics.h"
#include "ops/copy/start_positions.h"

namespace vorn::copytool {

namespace fs = std::filesystem;

namespace {

// Icon cells of the game's sheets: units_32.pcx 32x32 at (1+33c, 1+33r); buildings-small.pcx
// 32x32 at (33+33c, 33+33r), one row per building.
constexpr int kIconCell = 33;
// Cells are copied at this size and shown at twice it, which is why both icon labels are fixed at
// 64x64.
constexpr int kIconSize = 32;

// Entries of "SGESTRINGS" the map statistics use: a resource ($1 tiles, $2 name), the text between
// two resources, the text before the last.
constexpr int kResourceEntryText = 5;
constexpr int kResourceBetweenText = 6;
constexpr int kResourceLastText = 7;

// Entries of "BICSTATUS" beyond the four kinds of file.
constexpr int kReadingScenario = 4;
constexpr int kWritingScenario = 6;

// Entries of "CTSTRINGS".
constexpr int kRenameText = 0;
constexpr int kChangeKeyText = 1;
constexpr int kCopiesMadeText = 2;
constexpr int kCivExportedText = 3;
constexpr int kCivImportedText = 4;

// Entries of "COMMONDIALOGS" of the civilization packs: the files' type, the save and open titles.
constexpr int kCivPackFiles = 23;
constexpr int kExportCivPack = 24;
constexpr int kImportCivPack = 25;
// The export and import dialogs share this one filter, so a pack written by export is offered by
// the import dialog.
const QList<FileFilter> kCivPackFilter{{kCivPackFiles, "*.civ"}};

// Whole numbers from 0 to the most copies one copy makes; anything else cannot be typed.
class CountValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Returning Invalid rather than Intermediate makes the box refuse the keystroke outright. An
    // empty box is accepted and later read as no copies. Example: "12" passes when kMaxCopies is
    // at least 12, while "-3" and "1e2" fail the digit check.
    State validate(QString& input, int&) const override {
        if (input.isEmpty()) return Acceptable;
        bool ok = false;
        const int n = input.toInt(&ok);
        // The digit check rejects signs and any other character that toInt might still turn into a
        // number.
        const bool digits = std::all_of(input.begin(), input.end(), [](QChar c) { return c.isDigit(); });
        return digits && ok && n <= kMaxCopies ? Acceptable : Invalid;
    }
};

// Both sides are wrapped in semicolons so that only whole items match, ignoring case. Example: for
// the tag "Untested;Disabled", the item "Disabled" is found as ";Disabled;" inside
// ";Untested;Disabled;", but "Test" cannot match inside "Untested".
bool tagHas(const QString& tag, const char* item) {
    return (';' + tag + ';').contains(QStringLiteral(";%1;").arg(QLatin1String(item)), Qt::CaseInsensitive);
}

// Returns an empty pixmap when the sheet did not load or the 32x32 cell would run past its edge. A
// record past the sheet's last row therefore shows no icon rather than a clipped one. A cell that
// is found is scaled to 64x64.
QPixmap iconCell(const QImage& sheet, int x, int y) {
    if (sheet.isNull() || x < 0 || y < 0 || x + kIconSize > sheet.width() || y + kIconSize > sheet.height())
        return {};
    return QPixmap::fromImage(sheet.copy(x, y, kIconSize, kIconSize)).scaled(2 * kIconSize, 2 * kIconSize);
}

// The window's map options: the two flags of the world map and the removal of goody huts, each an
// edit of the scenario; nothing is written here.
class MapOptionsDialog : public QDialog {
public:
    // The check boxes start from the scenario's current flags. The goody-hut button is enabled
    // only while goodyHutCount reports at least one hut.
    MapOptionsDialog(const ToolContext& context, CopyDocument& doc, QWidget* parent) : QDialog(parent), doc_(doc) {
        setObjectName("frmMapOptions");
        setWindowTitle("VORN - Map options");
        auto* layout = new QVBoxLayout(this);
        round_ = new QCheckBox("&Round world", this);
        round_->setObjectName("chkRoundWorld");
        polar_ = new QCheckBox("&Polar ice caps", this);
        polar_->setObjectName("chkPolarIce");
        layout->addWidget(round_);
        layout->addWidget(polar_);
        auto* buttons = new QHBoxLayout;
        auto* huts = new QPushButton("Remove &goody huts", this);
        huts->setObjectName("cmdRemoveHuts");
        auto* save = new QPushButton("&Set", this);
        save->setObjectName("cmdSave");
        auto* close = new QPushButton("&Close", this);
        close->setObjectName("cmdClose");
        buttons->addWidget(huts);
        buttons->addWidget(save);
        buttons->addWidget(close);
        layout->addLayout(buttons);
        ApplyLanguage(this, {}, langflags::kAll, "MAPOPTIONOVERRIDE", context.language);

        const MapFlags flags = vorn::mapFlags(doc.model());
        round_->setChecked(flags.roundWorld);
        polar_->setChecked(flags.polarIce);
        huts->setEnabled(goodyHutCount(doc.model()) > 0);
        connect(save, &QPushButton::clicked, this, [this] { setFlags(); });
        // Once the huts are removed none remain, so the button is disabled. setFlags then applies
        // any check-box change not yet set, so one click can make both edits.
        connect(huts, &QPushButton::clicked, this, [this, huts] {
            doc_.apply(removeGoodyHuts(doc_.model()));
            huts->setEnabled(false);
            setFlags();
        });
        // Close only accepts the dialog, so ticks not yet applied with Set are left out of the
        // document.
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
    }

private:
    // Compares the wanted flags with the model's and applies an edit only when at least one
    // differs. Pressing Set with nothing changed therefore adds no edit to the document.
    void setFlags() {
        const MapFlags wanted{round_->isChecked(), polar_->isChecked()};
        const MapFlags now = vorn::mapFlags(doc_.model());
        if (wanted.roundWorld != now.roundWorld || wanted.polarIce != now.polarIce)
            doc_.apply(setMapFlags(doc_.model(), wanted));
    }

    // Only mapOptions makes this dialog, on the stack, and runs it modally while it holds the same
    // document pointer.
    CopyDocument& doc_;
    QCheckBox* round_;
    QCheckBox* polar_;
};

}  // namespace

// The base window is given the caption section, the log category and the controls whose text this
// window writes itself, so applying the language file leaves those controls alone.
CopyWindow::CopyWindow(const ToolContext& context, QWidget* parent)
    : ToolWindow(context,
                 [] {
                     ToolWindowInfo i;
                     i.captionSection = "CTOVERRIDE";
                     i.category = LogCategory::CopyTool;
                     // Texts the window writes itself.
                     i.excludedControls = {"lblSelectedIndex", "lblBICStatus", "picBLDGIcon", "picUnitIcon",
                                           // Captions of "CTSTRINGS": the name and key boxes
                                           // beyond the first two.
                                           "chkBLDGRename", "chkTECHRename", "chkTECHChangeID",
                                           "chkRACERename", "chkRACEChangeID", "chkUnitChangeID"};
                     return i;
                 }(),
                 parent),
      codePage_(gameCodePage(context)) {
    setObjectName("frmZelt");
    setWindowTitle("VORN - Zelt");
    log("Loading...");
    files_ = toolScenarioFiles(context);
    // Default rules serve files that have a map but no rules: defaultRules passes them to map
    // import, statistics and drawing.
    rules_ =
        std::make_unique<CachedDefaultRules>(*files_, &context.registry.gamePaths(), &context.diagnostics);
    buildControls();
    buildMenus();
    // Attached last, because documentChanged, updateControls and refreshLists use the section
    // widgets, buttons and menu actions without null checks.
    setDocumentSlot(&context.scenario);
}

CopyWindow::~CopyWindow() {
    cutControlsOff();
}

// Builds one frame holding its list and a validated count box, stores the widgets in sections_,
// and returns the frame for the grid. The frame's tag is both its language-file tag and the source
// of the hidden flag. A tag containing "Disabled" hides the frame and marks the section hidden,
// and copySelected, showRecord and the comparison's list check all skip hidden sections.
QGroupBox* CopyWindow::addSection(QWidget* parent, SectionId id, const char* tag, const QString& caption,
                                  const char* listName, const char* countName, const char* frameTag) {
    Section s{id};
    // Made in the section order: the language file's frame captions follow it.
    s.frame = new QGroupBox(caption, parent);
    s.frame->setObjectName(QStringLiteral("fra%1").arg(QLatin1String(tag)));
    s.frame->setProperty("tag", QString::fromLatin1(frameTag));
    auto* layout = new QVBoxLayout(s.frame);
    s.list = new QListWidget(s.frame);
    s.list->setObjectName(listName);
    layout->addWidget(s.list, 1);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel("# to Add", s.frame);
    label->setObjectName(QStringLiteral("lbl%1Add").arg(QLatin1String(tag)));
    // Every frame's label is the same text of the language file.
    label->setProperty("tag", "OR0");
    s.count = new QLineEdit(s.frame);
    s.count->setObjectName(countName);
    s.count->setValidator(new CountValidator(s.count));
    s.count->setMaximumWidth(80);
    label->setBuddy(s.count);
    row->addWidget(label);
    row->addWidget(s.count);
    row->addStretch();
    layout->addLayout(row);
    s.hidden = tagHas(s.frame->property("tag").toString(), "Disabled");
    s.frame->setVisible(!s.hidden);
    // Any row change, whether by click, key or showRecord, refreshes the icon and the index label.
    // refreshLists blocks this signal while it refills a list and calls showSelected itself.
    connect(s.list, &QListWidget::currentRowChanged, this, [this, id] { showSelected(id); });
    // The copy stored here is the one the rest of the window reads. buildControls later fills its
    // name and key boxes through the stored element, not through s.
    sections_.push_back(s);
    return s.frame;
}

// Creates every section frame, adds the extra name, key and icon controls to the frames that use
// them, lays the frames out in the grid, adds the status row and buttons, sets the Tab order, and
// wires the buttons to their methods.
void CopyWindow::buildControls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    auto* grid = new QGridLayout;
    outer->addLayout(grid, 1);

    // In the order of the game's sections; the hidden ones are copied by nothing.
    QGroupBox* expr = addSection(central, SectionId::EXPR, "EXPR", "Experence level", "lstEXPR", "txtEXPRAdd", "Untested;Disabled");
    QGroupBox* ctzn = addSection(central, SectionId::CTZN, "CTZN", "Citizens", "lstCTZN", "txtCTZNAdd", "");
    QGroupBox* good = addSection(central, SectionId::GOOD, "GOOD", "Resources", "lstGOOD", "txtGOODAdd", "");
    QGroupBox* terr = addSection(central, SectionId::TERR, "TERR", "Terrains", "lstTERR", "txtTERRAdd", "Disabled");
    QGroupBox* eras = addSection(central, SectionId::ERAS, "ERAS", "Eras", "lstERAS", "txtERASAdd", "Untested;Disabled");
    QGroupBox* bldg = addSection(central, SectionId::BLDG, "BLDG", "Improvements/Wonders", "lstBLDG", "txtBLDGAdd", "");
    QGroupBox* tech = addSection(central, SectionId::TECH, "TECH", "Technologies", "lstTECH", "txtTECHAdd", "");
    QGroupBox* race = addSection(central, SectionId::RACE, "RACE", "Civilizations", "lstRACE", "txtRACEAdd", "");
    QGroupBox* wsiz = addSection(central, SectionId::WSIZ, "WSIZ", "World Sizes", "lstWSIZ", "txtWSIZAdd", "Disabled");
    // The units section is found everywhere by SectionId::PRTO, even though its tag and object
    // names say UNITS.
    QGroupBox* prto = addSection(central, SectionId::PRTO, "UNITS", "Units", "lstUNITS", "txtAdd", "");

    // Buildings: a new civilopedia key for the copies, and the building's icon.
    {
        // The cast holds because addSection gave every frame a QVBoxLayout. These widgets go below
        // the list and the count row.
        auto* layout = static_cast<QVBoxLayout*>(bldg->layout());
        chkBLDGChangeID_ = new QCheckBox("Change Civilopedia Entry to", bldg);
        chkBLDGChangeID_->setObjectName("chkBLDGChangeID");
        txtBLDGID_ = new QLineEdit(bldg);
        txtBLDGID_->setObjectName("txtBLDGID");
        txtBLDGID_->setEnabled(false);
        picBLDGIcon_ = new QLabel(bldg);
        picBLDGIcon_->setObjectName("picBLDGIcon");
        picBLDGIcon_->setFixedSize(2 * kIconSize, 2 * kIconSize);
        layout->addWidget(chkBLDGChangeID_);
        layout->addWidget(txtBLDGID_);
        layout->addWidget(picBLDGIcon_);
        // The text box can be used only while its box is ticked, and copySelected reads the text
        // only while the box is ticked.
        connect(chkBLDGChangeID_, &QCheckBox::toggled, txtBLDGID_, &QLineEdit::setEnabled);
    }
    // Units: a new name for the copies (and their art folders), and the unit's icon.
    {
        auto* layout = static_cast<QVBoxLayout*>(prto->layout());
        chkRenameUnits_ = new QCheckBox("Rename the copied units to", prto);
        chkRenameUnits_->setObjectName("chkRenameUnits");
        txtUnitRename_ = new QLineEdit(prto);
        txtUnitRename_->setObjectName("txtUnitRename");
        txtUnitRename_->setEnabled(false);
        picUnitIcon_ = new QLabel(prto);
        picUnitIcon_->setObjectName("picUnitIcon");
        picUnitIcon_->setFixedSize(2 * kIconSize, 2 * kIconSize);
        layout->addWidget(chkRenameUnits_);
        layout->addWidget(txtUnitRename_);
        layout->addWidget(picUnitIcon_);
        connect(chkRenameUnits_, &QCheckBox::toggled, txtUnitRename_, &QLineEdit::setEnabled);
    }

    // A new name and key for the copies of the other kinds (made after the two above, whose
    // captions the language file numbers).
    for (Section& s : sections_) {
        // Buildings already have a key box, so they get only a rename pair, and units get the
        // reverse. Technologies and civilizations get both, the name pair before the key pair. The
        // other sections get neither; resetCopyBoxes and copySelected skip their null pointers.
        if (s.id == SectionId::BLDG) {
            s.keyCheck = chkBLDGChangeID_;
            s.keyField = txtBLDGID_;
            std::tie(s.renameCheck, s.renameField) =
                addNameBox(s.id, "chkBLDGRename", "txtBLDGRename", kRenameText, "Rename the copies to");
        } else if (s.id == SectionId::PRTO) {
            s.renameCheck = chkRenameUnits_;
            s.renameField = txtUnitRename_;
            std::tie(s.keyCheck, s.keyField) = addNameBox(s.id, "chkUnitChangeID", "txtUnitID",
                                                          kChangeKeyText, "Change Civilopedia Entry to");
        } else if (s.id == SectionId::TECH || s.id == SectionId::RACE) {
            const QString tag = s.id == SectionId::TECH ? "TECH" : "RACE";
            std::tie(s.renameCheck, s.renameField) = addNameBox(
                s.id, "chk" + tag + "Rename", "txt" + tag + "Rename", kRenameText, "Rename the copies to");
            std::tie(s.keyCheck, s.keyField) = addNameBox(s.id, "chk" + tag + "ChangeID", "txt" + tag + "ID",
                                                          kChangeKeyText, "Change Civilopedia Entry to");
        }
    }

    // Four columns: buildings, units, technologies over civilizations, citizens over resources.
    grid->addWidget(bldg, 0, 0, 2, 1);
    grid->addWidget(prto, 0, 1, 2, 1);
    grid->addWidget(tech, 0, 2);
    grid->addWidget(race, 1, 2);
    grid->addWidget(ctzn, 0, 3);
    grid->addWidget(good, 1, 3);
    // The four frames whose tags contain "Disabled" are invisible, so stacking them in one cell
    // takes no room.
    for (QGroupBox* hidden : {expr, terr, eras, wsiz}) grid->addWidget(hidden, 2, 0);
    for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);

    auto* status = new QHBoxLayout;
    lblSelectedIndex_ = new QLabel(central);
    lblSelectedIndex_->setObjectName("lblSelectedIndex");
    lblBICStatus_ = new QLabel(central);
    lblBICStatus_->setObjectName("lblBICStatus");
    lblBICStatus_->setFrameShape(QFrame::StyledPanel);
    // Routes presses on the status label to eventFilter, which opens the map menu there.
    lblBICStatus_->installEventFilter(this);
    status->addWidget(lblSelectedIndex_, 1);
    status->addWidget(lblBICStatus_);
    outer->addLayout(status);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, central);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    cmdLoad_ = button("cmdLoad", "Se&lect Scenario file");
    cmdUnitCopy_ = button("cmdUnitCopy", "&Copy");
    cmdSave_ = button("cmdSave", "&Save");
    buttons->addStretch();
    cmdMapOptions_ = button("cmdMapOptions", "Map &options");
    cmdGenerateCPF_ = button("cmdGenerateCPF", "Starting &positions");
    cmdMapStats_ = button("cmdMapStats", "Map stat&istics");
    // Made after the others, as the language file's captions go by the order the buttons are made
    // in, and shown beside Save.
    cmdExportTool_ = button("cmdExportTool", "E&xport civilization");
    cmdImportTool_ = button("cmdImportTool", "Import ci&vilization");
    // Each button is moved to index 3, just after Save. Import is moved first, then export, giving
    // the row Load, Copy, Save, Export, Import, stretch, Map options, Starting positions, Map
    // statistics.
    for (QPushButton* b : {cmdImportTool_, cmdExportTool_}) {
        buttons->removeWidget(b);
        buttons->insertWidget(3, b);
    }
    outer->addLayout(buttons);

    // Tab goes through the frames as they stand, each from its list down, then along the buttons.
    QList<QWidget*> order;
    // Walks the layouts depth first. A widget that takes Tab focus is added to the order;
    // otherwise a nested layout is walked. A widget without Tab focus is not entered.
    // std::function is used because the lambda calls itself.
    const std::function<void(QLayout*)> walk = [&](QLayout* layout) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (QWidget* w = item->widget(); w && (w->focusPolicy() & Qt::TabFocus))
                order << w;
            else if (item->layout())
                walk(item->layout());
        }
    };
    // Follows the on-screen columns left to right and top to bottom, then the invisible frames,
    // and finally the button row.
    for (QGroupBox* f : {bldg, prto, tech, race, ctzn, good, expr, terr, eras, wsiz}) walk(f->layout());
    walk(buttons);
    // Chains each widget to the next, so Tab moves through them in the order collected.
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

    connect(cmdLoad_, &QPushButton::clicked, this, [this] { chooseScenario(); });
    connect(cmdUnitCopy_, &QPushButton::clicked, this, [this] { copySelected(); });
    connect(cmdSave_, &QPushButton::clicked, this, [this] { save(); });
    connect(cmdMapOptions_, &QPushButton::clicked, this, [this] { mapOptions(); });
    connect(cmdGenerateCPF_, &QPushButton::clicked, this, [this] { generateCpf(); });
    connect(cmdMapStats_, &QPushButton::clicked, this, [this] { mapStatistics(); });
    connect(cmdExportTool_, &QPushButton::clicked, this, [this] { exportCivilization(); });
    connect(cmdImportTool_, &QPushButton::clicked, this, [this] { importCivilization(); });
}

void CopyWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    mnuLoad_ = menuAction(file, "mnuLoad", "&Load...", QKeySequence::Open);
    mnuSave_ = menuAction(file, "mnuSave", "&Save", QKeySequence::Save);
    mnuSaveAs_ = menuAction(file, "mnuSaveAs", "Save &As...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    file->addSeparator();
    mnuExit_ = menuAction(file, "mnuExit", "E&xit");
    menuBar()->addMenu(editMenu());
    // The map menu is also the pop-up of the status label.
    mapMenu_ = menuBar()->addMenu("&Map");
    mapMenu_->setObjectName("mnuMapPopup");
    mnuMapExport_ = menuAction(mapMenu_, "mnuMapExport", "&Export Map");
    mnuMapImport_ = menuAction(mapMenu_, "mnuMapImport", "&Import Map");
    mnuMapRemove_ = menuAction(mapMenu_, "mnuMapRemove", "&Remove Map");
    mapMenu_->addSeparator()->setObjectName("mnuSep2");
    mnuDrawMap_ = menuAction(mapMenu_, "mnuDrawMap", "Open Map in window.");

    // The program's other windows, where this build has them.
    QMenu* tools = menuBar()->addMenu("&Tools");
    tools->setObjectName("mnuTools");
    const ToolContext::ShellLinks& shell = context().shell;
    // Each entry is shown only when the shell provides both callbacks and hasTool reports the tool
    // for its id.
    for (const auto& [name, text, id] : {std::tuple{"mnuSaveEdit", "&Saved-game editor", ToolId::SaveGameEditor},
                                         std::tuple{"mnuPediaEdit", "&Civilopedia editor", ToolId::PediaEditor}}) {
        QAction* a = menuAction(tools, name, text);
        a->setVisible(shell.hasTool && shell.openTool && shell.hasTool(id));
        connect(a, &QAction::triggered, this, [this, id] { context().shell.openTool(id); });
    }
    // Windows of this tool's own over the open scenario.
    mnuBICOrder_ = menuAction(tools, "mnuBICOrder", "Section &order...");
    mnuBICcompare_ = menuAction(tools, "mnuBICcompare", "Scenario co&mparison...");
    connect(mnuBICOrder_, &QAction::triggered, this, [this] { showSectionOrder(); });
    connect(mnuBICcompare_, &QAction::triggered, this, [this] { showComparison(); });
    // The setting may have changed in the settings window since the last scenario came.
    connect(tools, &QMenu::aboutToShow, this, [this] { updateControls(); });
    tools->addSeparator();
    QAction* settings = menuAction(tools, "mnuSettings", "S&ettings...");
    // Settings and About are shown only when the shell provides the matching callback.
    settings->setVisible(bool(shell.showSettings));
    connect(settings, &QAction::triggered, this, [this] { context().shell.showSettings(this); });
    QAction* about = menuAction(tools, "mnuAbout", "&About...");
    about->setVisible(bool(shell.showAbout));
    connect(about, &QAction::triggered, this, [this] { context().shell.showAbout(this); });

    connect(mnuLoad_, &QAction::triggered, this, [this] { chooseScenario(); });
    connect(mnuSave_, &QAction::triggered, this, [this] { save(); });
    connect(mnuSaveAs_, &QAction::triggered, this, [this] { saveAs(); });
    connect(mnuExit_, &QAction::triggered, this, &QWidget::close);
    connect(mnuMapExport_, &QAction::triggered, this, [this] { exportMap(); });
    connect(mnuMapImport_, &QAction::triggered, this, [this] { importMap(); });
    connect(mnuMapRemove_, &QAction::triggered, this, [this] { removeMap(); });
    connect(mnuDrawMap_, &QAction::triggered, this, [this] { drawMap(); });
}

// Makes a tick box with its CTSTRINGS caption (or the English fallback) and a disabled text box,
// and inserts both into the section's frame. For buildings they go just above the key box. For
// units they go before the last item, the icon label. Example: the unit layout holds the list, the
// count row, the rename box, the rename field and the icon (5 items), so at is 4 and the icon
// moves to 6. For technologies and civilizations they go at the end, so a second call places the
// key after the name.
std::pair<QCheckBox*, QLineEdit*> CopyWindow::addNameBox(SectionId id, const QString& checkName,
                                                         const QString& fieldName, int text,
                                                         const QString& fallback) {
    // Only ids that addSection created are passed here, so frame finds a box.
    QGroupBox* box = frame(id);
    auto* check = new QCheckBox(ctString(text, fallback), box);
    check->setObjectName(checkName);
    auto* field = new QLineEdit(box);
    field->setObjectName(fieldName);
    field->setEnabled(false);
    // Below the list and the number, above the frame's picture; a name before a key.
    auto* layout = static_cast<QVBoxLayout*>(box->layout());
    const int at = id == SectionId::BLDG   ? layout->indexOf(chkBLDGChangeID_)
                   : id == SectionId::PRTO ? layout->count() - 1
                                           : layout->count();
    layout->insertWidget(at, check);
    layout->insertWidget(at + 1, field);
    connect(check, &QCheckBox::toggled, field, &QLineEdit::setEnabled);
    return {check, field};
}

// Unticking a box also disables its text box through the toggled connection. Sections without name
// or key boxes hold nulls, which are skipped.
void CopyWindow::resetCopyBoxes() {
    for (Section& s : sections_) {
        s.count->clear();
        for (QCheckBox* c : {s.renameCheck, s.keyCheck})
            if (c) c->setChecked(false);
        for (QLineEdit* f : {s.renameField, s.keyField})
            if (f) f->clear();
    }
}

// An empty string from the language file also falls back to the English text, so a caption is
// never left blank.
QString CopyWindow::ctString(int n, const QString& fallback) const {
    const QString text =
        context().language.GetString(context().language.FindSection("CTSTRINGS"), n, fallback, true);
    return text.isEmpty() ? fallback : text;
}

// Linear search that returns the first section with the id, or null. The pointer stays valid while
// sections_ is not changed, and only addSection adds to it.
const CopyWindow::Section* CopyWindow::section(SectionId id) const {
    for (const Section& s : sections_)
        if (s.id == id) return &s;
    return nullptr;
}

QGroupBox* CopyWindow::frame(SectionId id) const {
    const Section* s = section(id);
    return s ? s->frame : nullptr;
}

QListWidget* CopyWindow::list(SectionId id) const {
    const Section* s = section(id);
    return s ? s->list : nullptr;
}

QLineEdit* CopyWindow::countField(SectionId id) const {
    const Section* s = section(id);
    return s ? s->count : nullptr;
}

MapView* CopyWindow::mapWindow() const {
    return mapWindow_;
}

CopyDocument* CopyWindow::copyDocument() const {
    return documentSlot() ? documentSlot()->as<CopyDocument>() : nullptr;
}

// Falls back in the same way as ctString, but reads from the BICSTATUS section.
QString CopyWindow::bicStatus(int n, const QString& fallback) const {
    const QString text = context().language.GetString(context().language.FindSection("BICSTATUS"), n, fallback, true);
    return text.isEmpty() ? fallback : text;
}

// baseTitle_ is empty only until the first show, so the base caption is recorded once. updateTitle
// does nothing before that happens.
void CopyWindow::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    if (baseTitle_.isEmpty()) {
        baseTitle_ = windowTitle();
        updateTitle();
        // Opened by its switch, the window was waited for behind the splash.
        if (context().shell.closeSplash) context().shell.closeSplash();
    }
}

// "[*]" is where Qt shows the modified mark while setWindowModified is true, here while the
// document is dirty. Example: the base "VORN - Zelt" and the file a.biq give "VORN - Zelt -
// a.biq[*]".
void CopyWindow::updateTitle() {
    if (baseTitle_.isEmpty()) return;
    const CopyDocument* doc = copyDocument();
    setWindowTitle(doc ? baseTitle_ + " - " + pathText(doc->path().filename()) + "[*]" : baseTitle_);
    setWindowModified(doc && doc->isDirty());
}

// Only a press on the status label while a document is open is consumed; it pops the map menu up
// just below the label. Every other event goes to the base class.
bool CopyWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblBICStatus_ && event->type() == QEvent::MouseButtonPress && copyDocument()) {
        mapMenu_->popup(lblBICStatus_->mapToGlobal(QPoint(0, lblBICStatus_->height())));
        return true;
    }
    return ToolWindow::eventFilter(watched, event);
}

void CopyWindow::documentChanged() {
    // Another scenario in the slot (loaded here or by another tool): its own icon sheets, and
    // nothing typed for the last one.
    const bool another = copyDocument() != iconsFor_;
    if (another) {
        loadIcons();
        resetCopyBoxes();
        // What was chosen in the last scenario says nothing of this one.
        lblSelectedIndex_->clear();
        // Clearing here means refreshLists sees row -1 and selects row 0, rather than reusing the
        // row number from the last scenario.
        for (Section& s : sections_) {
            QSignalBlocker block(s.list);
            s.list->clear();
        }
    }
    refreshLists();
    updateControls();
    updateTitle();
    redrawMap();
}

// Rebuilds every list from the model, keeping each list's current row by number, clamped to the
// new length. Example: row 7 in a list now 5 long becomes 4, and -1 becomes 0. A list stays empty
// with no document, an invalid section, or a file without rules. Each item stores its record index
// in UserRole, and for units that index differs from the row.
void CopyWindow::refreshLists() {
    CopyDocument* doc = copyDocument();
    for (Section& s : sections_) {
        const int row = s.list->currentRow();
        QSignalBlocker block(s.list);
        s.list->clear();
        const BicSection* sec = doc ? doc->model().section(s.id) : nullptr;
        if (!sec || !sec->isValid() || !(doc->model().Sections() & kRulesPresent)) continue;
        const QStringList names = recordNames(*sec, codePage_);
        for (int i = 0; i < names.size(); ++i) {
            // Only the primary entry of each unit: its strategy entries follow all primaries.
            if (s.id == SectionId::PRTO && doc->model().PRTOS().Item(i).SameAs != -1) continue;
            auto* item = new QListWidgetItem(names[i], s.list);
            item->setData(Qt::UserRole, i);
        }
        if (s.list->count() > 0) s.list->setCurrentRow(std::clamp(row, 0, s.list->count() - 1));
    }
    // Called directly because the lists' signals were blocked while they were filled.
    showSelected(SectionId::BLDG);
    showSelected(SectionId::PRTO);
}

// Enables controls from the file's contents. kRulesPresent gates the section frames, Copy, map
// import and section order. hasMap gates the other map actions and the map buttons. Save needs
// only an open document. A frame tagged "Untested" also needs the UntestedFeatures setting.
void CopyWindow::updateControls() {
    CopyDocument* doc = copyDocument();
    const uint32_t sections = doc ? doc->model().Sections() : 0;
    const bool rules = sections & kRulesPresent;
    const bool map = doc && doc->model().hasMap();
    for (Section& s : sections_) {
        bool on = rules;
        if (tagHas(s.frame->property("tag").toString(), "Untested")) on = on && context().settings.UntestedFeatures;
        s.frame->setEnabled(on);
    }
    cmdUnitCopy_->setEnabled(rules);
    const BicSection* races = doc ? doc->model().section(SectionId::RACE) : nullptr;
    const bool civs = races && races->isValid();
    // Export needs at least one civilization to pick; import needs only a valid civilization
    // section.
    cmdExportTool_->setEnabled(civs && races->Count() > 0);
    cmdImportTool_->setEnabled(civs);
    // A file without rules still has a map to save after the map options.
    cmdSave_->setEnabled(doc != nullptr);
    mnuSave_->setEnabled(doc != nullptr);
    mnuSaveAs_->setEnabled(doc != nullptr);
    cmdMapStats_->setEnabled(map);
    cmdGenerateCPF_->setEnabled(map);
    cmdMapOptions_->setEnabled(map);
    mnuMapRemove_->setEnabled(map);
    mnuMapImport_->setEnabled(rules);
    mnuMapExport_->setEnabled(map);
    mnuDrawMap_->setEnabled(map);
    mnuBICOrder_->setEnabled(rules);
    // The comparison reads its files itself: it needs no scenario open here.
    mnuBICcompare_->setEnabled(true);
    // The low two bits of Sections() pick both the BICSTATUS entry and the English fallback.
    // Example: a value of 1 gives entry 1 with the fallback "Rules only".
    lblBICStatus_->setText(doc ? bicStatus(int(sections & 3), QStringList{"No rules and no map", "Rules only",
                                                                           "Map only", "Rules and map"}[sections & 3])
                               : QString());
}

// For buildings, the icon row is the record index. Example: record 2 is read at (33, 33+66) = (33,
// 99). For units, the record's icon number runs row by row across as many 33-pixel columns as fit
// the sheet. Example: a sheet 462 wide has 14 columns, so icon 20 is column 6, row 1, read at
// (199, 34).
void CopyWindow::showSelected(SectionId id) {
    const Section* s = section(id);
    if (!s) return;
    const QListWidgetItem* item = s->list->currentItem();
    const int index = item ? item->data(Qt::UserRole).toInt() : -1;
    CopyDocument* doc = copyDocument();
    if (id == SectionId::BLDG) {
        picBLDGIcon_->setPixmap(index < 0 ? QPixmap() : iconCell(buildingIcons_, kIconCell, kIconCell + kIconCell * index));
    } else if (id == SectionId::PRTO) {
        QPixmap icon;
        if (index >= 0 && doc && !unitIcons_.isNull()) {
            const int columns = unitIcons_.width() / kIconCell;
            const int n = doc->model().PRTOS().Item(index).icon;
            if (columns > 0 && n >= 0) icon = iconCell(unitIcons_, 1 + kIconCell * (n % columns), 1 + kIconCell * (n / columns));
        }
        picUnitIcon_->setPixmap(icon);
    }
    // The label changes only while the list has focus, so selections made by refreshLists leave it
    // alone. The index is printed in hex: record 26 shows as "name (0x1A)".
    if (index >= 0 && s->list->hasFocus())
        lblSelectedIndex_->setText(QStringLiteral("%1 (0x%2)").arg(item->text(), QString::number(index, 16).toUpper()));
}

// With no document the roots stay empty, so findScenarioFile has nowhere to search.
GameTree CopyWindow::gameTree() const {
    GameTree tree;
    if (const CopyDocument* doc = copyDocument()) tree.roots = scenarioRoots(doc->model(), doc->path(), GameFolders::installed(context().registry.gamePaths()));
    tree.editedAt = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
    return tree;
}

// Both sheets are dropped, and iconsFor_ is set, before any early return, so a closed document
// keeps no icons. Only a missing unit sheet is reported, and only when there were folders to
// search. A sheet that fails to read simply yields an empty image.
void CopyWindow::loadIcons() {
    unitIcons_ = QImage();
    buildingIcons_ = QImage();
    const CopyDocument* doc = copyDocument();
    iconsFor_ = doc;
    if (!doc) return;
    const GameTree tree = gameTree();
    const auto sheet = [&](const char* gamePath, bool tell) {
        log(QStringLiteral("Finding scenario file: %1").arg(QLatin1String(gamePath)));
        const fs::path found = findScenarioFile(tree.roots, gamePath);
        if (found.empty()) {
            if (tell && !tree.roots.empty()) context().diagnostics.popup(132, {gamePath});
            return QImage();
        }
        log("Loading: " + pathText(found));
        companion::PcxImage image;
        if (companion::PcxImage::read(found, image) != companion::PcxResult::Ok) return QImage();
        // The sheets' magenta is the see-through colour.
        QImage picture = pcxToQImage(image);
        QList<QRgb> colours = picture.colorTable();
        // Only the colour table is changed, so every pixel using that entry turns clear. An image
        // without a colour table is left as it is.
        for (QRgb& c : colours)
            if (qRed(c) == 255 && qGreen(c) == 0 && qBlue(c) == 255) c = qRgba(0, 0, 0, 0);
        picture.setColorTable(colours);
        return picture;
    };
    unitIcons_ = sheet("Art\\Units\\units_32.pcx", true);
    buildingIcons_ = sheet("Art\\City Screen\\buildings-small.pcx", false);
}

// Asks about unsaved changes first; a refusal opens nothing.
bool CopyWindow::loadScenario(const QString& path) {
    return confirmDiscard() && openScenario(path);
}

// empty is read before the model is moved into the document. The new document receives the
// diagnostics, backup dating and code page before it goes into the shared slot, where other tools
// can see it.
bool CopyWindow::openScenario(const QString& path) {
    log("Loading " + path);
    std::unique_ptr<BIC2> model;
    runWithProgress(bicStatus(kReadingScenario, "Reading the scenario..."),
                    [&](const ProgressFn&) { model = readScenarioFile(*files_, context().diagnostics, path); }, false);
    if (!model) return false;
    const bool empty = !(model->Sections() & (kRulesPresent | kMapPresent));
    auto doc = std::make_shared<CopyDocument>(std::move(model), filePath(path));
    doc->setDiagnostics(context().diagnostics);
    doc->setDateMarkBAKs(context().settings.DateMarkBAKs);
    doc->setCodePage(codePage_);
    context().scenario.set(doc);
    tellDone(loadedText(QFileInfo(path).fileName()));
    if (empty) context().diagnostics.popup(popup::kNoRulesNoMap, {});
    return true;
}

bool CopyWindow::chooseScenario() {
    // The discard question comes before the file dialog, so cancelling either one leaves the open
    // document as it is.
    if (!confirmDiscard()) return false;
    const auto path = openFileDialog(context(), this, dialogtext::kOpenScenario, scenarioFilters());
    return path && openScenario(*path);
}

void CopyWindow::showRefused(const std::exception& e) {
    showError({}, e.what());
}

// Walks the sections in the game's order. It skips hidden sections, sections copyableSection
// rejects, and sections without a positive count or a selected row. Each remaining section becomes
// one doc->copy call with the record index, the count, and the trimmed name and key when their
// boxes are ticked.
bool CopyWindow::copySelected() {
    CopyDocument* doc = copyDocument();
    if (!doc) return false;
    log("Copying...");
    const GameTree tree = gameTree();
    std::vector<std::string> notes;
    int copies = 0;
    bool splashMissing = false;
    // The game's order of the sections.
    for (SectionId id : {SectionId::BLDG, SectionId::CTZN, SectionId::ERAS, SectionId::EXPR, SectionId::GOOD,
                         SectionId::PRTO, SectionId::RACE, SectionId::TECH, SectionId::TERR, SectionId::WSIZ}) {
        const Section* s = section(id);
        if (!s || s->hidden || !copyableSection(id)) continue;
        bool ok = false;
        const int count = s->count->text().trimmed().toInt(&ok);
        const QListWidgetItem* item = s->list->currentItem();
        // A blank box or "0" means no copy: a blank fails toInt, and 0 fails count > 0.
        if (!ok || count <= 0 || !item) continue;
        CopyRequest request{id, item->data(Qt::UserRole).toInt(), count, {}, {}};
        if (s->keyCheck && s->keyCheck->isChecked())
            request.pediaKey = s->keyField->text().trimmed().toStdString();
        if (s->renameCheck && s->renameCheck->isChecked())
            request.name = s->renameField->text().trimmed().toStdString();
        try {
            const CopyOutcome outcome = doc->copy(request, tree);
            notes.insert(notes.end(), outcome.notes.begin(), outcome.notes.end());
            // Counts the records the outcome lists, which is the number the final message reports.
            copies += int(outcome.records.size());
            splashMissing = splashMissing || outcome.splashFileMissing;
            // Copied once: a second click does not copy again by mistake.
            s->count->clear();
        } catch (const std::exception& e) {
            showRefused(e);
            // A thrown error stops the loop. Copies made before it stay in the document and are
            // still reported and saved below.
            break;
        }
    }
    // When nothing was copied, including when the first copy threw, there is no message and no
    // save.
    if (copies == 0) return false;
    log("Done");
    tellDone(SubstituteArgs(ctString(kCopiesMadeText, "Records copied: $1"), {QString::number(copies)}));
    if (splashMissing) context().diagnostics.popup(popup::kSplashPediaMissing, {});
    if (!notes.empty()) {
        std::string text;
        // Joins the notes with newlines and none before the first: "a" and "b" give "a\nb".
        for (const std::string& n : notes) text += (text.empty() ? "" : "\n") + n;
        context().diagnostics.message(text);
    }
    // An empty target saves to the document's own path.
    if (context().settings.SaveOnCopy) writeScenario({});
    return true;
}

// Needs an open document and a selected civilization, whose record index comes from the item. The
// pack is built and encoded before the file dialog, so a refused export never asks for a file. The
// proposed file name is the pack's name, converted from the game's code page, plus ".civ".
bool CopyWindow::exportCivilization() {
    CopyDocument* doc = copyDocument();
    const QListWidget* civs = list(SectionId::RACE);
    const QListWidgetItem* item = civs ? civs->currentItem() : nullptr;
    if (!doc || !item) return false;
    const int32_t race = item->data(Qt::UserRole).toInt();
    CivPackExport exported;
    std::vector<uint8_t> bytes;
    try {
        exported = exportCivPack(doc->model(), race, gameTree().roots);
        bytes = encodeCivPack(exported.pack);
    } catch (const std::exception& e) {
        showRefused(e);
        return false;
    }
    const QString name = fromGameText(codePage_, civPackName(exported.pack));
    const auto path = saveFileDialog(context(), this, kExportCivPack, kCivPackFilter, name + ".civ", "civ");
    if (!path) return false;
    std::string error;
    // Any result other than Written counts as failure; a generic text is shown when no error text
    // comes back.
    if (writeFileWithBackup(filePath(*path), bytes, BackupRule::MoveAside, context().settings.DateMarkBAKs,
                            context().diagnostics, error) != WriteResult::Written) {
        showError(*path, error.empty() ? std::string("cannot be written") : error);
        return false;
    }
    log("Exported " + name + " to " + *path);
    tellDone(SubstituteArgs(ctString(kCivExportedText, "Civilization $1 exported to $2"),
                            {name, QFileInfo(*path).fileName()}));
    if (!exported.notes.empty()) {
        std::string text;
        for (const std::string& n : exported.notes) text += (text.empty() ? "" : "\n") + n;
        context().diagnostics.message(text);
    }
    return true;
}

// Reading is limited by kCivPackLimit. Read and decode errors are shown with the file's path;
// errors from adding the pack to the document are shown without it. The message counts the units
// the outcome lists.
bool CopyWindow::importCivilization() {
    CopyDocument* doc = copyDocument();
    if (!doc) return false;
    const auto path = openFileDialog(context(), this, kImportCivPack, kCivPackFilter);
    if (!path) return false;
    CivPack pack;
    try {
        pack = decodeCivPack(readInput(filePath(*path), {kCivPackLimit, "a civilization pack"}));
    } catch (const std::exception& e) {
        showError(*path, e.what());
        return false;
    }
    CivPackOutcome outcome;
    try {
        outcome = importCivPack(*doc, pack, gameTree());
    } catch (const std::exception& e) {
        showRefused(e);
        return false;
    }
    const QString name = fromGameText(codePage_, civPackName(pack));
    log("Imported " + name + " from " + *path);
    tellDone(SubstituteArgs(ctString(kCivImportedText, "Civilization $1 added with $2 units"),
                            {name, QString::number(outcome.units.size())}));
    if (!outcome.notes.empty()) {
        std::string text;
        for (const std::string& n : outcome.notes) text += (text.empty() ? "" : "\n") + n;
        context().diagnostics.message(text);
    }
    return true;
}

// An empty target saves to the document's own path. The inner callback captures progress by
// reference, and that reference lives only during the run, so the callback is cleared as soon as
// the save returns.
bool CopyWindow::writeScenario(const fs::path& target) {
    CopyDocument* doc = copyDocument();
    if (!doc) return false;
    bool ok = false;
    const bool finished = runWithProgress(
        bicStatus(kWritingScenario, "Writing the scenario..."),
        [&](const ProgressFn& progress) {
            doc->setWriteProgress([&](int done, int total) { return progress(done, total); });
            ok = doc->save(target);
            doc->setWriteProgress({});
        },
        true);
    // Not finished and not saved counts as cancelled. A finished run that returned false reports
    // the document's last error against the target, or against the document's path when the target
    // is empty.
    if (!finished && !ok) {
        tellDone(toolString(kCancelledText, "Cancelled: nothing was written."));
        return false;
    }
    if (!ok) {
        showError(pathText(target.empty() ? doc->path() : target), doc->lastError());
        return false;
    }
    log("Saved " + pathText(doc->path()));
    tellDone(savedText(pathText(doc->path().filename()), doc->lastWrittenCount()));
    return true;
}

// save and saveNow both write to the document's own path; map import and map removal call saveNow.
bool CopyWindow::save() {
    return writeScenario({});
}

// The filter follows the edition of the file's format. Its pattern without the leading "*."
// becomes the default suffix, e.g. "*.abc" gives "abc". After the write, the icons are reloaded
// because gameTree searches from the document's path, and the title shows the new name.
bool CopyWindow::saveAs() {
    CopyDocument* doc = copyDocument();
    if (!doc) return false;
    const Edition edition = editionOf(doc->model().formatVersion());
    const FileFilter filter = scenarioFilter(edition);
    const QString suffix = filter.patterns.mid(2);
    const auto path = saveFileDialog(context(), this, dialogtext::kSaveScenario, {filter},
                                     pathText(doc->path().filename()), suffix);
    if (!path) return false;
    if (!writeScenario(filePath(*path))) return false;
    loadIcons();
    updateTitle();
    return true;
}

bool CopyWindow::saveNow() {
    return writeScenario({});
}

// Returns rules only for a document without its own rules, matched to its format's edition.
// Otherwise it returns null, and callers then pass null through rules.get().
std::shared_ptr<BIC2> CopyWindow::defaultRules() {
    const CopyDocument* doc = copyDocument();
    if (!doc || (doc->model().Sections() & kRulesPresent)) return nullptr;
    return rules_->defaultRules(editionOf(doc->model().formatVersion()));
}

// Puts the map of another scenario file into this document, using default rules when this document
// has none. The document is then written at once, so the user is asked before anything is read.
bool CopyWindow::importMap() {
    CopyDocument* doc = copyDocument();
    if (!doc) return false;
    const auto path = openFileDialog(context(), this, 13, scenarioFilters());
    if (!path) return false;
    // The file is written at once: asked first.
    if (context().diagnostics.ask(
            popup::kImportMapNow,
            {QFileInfo(*path).fileName().toStdString(), pathText(doc->path().filename()).toStdString()},
            Buttons::OkCancel) != Answer::Yes)
        return false;
    // A file that cannot be read ends the import with the document unchanged.
    std::unique_ptr<BIC2> source = readScenarioFile(*files_, context().diagnostics, *path);
    if (!source) return false;
    try {
        const auto rules = defaultRules();
        doc->apply(vorn::importMap(doc->model(), std::move(source), QFileInfo(*path).fileName().toStdString(),
                                   rules.get()));
    } catch (const std::exception& e) {
        showRefused(e);
        return false;
    }
    log("Imported the map of " + *path);
    // The map comes in with the file written at once, other changes too.
    return saveNow();
}

bool CopyWindow::removeMap() {
    CopyDocument* doc = copyDocument();
    if (!doc) return false;
    // The file is written at once: asked first.
    if (context().diagnostics.ask(popup::kRemoveMapNow, {pathText(doc->path().filename()).toStdString()},
                                  Buttons::OkCancel) != Answer::Yes)
        return false;
    try {
        doc->apply(vorn::removeMap(doc->model()));
    } catch (const std::exception& e) {
        showRefused(e);
        return false;
    }
    log("Removed the map");
    // The document is written at once, as the question above told the user.
    return saveNow();
}

// Writes only the map to a file of the same edition's type and leaves the document unchanged.
bool CopyWindow::exportMap() {
    CopyDocument* doc = copyDocument();
    if (!doc) return false;
    const FileFilter filter = scenarioFilter(editionOf(doc->model().formatVersion()));
    const auto path = saveFileDialog(context(), this, dialogtext::kSaveScenario, {filter}, {}, filter.patterns.mid(2));
    if (!path) return false;
    std::string error;
    if (!vorn::exportMap(doc->model(), filePath(*path), context().settings.DateMarkBAKs, context().diagnostics, error)) {
        showError(*path, error);
        return false;
    }
    log("Exported the map to " + *path);
    tellDone(savedText(QFileInfo(*path).fileName(), 1));
    return true;
}

// Needs a map. The dialog is modal and edits the document directly through apply.
void CopyWindow::mapOptions() {
    CopyDocument* doc = copyDocument();
    if (!doc || !doc->model().hasMap()) return;
    MapOptionsDialog dialog(context(), *doc, this);
    dialog.exec();
}

void CopyWindow::mapStatistics() {
    CopyDocument* doc = copyDocument();
    if (!doc || !doc->model().hasMap()) return;
    const auto rules = defaultRules();
    showMapStatistics(context(), codePage_, vorn::mapStatistics(doc->model(), rules.get()));
}

// Builds the resource list from the statistics using three SGESTRINGS entries, then passes it to
// one popup together with the land, water and total tile counts and the number of continents.
// Example: with the default "$1 $2", 12 tiles of a resource named X give "12 X". The separator
// gets a trailing space and the last joiner gets spaces on both sides: "," becomes ", " and "and"
// becomes " and ".
void showMapStatistics(const ToolContext& context, const CodePage& codePage, const MapStatistics& stats) {
    const LanguageTable& lang = context.language;
    const auto sgeText = [&](int n, const char* fallback) {
        const QString t = lang.GetString(lang.FindSection("SGESTRINGS"), n, QString::fromLatin1(fallback), true);
        return t.isEmpty() ? QString::fromLatin1(fallback) : t;
    };
    const QString entry = sgeText(kResourceEntryText, "$1 $2");
    const std::string resources = resourceListText(
        stats,
        [&](int32_t tiles, const std::string& name) {
            return SubstituteArgs(entry, {QString::number(tiles), fromGameText(codePage, name)}).toStdString();
        },
        (sgeText(kResourceBetweenText, ",") + ' ').toStdString(),
        (' ' + sgeText(kResourceLastText, "and") + ' ').toStdString());
    context.diagnostics.popup(popup::kMapStatistics,
                              {std::to_string(stats.landTiles), std::to_string(stats.waterTiles),
                               std::to_string(stats.allTiles()), std::to_string(stats.continents), resources});
}

// Checks with cpfText that there is something to write, shows the information popup, then proposes
// the scenario's name with the .CPF suffix. completeBaseName keeps everything before the last dot,
// so "my.map.biq" gives "my.map.CPF".
bool CopyWindow::generateCpf() {
    CopyDocument* doc = copyDocument();
    if (!doc || !doc->model().hasMap()) return false;
    // A map without starting locations has nothing to write: said before a file is asked for.
    std::string error;
    if (!cpfText(doc->model(), error)) {
        showError(pathText(doc->path()), error);
        return false;
    }
    context().diagnostics.popup(popup::kCpfInfo, {});
    const QString proposed = QFileInfo(pathText(doc->path())).completeBaseName() + ".CPF";
    const auto path = saveFileDialog(context(), this, 10, {{11, "*.cpf"}}, proposed, "CPF");
    if (!path) return false;
    if (!writeCpf(doc->model(), filePath(*path), context().settings.DateMarkBAKs, context().diagnostics, error)) {
        showError(*path, error);
        return false;
    }
    log("Wrote the starting positions to " + *path);
    tellDone(savedText(QFileInfo(*path).fileName(), 1));
    return true;
}

// The map window is made once as a child with its own top-level frame, and later calls reuse it.
// The terrain sheets are loaded again on each call. A drawing error hides the window and shows the
// message.
void CopyWindow::drawMap() {
    CopyDocument* doc = copyDocument();
    if (!doc || !doc->model().hasMap()) return;
    if (!mapWindow_) {
        mapWindow_ = new MapView(context().language, this);
        mapWindow_->setWindowFlag(Qt::Window);
        mapWindow_->setObjectName("frmMap");
        mapWindow_->resize(900, 650);
    }
    // Shown first: the map opens at the scale that fits the window as it is on screen.
    mapWindow_->setWindowTitle(baseTitle_ + " - " + pathText(doc->path().filename()));
    mapWindow_->show();
    mapWindow_->raise();
    const auto rules = defaultRules();
    // The terrain sheets of the scenario's folders, for its "Game graphics".
    mapWindow_->setTerrainSheets(
        std::make_shared<const mapimage::TerrainSheets>(mapimage::TerrainSheets::load(scenarioRoots(
            doc->model(), doc->path(), GameFolders::installed(context().registry.gamePaths())))));
    try {
        mapWindow_->showScenario(doc->model(), rules.get(), codePage_);
    } catch (const std::exception& e) {
        mapWindow_->hide();
        showRefused(e);
    }
}

// Called from documentChanged after every change of the document.
void CopyWindow::redrawMap() {
    // A closed map window is drawn again when it is opened.
    if (!mapWindow_ || !mapWindow_->isVisible()) return;
    CopyDocument* doc = copyDocument();
    if (doc && doc->model().hasMap()) {
        try {
            const auto rules = defaultRules();
            mapWindow_->refreshScenario(doc->model(), rules.get(), codePage_);
            mapWindow_->setWindowTitle(baseTitle_ + " - " + pathText(doc->path().filename()));
            return;
        } catch (const std::exception&) {
            // No map to draw after all: as without one.
        }
    }
    // No picture is better than the picture of a map the file no longer has; the window stays for
    // a map imported next.
    mapWindow_->clearMap();
}

// Made once as a separate top-level window; later calls only show it and bring it to the front.
SectionOrderWindow* CopyWindow::showSectionOrder() {
    if (!orderWindow_) {
        orderWindow_ = new SectionOrderWindow(context(), this);
        orderWindow_->setWindowFlag(Qt::Window);
    }
    orderWindow_->show();
    orderWindow_->raise();
    return orderWindow_;
}

// The opener tells the comparison which sections this window lists (those not hidden) and opens a
// record through showRecord. useOpenScenario runs only once, when the window is created.
CompareWindow* CopyWindow::showComparison() {
    if (!compareWindow_) {
        RecordOpener opener;
        opener.lists = [this](SectionId id) {
            const Section* s = section(id);
            return s && !s->hidden;
        };
        opener.open = [this](const QString& file, SectionId id, int index) { return showRecord(file, id, index); };
        compareWindow_ = new CompareWindow(context(), std::move(opener), this);
        compareWindow_->setWindowFlag(Qt::Window);
        compareWindow_->resize(900, 650);
        compareWindow_->useOpenScenario();
    }
    compareWindow_->show();
    compareWindow_->raise();
    return compareWindow_;
}

// With a file named, loads it unless it is already the open one, asking about unsaved changes
// first. It then finds the row whose stored index matches and brings this window forward. Returns
// false when the record is not listed.
bool CopyWindow::showRecord(const QString& file, SectionId id, int index) {
    const Section* s = section(id);
    if (!s || s->hidden) return false;
    if (!file.isEmpty()) {
        const CopyDocument* doc = copyDocument();
        // QFileInfo equality compares the two paths, so a differently written path to the open
        // scenario is loaded again.
        const bool open = doc && QFileInfo(pathText(doc->path())) == QFileInfo(file);
        if (!open && !loadScenario(file)) return false;
    }
    CopyDocument* doc = copyDocument();
    if (!doc) return false;
    // A unit's strategy entries are not listed: their unit is.
    if (id == SectionId::PRTO && index >= 0 && index < doc->model().PRTOS().Count() &&
        doc->model().PRTOS().Item(index).SameAs != -1)
        index = doc->model().PRTOS().Item(index).SameAs;
    for (int row = 0; row < s->list->count(); ++row) {
        if (s->list->item(row)->data(Qt::UserRole).toInt() != index) continue;
        show();
        raise();
        activateWindow();
        // Focus is given before the row is set, so showSelected's focus check passes and the index
        // label updates.
        s->list->setFocus();
        s->list->setCurrentRow(row);
        s->list->scrollToItem(s->list->item(row));
        return true;
    }
    return false;
}

}  // namespace vorn::copytool
