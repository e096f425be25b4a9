/*
 * Runs the unit wizard window: a list of steps on the left and a stack of pages on the right, one
 * page per step. The scenario is chosen on the second page, the pages fill in a UnitDesign, and
 * Finish hands that design to finishUnit. Every page change goes through showPage, which saves the
 * animation row being edited, marks the page visited, sets the buttons and focus and refreshes the
 * step list. next() runs each page's checks before it moves on and skips Animation Files unless a
 * new set is chosen. doc_ and target_ are always set together, by chooseTarget, readTarget or
 * loadScenario, and fillLists then refills every list from that scenario and its edition.
 */
#include "tools/unitwizard/unit_wizard_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <tuple>

#include "app/lang/language.h"
#include "app/platform/registry.h"
#include "app/platform/settings.h"
#include "app/widgets/file_dialogs.h"
#include "app/widgets/pcx_view.h"
#include "app/widgets/text_codec.h"
#include "app/widgets/tool_files.h"
#include "gamepaths/game_paths.h"
#include "scenario/bic2.h"
#include "scenario/scenario_files.h"
#include "ops/copy/game_files.h"

namespace vorn::unitwizard {

namespace fs = std::filesystem;

namespace {

// Entries of "UCWSTRINGS": the page captions first, then the window's other texts.
constexpr int kWelcomeText = 12;
constexpr int kFinishText = 13;
constexpr int kDiscardQuestion = 14;
constexpr int kWriting = 15;
constexpr int kNone = 16;
constexpr int kNoScenario = 17;
constexpr int kStepSelected = 18;
constexpr int kStepDone = 19;
constexpr int kStepUndone = 20;
constexpr int kFileWritten = 21;
constexpr int kFileCreated = 22;
constexpr int kFinishRefuses = 23;
constexpr int kNoArticle = 24;
constexpr int kNoPediaFiles = 25;
constexpr int kPediaEditorButton = 26;
constexpr int kOwnFolder = 27;
constexpr int kGameFilesChanged = 28;
constexpr int kNeedsStrategy = 29;
constexpr int kPicturesOf = 30;
constexpr int kNewPictures = 31;

// Labels whose text the window sets itself; the others take "LABELS" of the override section in
// the order they are made.
const QStringList kOwnTexts{"lblStep",      "lblWelcome",     "lblFinish",    "picUnitIcon",
                            "lblNoArticle", "cmdPediaEditor", "chkOwnFolder", "lblGameFiles"};

// The override section of the captions: the wizard's own, else the one of its older name.
QString captionSection(const LanguageTable& lang) {
    // FindSection gives a negative number for a missing section, so a language file without the
    // wizard's own override uses the older one.
    return lang.FindSection("UCWOVERRIDE") >= 0 ? QStringLiteral("UCWOVERRIDE")
                                                : QStringLiteral("UWIZOVERRIDE");
}

// English fallbacks for the page captions: the caption of page p is UCWSTRINGS entry p (see
// showPage). The order must match the order buildPages adds the pages and the page numbers the
// window switches on.
const char* const kPageCaptions[UnitWizardWindow::kPages] = {"Welcome",
                                                             "Select BIC",
                                                             "Generic Settings",
                                                             "Unit Stats",
                                                             "Abilities and Targets",
                                                             "Actions and Orders",
                                                             "AI Strategies",
                                                             "Civilopedia Entry",
                                                             "Animation",
                                                             "Animation Files",
                                                             "Position",
                                                             "Finish"};

// A spin box of the Unit Stats page: object name, label and maximum. The order of kStats is also
// the order of design()'s field pointers; entries 12 and 13 (telepad range, worker strength) are
// enabled only for Conquests, and the last one, the icon, is read through stats_.back().
struct StatField {
    const char* name;
    const char* label;
    int max;
};
// In the order of the unit's record fields the model takes them.
const StatField kStats[] = {{"txtShields", "Shields", 30000},
                            {"txtMoves", "Moves", 255},
                            {"txtAttack", "Attack", 9999},
                            {"txtDefense", "Defense", 9999},
                            {"txtBombard", "Bombard", 9999},
                            {"txtBombardRange", "Bombard range", 255},
                            {"txtRoF", "Rate of fire", 255},
                            {"txtHPBonus", "Hit point bonus", 255},
                            {"txtMaxLoad", "Transport capacity", 255},
                            {"txtOperationalRange", "Operational range", 255},
                            {"txtPopCost", "Population cost", 255},
                            {"txtAA", "Air defence", 9999},
                            {"txtTelepadRange", "Telepad range", 255},
                            {"txtWorkerStrength", "Worker strength", 255},
                            {"txtIcon", "Icon", 9999}};

// A named list only; fillChecks makes its rows checkable.
QListWidget* checkList(const QString& name, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    return list;
}

// Every row starts unchecked. Rows are made in the order of `items`, so a row number is the item's
// position, which checked() reports as a bit number or maps to a record index.
void fillChecks(QListWidget* list, const QStringList& items) {
    list->clear();
    for (const QString& t : items) {
        auto* item = new QListWidgetItem(t, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// Hidden rows are skipped even when checked, so choices the edition lacks never reach the design.
// With `indices`, rows map to record numbers: rows 0 and 2 checked with {3, 7, 9} give {3, 9};
// without it they give {0, 2}.
std::vector<int32_t> checked(const QListWidget* list, const std::vector<int32_t>& indices = {}) {
    std::vector<int32_t> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked && !list->item(i)->isHidden())
            out.push_back(indices.empty() ? i : indices[size_t(i)]);
    return out;
}

// Hidden rows are unchecked too.
void uncheckAll(QListWidget* list) {
    for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
}

// The id becomes the value checkedId() returns, so the callers pass TargetChoice, PediaChoice and
// similar values cast to int, and read them back with the same casts.
QRadioButton* option(QButtonGroup* group, const QString& name, const QString& text, int id, QWidget* parent) {
    auto* b = new QRadioButton(text, parent);
    b->setObjectName(name);
    group->addButton(b, id);
    return b;
}

// The game folder of an edition that `file` lies in, outside its Scenarios folder: a file of the
// game itself. Empty for any other file.
fs::path gameFolderOf(const fs::path& file, const copytool::GameFolders& game) {
    // Compares paths lexically, so links are not followed. With base "C:/Game",
    // "C:/Game/Text/Civilopedia.txt" gives "C:/Game", while
    // "C:/Game/Scenarios/X/Text/Civilopedia.txt" and any path outside the folder (whose relative
    // form starts with "..") give nothing. The Scenarios name is matched regardless of case.
    for (const fs::path& folder : {game.base, game.ptw, game.conquests}) {
        if (folder.empty()) continue;
        const fs::path rel = file.lexically_normal().lexically_relative(folder.lexically_normal());
        if (rel.empty() || rel.begin()->string() == "..") continue;
        QString first = QString::fromStdU16String(rel.begin()->u16string());
        if (first.compare("Scenarios", Qt::CaseInsensitive) == 0) continue;
        return folder;
    }
    return {};
}

// The record numbers behind a list of choices, for the lists that show them.
std::vector<int32_t> indicesOf(const std::vector<Choice>& choices) {
    std::vector<int32_t> out;
    for (const Choice& c : choices) out.push_back(c.index);
    return out;
}

}  // namespace

UnitWizardWindow::UnitWizardWindow(const ToolContext& context, QWidget* parent)
    : ToolWindow(
          context,
          [&context] {
              // Built in a lambda that is called at once, because the base class takes the info in
              // its constructor. kOwnTexts keeps the language pass from overwriting the labels
              // whose text the window sets itself.
              ToolWindowInfo i;
              i.captionSection = captionSection(context.language);
              i.captionFlags = langflags::kCaption | langflags::kButtons | langflags::kLabels;
              i.excludedControls = kOwnTexts;
              i.category = LogCategory::UnitWizard;
              return i;
          }(),
          parent),
      codePage_(gameCodePage(context)) {
    setObjectName("frmUnitWizard");
    setWindowTitle("VORN - Unit Creation Wizard");
    buildPages();
    // Sized before showPage, which writes to it.
    visited_.assign(kPages, 0);
    int32_t method = 1, pediaMethod = 0;
    // The registry keeps the button ids of the last run. An id without a button checks nothing; on
    // the Select BIC page showPage then falls back to Existing.
    context.registry.RegReadValue(RegRoot::CurrentUser, kVornKey, "BICMethod", method);
    context.registry.RegReadValue(RegRoot::CurrentUser, kVornKey, "PEDIAMethod", pediaMethod);
    if (QAbstractButton* b = bic_->button(method)) b->setChecked(true);
    if (QAbstractButton* b = pedia_->button(pediaMethod)) b->setChecked(true);
    showPage(Welcome);
}

UnitWizardWindow::~UnitWizardWindow() {
    cutControlsOff();
}

// Entry n of UCWSTRINGS; an empty answer also falls back.
QString UnitWizardWindow::text(int n, const QString& fallback) const {
    const LanguageTable& lang = context().language;
    const QString t = lang.GetString(lang.FindSection("UCWSTRINGS"), n, fallback, true);
    return t.isEmpty() ? fallback : t;
}

// Either the whole section or the fallback. The length of the list comes from the section, and
// since checked() reports row numbers as bits, a section with other entries offers other bit
// numbers.
QStringList UnitWizardWindow::languageList(const char* section, const QStringList& fallback) const {
    const LanguageTable& lang = context().language;
    const int s = lang.FindSection(section);
    if (s < 0) return fallback;
    QStringList out;
    for (int i = 0; i < lang.GetEntryCount(s); ++i) out << lang.GetString(s, i, {}, true);
    return out;
}

void UnitWizardWindow::buildPages() {
    auto* central = new QWidget(this);
    auto* outer = new QHBoxLayout(central);
    steps_ = new QListWidget(central);
    steps_->setObjectName("lstSteps");
    steps_->setFocusPolicy(Qt::NoFocus);
    steps_->setFixedWidth(250);
    steps_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A page clicked is gone to; the list is filled anew on the way, so after the click is done.
    connect(steps_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = steps_->row(item);
        QMetaObject::invokeMethod(this, [this, row] { goToPage(row); }, Qt::QueuedConnection);
    });
    outer->addWidget(steps_);
    auto* right = new QVBoxLayout;
    outer->addLayout(right, 1);
    stepTitle_ = new QLabel(central);
    stepTitle_->setObjectName("lblStep");
    QFont big = stepTitle_->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    stepTitle_->setFont(big);
    right->addWidget(stepTitle_);
    pages_ = new QStackedWidget(central);
    pages_->setObjectName("frmStep");
    right->addWidget(pages_, 1);

    // A label of the pages, numbered for the language file's LABELS in the order made here.
    int labels = 0;
    // Each caption gets tag OR0, OR1 and so on, in the order captions are made. The LABELS entries
    // of the language file follow that order, so adding a caption in the middle shifts every later
    // translation.
    const auto caption = [&labels](const QString& text, QWidget* parent) {
        auto* label = new QLabel(text, parent);
        label->setProperty("tag", QString("OR%1").arg(labels++));
        return label;
    };
    // The stack index of each page is the order of these calls, which must match the page numbers
    // used by showPage and next().
    const auto newPage = [this](QLayout* layout) {
        auto* w = new QWidget(pages_);
        w->setLayout(layout);
        pages_->addWidget(w);
        return w;
    };

    // Welcome
    {
        auto* l = new QVBoxLayout;
        auto* w = newPage(l);
        auto* intro =
            new QLabel(text(kWelcomeText,
                            "This wizard adds a new unit type to a scenario or rules file: the unit with "
                            "one entry for each further AI strategy, its art folder with the animation "
                            "INI file, and its civilopedia entries.\n\nNo file is changed before you press "
                            "Finish on the last page."),
                       w);
        intro->setObjectName("lblWelcome");
        intro->setWordWrap(true);
        l->addWidget(intro);
        l->addStretch();
    }
    // Select BIC
    {
        auto* l = new QVBoxLayout;
        auto* w = newPage(l);
        bic_ = new QButtonGroup(this);
        l->addWidget(option(bic_, "optBIC0",
                            "Create a new Scenario based on an existing Scenario and add to it.",
                            int(TargetChoice::NewFromExisting), w));
        l->addWidget(option(bic_, "optBIC1", "Add to an existing Scenario", int(TargetChoice::Existing), w));
        l->addWidget(option(bic_, "optBIC2", "Add to civ3mod.bic", int(TargetChoice::DefaultRules), w));
        l->addWidget(option(bic_, "optBIC3", "Add to a new Scenario based on the default rules.",
                            int(TargetChoice::NewFromDefaultRules), w));
        l->addStretch();
    }
    // Generic Settings
    {
        auto* g = new QGridLayout;
        auto* w = newPage(g);
        auto* form = new QFormLayout;
        name_ = new QLineEdit(w);
        name_->setObjectName("txtName");
        // Limited to 31 characters to match the model's 31-byte limit; a code page with multi-byte
        // characters can still exceed it, which next() and finish() check.
        name_->setMaxLength(31);
        key_ = new QLineEdit("PRTO_", w);
        key_->setObjectName("txtPediaEntry");
        key_->setMaxLength(31);
        tech_ = new QComboBox(w);
        tech_->setObjectName("lstTECHNeeded");
        // Labels made here, not by the form: each is one entry of the language file's LABELS.
        form->addRow(caption("Name", w), name_);
        form->addRow(caption("Civilopedia key", w), key_);
        form->addRow(caption("Technology needed", w), tech_);
        const char* const goodLabels[3] = {"First resource needed", "Second resource needed",
                                           "Third resource needed"};
        for (int i = 0; i < 3; ++i) {
            goods_[i] = new QComboBox(w);
            goods_[i]->setObjectName(QString("lstGOODRequired%1").arg(i));
            auto* label = caption(goodLabels[i], w);
            label->setBuddy(goods_[i]);
            form->addRow(label, goods_[i]);
        }
        class_ = new QButtonGroup(this);
        auto* classes = new QHBoxLayout;
        classes->addWidget(option(class_, "optClass0", "Land", 0, w));
        classes->addWidget(option(class_, "optClass1", "Sea", 1, w));
        classes->addWidget(option(class_, "optClass2", "Air", 2, w));
        // Land is checked from the start, so class_->checkedId() never returns -1.
        class_->button(0)->setChecked(true);
        form->addRow(caption("Class", w), classes);
        g->addLayout(form, 0, 0, 2, 1);
        g->addWidget(caption("Available to", w), 0, 1);
        races_ = checkList("lstRACEAvailableTo", w);
        g->addWidget(races_, 1, 1);
        g->addWidget(caption("Moves over as if along roads", w), 0, 2);
        terrains_ = checkList("lstTERRIgnore", w);
        g->addWidget(terrains_, 1, 2);
        // Typing the name rewrites the key until the key itself is typed into; for example "Heavy
        // Tank" gives "PRTO_Heavy_Tank". setText does not emit textEdited, so the key's handler is
        // not triggered by this.
        connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) {
            if (!keyEdited_) key_->setText(QString::fromStdString(keyForName(t.toStdString())));
        });
        connect(key_, &QLineEdit::textEdited, this, [this] { keyEdited_ = true; });
    }
    // Unit Stats
    {
        auto* g = new QGridLayout;
        auto* w = newPage(g);
        int row = 0;
        // Eight stats per column pair: the stat in row r goes to grid row r % 8, label in column
        // (r / 8) * 2 and box beside it. The ninth stat (r = 8) therefore starts the second pair
        // at grid row 0, columns 2 and 3.
        for (const StatField& f : kStats) {
            auto* box = new QSpinBox(w);
            box->setObjectName(f.name);
            box->setRange(0, f.max);
            stats_.push_back(box);
            g->addWidget(caption(f.label, w), row % 8, (row / 8) * 2);
            if (QString(f.name) == "txtIcon") {
                // The icon beside its number, a cell of the scenario's units_32.pcx.
                auto* cell = new QHBoxLayout;
                cell->addWidget(box, 1);
                iconPicture_ = new QLabel(w);
                iconPicture_->setObjectName("picUnitIcon");
                iconPicture_->setFixedSize(kUnitIconSize, kUnitIconSize);
                iconPicture_->hide();
                cell->addWidget(iconPicture_);
                g->addLayout(cell, row % 8, (row / 8) * 2 + 1);
                // Each change of the icon number shows that cell of the loaded sheet.
                connect(box, &QSpinBox::valueChanged, this, &UnitWizardWindow::showIcon);
            } else {
                g->addWidget(box, row % 8, (row / 8) * 2 + 1);
            }
            ++row;
        }
        // Shields 10, and moves, attack and defense 1, following the order of kStats.
        const int32_t defaults[] = {10, 1, 1, 1};
        for (int i = 0; i < 4; ++i) stats_[size_t(i)]->setValue(defaults[i]);
        upgrade_ = new QComboBox(w);
        upgrade_->setObjectName("lstUpgradeTo");
        // Row 8, below the eight rows of stats.
        g->addWidget(caption("Upgrades to", w), 8, 0);
        g->addWidget(upgrade_, 8, 1, 1, 3);
        zoc_ = new QCheckBox("Zone of control", w);
        zoc_->setObjectName("chkZOC");
        zoc_->setChecked(true);
        support_ = new QCheckBox("Requires support", w);
        support_->setObjectName("chkReqSupport");
        support_->setChecked(true);
        bombardEffects_ = new QCheckBox("Bombard effects", w);
        bombardEffects_->setObjectName("chkBombardEffects");
        craters_ = new QCheckBox("Creates craters", w);
        craters_->setObjectName("chkCreateCraters");
        g->addWidget(zoc_, 9, 0, 1, 2);
        g->addWidget(support_, 9, 2, 1, 2);
        g->addWidget(bombardEffects_, 10, 0, 1, 2);
        g->addWidget(craters_, 10, 2, 1, 2);
        g->setRowStretch(11, 1);
    }
    // Abilities and Targets
    {
        auto* g = new QGridLayout;
        auto* w = newPage(g);
        abilities_ = checkList("lstAbilities", w);
        bldgTelepads_ = checkList("lstBLDGTelepads", w);
        prtoTelepads_ = checkList("lstPRTOTelepads", w);
        stealth_ = checkList("lstPRTOStealthTarget", w);
        enslave_ = new QComboBox(w);
        enslave_->setObjectName("lstPRTOEnslaveTo");
        g->addWidget(caption("Abilities", w), 0, 0);
        g->addWidget(abilities_, 1, 0, 3, 1);
        g->addWidget(caption("Teleports to buildings", w), 0, 1);
        g->addWidget(bldgTelepads_, 1, 1);
        g->addWidget(caption("Teleports to units", w), 2, 1);
        g->addWidget(prtoTelepads_, 3, 1);
        g->addWidget(caption("Stealth attack targets", w), 0, 2);
        g->addWidget(stealth_, 1, 2);
        g->addWidget(caption("Enslaves into", w), 2, 2);
        g->addWidget(enslave_, 3, 2, Qt::AlignTop);
    }
    // Actions and Orders
    {
        auto* g = new QGridLayout;
        auto* w = newPage(g);
        orders_ = checkList("chkOrder", w);
        standard_ = checkList("chkPTWSTDOrder", w);
        special_ = checkList("chkPTWSpcOrder", w);
        worker_ = checkList("chkPTWEngOrder", w);
        air_ = checkList("chkAirMission", w);
        // The original game's orders stand where Play the World's standard and special ones do.
        const auto titled = [&](QListWidget* list, const char* title, int row, int column, int rows = 1) {
            auto* label = caption(title, w);
            label->setBuddy(list);
            g->addWidget(label, row * 2, column);
            g->addWidget(list, row * 2 + 1, column, rows, 1);
            // Stored as a QObject pointer; fillLists reads it back with qobject_cast.
            list->setProperty("title", QVariant::fromValue<QObject*>(label));
        };
        titled(orders_, "Orders", 0, 0, 3);
        titled(standard_, "Standard orders", 0, 0);
        titled(special_, "Special actions", 1, 0);
        titled(worker_, "Worker actions", 0, 1);
        titled(air_, "Air missions", 1, 1);
    }
    // AI Strategies
    {
        auto* l = new QVBoxLayout;
        auto* w = newPage(l);
        // Row numbers become the strategy bit numbers; the first checked row goes on the unit's
        // own record.
        strategies_ = checkList("chkAIStrat", w);
        l->addWidget(
            caption("The first strategy goes with the unit; each further one adds a strategy entry.", w));
        l->addWidget(strategies_);
    }
    // Civilopedia Entry
    {
        auto* l = new QVBoxLayout;
        auto* w = newPage(l);
        pedia_ = new QButtonGroup(this);
        l->addWidget(option(pedia_, "optPediaEntry0", "Select files to add the new entry to.",
                            int(PediaChoice::AddToFiles), w));
        l->addWidget(
            option(pedia_, "optPediaEntry1",
                   "Create New files with the entries in, just to copy and paste to any civilopedia.txt and "
                   "pediaicons.txt",
                   int(PediaChoice::NewFiles), w));
        l->addWidget(option(pedia_, "optPediaEntry2", "I will edit the files myself later.",
                            int(PediaChoice::None), w));
        l->addWidget(option(pedia_, "optPediaEntry3", "Create one with the Civilopedia editor now",
                            int(PediaChoice::Editor), w));
        // The pictures are those of a unit with the same icon, chosen here, or new ones to be drawn.
        auto* row = new QHBoxLayout;
        auto* label = caption("Civilopedia pictures", w);
        pictures_ = new QComboBox(w);
        pictures_->setObjectName("lstPediaPictures");
        label->setBuddy(pictures_);
        row->addWidget(label);
        row->addWidget(pictures_, 1);
        l->addLayout(row);
        l->addStretch();
    }
    // Animation
    {
        auto* l = new QVBoxLayout;
        auto* w = newPage(l);
        animation_ = new QButtonGroup(this);
        l->addWidget(
            option(animation_, "optAnimation0", "Don't create an ini file.", int(AnimationChoice::None), w));
        l->addWidget(option(animation_, "optAnimation1", "Use a new set", int(AnimationChoice::NewSet), w));
        auto* row = new QHBoxLayout;
        row->addWidget(
            option(animation_, "optAnimation2", "Use the same set as", int(AnimationChoice::SameAs), w));
        sameAs_ = new QComboBox(w);
        sameAs_->setObjectName("lstPRTOSameAnimAs");
        row->addWidget(sameAs_, 1);
        l->addLayout(row);
        eraSpecific_ = new QCheckBox("Use Era Specific Animation", w);
        eraSpecific_->setObjectName("chkEraSpecific");
        l->addWidget(eraSpecific_);
        // The eras that get art folders of their own; the unit of any other era is drawn from its own.
        eraAnim_ = checkList("lstEraAnim", w);
        eraAnim_->setEnabled(false);
        l->addWidget(eraAnim_);
        l->addStretch();
        connect(eraSpecific_, &QCheckBox::toggled, eraAnim_, &QWidget::setEnabled);
        // New set is the default, so by default Next passes through Animation Files.
        animation_->button(int(AnimationChoice::NewSet))->setChecked(true);
    }
    // Animation Files
    {
        auto* g = new QGridLayout;
        auto* w = newPage(g);
        animations_ = new QListWidget(w);
        animations_->setObjectName("lstAnimations");
        animFile_ = new QLineEdit(w);
        animFile_->setObjectName("txtAnimationFile");
        soundFile_ = new QLineEdit(w);
        soundFile_->setObjectName("txtSoundFile");
        timing_ = new QLineEdit(w);
        timing_->setObjectName("txtTiming");
        auto* browse = new QPushButton("B&rowse...", w);
        browse->setObjectName("cmdBrows");
        g->addWidget(animations_, 0, 0, 5, 1);
        g->addWidget(caption("Animation file", w), 0, 1);
        g->addWidget(animFile_, 0, 2);
        g->addWidget(browse, 0, 3);
        g->addWidget(caption("Sound file", w), 1, 1);
        g->addWidget(soundFile_, 1, 2, 1, 2);
        g->addWidget(caption("Timing", w), 2, 1);
        g->addWidget(timing_, 2, 2, 1, 2);
        g->setRowStretch(4, 1);
        connect(animations_, &QListWidget::currentRowChanged, this, [this](int row) { showAnimation(row); });
        connect(browse, &QPushButton::clicked, this, [this] {
            const auto chosen = openFileDialog(this->context(), this, dialogtext::kAllFiles, {});
            // Only the file name is kept; the INI names its files relative to the unit's art
            // folder.
            if (chosen) animFile_->setText(QFileInfo(*chosen).fileName());
        });
    }
    // Position
    {
        auto* l = new QVBoxLayout;
        auto* w = newPage(l);
        position_ = new QButtonGroup(this);
        auto* row = new QHBoxLayout;
        row->addWidget(option(position_, "optPos0", "Add the unit after", int(Position::After), w));
        addAfter_ = new QComboBox(w);
        addAfter_->setObjectName("lstPRTOAddAfter");
        row->addWidget(addAfter_, 1);
        l->addLayout(row);
        l->addWidget(option(position_, "optPos1", "Add the unit first in the list", int(Position::First), w));
        // After is the default; fillLists selects the last unit, so the new unit goes to the end
        // of the list.
        position_->button(int(Position::After))->setChecked(true);
        l->addStretch();
    }
    // Finish
    {
        auto* l = new QVBoxLayout;
        auto* w = newPage(l);
        auto* note = new QLabel(text(kFinishText,
                                     "No file has been changed yet. Press Finish to add the unit and write "
                                     "the files, or Back to change what you entered."),
                                w);
        note->setObjectName("lblFinish");
        note->setWordWrap(true);
        l->addWidget(note);
        ownFolder_ = new QCheckBox(w);
        ownFolder_->setObjectName("chkOwnFolder");
        ownFolder_->hide();
        l->addWidget(ownFolder_);
        // The list of files to be written depends on the folder choice, so it is rebuilt on each
        // toggle.
        connect(ownFolder_, &QCheckBox::toggled, this, [this] { listFinishFiles(); });
        finishFiles_ = new QListWidget(w);
        finishFiles_->setObjectName("lstFinishFiles");
        l->addWidget(finishFiles_, 1);
        gameFiles_ = new QLabel(w);
        gameFiles_->setObjectName("lblGameFiles");
        gameFiles_->setWordWrap(true);
        gameFiles_->setStyleSheet("color: #a00000");
        gameFiles_->hide();
        l->addWidget(gameFiles_);
        auto* row = new QHBoxLayout;
        noArticle_ = new QLabel(w);
        noArticle_->setObjectName("lblNoArticle");
        noArticle_->setWordWrap(true);
        row->addWidget(noArticle_, 1);
        pediaEditor_ =
            new QPushButton(text(kPediaEditorButton, "Create one with the Civilopedia editor now"), w);
        pediaEditor_->setObjectName("cmdPediaEditor");
        row->addWidget(pediaEditor_);
        l->addLayout(row);
        // Finishes as the choice of the Civilopedia page would have: the article goes into the
        // scenario's files and the editor opens on it.
        connect(pediaEditor_, &QPushButton::clicked, this, [this] {
            // Checking the Editor choice first makes finish() open the civilopedia editor on the
            // new article.
            pedia_->button(int(PediaChoice::Editor))->setChecked(true);
            finish();
        });
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    back_ = new QPushButton("< &Back", central);
    back_->setObjectName("cmdBack");
    next_ = new QPushButton("&Next >", central);
    next_->setObjectName("cmdNext");
    finish_ = new QPushButton("&Finish", central);
    finish_->setObjectName("cmdFinish");
    close_ = new QPushButton("&Close", central);
    close_->setObjectName("cmdClose");
    // The four buttons share one row under the pages.
    for (QPushButton* b : {back_, next_, finish_, close_}) buttons->addWidget(b);
    right->addLayout(buttons);
    setCentralWidget(central);
    connect(back_, &QPushButton::clicked, this, &UnitWizardWindow::back);
    connect(next_, &QPushButton::clicked, this, &UnitWizardWindow::next);
    connect(finish_, &QPushButton::clicked, this, [this] { finish(); });
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    // Besides Alt with the buttons' letters: Ctrl+Page Down and Ctrl+Page Up turn the pages, Ctrl+Return
    // finishes, wherever the focus is (a list takes the arrows and Page keys for itself).
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this), &QShortcut::activated, this,
            &UnitWizardWindow::next);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this), &QShortcut::activated, this,
            &UnitWizardWindow::back);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this), &QShortcut::activated, this,
            [this] {
                // Checked here because a shortcut fires even when the Finish button is disabled.
                if (finish_->isEnabled()) finish();
            });
    resize(860, 560);
}

int UnitWizardWindow::page() const {
    return pages_->currentIndex();
}

void UnitWizardWindow::showPage(int p) {
    // Stores the edited animation row before the page is left, so the field edits are kept.
    if (pages_->currentIndex() == AnimationFiles) keepAnimation();
    pages_->setCurrentIndex(p);
    visited_[size_t(p)] = 1;
    // Caption entry p, with the page's English name as fallback.
    stepTitle_->setText(text(p, kPageCaptions[p]));
    back_->setEnabled(p > Welcome);
    next_->setEnabled(p < FinishPage);
    // Finish is only enabled on the last page, with a scenario loaded and at least one AI strategy
    // checked, since addUnitCommand refuses a unit without one.
    finish_->setEnabled(p == FinishPage && doc_ && !checked(strategies_).empty());
    if (p == SelectFile) {
        // The game's own rules only of editions that are there.
        const auto folders = copytool::GameFolders::installed(context().registry.gamePaths());
        // Adding to the default rules needs the base or Play the World folder; a new scenario from
        // default rules can also use the Conquests folder alone.
        bic_->button(int(TargetChoice::DefaultRules))->setEnabled(!folders.base.empty() || !folders.ptw.empty());
        bic_->button(int(TargetChoice::NewFromDefaultRules))
            ->setEnabled(!folders.base.empty() || !folders.ptw.empty() || !folders.conquests.empty());
        // A disabled or missing choice falls back to Existing, which needs no game folder to be
        // offered.
        if (!bic_->checkedButton() || !bic_->checkedButton()->isEnabled())
            bic_->button(int(TargetChoice::Existing))->setChecked(true);
    }
    updateSteps();
    // The first field of the page takes the keys.
    for (QWidget* w : pages_->currentWidget()->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(pages_->currentWidget()) && w->isEnabled() &&
            !w->focusProxy()) {
            // The checked option of a group, not the first one.
            if (auto* radio = qobject_cast<QRadioButton*>(w);
                radio && radio->group() && radio->group()->checkedButton())
                w = radio->group()->checkedButton();
            // The first widget found that takes Tab focus, is visible and enabled gets the focus;
            // for a radio button, its group's checked option gets it instead.
            w->setFocus();
            break;
        }
    // Selects the first animation row so its fields show something to edit.
    if (p == AnimationFiles && animations_->count() > 0 && animations_->currentRow() < 0)
        animations_->setCurrentRow(0);
    if (p == Pedia) fillPictures();
    if (p == FinishPage) listFinishFiles();
}

void UnitWizardWindow::fillPictures() {
    // The chosen unit is remembered by its data and chosen again after the refill; when it is
    // gone, the first item is chosen.
    const QVariant chosen = pictures_->currentData();
    pictures_->clear();
    if (!doc_) return;
    const FinishPlace place = finishPlace();
    std::string icons;
    if (!place.pediaIcons.empty()) {
        QFile file(QString::fromStdU16String(place.pediaIcons.u16string()));
        // A picture file too large or unreadable offers no unit's pictures; Finish says why.
        if (file.size() < (64 << 20) && file.open(QIODevice::ReadOnly)) icons = file.readAll().toStdString();
    }
    // stats_.back() is the icon spin box, so the units offered are those with the same icon
    // number.
    for (const Choice& c : pictureChoices(doc_->model(), stats_.back()->value(), icons))
        pictures_->addItem(
            text(kPicturesOf, "those of %1 (the same icon)").arg(fromGameText(codePage_, c.name)), c.index);
    // -1 stands for new pictures and is always the last item.
    pictures_->addItem(text(kNewPictures, "new pictures named after the unit, to be drawn"), -1);
    const int again = pictures_->findData(chosen);
    pictures_->setCurrentIndex(again >= 0 ? again : 0);
}

bool UnitWizardWindow::editorCanOpen() const {
    // The shell must be able to open a tool on a file; a shell without hasTool counts as having
    // the civilopedia editor.
    return context().shell.openToolOn &&
           (!context().shell.hasTool || context().shell.hasTool(ToolId::PediaEditor));
}

void UnitWizardWindow::tellArticle() {
    noArticle_->hide();
    pediaEditor_->hide();
    if (!doc_) return;
    // Nothing is shown when the scenario's files were found and the choice writes an article into
    // them. In every other case a note says why there is no article, and the editor button appears
    // only when the files were found and the editor can be opened.
    const auto choice = PediaChoice(pedia_->checkedId());
    const bool filesFound = !finishPlace().civilopedia.empty();
    if (filesFound && (choice == PediaChoice::AddToFiles || choice == PediaChoice::Editor)) return;
    noArticle_->setText(
        filesFound ? text(kNoArticle, "The unit gets no civilopedia article in the scenario's files.")
                   : text(kNoPediaFiles,
                          "The unit gets no civilopedia article: the scenario's "
                          "Civilopedia.txt and PediaIcons.txt were not found."));
    noArticle_->show();
    pediaEditor_->setVisible(filesFound && editorCanOpen());
}

// Runs finishFiles as a dry run on the current design and place and lists what Finish would write.
// A refusal is shown as one line of the list instead of the files.
void UnitWizardWindow::listFinishFiles() {
    finishFiles_->clear();
    gameFiles_->hide();
    tellArticle();
    if (!doc_) return;
    keepAnimation();
    const auto folders = copytool::GameFolders::installed(context().registry.gamePaths());
    QStringList ofTheGame;
    try {
        for (const FinishFile& f : finishFiles(*doc_, design(), finishPlace())) {
            finishFiles_->addItem(QString("%1: %2").arg(
                f.created ? text(kFileCreated, "will be created") : text(kFileWritten, "will be replaced"),
                pathText(f.path)));
            // Existing files inside a game folder but outside its Scenarios folder are collected
            // to warn that the game's own files will change.
            if (!f.created && !gameFolderOf(f.path, folders).empty()) ofTheGame << pathText(f.path);
        }
    } catch (const std::exception& e) {
        finishFiles_->addItem(text(kFinishRefuses, "Finish would refuse: %1").arg(QString::fromStdString(e.what())));
    }
    if (!ofTheGame.isEmpty()) {
        gameFiles_->setText(text(kGameFilesChanged, "Finish will change these files of the game itself:") +
                            "\n" + ofTheGame.join("\n"));
        gameFiles_->show();
    }
}

void UnitWizardWindow::offerOwnFolder() {
    offeredFolder_.clear();
    ownFolder_->hide();
    // Only for an existing scenario that has no folder of its own yet, and only when its
    // Civilopedia.txt lies in the game's own files.
    if (!doc_ || !scenarioFolder_.empty() || TargetChoice(bic_->checkedId()) != TargetChoice::Existing)
        return;
    const auto folders = copytool::GameFolders::installed(context().registry.gamePaths());
    const auto roots = copytool::scenarioRoots(doc_->model(), target_.write, folders);
    const fs::path found = copytool::findScenarioFile(roots, "Text\\Civilopedia.txt");
    if (found.empty() || gameFolderOf(found, folders).empty()) return;
    // The folder the game looks in for a scenario of this name.
    offeredFolder_ = target_.write.stem().string();
    ownFolder_->setText(text(kOwnFolder,
                             "Make the scenario's own folder Scenarios\\%1 for its civilopedia "
                             "entries (the game's own files stay as they are)")
                            .arg(QString::fromStdString(offeredFolder_)));
    ownFolder_->setChecked(true);
    ownFolder_->show();
}

// Dereferences doc_, so callers must check that a scenario is loaded first. An empty target means
// the document's own path.
FinishPlace UnitWizardWindow::finishPlace() const {
    const auto folders = copytool::GameFolders::installed(context().registry.gamePaths());
    FinishPlace place;
    place.artRoot = target_.gameFolder;
    place.target = target_.write == doc_->path() ? fs::path() : target_.write;
    place.dateMarkBAKs = context().settings.DateMarkBAKs;
    place.scenarioFolder = scenarioFolder_;
    // A new scenario's own folder wins; otherwise the offered folder is used only while its box is
    // ticked.
    if (place.scenarioFolder.empty() && !offeredFolder_.empty() && ownFolder_->isChecked())
        place.scenarioFolder = offeredFolder_;
    const auto roots = copytool::scenarioRoots(doc_->model(), target_.write, folders);
    place.civilopedia = copytool::findScenarioFile(roots, "Text\\Civilopedia.txt");
    place.pediaIcons = copytool::findScenarioFile(roots, "Text\\PediaIcons.txt");
    return place;
}

void UnitWizardWindow::updateSteps() {
    steps_->clear();
    const QString marks[3] = {text(kStepSelected, "Selected"), text(kStepDone, "Done"),
                              text(kStepUndone, "Undone")};
    // State 0 is the current page, 1 a visited page, 2 any other; only the current page is bold.
    for (int p = 0; p < kPages; ++p) {
        // A unit without an AI strategy cannot be added: that page is not done before one is chosen.
        const bool done = visited_[size_t(p)] && (p != Strategies || !checked(strategies_).empty());
        const int state = p == page() ? 0 : done ? 1 : 2;
        auto* item =
            new QListWidgetItem(QString("%1  (%2)").arg(text(p, kPageCaptions[p]), marks[state]), steps_);
        QFont f = item->font();
        f.setBold(state == 0);
        item->setFont(f);
    }
}

void UnitWizardWindow::next() {
    const int p = page();
    // Nothing follows the Finish page.
    if (p >= FinishPage) return;
    // Leaving Select BIC means choosing and reading the scenario; if that is cancelled or refused,
    // the page stays.
    if (p == SelectFile && !chooseTarget()) return;
    if (p == Generic) {
        // Told here, on the page with the fields, not at Finish.
        const FieldText name = toGameText(codePage_, name_->text().trimmed(), 32);
        const FieldText key = toGameText(codePage_, key_->text().trimmed(), 32);
        std::string why = name.refused ? "the name: " + name.problem : key.refused ? "the civilopedia key: " + key.problem : "";
        if (why.empty() && doc_) why = namesProblem(doc_->model(), design());
        if (!why.empty()) {
            context().diagnostics.message(why);
            // The field to focus is chosen from the message's wording, so a name problem must
            // start with "the name" or be exactly "the unit needs a name"; any other message
            // points to the key.
            const bool aboutName = why.starts_with("the name") || why == "the unit needs a name";
            QLineEdit* field = aboutName ? name_ : key_;
            field->setFocus();
            field->selectAll();
            return;
        }
    }
    if (p == Strategies && checked(strategies_).empty()) {
        context().diagnostics.message(
            text(kNeedsStrategy, "Choose at least one AI strategy: the first goes with the unit.")
                .toStdString());
        strategies_->setFocus();
        return;
    }
    if (p == AnimationFiles) {
        keepAnimation();
        // When animationProblem refuses the table, the DEFAULT row is selected and its file field
        // focused.
        if (const std::string why = animationProblem(animationTable_); !why.empty()) {
            context().diagnostics.message(why);
            // The DEFAULT row, its file field ready for typing.
            for (size_t i = 0; i < animationTable_.size(); ++i)
                if (animationTable_[i].key == "DEFAULT") animations_->setCurrentRow(int(i));
            animFile_->setFocus();
            return;
        }
    }
    int to = p + 1;
    // Without a new set there are no animation files to name.
    if (to == AnimationFiles && animation_->checkedId() != int(AnimationChoice::NewSet)) ++to;
    showPage(to);
}

// Moves forward by repeated next() so each page's checks and dialogs run on the way, and stops on
// the first page that refuses to move. Moving back goes straight there.
void UnitWizardWindow::goToPage(int p) {
    if (p < Welcome || p >= kPages) return;
    // Forward only as Next goes, each page's checks on the way; back at once.
    while (page() < p) {
        const int from = page();
        next();
        if (page() == from) return;
    }
    while (page() > p) back();
}

void UnitWizardWindow::back() {
    int to = page() - 1;
    // Leaves the same page out as next() does.
    if (to == AnimationFiles && animation_->checkedId() != int(AnimationChoice::NewSet)) --to;
    // Nothing comes before Welcome.
    if (to >= Welcome) showPage(to);
}

bool UnitWizardWindow::chooseTarget() {
    const auto choice = TargetChoice(bic_->checkedId());
    const auto folders = copytool::GameFolders::installed(context().registry.gamePaths());
    QString opened, saved;
    Edition openedEdition = Edition::Unknown;
    bool usePtw = false;
    Diagnostics& diag = context().diagnostics;
    std::unique_ptr<BIC2> base;
    auto files = toolScenarioFiles(context());
    switch (choice) {
        case TargetChoice::DefaultRules:
            // Any answer other than Yes to the first question cancels.
            if (diag.ask(popup::kAddToCiv3Mod, {}, Buttons::OkCancel) != Answer::Yes) return false;
            // Asked only when both editions' rules are there.
            usePtw = !folders.ptw.empty();
            if (usePtw && !folders.base.empty()) {
                const Answer a = diag.ask(popup::kPtwOrBaseRules, {}, Buttons::YesNoCancel);
                if (a == Answer::Cancel) return false;
                usePtw = a == Answer::Yes;
            }
            break;
        case TargetChoice::NewFromDefaultRules: {
            // Only the editions whose default rules are there; the newest one proposed.
            QList<FileFilter> filters;
            const char* suffix = "biq";
            for (const auto& [folder, edition, ext] :
                 {std::tuple{&folders.base, Edition::BaseGame, "bic"}, std::tuple{&folders.ptw, Edition::PlayTheWorld, "bix"},
                  std::tuple{&folders.conquests, Edition::Conquests, "biq"}})
                if (!folder->empty()) {
                    filters.prepend(scenarioFilter(edition));
                    suffix = ext;
                }
            const auto s = saveFileDialog(context(), this, dialogtext::kSaveScenario, filters, {}, suffix);
            if (!s) return false;
            saved = *s;
            break;
        }
        case TargetChoice::Existing:
        case TargetChoice::NewFromExisting: {
            const auto o = openFileDialog(context(), this, dialogtext::kOpenScenario, scenarioFilters());
            if (!o) return false;
            opened = *o;
            // The opened scenario is read at once, since its version decides the edition.
            base = readScenarioFile(*files, diag, opened);
            if (!base) return false;
            const int32_t major = base->Version().verMajor();
            // Version 12 and up is Conquests, 11 Play the World, anything lower the base game.
            openedEdition = major >= 12   ? Edition::Conquests
                            : major == 11 ? Edition::PlayTheWorld
                                          : Edition::BaseGame;
            if (choice == TargetChoice::NewFromExisting) {
                const char* suffix = openedEdition == Edition::Conquests      ? "biq"
                                     : openedEdition == Edition::PlayTheWorld ? "bix"
                                                                              : "bic";
                const auto s = saveFileDialog(context(), this, dialogtext::kSaveScenario,
                                              {scenarioFilter(openedEdition)}, {}, suffix);
                if (!s) return false;
                saved = *s;
            }
            break;
        }
    }
    Target t;
    try {
        t = resolveTarget(choice, folders.base, folders.ptw, folders.conquests, filePath(opened),
                          filePath(saved), openedEdition, usePtw);
    } catch (const std::exception& e) {
        diag.message(e.what());
        return false;
    }
    scenarioFolder_.clear();
    // A new scenario gets its own folder named after its file: "My.biq" gives "My".
    if (choice == TargetChoice::NewFromExisting || choice == TargetChoice::NewFromDefaultRules)
        scenarioFolder_ = t.write.stem().string();
    // The scenario already read is used as it is; the default rules are read by readTarget.
    if (base) {
        target_ = t;
        doc_ = std::make_unique<edit::ScenarioDocument>(std::move(base), t.read);
        fillLists();
        log("Loaded " + pathText(t.read));
        return true;
    }
    return readTarget(t);
}

// target_ and doc_ change only after a successful read, so a failed read keeps the earlier
// scenario.
bool UnitWizardWindow::readTarget(const Target& t) {
    auto files = toolScenarioFiles(context());
    auto model = readScenarioFile(*files, context().diagnostics, pathText(t.read));
    if (!model) return false;
    target_ = t;
    doc_ = std::make_unique<edit::ScenarioDocument>(std::move(model), t.read);
    fillLists();
    log("Loaded " + pathText(t.read));
    return true;
}

// Opens a scenario given from outside, such as on the command line, as an existing scenario to add
// to. Its edition comes from the version read, and the wizard jumps to Generic with the first two
// pages marked visited.
bool UnitWizardWindow::loadScenario(const QString& path) {
    const auto folders = copytool::GameFolders::installed(context().registry.gamePaths());
    auto files = toolScenarioFiles(context());
    auto model = readScenarioFile(*files, context().diagnostics, path);
    if (!model) return false;
    const int32_t major = model->Version().verMajor();
    const Edition e = major >= 12   ? Edition::Conquests
                      : major == 11 ? Edition::PlayTheWorld
                                    : Edition::BaseGame;
    try {
        target_ = resolveTarget(TargetChoice::Existing, folders.base, folders.ptw, folders.conquests,
                                filePath(path), {}, e);
    } catch (const std::exception& ex) {
        context().diagnostics.message(ex.what());
        return false;
    }
    bic_->button(int(TargetChoice::Existing))->setChecked(true);
    scenarioFolder_.clear();
    doc_ = std::make_unique<edit::ScenarioDocument>(std::move(model), target_.read);
    fillLists();
    log("Loaded " + path);
    visited_[Welcome] = visited_[SelectFile] = 1;
    showPage(Generic);
    return true;
}

// Looks for units_32.pcx among the scenario's roots; a missing or unreadable sheet leaves
// iconSheet_ null and showIcon hides the picture.
void UnitWizardWindow::loadIconSheet() {
    iconSheet_ = QImage();
    const auto folders = copytool::GameFolders::installed(context().registry.gamePaths());
    const auto roots = copytool::scenarioRoots(doc_->model(), target_.write, folders);
    const fs::path sheet = copytool::findScenarioFile(roots, "Art\\Units\\units_32.pcx");
    companion::PcxImage image;
    // Without a readable sheet the number stands alone.
    if (!sheet.empty() && companion::PcxImage::read(sheet, image) == companion::PcxResult::Ok) {
        iconSheet_ = pcxToQImage(image);
        // The sheet's magenta is the game's see-through colour.
        QList<QRgb> colours = iconSheet_.colorTable();
        for (QRgb& c : colours)
            if (qRed(c) == 255 && qGreen(c) == 0 && qBlue(c) == 255) c = qRgba(0, 0, 0, 0);
        iconSheet_.setColorTable(colours);
    }
    showIcon(stats_.back()->value());
}

void UnitWizardWindow::showIcon(int index) {
    // unitIconCell gives nothing for a number outside the sheet, which hides the picture as a
    // missing sheet does.
    const auto cell = iconSheet_.isNull() ? std::nullopt
                                          : unitIconCell(iconSheet_.width(), iconSheet_.height(), index);
    if (!cell) {
        iconPicture_->clear();
        iconPicture_->hide();
        return;
    }
    iconPicture_->setPixmap(
        QPixmap::fromImage(iconSheet_.copy(cell->x, cell->y, kUnitIconSize, kUnitIconSize)));
    iconPicture_->show();
}

// Refills every list from the scenario now in doc_, and resets all checks, choices and the
// animation table. It must therefore only run after doc_ and target_ are set, and it discards what
// was chosen before.
void UnitWizardWindow::fillLists() {
    loadIconSheet();
    const BIC2& s = doc_->model();
    const QString none = text(kNone, "(none)");
    const auto names = [this](const std::vector<Choice>& choices) {
        QStringList out;
        for (const Choice& c : choices) out << fromGameText(codePage_, c.name);
        return out;
    };
    const auto fillCombo = [&](QComboBox* box, const std::vector<Choice>& choices, bool withNone) {
        box->clear();
        // "(none)" carries -1, the value the model accepts as no record.
        if (withNone) box->addItem(none, -1);
        for (const Choice& c : choices) box->addItem(fromGameText(codePage_, c.name), c.index);
    };
    const auto techs = recordChoices(s, SectionId::TECH), goods = recordChoices(s, SectionId::GOOD);
    const auto units = unitChoices(s);
    fillCombo(tech_, techs, true);
    for (QComboBox* g : goods_) fillCombo(g, goods, true);
    fillCombo(upgrade_, units, true);
    fillCombo(enslave_, units, true);
    fillCombo(sameAs_, units, false);
    fillCombo(addAfter_, units, false);
    // The last unit is preselected, so After places the new unit at the end.
    addAfter_->setCurrentIndex(addAfter_->count() - 1);
    fillChecks(races_, names(recordChoices(s, SectionId::RACE)));
    fillChecks(terrains_, names(terrainChoices(s)));
    fillChecks(bldgTelepads_, names(recordChoices(s, SectionId::BLDG)));
    fillChecks(prtoTelepads_, names(units));
    fillChecks(stealth_, names(units));
    fillChecks(eraAnim_, names(recordChoices(s, SectionId::ERAS)));
    // Every era starts checked, which design() treats as no era-specific folders.
    for (int i = 0; i < eraAnim_->count(); ++i) eraAnim_->item(i)->setCheckState(Qt::Checked);

    const auto numbered = [](const char* what, int n) {
        QStringList out;
        for (int i = 0; i < n; ++i) out << QString("%1 %2").arg(what).arg(i);
        return out;
    };
    // The language sections give the names; the numbered fallbacks are used only when a section is
    // missing.
    fillChecks(abilities_, languageList("UNITFLAGS", numbered("Ability", 32)));
    fillChecks(orders_, languageList("UNITORDERS", numbered("Order", 27)));
    fillChecks(standard_, languageList("PTWSTDORDERS", numbered("Order", 7)));
    fillChecks(special_, languageList("PTWSPCORDERS", numbered("Action", 22)));
    fillChecks(worker_, languageList("PTWENGORDERS", numbered("Worker action", 17)));
    fillChecks(air_, languageList("AIRMISSIONS", numbered("Air mission", 5)));
    fillChecks(strategies_, languageList("AISTRATEGIES", numbered("Strategy", 20)));
    const QStringList keys = languageList("ANIMATIONS", {"DEFAULT", "RUN", "ATTACK1", "DEATH", "FORTIFY"});
    animationTable_.clear();
    // Each animation starts with no file or sound and a timing of 0.500000.
    for (const QString& k : keys) animationTable_.push_back({k.toStdString(), {}, {}, "0.500000"});
    // -1 so that keepAnimation does not write the old fields into the new table.
    shownAnimation_ = -1;
    animations_->clear();
    animations_->addItems(keys);

    // What the edition of the file has.
    const bool ptw = target_.edition != Edition::BaseGame, c3c = target_.edition == Edition::Conquests;
    const auto show = [](QListWidget* list, bool on) {
        list->setVisible(on);
        if (auto* title = qobject_cast<QWidget*>(list->property("title").value<QObject*>()))
            title->setVisible(on);
    };
    show(orders_, !ptw);
    for (QListWidget* list : {standard_, special_, worker_}) show(list, ptw);
    // Special actions 10-13 are bits no edition uses; those from 14 on and the barricade are
    // Conquests' own, not offered for a Play the World file.
    for (int i = 10; i < special_->count(); ++i) special_->item(i)->setHidden(i <= 13 || !c3c);
    if (worker_->count() > 16) worker_->item(16)->setHidden(!c3c);
    // Conquests-only fields; stats_[12] and stats_[13] are telepad range and worker strength in
    // kStats order.
    for (QWidget* w : std::initializer_list<QWidget*>{bldgTelepads_, prtoTelepads_, stealth_, enslave_,
                                                      craters_, stats_[12], stats_[13]})
        w->setEnabled(c3c);
    // Last, because it reads the target and document just set.
    offerOwnFolder();
}

// Stores the row being left before showing the new one. For a row outside the table the fields
// keep their text, and keepAnimation will ignore them.
void UnitWizardWindow::showAnimation(int row) {
    keepAnimation();
    shownAnimation_ = row;
    if (row < 0 || size_t(row) >= animationTable_.size()) return;
    const Animation& a = animationTable_[size_t(row)];
    animFile_->setText(fromGameText(codePage_, a.file));
    soundFile_->setText(fromGameText(codePage_, a.sound));
    timing_->setText(QString::fromStdString(a.timing));
}

void UnitWizardWindow::keepAnimation() {
    if (shownAnimation_ < 0 || size_t(shownAnimation_) >= animationTable_.size()) return;
    Animation& a = animationTable_[size_t(shownAnimation_)];
    a.file = toGameText(codePage_, animFile_->text()).bytes;
    a.sound = toGameText(codePage_, soundFile_->text()).bytes;
    bool ok = false;
    const double t = timing_->text().toDouble(&ok);
    // Stored with six decimals: "0.75" gives "0.750000". Text that is not a number becomes
    // 0.500000.
    a.timing = ok ? QString::number(t, 'f', 6).toStdString() : "0.500000";
}

// Reads the widgets without changing them. Combos without data, such as empty ones, give -1. The
// unit lists map rows to record numbers through unitChoices, while terrain and building rows are
// used as given.
UnitDesign UnitWizardWindow::design() const {
    UnitDesign d;
    d.name = toGameText(codePage_, name_->text().trimmed(), 32).bytes;
    d.nameUtf8 = name_->text().trimmed().toStdString();
    d.key = toGameText(codePage_, key_->text().trimmed(), 32).bytes;
    int32_t* fields[] = {
        &d.cost,         &d.moves,      &d.attack,       &d.defense,        &d.bombard,
        &d.bombardRange, &d.rateOfFire, &d.hpBonus,      &d.capacity,       &d.operationalRange,
        &d.popCost,      &d.airDefense, &d.telepadRange, &d.workerStrength, &d.icon};
    // Relies on stats_ having the same length and order as `fields`, both following kStats.
    for (size_t i = 0; i < stats_.size(); ++i) *fields[i] = stats_[i]->value();
    d.unitClass = class_->checkedId();
    d.prerequisite = tech_->currentData().isValid() ? tech_->currentData().toInt() : -1;
    for (size_t i = 0; i < 3; ++i)
        d.resources[i] = goods_[i]->currentData().isValid() ? goods_[i]->currentData().toInt() : -1;
    d.upgradeTo = upgrade_->currentData().isValid() ? upgrade_->currentData().toInt() : -1;
    d.zoc = zoc_->isChecked();
    d.requiresSupport = support_->isChecked();
    d.bombardEffects = bombardEffects_->isChecked();
    d.createsCraters = craters_->isChecked();
    d.abilities = checked(abilities_);
    // Only the edition's own order lists are read; the others stay empty.
    if (target_.edition == Edition::BaseGame) {
        d.actions = checked(orders_);
    } else {
        d.standardOrders = checked(standard_);
        d.specialActions = checked(special_);
        d.workerActions = checked(worker_);
    }
    d.airMissions = checked(air_);
    d.aiStrategies = checked(strategies_);
    d.availableTo = checked(races_);
    if (doc_) {
        const auto units = indicesOf(unitChoices(doc_->model()));
        d.freeTerrain = checked(terrains_);
        d.buildingTelepads = checked(bldgTelepads_);
        d.unitTelepads = checked(prtoTelepads_, units);
        d.stealthTargets = checked(stealth_, units);
    }
    d.enslaveTo = enslave_->currentData().isValid() ? enslave_->currentData().toInt() : -1;
    d.animation = AnimationChoice(animation_->checkedId());
    d.sameAnimationAs = sameAs_->currentData().isValid() ? sameAs_->currentData().toInt() : -1;
    d.eraSpecific = eraSpecific_->isChecked();
    // Every era chosen is every era; none chosen, no era has folders of its own.
    d.eras = checked(eraAnim_);
    // All eras checked is stored as none listed, and none checked turns era-specific art off: with
    // 4 eras, 4 checked gives an empty list, 0 checked gives eraSpecific false.
    if (int(d.eras.size()) == eraAnim_->count())
        d.eras.clear();
    else if (d.eras.empty())
        d.eraSpecific = false;
    d.animations = animationTable_;
    // design() is const and cannot call keepAnimation, so the row shown on the Animation Files
    // page is taken from the fields directly.
    if (page() == AnimationFiles && shownAnimation_ >= 0 && size_t(shownAnimation_) < d.animations.size()) {
        Animation& a = d.animations[size_t(shownAnimation_)];
        a.file = toGameText(codePage_, animFile_->text()).bytes;
        a.sound = toGameText(codePage_, soundFile_->text()).bytes;
    }
    d.pedia = PediaChoice(pedia_->checkedId());
    // picturesOf is set only when the pictures list was filled; -1 stands for new pictures.
    if (pictures_->count() > 0) d.picturesOf = pictures_->currentData().toInt();
    d.position = Position(position_->checkedId());
    d.positionUnit = addAfter_->currentData().isValid() ? addAfter_->currentData().toInt() : -1;
    return d;
}

bool UnitWizardWindow::finish() {
    if (!doc_) {
        context().diagnostics.message(
            text(kNoScenario, "Choose the scenario to add the unit to first.").toStdString());
        return false;
    }
    keepAnimation();
    for (QLineEdit* field : {name_, key_}) {
        const FieldText t = toGameText(codePage_, field->text().trimmed(), 32);
        // Stricter than next(): a name or key that the conversion had to shorten is refused as
        // well.
        if (!t.ok() || t.shortened) {
            context().diagnostics.message(field->text().toStdString() + ": " + t.problem);
            return false;
        }
    }
    const UnitDesign d = design();
    FinishPlace place = finishPlace();
    QString failure;
    FinishOutcome outcome;
    // Stops the writing between two files; what was written is put back.
    struct Cancelled : std::runtime_error {
        Cancelled() : std::runtime_error("cancelled") {}
    };
    bool cancelled = false;
    runWithProgress(
        text(kWriting, "Writing the files..."),
        [&](const ProgressFn& progress) {
            // Called by the writer for each file; when the progress callback reports a cancel, the
            // flag is set and Cancelled is thrown to stop the writing.
            place.writing = [&](const fs::path&, int done, int total) {
                if (progress(done, total)) return;
                cancelled = true;
                throw Cancelled();
            };
            try {
                outcome = finishUnit(*doc_, d, place, context().diagnostics);
                progress(1, 1);
            } catch (const std::exception& e) {
                // A cancel comes back as the writer's failure, everything put back.
                if (!cancelled) failure = QString::fromStdString(e.what());
            }
        },
        true);
    if (cancelled) {
        log("Finish cancelled");
        tellDone(toolString(kCancelledText, "Cancelled: nothing was written."));
        return false;
    }
    if (!failure.isEmpty()) {
        log("Finish refused: " + failure);
        showError(pathText(target_.write), failure.toStdString());
        return false;
    }
    tellDone(savedText(pathText(target_.write.filename()), int(outcome.written.size())));
    for (const fs::path& p : outcome.written) log("Written " + pathText(p));
    // Further units go into the file just written.
    target_.read = target_.write;
    scenarioFolder_.clear();
    // The editor on the new article, in the files of the scenario just written.
    if (d.pedia == PediaChoice::Editor && !place.civilopedia.empty() && editorCanOpen()) {
        log("Opening the civilopedia editor on " + fromGameText(codePage_, d.key));
        context().shell.openToolOn(ToolId::PediaEditor, pathText(target_.write),
                                   fromGameText(codePage_, d.key));
    }
    // The answer is taken before reset(), and reset() runs either way; after it nothing counts as
    // entered, so close() does not ask about discarding.
    const Answer another = context().diagnostics.ask(popup::kAnotherUnit, {}, Buttons::YesNo);
    reset();
    if (another == Answer::Yes) {
        // Starts the step marks afresh for the next unit.
        visited_.assign(kPages, 0);
        showPage(Welcome);
    } else {
        close();
    }
    return true;
}

// Keeps the loaded scenario and target; fillLists then resets every list and the animation table
// from it.
void UnitWizardWindow::reset() {
    name_->clear();
    key_->setText("PRTO_");
    keyEdited_ = false;
    uncheckAll(strategies_);
    pictures_->clear();
    if (doc_) fillLists();
}

bool UnitWizardWindow::enteredSomething() const {
    // A key typed by hand counts as entered even with an empty name.
    return !name_->text().trimmed().isEmpty() || keyEdited_;
}

void UnitWizardWindow::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    // Runs only on the first showing.
    if (shownOnce_) return;
    shownOnce_ = true;
    // Opened by its switch, the window was waited for behind the splash.
    if (context().shell.closeSplash) context().shell.closeSplash();
}

void UnitWizardWindow::closeEvent(QCloseEvent* event) {
    // Asks only when the window is not already ending, something has been entered and no work is
    // running. Saying no keeps the window open.
    if (!ending() && enteredSomething() && !working()) {
        const auto answer = QMessageBox::question(this, windowTitle(),
                                                  text(kDiscardQuestion,
                                                       "The unit you described has not been added, and what "
                                                       "you entered will be lost.\n\nClose anyway?"));
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }
    // The chosen target and civilopedia options are stored as button ids, read back by the
    // constructor the next time.
    context().registry.RegWriteValue(RegRoot::CurrentUser, kVornKey, "BICMethod", int32_t(bic_->checkedId()));
    context().registry.RegWriteValue(RegRoot::CurrentUser, kVornKey, "PEDIAMethod",
                                     int32_t(pedia_->checkedId()));
    ToolWindow::closeEvent(event);
}

}  // namespace vorn::unitwizard
