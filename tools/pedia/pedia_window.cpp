/*
 * Runs the civilopedia editor window. A category list and a search field on the left pick an
 * article key, and the right side shows that article's two text parts, either rendered from markup
 * with clickable links or as plain editable text. Below them are its picture entries and one frame
 * per article kind, for unit animation folders, wonder splashes, building icon layouts and race
 * icons. All data lives in the PediaDocument held in slot_, and every change goes through that
 * document's setters. Since showCurrent overwrites every field, storeEdits reads out and stores
 * what was typed before any navigation, save, load, menu, setter or close. shownKey_ names the
 * article shown, and history_ with historyAt_ keeps the Back and Forward list.
 */
#include "tools/pedia/pedia_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>
#include <optional>

#include "app/lang/apply_language.h"
#include "app/lang/language.h"
#include "app/platform/registry.h"
#include "app/platform/settings.h"
#include "app/widgets/file_dialogs.h"
#include "app/widgets/text_codec.h"
#include "app/widgets/tool_files.h"
#include "edit/command.h"
#include "gamepaths/game_paths.h"
#include "gamepaths/resolve.h"
#include "ops/copy/game_files.h"
#include "ops/pedia/pedia_check.h"
#include "ops/pedia/pedia_icons.h"
#include "ops/pedia/pedia_markup.h"
#include "savegame/default_rules.h"
#include "scenario/scenario_files.h"

namespace vorn::pedia {

namespace fs = std::filesystem;

namespace {

// Entries of "PEDIASTRINGS".
constexpr int kSearchTip = 0;
// Each index goes to text(), which returns the English fallback given at the call when the
// language file lacks the entry or leaves it blank.
constexpr int kNoFiles = 1;
constexpr int kArticleStatus = 2;
constexpr int kMarkupProblems = 3;
constexpr int kNotFound = 4;
constexpr int kUpdated = 5;
constexpr int kRulesOf = 6;
constexpr int kUnsavedTexts = 7;
constexpr int kPicturesKept = 8;

// Entries of "COMMONDIALOGS".
constexpr int kCivilopediaDialog = 7;
// Passed as dialog numbers to openFileDialog and saveFileDialog: the first when asking for the
// civilopedia text file, the second when asking for the icons file.
constexpr int kIconsDialog = 22;

// Two text parts per article: index 0 is the main text and index 1 the description, captioned
// History. rtf_, txt_, textStack_ and linkKeys_ are all indexed this way.
constexpr int kParts = 2;

// Only 0 gives Text; any other index, not just 1, gives Description.
ArticlePart partOf(int i) {
    return i == 0 ? ArticlePart::Text : ArticlePart::Description;
}

// Looks up the installed folders of each edition through the registry's game paths. Callers skip
// any folder that comes back empty.
copytool::GameFolders gameFolders(const ToolContext& context) {
    return copytool::GameFolders::installed(context.registry.gamePaths());
}

}  // namespace

PediaWindow::PediaWindow(const ToolContext& context, QWidget* parent)
    : ToolWindow(
          context,
          [] {
              // The info is built in a lambda because it has to be a single expression inside the
              // base class initializer.
              ToolWindowInfo i;
              i.captionSection = "PEDIAOVERRIDE";
              i.category = LogCategory::PediaEdit;
              return i;
          }(),
          parent),
      codePage_(gameCodePage(context)) {
    setObjectName("frmPediaEdit");
    setWindowTitle("VORN - Civilopedia Editor");
    log("Loading...");
    // The widgets come first because buildMenus and fillCategories use them. fillCategories picks
    // row 0 before any document opens, so the first key list is already filtered by the first
    // category.
    buildControls();
    buildMenus();
    fillCategories();
    setDocumentSlot(&slot_);

    // The game's own files: the newest edition's folder that has them, its rules naming the articles.
    const copytool::GameFolders folders = gameFolders(context);
    // Conquests is tried first, then PTW, then the base game. The loop stops at the first folder
    // that has both files, even if openFiles then fails on them.
    for (const fs::path& root : {folders.conquests, folders.ptw, folders.base}) {
        if (root.empty()) continue;
        const fs::path text = copytool::findScenarioFile({root}, "Text\\Civilopedia.txt");
        const fs::path icons = copytool::findScenarioFile({root}, "Text\\PediaIcons.txt");
        if (text.empty() || icons.empty()) continue;
        openFiles(pathText(text), pathText(icons), gameRules());
        break;
    }
    // Without a document, the actions that need one return early, and the status bar tells the
    // user why the window is empty.
    if (!pediaDocument()) statusBar()->showMessage(text(kNoFiles, "No civilopedia files are open."));
}

PediaWindow::~PediaWindow() {
    cutControlsOff();
}

// Looks up entry n of PEDIASTRINGS in the current language. A blank entry counts as missing, so
// the fallback is shown instead of an empty string.
QString PediaWindow::text(int n, const QString& fallback) const {
    const QString t =
        context().language.GetString(context().language.FindSection("PEDIASTRINGS"), n, fallback, true);
    return t.isEmpty() ? fallback : t;
}

// Decodes bytes as they are stored in the game's files, using the code page fixed at construction.
QString PediaWindow::fromGame(const std::string& bytes) const {
    return fromGameText(codePage_, bytes);
}

// Encodes text for the game's files. When the code page cannot hold some character, it throws
// edit::EditRefused carrying the problem instead of returning lossy bytes.
std::string PediaWindow::toGame(const QString& text) const {
    const FieldText t = toGameText(codePage_, text);
    if (t.refused) throw edit::EditRefused(t.problem);
    return t.bytes;
}

// Returns null when the slot holds nothing, and callers test for that before using it.
PediaDocument* PediaWindow::pediaDocument() const {
    return slot_.as<PediaDocument>();
}

// Builds a horizontal splitter. The left side holds the category list, the search field and the
// key list. The right side holds the title row with its mode boxes and buttons, the two stacked
// text parts, the picture entries, and the hidden per-kind frames. Signal wiring follows at the
// end, once every widget it refers to exists.
void PediaWindow::buildControls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* outer = new QHBoxLayout(central);
    auto* split = new QSplitter(Qt::Horizontal, central);
    split->setObjectName("lblReSize");
    outer->addWidget(split);

    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    lstPart_ = new QListWidget(left);
    lstPart_->setObjectName("lstPart");
    // The category list has a capped height, so the key list below it takes the remaining height.
    lstPart_->setMaximumHeight(170);
    txtSearch_ = new QLineEdit(left);
    txtSearch_->setObjectName("txtSearch");
    txtSearch_->setPlaceholderText(text(kSearchTip, "Search titles and texts"));
    txtSearch_->setClearButtonEnabled(true);
    lstKeys_ = new QListWidget(left);
    lstKeys_->setObjectName("lstKeys");
    leftLayout->addWidget(lstPart_);
    leftLayout->addWidget(txtSearch_);
    leftLayout->addWidget(lstKeys_, 1);

    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    auto* titleLabel = new QLabel("Title:", right);
    titleLabel->setObjectName("lblTitle");
    titleLabel->setProperty("tag", "OR0");
    txtTitle_ = new QLineEdit(right);
    txtTitle_->setObjectName("txtTitle");
    titleLabel->setBuddy(txtTitle_);
    // Auto-default is switched off so that none of these buttons becomes the default button
    // clicked by Return.
    const auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, right);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    cmdBack_ = button("cmdBack", "< &Back");
    cmdForward_ = button("cmdForward", "F&orward >");
    cmdLink_ = button("cmdLink", "&Link=");
    chkEditMode_ = new QCheckBox("Edit &Mode", right);
    chkEditMode_->setObjectName("chkEditMode");
    chkFollowLinks_ = new QCheckBox("Follow Lin&ks", right);
    chkFollowLinks_->setObjectName("chkFollowLinks");
    // Checked from the start, so clicking a link in the rendered view opens the linked article
    // unless the user turns this off.
    chkFollowLinks_->setChecked(true);
    top->addWidget(titleLabel);
    top->addWidget(txtTitle_, 1);
    top->addWidget(chkEditMode_);
    top->addWidget(chkFollowLinks_);
    top->addWidget(cmdLink_);
    top->addWidget(cmdBack_);
    top->addWidget(cmdForward_);
    rightLayout->addLayout(top);

    auto* texts = new QVBoxLayout;
    const char* frames[kParts] = {"frmText", "frmDescription"};
    const QString captions[kParts] = {"Text", "History"};
    const char* rtfNames[kParts] = {"rtfText", "rtfDescription"};
    const char* txtNames[kParts] = {"txtText", "txtDescription"};
    // Each part's stack holds the rendered view at index 0 and the plain editor at index 1.
    // showCurrent switches between them by index, and storeTyped reads index 1 as meaning edit
    // mode, so the order of the two addWidget calls matters.
    for (int i = 0; i < kParts; ++i) {
        auto* frame = new QGroupBox(captions[i], right);
        frame->setObjectName(frames[i]);
        auto* layout = new QVBoxLayout(frame);
        textStack_[i] = new QStackedWidget(frame);
        rtf_[i] = new QTextBrowser(textStack_[i]);
        rtf_[i]->setObjectName(rtfNames[i]);
        // The browser must not follow anchors on its own. The anchor text is a number indexing
        // linkKeys_, and followLink turns it into an article key.
        rtf_[i]->setOpenLinks(false);
        txt_[i] = new QPlainTextEdit(textStack_[i]);
        txt_[i]->setObjectName(txtNames[i]);
        txt_[i]->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        textStack_[i]->addWidget(rtf_[i]);
        textStack_[i]->addWidget(txt_[i]);
        layout->addWidget(textStack_[i]);
        // The main text gets three shares of the height and the description two.
        texts->addWidget(frame, i == 0 ? 3 : 2);
        // The view is captured so that followLink can tell which part's link list the number
        // refers to.
        QTextBrowser* view = rtf_[i];
        connect(view, &QTextBrowser::anchorClicked, this,
                [this, view](const QUrl& url) { followLink(view, url); });
    }
    rightLayout->addLayout(texts, 1);

    frmGeneric_ = new QGroupBox("Icons", right);
    frmGeneric_->setObjectName("frmGeneric");
    auto* icons = new QHBoxLayout(frmGeneric_);
    lstIconEntry_ = new QListWidget(frmGeneric_);
    lstIconEntry_->setObjectName("lstIconEntry");
    txtIconEntry_ = new QPlainTextEdit(frmGeneric_);
    txtIconEntry_->setObjectName("txtIconEntry");
    // Picture entry lines are not wrapped, so each line shown is exactly one line of the entry.
    txtIconEntry_->setLineWrapMode(QPlainTextEdit::NoWrap);
    cmdIconSet_ = new QPushButton("&Set", frmGeneric_);
    cmdIconSet_->setObjectName("cmdIconSet");
    cmdIconSet_->setAutoDefault(false);
    icons->addWidget(lstIconEntry_, 1);
    icons->addWidget(txtIconEntry_, 2);
    cmdIconAdd_ = new QPushButton("Add &Pictures", frmGeneric_);
    cmdIconAdd_->setObjectName("cmdIconAdd");
    cmdIconAdd_->setAutoDefault(false);
    auto* iconButtons = new QVBoxLayout;
    iconButtons->addStretch();
    iconButtons->addWidget(cmdIconAdd_);
    iconButtons->addWidget(cmdIconSet_);
    icons->addLayout(iconButtons);
    frmGeneric_->setMaximumHeight(150);
    auto* iconRow = new QHBoxLayout;
    iconRow->addWidget(frmGeneric_, 3);
    rightLayout->addLayout(iconRow);

    // The frames of one kind of article each, beside the entries: only the article's own show.
    const auto frame = [&](const char* name, const QString& caption) {
        auto* f = new QGroupBox(caption, right);
        f->setObjectName(name);
        f->hide();
        return f;
    };
    // With a field name given, the combo becomes editable with NoInsert, so typed text is never
    // added to its list. The value is read from currentText when an item is activated or the line
    // edit finishes editing.
    const auto combo = [](QWidget* parent, const char* name, const char* field) {
        auto* c = new QComboBox(parent);
        c->setObjectName(name);
        if (field) {
            c->setEditable(true);
            c->setInsertPolicy(QComboBox::NoInsert);
            c->lineEdit()->setObjectName(field);
        }
        // The combo's width follows a minimum of 16 characters rather than its longest item, which
        // keeps long folder lists from widening the row.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(16);
        return c;
    };
    frmAnim_ = frame("frmPRTO_ANIMNAME", "Animation Folder Name");
    auto* animLayout = new QVBoxLayout(frmAnim_);
    lstAnimEntry_ = combo(frmAnim_, "lstAnimEntry", nullptr);
    cboAnimFolder_ = combo(frmAnim_, "cboAnimFolder", "txtPRTOANIMNAME");
    animLayout->addWidget(lstAnimEntry_);
    animLayout->addWidget(cboAnimFolder_);
    frmWonder_ = frame("frmBLDG_WONDER", "Wondersplash");
    auto* wonderLayout = new QVBoxLayout(frmWonder_);
    cboWonSplash_ = combo(frmWonder_, "cboWonSplash", "txtWonSplash");
    wonderLayout->addWidget(cboWonSplash_);
    frmBuilding_ = frame("frmBLDG_ONLY", "Icon Type");
    auto* buildingLayout = new QVBoxLayout(frmBuilding_);
    lstBLDGIconType_ = combo(frmBuilding_, "lstBLDGIconType", nullptr);
    // In the order of the layouts' numbers: SINGLE, ERA, CULTURE.
    const QString layouts[] = {"Single", "One per era", "One per culture group"};
    // Row i stands for layout i + 1. The activated handler passes row + 1 to setBuildingLayout,
    // and showIconFrames sets the row to layout - 1.
    for (int i = 0; i < 3; ++i) lstBLDGIconType_->addItem(sectionText("BLDGTYPES", i, layouts[i]));
    buildingLayout->addWidget(lstBLDGIconType_);
    frmRace_ = frame("frmRACE_ONLY", "Icon Type");
    auto* raceLayout = new QVBoxLayout(frmRace_);
    lstRACEIconType_ = combo(frmRace_, "lstRACEIconType", nullptr);
    cboRaceIcon_ = combo(frmRace_, "cboRaceIcon", "txtRaceIcon");
    raceLayout->addWidget(lstRACEIconType_);
    raceLayout->addWidget(cboRaceIcon_);
    // Hidden, they leave the pictures' frame its whole width.
    auto* kinds = new QVBoxLayout;
    kinds->setAlignment(Qt::AlignTop);
    for (QGroupBox* f : {frmAnim_, frmWonder_, frmBuilding_, frmRace_}) {
        f->setMaximumHeight(150);
        kinds->addWidget(f);
    }
    iconRow->addLayout(kinds);

    // The left side takes one share of the extra width and the article side three.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    // Room for the longer titles ("Hotkeys: Game Controls").
    left->setMinimumWidth(220);
    statusBar()->setObjectName("StatusBar1");

    connect(lstPart_, &QListWidget::currentRowChanged, this, [this] { refreshKeys(); });
    connect(txtSearch_, &QLineEdit::textChanged, this, [this] { refreshKeys(); });
    // Enter in the search shows the article of that very key or title, else the first found.
    connect(txtSearch_, &QLineEdit::returnPressed, this, [this] {
        const QString wanted = txtSearch_->text().trimmed();
        int row = lstKeys_->count() > 0 ? 0 : -1;
        for (int i = 0; i < lstKeys_->count(); ++i)
            if (lstKeys_->item(i)->data(Qt::UserRole).toString().compare(wanted, Qt::CaseInsensitive) == 0 ||
                lstKeys_->item(i)->text().compare(wanted, Qt::CaseInsensitive) == 0) {
                row = i;
                break;
            }
        if (row >= 0) lstKeys_->setCurrentRow(row);
    });
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        txtSearch_->setFocus(Qt::ShortcutFocusReason);
        txtSearch_->selectAll();
    });
    // Choosing the key that is already shown does nothing, so reselecting an article cannot add a
    // duplicate history step.
    connect(lstKeys_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item && item->data(Qt::UserRole).toString() != shownKey_)
            navigateTo(item->data(Qt::UserRole).toString(), true);
    });
    connect(chkEditMode_, &QCheckBox::toggled, this, [this](bool on) { setEditMode(on); });
    connect(cmdBack_, &QPushButton::clicked, this, [this] { back(); });
    connect(cmdForward_, &QPushButton::clicked, this, [this] { forward(); });
    connect(cmdLink_, &QPushButton::clicked, this, [this] { insertLink(); });
    // The title is stored as soon as it is left, and only in edit mode, where showCurrent may have
    // made it writable.
    connect(txtTitle_, &QLineEdit::editingFinished, this, [this] {
        if (chkEditMode_->isChecked()) storeEdits();
    });
    connect(lstIconEntry_, &QListWidget::currentRowChanged, this, [this] {
        const QListWidgetItem* item = lstIconEntry_->currentItem();
        const QString wanted = item ? item->text() : QString();
        if (txtIconEntry_->document()->isModified()) {
            // Storing shows the article anew, its first icon entry chosen: the one asked for again.
            storeIconEntry();
            const auto found = lstIconEntry_->findItems(wanted, Qt::MatchExactly);
            // The signals are blocked so that restoring the row does not run this handler a second
            // time.
            QSignalBlocker block(lstIconEntry_);
            if (!found.isEmpty()) lstIconEntry_->setCurrentItem(found.first());
        }
        showIconEntry();
        showIconFrames();
    });
    connect(cmdIconAdd_, &QPushButton::clicked, this, [this] { addPictureEntries(); });
    connect(lstAnimEntry_, &QComboBox::currentIndexChanged, this, [this] { showIconFrames(); });
    // A folder picked or typed (Return, or the field left).
    connect(cboAnimFolder_, &QComboBox::activated, this,
            [this] { setAnimationFolder(cboAnimFolder_->currentText()); });
    // Return can fire both activated and editingFinished for one edit. The second call finds the
    // first line already equal and returns without making another Undo step.
    connect(cboAnimFolder_->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { setAnimationFolder(cboAnimFolder_->currentText()); });
    connect(cboWonSplash_, &QComboBox::activated, this,
            [this] { setWonderSplash(cboWonSplash_->currentText()); });
    connect(cboWonSplash_->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { setWonderSplash(cboWonSplash_->currentText()); });
    // The row is turned into a layout number 1 to 3.
    connect(lstBLDGIconType_, &QComboBox::activated, this, [this](int row) { setBuildingLayout(row + 1); });
    connect(lstRACEIconType_, &QComboBox::activated, this, [this](int row) { chooseRaceIcon(row); });
    connect(cboRaceIcon_, &QComboBox::activated, this, [this] { setRaceIcon(cboRaceIcon_->currentText()); });
    connect(cboRaceIcon_->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { setRaceIcon(cboRaceIcon_->currentText()); });
    // The toolbar check states follow the cursor in either view of either part.
    for (int i = 0; i < kParts; ++i) {
        connect(txt_[i], &QPlainTextEdit::cursorPositionChanged, this, [this] { updateMarkButtons(); });
        connect(txt_[i], &QPlainTextEdit::selectionChanged, this, [this] { updateMarkButtons(); });
        connect(rtf_[i], &QTextBrowser::cursorPositionChanged, this, [this] { updateMarkButtons(); });
    }
    connect(cmdIconSet_, &QPushButton::clicked, this, [this] {
        PediaDocument* doc = pediaDocument();
        const QListWidgetItem* item = lstIconEntry_->currentItem();
        if (!doc || !item) return;
        // Words typed in edit mode go in first, as their own Undo step: every change shows the
        // article anew, the picture entry's field with it, so that is read before.
        const std::string entry = toGame(item->text()), lines = toGame(txtIconEntry_->toPlainText());
        // The entry is Set below, once.
        txtIconEntry_->document()->setModified(false);
        if (!storeEdits()) {
            // Storing failed, so the field is marked modified again and a later storeEdits will
            // try its lines once more.
            txtIconEntry_->document()->setModified(true);
            return;
        }
        // The lines read before storeEdits are used, because storing may have refilled the field.
        storeIconLines(entry, lines);
    });
}

void PediaWindow::buildMenus() {
    // Adds All, Text and Icons actions to a menu, named by the prefix plus All, Text or Icons,
    // each calling run with the matching PediaFiles. Only the All action gets the shortcut.
    const auto fileChoices = [&](QMenu* menu, const char* prefix, auto run, QKeySequence allKeys) {
        const QString p = QLatin1String(prefix);
        connect(menuAction(menu, qPrintable(p + "All"), "&All files", allKeys), &QAction::triggered, this,
                [run] { run(PediaFiles::Both); });
        connect(menuAction(menu, qPrintable(p + "Text"), "&Civilopedia Text"), &QAction::triggered, this,
                [run] { run(PediaFiles::Civilopedia); });
        connect(menuAction(menu, qPrintable(p + "Icons"), "Civilopedia &Icons"), &QAction::triggered, this,
                [run] { run(PediaFiles::Icons); });
    };
    // Load, Save and Save As each become submenus of those three choices.
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    QMenu* loadMenu = file->addMenu("&Load...");
    loadMenu->setObjectName("mnuLoad");
    fileChoices(
        loadMenu, "mnuLoad", [this](PediaFiles w) { load(w); }, QKeySequence::Open);
    QMenu* save = file->addMenu("&Save");
    save->setObjectName("mnuSave");
    fileChoices(
        save, "mnuSave", [this](PediaFiles w) { this->save(w); }, QKeySequence::Save);
    QMenu* saveAs = file->addMenu("Save &As...");
    saveAs->setObjectName("mnuSaveAs");
    fileChoices(
        saveAs, "mnuSaveAs", [this](PediaFiles w) { this->saveAs(w); },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // Only the article names change here: the rules of the scenario chosen are applied to the open
    // texts.
    connect(menuAction(file, "mnuRules", "&Rules from Scenario..."), &QAction::triggered, this, [this] {
        const auto p = openFileDialog(context(), this, dialogtext::kOpenScenario, scenarioFilters());
        if (p) useRulesOf(*p);
    });
    file->addSeparator();
    connect(menuAction(file, "mnuUpdate", "&Update"), &QAction::triggered, this, [this] {
        // Stores what edit mode changed and stays: the files are written only by Save.
        if (storeEdits())
            statusBar()->showMessage(
                text(kUpdated, "The changes are stored; Save writes them to the files."));
    });
    connect(menuAction(file, "mnuExit", "E&xit"), &QAction::triggered, this, &QWidget::close);

    auto* toolbar = addToolBar("Toolbar1");
    toolbar->setObjectName("Toolbar1");
    toolbar->setMovable(false);
    // The four actions insert or remove markup in the plain editors. Their check state only
    // reflects the text at the cursor.
    btnBold_ = toolbar->addAction("{B}");
    btnBold_->setObjectName("btnBold");
    btnBold_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    btnBold_->setToolTip("{bold}");
    btnItalic_ = toolbar->addAction("[I]");
    btnItalic_->setObjectName("btnItalic");
    btnItalic_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    btnItalic_->setToolTip("[italic]");
    btnCenter_ = toolbar->addAction("Centre");
    btnCenter_->setObjectName("btnCenter");
    btnCenter_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    btnCenter_->setToolTip("centred: ^ ends the line");
    btnLeft_ = toolbar->addAction("Left");
    btnLeft_->setObjectName("btnLeft");
    btnLeft_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    btnLeft_->setToolTip("left");
    // Checked as the selection is: they follow the cursor.
    for (QAction* a : {btnBold_, btnItalic_, btnCenter_, btnLeft_}) a->setCheckable(true);
    // Bold uses the { } marks and italic the [ ] marks.
    connect(btnBold_, &QAction::triggered, this, [this] { markSelection(true); });
    connect(btnItalic_, &QAction::triggered, this, [this] { markSelection(false); });
    connect(btnCenter_, &QAction::triggered, this, [this] { alignSelection(true); });
    connect(btnLeft_, &QAction::triggered, this, [this] { alignSelection(false); });

    // The ToolWindow edit menu gets an extra item after its own entries.
    QMenu* edit = editMenu();
    menuBar()->addMenu(edit);
    edit->addSeparator();
    connect(menuAction(edit, "mnuAddEntry", "&Add Entry...", QKeySequence(Qt::CTRL | Qt::Key_N)),
            &QAction::triggered, this, [this] { addEntry(); });
    // Undo and redo take back what was stored; edit mode stores first.
    connect(edit, &QMenu::aboutToShow, this, [this] { storeEdits(); });

    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("mnuHelp");
    connect(menuAction(help, "mnuAbout", "&About"), &QAction::triggered, this, [this] { showAbout(); });
}

// Fills the category list from PEDIASTRINGS' sibling section PEDIAMENUS. Each item carries its
// entry number in UserRole, and categoryNumbers_ keeps the same numbers in row order. With no
// section or no usable entries, a single All item numbered -1 is added; refreshKeys treats -1 as
// no filter, and navigateTo looks for -1 when it needs every article listed.
void PediaWindow::fillCategories() {
    const LanguageTable& lang = context().language;
    const int section = lang.FindSection("PEDIAMENUS");
    lstPart_->clear();
    categoryNumbers_.clear();
    if (section >= 0) {
        for (int i = 0; i < lang.GetEntryCount(section); ++i) {
            const LanguageEntry e = lang.GetEntry(section, i, true);
            const int n = e.number;
            // Entries numbered 9 and 10 get no row in the list.
            if (n == 9 || n == 10) continue;
            auto* item = new QListWidgetItem(e.value, lstPart_);
            item->setData(Qt::UserRole, n);
            categoryNumbers_.push_back(n);
        }
    }
    if (lstPart_->count() == 0) {
        auto* item = new QListWidgetItem("All", lstPart_);
        item->setData(Qt::UserRole, -1);
        categoryNumbers_.push_back(-1);
    }
    // Choosing row 0 also runs refreshKeys through currentRowChanged.
    lstPart_->setCurrentRow(0);
}

// Returns the article names from the first edition whose default rules file exists and can be
// read, trying Conquests first. The result is empty when none can be read.
std::vector<RulesName> PediaWindow::gameRules() {
    auto files = toolScenarioFiles(context());
    CachedDefaultRules rules(*files, &context().registry.gamePaths());
    for (Edition e : {Edition::Conquests, Edition::PlayTheWorld, Edition::BaseGame}) {
        // Only rules that are there: a missing file is no fault of an editor of text files.
        std::error_code ec;
        // A missing or non-regular file is skipped before reading, so no read error is raised for
        // it.
        const fs::path file = rules.defaultRulesPath(e);
        if (file.empty() || !fs::is_regular_file(file, ec)) continue;
        try {
            if (auto r = rules.defaultRules(e)) return rulesNames(*r);
        } catch (const std::exception&) {
            // No rules of that edition: the next one, or keys as titles.
        }
    }
    return {};
}

// Opens the pair as a new document that replaces the current one. If opening fails, the error goes
// to diagnostics and the old document stays as it was.
bool PediaWindow::openFiles(const QString& civilopedia, const QString& icons, std::vector<RulesName> rules) {
    std::string error;
    log("Loading " + civilopedia);
    auto doc = PediaDocument::open(filePath(civilopedia), filePath(icons), std::move(rules), error);
    if (!doc) {
        context().diagnostics.message(error);
        return false;
    }
    // The diagnostics and BAK date marking come from the tool context, and they are set before the
    // document goes into the slot.
    doc->setDiagnostics(context().diagnostics);
    doc->setDateMarkBAKs(context().settings.DateMarkBAKs);
    // Art is looked up beside the texts' own folder first, then in the game's.
    std::vector<fs::path> roots;
    const fs::path folder = filePath(civilopedia).parent_path();
    // A file in a folder named Text, compared after upperKey, adds that folder's parent as the
    // first art root. For example, Scen\Text\Civilopedia.txt adds Scen. A file anywhere else adds
    // only the game folders.
    if (upperKey(folder.filename().string()) == "TEXT") roots.push_back(folder.parent_path());
    const copytool::GameFolders game = gameFolders(context());
    for (const fs::path& root : {game.conquests, game.ptw, game.base})
        if (!root.empty()) roots.push_back(root);
    setRoots(std::move(roots));
    // History and the shown key are reset before the slot is filled, so the new document starts
    // from no article and Back cannot reach keys of the old one.
    history_.clear();
    historyAt_ = -1;
    shownKey_.clear();
    // The finding is computed before the document is moved into the slot. A non-empty finding is
    // logged and reported, but the file still opens.
    const std::string cutShort =
        missingEofFinding(doc->book(), pathText(filePath(civilopedia).filename()).toStdString());
    slot_.set(std::shared_ptr<edit::Document>(std::move(doc)));
    if (!cutShort.empty()) {
        log(QString::fromStdString(cutShort));
        context().diagnostics.message(cutShort);
    }
    return true;
}

// Opens the two files under a folder. Their article names come from the folder's rules file when
// that reads and holds rules, and from the game otherwise.
bool PediaWindow::openFolder(const QString& folder) {
    if (!storeEdits() || !confirmDiscard()) return false;
    const fs::path dir = filePath(folder);
    std::vector<RulesName> names;
    // A rules file that exists but cannot be read, or that holds no rules, leaves names empty, so
    // the game's rules are used.
    if (const fs::path rules = folderRulesFile(dir); !rules.empty()) {
        auto files = toolScenarioFiles(context());
        if (const std::unique_ptr<BIC2> read =
                readScenarioFile(*files, context().diagnostics, pathText(rules));
            read && (read->Sections() & kRulesPresent))
            names = rulesNames(*read);
    }
    if (names.empty()) names = gameRules();
    if (!openFiles(pathText(gamepaths::resolveGamePath(dir, "Text\\Civilopedia.txt")),
                   pathText(gamepaths::resolveGamePath(dir, "Text\\PediaIcons.txt")), std::move(names)))
        return false;
    showCurrent();
    return true;
}

// Reads the scenario and looks for both files in its roots, which include the game folders. If
// either file is missing, the open document stays and the missing file is named in the message.
bool PediaWindow::loadScenario(const QString& path) {
    if (!storeEdits() || !confirmDiscard()) return false;
    auto files = toolScenarioFiles(context());
    const std::unique_ptr<BIC2> read = readScenarioFile(*files, context().diagnostics, path);
    if (!read) return false;
    BIC2& scenario = *read;
    std::vector<fs::path> roots = copytool::scenarioRoots(scenario, filePath(path), gameFolders(context()));
    const fs::path text = copytool::findScenarioFile(roots, "Text\\Civilopedia.txt");
    const fs::path icons = copytool::findScenarioFile(roots, "Text\\PediaIcons.txt");
    if (text.empty() || icons.empty()) {
        context().diagnostics.message(
            path.toStdString() + ": " + (text.empty() ? "Text\\Civilopedia.txt" : "Text\\PediaIcons.txt") +
            " was found neither in the scenario's folders nor in the game's folders");
        return false;
    }
    // The scenario's own rules name the articles only when its rules section is present.
    std::vector<RulesName> names = (scenario.Sections() & kRulesPresent) ? rulesNames(scenario) : gameRules();
    if (!openFiles(pathText(text), pathText(icons), std::move(names))) return false;
    // Called again after openFiles, because openFiles sets roots from the text file's folder and
    // the game alone, without the scenario's other roots.
    setRoots(roots);
    showCurrent();
    return true;
}

// Changes only the names of the articles; their texts stay. Typed edits are stored first, so
// nothing typed is lost by the redraw.
bool PediaWindow::useRulesOf(const QString& path) {
    PediaDocument* doc = pediaDocument();
    if (!doc || !storeEdits()) return false;
    auto files = toolScenarioFiles(context());
    const std::unique_ptr<BIC2> read = readScenarioFile(*files, context().diagnostics, path);
    if (!read) return false;
    // A scenario without a rules section falls back to the game's rules instead of leaving the
    // names empty.
    doc->setRules((read->Sections() & kRulesPresent) ? rulesNames(*read) : gameRules());
    documentChanged();
    statusBar()->showMessage(
        text(kRulesOf, "The articles are named by the rules of $1.").replace("$1", path));
    return true;
}

void PediaWindow::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    // The captions, the title among them, are the language file's by now.
    if (baseTitle_.isEmpty()) {
        // An empty baseTitle_ marks the first show. updateTitle does nothing until it is set.
        baseTitle_ = windowTitle();
        updateTitle();
    }
}

void PediaWindow::updateTitle() {
    if (baseTitle_.isEmpty()) return;
    const PediaDocument* doc = pediaDocument();
    // The [*] placeholder is where Qt puts the modified mark once setWindowModified(true) is
    // called.
    setWindowTitle(doc ? baseTitle_ + " - " + pathText(doc->path()) + "[*]" : baseTitle_);
    setWindowModified(doc && doc->isDirty());
}

// Redraws after the document changes. The key list is rebuilt first, so the fallback below picks
// the first row under the current filter and search.
void PediaWindow::documentChanged() {
    const PediaDocument* doc = pediaDocument();
    updateTitle();
    refreshKeys();
    // A shown key that the book no longer has is dropped. Then the first listed article is shown
    // and recorded, or the empty view when no row is listed.
    if (doc && !shownKey_.isEmpty() && !doc->book().find(toGame(shownKey_))) shownKey_.clear();
    if (doc && shownKey_.isEmpty() && lstKeys_->count() > 0) {
        navigateTo(lstKeys_->item(0)->data(Qt::UserRole).toString(), true);
        return;
    }
    showCurrent();
}

// Rebuilds the key list with its signals blocked, so reselecting the shown key does not navigate.
// An article is listed when the chosen category is -1, equals its category, or equals its base
// category. With a search, the upper-cased text must also occur in the article's title, key, main
// text or description. For example, searching "iron" lists every article with IRON in any of these
// four.
void PediaWindow::refreshKeys() {
    const PediaDocument* doc = pediaDocument();
    QSignalBlocker block(lstKeys_);
    lstKeys_->clear();
    if (!doc) return;
    const QListWidgetItem* part = lstPart_->currentItem();
    const int wanted = part ? part->data(Qt::UserRole).toInt() : -1;
    const QString search = txtSearch_->text().trimmed();
    // The search is encoded to the game's bytes first, so the comparison runs on the same bytes
    // the book holds.
    const std::string needle = search.isEmpty() ? std::string() : upperKey(toGame(search));
    const PediaBook& book = doc->book();
    for (const Article& a : book.articles()) {
        if (wanted != -1 && a.category != wanted && baseCategory(a.category) != wanted) continue;
        if (!needle.empty() && upperKey(a.title).find(needle) == std::string::npos &&
            upperKey(a.key).find(needle) == std::string::npos &&
            upperKey(book.partText(a.key, ArticlePart::Text)).find(needle) == std::string::npos &&
            upperKey(book.partText(a.key, ArticlePart::Description)).find(needle) == std::string::npos)
            continue;
        auto* item = new QListWidgetItem(fromGame(a.title), lstKeys_);
        item->setData(Qt::UserRole, fromGame(a.key));
        item->setToolTip(fromGame(a.key));
        // The shown key is selected again, ignoring case, but does not navigate since signals are
        // blocked.
        if (fromGame(a.key).compare(shownKey_, Qt::CaseInsensitive) == 0) lstKeys_->setCurrentItem(item);
    }
}

QString PediaWindow::currentKey() const {
    return shownKey_;
}

void PediaWindow::navigateTo(const QString& key, bool record) {
    // If typed edits fail to store, the view stays on the current article so nothing typed is
    // overwritten.
    if (!storeEdits()) return;
    shownKey_ = key;
    // With record set, entries after historyAt_ are dropped before the key is appended, unless it
    // equals the current entry. For example, history A, B, C at position 0, then going to D, gives
    // A, D at position 1.
    if (record && (history_.isEmpty() || history_.value(historyAt_) != key)) {
        while (history_.size() > historyAt_ + 1) history_.removeLast();
        history_.append(key);
        historyAt_ = int(history_.size()) - 1;
    }
    // The article may stand in another category, or be hidden by the search.
    bool listed = false;
    for (int i = 0; i < lstKeys_->count(); ++i)
        if (lstKeys_->item(i)->data(Qt::UserRole).toString() == key) {
            QSignalBlocker block(lstKeys_);
            lstKeys_->setCurrentRow(i);
            listed = true;
        }
    // When the key is not in the list, the search is cleared and the -1 row is chosen, both with
    // signals blocked so that neither rebuilds on its own. The list is then rebuilt once. Without
    // a -1 row the category stays as it is.
    if (!listed) {
        QSignalBlocker block(lstPart_);
        QSignalBlocker blockSearch(txtSearch_);
        txtSearch_->clear();
        for (int i = 0; i < lstPart_->count(); ++i)
            if (lstPart_->item(i)->data(Qt::UserRole).toInt() == -1) lstPart_->setCurrentRow(i);
        refreshKeys();
    }
    showCurrent();
}

// Navigates by the article's own key rather than the one passed in, so the list and history hold
// the book's spelling. Returns false when the book has no such article.
bool PediaWindow::showArticle(const QString& key) {
    const PediaDocument* doc = pediaDocument();
    const Article* a = doc ? doc->book().find(toGame(key)) : nullptr;
    if (!a) return false;
    // Recorded, so Back returns to the article that held the link.
    navigateTo(fromGame(a->key), true);
    return true;
}

// Back and forward move historyAt_ one step and show that entry without recording it, which keeps
// the forward part of the list.
bool PediaWindow::back() {
    if (historyAt_ <= 0) return false;
    --historyAt_;
    navigateTo(history_[historyAt_], false);
    return true;
}

bool PediaWindow::forward() {
    if (historyAt_ + 1 >= history_.size()) return false;
    ++historyAt_;
    navigateTo(history_[historyAt_], false);
    return true;
}

// Does nothing when Follow Links is off, which leaves clicking free for choosing text in the view.
void PediaWindow::followLink(QTextBrowser* view, const QUrl& url) {
    if (!chkFollowLinks_->isChecked()) return;
    const int part = view == rtf_[0] ? 0 : 1;
    bool ok = false;
    // The anchor is the link's index into linkKeys_ of the clicked part. Anything that is not a
    // number in range is ignored; for example, anchor "2" in the History view opens
    // linkKeys_[1][2].
    const int n = url.toString().toInt(&ok);
    if (!ok || n < 0 || size_t(n) >= linkKeys_[part].size()) return;
    const QString key = fromGame(linkKeys_[part][size_t(n)]);
    if (!showArticle(key))
        statusBar()->showMessage(SubstituteArgs(text(kNotFound, "There is no article $1."), {key}));
}

// Sets every control from the document and shownKey_. In edit mode the plain fields receive the
// stored part texts and are marked unmodified, so storeTyped only stores what is typed afterwards.
// In view mode the markup is rendered, its link keys go to linkKeys_ in link order, and its
// problems go to the status bar.
void PediaWindow::showCurrent() {
    const PediaDocument* doc = pediaDocument();
    const Article* a = doc && !shownKey_.isEmpty() ? doc->book().find(toGame(shownKey_)) : nullptr;
    const bool edit = chkEditMode_->isChecked();
    txtTitle_->setText(a ? fromGame(a->title) : QString());
    // Only game concept articles in edit mode have a writable title; the title of any other
    // article comes from the rules.
    txtTitle_->setReadOnly(!edit || !a || a->category != kGameConcept);
    cmdBack_->setEnabled(historyAt_ > 0);
    cmdForward_->setEnabled(historyAt_ + 1 < history_.size());
    cmdLink_->setEnabled(a && edit);
    btnBold_->setEnabled(a && edit);
    btnItalic_->setEnabled(a && edit);
    btnCenter_->setEnabled(a && edit);
    btnLeft_->setEnabled(a && edit);
    QStringList problems;
    for (int i = 0; i < kParts; ++i) {
        // Index 1 is the plain editor and index 0 the rendered view, as set up in buildControls.
        textStack_[i]->setCurrentIndex(edit ? 1 : 0);
        const std::vector<std::string> lines =
            a ? doc->book().partLines(a->key, partOf(i)) : std::vector<std::string>{};
        if (edit) {
            txt_[i]->setPlainText(a ? fromGame(doc->book().partText(a->key, partOf(i))) : QString());
            txt_[i]->document()->setModified(false);
        } else {
            // The anchors in the rendered HTML are numbered in the order of r.links, which is why
            // linkKeys_ is refilled from that list.
            const RenderedArticle r = renderMarkup(lines);
            rtf_[i]->setHtml(fromGame(r.html));
            linkKeys_[i].clear();
            for (const auto& l : r.links) linkKeys_[i].push_back(l.key);
            for (const auto& p : r.problems) problems << fromGame(p);
        }
    }
    {
        // Filled anew, not chosen by the user: nothing typed is stored here.
        QSignalBlocker block(lstIconEntry_);
        lstIconEntry_->clear();
        if (a)
            for (const IconEntry& e : doc->book().iconsOf(a->key)) lstIconEntry_->addItem(fromGame(e.key));
        // The first entry is chosen with signals still blocked, so showIconEntry is called
        // directly below.
        if (lstIconEntry_->count() > 0) lstIconEntry_->setCurrentRow(0);
    }
    showIconEntry();
    showIconFrames();
    updateMarkButtons();
    // With no article the status bar keeps its old message.
    if (!a) return;
    QString status = SubstituteArgs(text(kArticleStatus, "$1 ($2 articles)"),
                                    {fromGame(a->key), QString::number(doc->book().articles().size())});
    if (!problems.isEmpty())
        status += "  " + SubstituteArgs(text(kMarkupProblems, "Markup: $1"), {problems.join("; ")});
    statusBar()->showMessage(status);
}

// Shows the lines of the chosen picture entry in txtIconEntry_. iconShown_ records which entry the
// field holds, so storeIconEntry writes back to that entry even after the list selection has
// moved.
void PediaWindow::showIconEntry() {
    const PediaDocument* doc = pediaDocument();
    const QListWidgetItem* item = lstIconEntry_->currentItem();
    cmdIconSet_->setEnabled(item != nullptr);
    // Add Pictures is offered only for article keys whose kind has pictures, whether or not an
    // entry is chosen.
    cmdIconAdd_->setEnabled(doc && !shownKey_.isEmpty() && PediaDocument::hasPictureKind(toGame(shownKey_)));
    iconShown_ = doc && item ? item->text() : QString();
    if (!doc || !item) {
        txtIconEntry_->clear();
        txtIconEntry_->document()->setModified(false);
        return;
    }
    std::string lines;
    for (const auto& l : doc->book().icons().body(toGame(item->text()))) lines += l.text + "\n";
    // The joined lines end with a newline, which is dropped so the field does not show an empty
    // last line.
    if (!lines.empty()) lines.pop_back();
    txtIconEntry_->setPlainText(fromGame(lines));
    txtIconEntry_->document()->setModified(false);
}

// Nothing to store counts as success: no document, no entry shown, or the field unchanged.
bool PediaWindow::storeIconEntry() {
    PediaDocument* doc = pediaDocument();
    if (!doc || iconShown_.isEmpty() || !txtIconEntry_->document()->isModified()) return true;
    return storeIconLines(toGame(iconShown_), toGame(txtIconEntry_->toPlainText()));
}

// Sets the lines of an icon entry. On failure the message goes to diagnostics and false is
// returned.
bool PediaWindow::storeIconLines(const std::string& key, const std::string& lines) {
    PediaDocument* doc = pediaDocument();
    if (!doc) return true;
    // The field is marked unmodified before the set, whether or not the set succeeds.
    txtIconEntry_->document()->setModified(false);
    try {
        doc->setIconLines(key, lines);
    } catch (const std::exception& e) {
        context().diagnostics.message(e.what());
        return false;
    }
    return true;
}

// Called with a state different from the box, it only sets the box and lets the toggled signal
// call back.
void PediaWindow::setEditMode(bool on) {
    if (chkEditMode_->isChecked() != on) {
        chkEditMode_->setChecked(on);  // comes back here through toggled
        return;
    }
    // Leaving edit mode with edits that fail to store keeps edit mode on. The box is set back with
    // signals blocked so this runs only once.
    if (!on && !storeEdits()) {
        QSignalBlocker block(chkEditMode_);
        chkEditMode_->setChecked(true);
        return;
    }
    showCurrent();
}

// Stores everything typed but not yet stored: the texts and title first, then the three pickers'
// typed fields. Only the texts' result is returned; the pickers report their own errors.
bool PediaWindow::storeEdits() {
    const bool stored = storeTyped();
    // A folder or splash typed and not yet confirmed: after the rest, each its own Undo step.
    for (QComboBox* c : {cboAnimFolder_, cboWonSplash_, cboRaceIcon_}) {
        QLineEdit* field = c->lineEdit();
        if (!field->isModified()) continue;
        // The mark is cleared before the setter runs, because each setter calls storeEdits again,
        // which would otherwise re-enter the setter for the same field.
        field->setModified(false);
        if (c == cboAnimFolder_)
            setAnimationFolder(field->text());
        else if (c == cboWonSplash_)
            setWonderSplash(field->text());
        else
            setRaceIcon(field->text());
    }
    return stored;
}

// Stores the title, the two text parts and the picture lines typed for the shown article. It
// returns false, after reporting the error, when encoding or a document setter throws.
bool PediaWindow::storeTyped() {
    PediaDocument* doc = pediaDocument();
    // Picture lines typed are read first too: storing the article shows it anew, the field with it.
    std::optional<std::pair<std::string, std::string>> icon;
    if (doc && !iconShown_.isEmpty() && txtIconEntry_->document()->isModified())
        icon.emplace(toGame(iconShown_), toGame(txtIconEntry_->toPlainText()));
    // A picture entry with no typed change counts as stored.
    const auto storeIcon = [&] { return !icon || storeIconLines(icon->first, icon->second); };
    // What the plain views show, edit mode being left or not.
    if (!doc || shownKey_.isEmpty() || textStack_[0]->currentIndex() != 1) return storeIcon();
    try {
        const std::string key = toGame(shownKey_);
        const Article* a = doc->book().find(key);
        if (!a) return storeIcon();
        // The key is copied before any change, since the Article pointer comes from the book that
        // the changes modify.
        const std::string articleKey = a->key;
        // Everything is read before the first change: each change shows the article anew.
        const std::string title = toGame(txtTitle_->text());
        // The title is stored only for game concept articles that have text, and only when it
        // differs.
        const bool newTitle = a->category == kGameConcept && a->hasText && title != a->title;
        std::optional<std::string> edited[kParts];
        for (int i = 0; i < kParts; ++i) {
            // Unmodified parts are skipped. A modified part equal to the stored text makes no
            // change either, as when a letter is typed and deleted again.
            if (!txt_[i]->document()->isModified()) continue;
            edited[i] = toGame(txt_[i]->toPlainText());
        }
        // The title goes first, then the parts in order, each as its own change.
        if (newTitle) doc->setTitle(articleKey, title);
        for (int i = 0; i < kParts; ++i)
            if (edited[i] && *edited[i] != doc->book().partText(articleKey, partOf(i)))
                doc->setPart(articleKey, partOf(i), *edited[i]);
    } catch (const std::exception& e) {
        context().diagnostics.message(e.what());
        return false;
    }
    return storeIcon();
}

QString PediaWindow::unsavedName() const {
    // Both files are one document: the question names them together.
    const PediaDocument* doc = pediaDocument();
    if (!doc) return ToolWindow::unsavedName();
    return SubstituteArgs(text(kUnsavedTexts, "the civilopedia texts ($1)"),
                          {pathText(doc->path().filename()) + ", " + pathText(doc->iconsPath().filename())});
}

// Stores typed edits first, then writes the chosen files in place. The message counts 2 files for
// Both and 1 otherwise.
bool PediaWindow::save(PediaFiles which) {
    PediaDocument* doc = pediaDocument();
    if (!doc || !storeEdits()) return false;
    if (!doc->saveFiles(which)) {
        context().diagnostics.message(doc->lastError());
        return false;
    }
    updateTitle();
    // The message names the text file, even when only the icons file was written.
    tellDone(savedText(pathText(doc->path().filename()), which == PediaFiles::Both ? 2 : 1));
    return true;
}

// Asks for one path per chosen file, starting in that file's own folder. Cancelling either dialog
// stops without writing anything.
bool PediaWindow::saveAs(PediaFiles which) {
    PediaDocument* doc = pediaDocument();
    if (!doc || !storeEdits()) return false;
    const QList<FileFilter> filters{{dialogtext::kTextFiles, "*.txt"}};
    fs::path text, icons;
    // The path not asked for stays empty when it is passed to saveFiles.
    if (which != PediaFiles::Icons) {
        const auto p =
            saveFileDialog(context(), this, kCivilopediaDialog, filters, pathText(doc->path().filename()),
                           "txt", pathText(doc->path().parent_path()));
        if (!p) return false;
        text = filePath(*p);
    }
    if (which != PediaFiles::Civilopedia) {
        const auto p =
            saveFileDialog(context(), this, kIconsDialog, filters, pathText(doc->iconsPath().filename()),
                           "txt", pathText(doc->iconsPath().parent_path()));
        if (!p) return false;
        icons = filePath(*p);
    }
    // A write failure leaves the title's modified mark as it was.
    if (!doc->saveFiles(which, text, icons)) {
        context().diagnostics.message(doc->lastError());
        return false;
    }
    updateTitle();
    // With Icons alone the message names the icons file; otherwise it names the text file.
    tellDone(savedText(pathText((which == PediaFiles::Icons ? icons : text).filename()),
                       which == PediaFiles::Both ? 2 : 1));
    return true;
}

// Stores typed edits and asks about discarding before any dialog is shown. Both files open a new
// document that keeps the current rules. One file is reloaded into the open document, and then the
// first listed article is shown.
bool PediaWindow::load(PediaFiles which) {
    if (!storeEdits() || !confirmDiscard()) return false;
    PediaDocument* doc = pediaDocument();
    const QList<FileFilter> filters{{dialogtext::kTextFiles, "*.txt"}};
    const QString folder = doc ? pathText(doc->path().parent_path()) : QString();
    QString text, icons;
    if (which != PediaFiles::Icons) {
        const auto p = openFileDialog(context(), this, kCivilopediaDialog, filters, folder);
        if (!p) return false;
        text = *p;
    }
    if (which != PediaFiles::Civilopedia) {
        const auto p = openFileDialog(context(), this, kIconsDialog, filters, folder);
        if (!p) return false;
        icons = *p;
    }
    // With nothing open and only one file picked, load(Both) starts over, which repeats the store
    // and discard checks before asking for both files.
    if (!doc) {
        // Nothing open yet: both files are needed.
        if (text.isEmpty() || icons.isEmpty()) return load(PediaFiles::Both);
        return openFiles(text, icons, gameRules());
    }
    std::string error;
    bool ok = true;
    // The rules are copied out before openFiles replaces the document that holds them.
    if (which == PediaFiles::Both) {
        std::vector<RulesName> rules = doc->book().rules();
        return openFiles(text, icons, std::move(rules));
    }
    // Only the chosen file's path is used; the other path is still empty here.
    ok = doc->reload(which, filePath(which == PediaFiles::Civilopedia ? text : icons), error);
    if (!ok) context().diagnostics.message(error);
    // Clearing the key makes documentChanged show the first listed article, since the old key may
    // not be in the reloaded file.
    shownKey_.clear();
    documentChanged();
    return ok;
}

// The description editor is chosen when it has focus or a selection; otherwise the main text
// editor is.
QPlainTextEdit* PediaWindow::editedText() const {
    return txt_[1]->hasFocus() || txt_[1]->textCursor().hasSelection() ? txt_[1] : txt_[0];
}

// Gathers the encoded text of every line the selection touches, with the selection's start and end
// columns in bytes. The first line is cut at the selection start and the last at its end, while
// middle lines span whole. For example, in a double-byte code page, a selection starting after
// three double-byte characters gives from = 6. Returns false if any line cannot be encoded.
bool PediaWindow::selectedLines(const QPlainTextEdit* edit, SelectedLines& out) const {
    const QTextCursor cursor = edit->textCursor();
    const QTextDocument* d = edit->document();
    const QTextBlock first = d->findBlock(cursor.selectionStart());
    const QTextBlock last = d->findBlock(cursor.selectionEnd());
    out = {};
    out.firstBlock = first.blockNumber();
    std::vector<std::pair<size_t, size_t>> columns;
    // The lines run block by block from the first selected block to the last, both included.
    for (QTextBlock b = first; b.isValid() && b.blockNumber() <= last.blockNumber(); b = b.next()) {
        const QString line = b.text();
        const int from = b == first ? cursor.selectionStart() - b.position() : 0;
        const int to = b == last ? cursor.selectionEnd() - b.position() : int(line.size());
        // Columns counted in the file's bytes: a double-byte code page has longer lines than shown.
        const FieldText all = toGameText(codePage_, line), head = toGameText(codePage_, line.left(from)),
                        upTo = toGameText(codePage_, line.left(to));
        if (all.refused || head.refused || upTo.refused) return false;
        out.lines.push_back(all.bytes);
        columns.emplace_back(head.bytes.size(), upTo.bytes.size());
    }
    for (size_t i = 0; i < out.lines.size(); ++i)
        out.parts.push_back({out.lines[i], columns[i].first, columns[i].second});
    // This is false only when no block was gathered.
    return !out.lines.empty();
}

// Replaces blocks first to first + n - 1 with the given lines, as one Undo step in the field. It
// does nothing if either end block is missing.
void PediaWindow::replaceLines(QPlainTextEdit* edit, int first, const std::vector<std::string>& lines) {
    QTextDocument* d = edit->document();
    const QTextBlock from = d->findBlockByNumber(first);
    const QTextBlock to = d->findBlockByNumber(first + int(lines.size()) - 1);
    if (!from.isValid() || !to.isValid()) return;
    QStringList shown;
    for (const std::string& l : lines) shown << fromGame(l);
    QTextCursor c(d);
    c.setPosition(from.position());
    // The end stops before the last block's separator, so the blocks after it keep their own line
    // breaks.
    c.setPosition(to.position() + to.length() - 1, QTextCursor::KeepAnchor);
    // One step of the field's own Undo.
    c.beginEditBlock();
    c.insertText(shown.join('\n'));
    c.endEditBlock();
}

// Toggles bold or italic. When the selection lies inside runs already marked with that mark, the
// marks are removed and the selection is moved to stay on the same words. Otherwise the selected
// text is wrapped and stays selected. Works only in edit mode.
bool PediaWindow::markSelection(bool bold) {
    if (!pediaDocument() || !chkEditMode_->isChecked()) return false;
    QPlainTextEdit* target = editedText();
    QTextCursor cursor = target->textCursor();
    const char open = bold ? '{' : '[';
    SelectedLines selected;
    // Unmarking does not need a selection: a cursor inside a marked run is enough.
    if (selectedLines(target, selected) && selectionMarked(selected.parts, open)) {
        // Marked already: the runs that hold the selection lose their marks, the selection stays on its
        // words.
        const std::vector<UnmarkedLine> now = unmarkSelection(selected.parts, open);
        std::vector<std::string> lines;
        for (const UnmarkedLine& u : now) lines.push_back(u.line);
        const QTextDocument* d = target->document();
        const QTextBlock firstBlock = d->findBlock(cursor.selectionStart());
        const QTextBlock lastBlock = d->findBlock(cursor.selectionEnd());
        const int startColumn = cursor.selectionStart() - firstBlock.position();
        const int endColumn = cursor.selectionEnd() - lastBlock.position();
        const int lastNumber = lastBlock.blockNumber();
        // Counts the mark characters removed before a column on one line. For example, with '{'
        // removed at column 2 and '}' at column 9, column 5 shifts back by 1 and column 10 by 2.
        const auto shift = [&](size_t line, size_t column) {
            int n = 0;
            if (line < now.size())
                for (size_t r : now[line].removed) n += r < column ? 1 : 0;
            return n;
        };
        // The start column is shifted by marks removed on the first line, and the end column by
        // those removed on the last line.
        const int startShift = shift(0, selected.parts.front().from);
        const int endShift = shift(size_t(lastNumber - selected.firstBlock), selected.parts.back().to);
        replaceLines(target, selected.firstBlock, lines);
        QTextCursor after(target->document());
        after.setPosition(target->document()->findBlockByNumber(selected.firstBlock).position() +
                          startColumn - startShift);
        after.setPosition(target->document()->findBlockByNumber(lastNumber).position() + endColumn - endShift,
                          QTextCursor::KeepAnchor);
        target->setTextCursor(after);
        updateMarkButtons();
        return true;
    }
    // With no marked run and nothing selected, there is nothing to wrap.
    if (!cursor.hasSelection()) {
        updateMarkButtons();
        return false;
    }
    // A selection over lines comes with paragraph separators; the markup closes on every line.
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, '\n');
    // The start is kept because insertText leaves the cursor after the inserted markup.
    const int start = cursor.selectionStart();
    cursor.insertText(fromGame(wrapMarkup(toGame(text), open, bold ? '}' : ']')));
    // The marked words stay selected: the button shows them marked, and a second press takes it back.
    cursor.setPosition(start, QTextCursor::KeepAnchor);
    target->setTextCursor(cursor);
    updateMarkButtons();
    return true;
}

// Centres or left-aligns the paragraphs that the selected lines fall in. It works on the whole
// encoded text and puts back only the lines that changed. It returns false when nothing changed or
// the text cannot be encoded.
bool PediaWindow::alignSelection(bool centre) {
    if (!pediaDocument() || !chkEditMode_->isChecked()) return false;
    QPlainTextEdit* target = editedText();
    const QTextCursor cursor = target->textCursor();
    const QTextDocument* d = target->document();
    const int first = d->findBlock(cursor.selectionStart()).blockNumber();
    const int last = d->findBlock(cursor.selectionEnd()).blockNumber();
    const FieldText all = toGameText(codePage_, target->toPlainText());
    if (all.refused) {
        context().diagnostics.message(all.problem);
        return false;
    }
    // Block numbers are used as line numbers of the encoded text, so each field block is one line.
    const std::string now = alignParagraphs(all.bytes, size_t(first), size_t(last), centre);
    if (now == all.bytes) {
        updateMarkButtons();
        return false;
    }
    // Only the lines that changed are put back: the field's Undo and the cursor stay where they were.
    const std::vector<std::string_view> before = pedia::splitLines(all.bytes), after = pedia::splitLines(now);
    size_t from = 0, to = after.size();
    while (from < to && before[from] == after[from]) ++from;
    while (to > from && before[to - 1] == after[to - 1]) --to;
    // The anchor and cursor are saved as block and column, so they can be put back after
    // replaceLines changes the positions.
    const int anchorBlock = d->findBlock(cursor.anchor()).blockNumber();
    const int anchorColumn = cursor.anchor() - d->findBlock(cursor.anchor()).position();
    const int positionBlock = cursor.blockNumber(), positionColumn = cursor.positionInBlock();
    replaceLines(target, int(from), std::vector<std::string>(after.begin() + from, after.begin() + to));
    // The column is clamped to the block's new length, since an aligned line may now be shorter.
    const auto place = [&](int block, int column) {
        const QTextBlock b = target->document()->findBlockByNumber(block);
        return b.position() + std::min(column, b.length() - 1);
    };
    QTextCursor restored(target->document());
    restored.setPosition(place(anchorBlock, anchorColumn));
    restored.setPosition(place(positionBlock, positionColumn), QTextCursor::KeepAnchor);
    target->setTextCursor(restored);
    updateMarkButtons();
    return true;
}

void PediaWindow::updateMarkButtons() {
    // The actions do not exist until buildMenus, and cursor signals wired in buildControls can
    // call this before then.
    if (!btnBold_) return;
    bool bold = false, italic = false, centred = false;
    if (chkEditMode_->isChecked()) {
        QPlainTextEdit* edit = editedText();
        SelectedLines selected;
        if (selectedLines(edit, selected)) {
            bold = selectionMarked(selected.parts, '{');
            italic = selectionMarked(selected.parts, '[');
            const FieldText all = toGameText(codePage_, edit->toPlainText());
            // Centring is judged for the paragraph at the cursor's line, not for the whole
            // selection.
            centred = !all.refused && paragraphCentred(all.bytes, size_t(edit->textCursor().blockNumber()));
        }
    } else {
        // The rendered view: the formats of the text at the cursor.
        const QTextBrowser* view = rtf_[1]->hasFocus() ? rtf_[1] : rtf_[0];
        // The description view is used when it has focus; otherwise the main text view is.
        const QTextCursor c = view->textCursor();
        bold = c.charFormat().fontWeight() >= QFont::Bold;
        italic = c.charFormat().fontItalic();
        centred = (c.blockFormat().alignment() & Qt::AlignHCenter) != 0;
    }
    btnBold_->setChecked(bold);
    btnItalic_->setChecked(italic);
    btnCenter_->setChecked(centred);
    // Left is checked whenever Centre is not, so exactly one of the two is shown checked.
    btnLeft_->setChecked(!centred);
}

namespace {

// Event filter for a line edit. Up, Down, Page Up and Page Down move focus to the list and are
// delivered there, so the list moves its current row. Every other key goes on to the field.
class ArrowsToList : public QObject {
public:
    ArrowsToList(QListWidget* list, QObject* parent) : QObject(parent), list_(list) {}

protected:
    // Events other than key presses go to the base filter.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Keys other than the four are passed through untouched.
        if (key != Qt::Key_Down && key != Qt::Key_Up && key != Qt::Key_PageDown && key != Qt::Key_PageUp)
            return false;
        // The list takes the focus before the key is sent, so later arrows go to it directly.
        list_->setFocus();
        QApplication::sendEvent(list_, event);
        return true;
    }

private:
    QListWidget* list_;
};

}  // namespace

// Lets the user pick an article in a filtered dialog and inserts link markup at the cursor of the
// edited field. The shown words are the selected text, or the linked article's title when nothing
// is selected. Works only in edit mode.
bool PediaWindow::insertLink() {
    PediaDocument* doc = pediaDocument();
    if (!doc || !chkEditMode_->isChecked()) return false;
    QPlainTextEdit* target = editedText();
    QTextCursor cursor = target->textCursor();

    QDialog dialog(this);
    dialog.setObjectName("frmLink");
    dialog.setWindowTitle("VORN - Link...");
    auto* layout = new QVBoxLayout(&dialog);
    auto* keys = new QListWidget(&dialog);
    keys->setObjectName("lstKeys");
    // Each row shows the key with its title, and the key alone is kept in UserRole for the link.
    for (const Article& a : doc->book().articles()) {
        auto* item = new QListWidgetItem(fromGame(a.key) + "  (" + fromGame(a.title) + ")", keys);
        item->setData(Qt::UserRole, fromGame(a.key));
    }
    if (keys->count() > 0) keys->setCurrentRow(0);
    // Hundreds of keys: typing part of a key or title keeps only those that have it.
    auto* filter = new QLineEdit(&dialog);
    filter->setObjectName("txtFilter");
    filter->setPlaceholderText(text(kSearchTip, "Search"));
    // Hides every row whose shown text lacks the typed words, ignoring case.
    connect(filter, &QLineEdit::textChanged, &dialog, [keys](const QString& typed) {
        const QString needle = typed.trimmed();
        QListWidgetItem* first = nullptr;
        for (int i = 0; i < keys->count(); ++i) {
            QListWidgetItem* item = keys->item(i);
            const bool hide = !item->text().contains(needle, Qt::CaseInsensitive);
            item->setHidden(hide);
            if (!hide && !first) first = item;
        }
        // A hidden or missing current row gives way to the first visible one. When no row is
        // visible the choice becomes null, and accepting then inserts nothing.
        if (!keys->currentItem() || keys->currentItem()->isHidden()) keys->setCurrentItem(first);
    });
    auto* create = new QPushButton("&Create", &dialog);
    create->setObjectName("cmdCreate");
    create->setDefault(true);
    // Wide enough for the longest keys with their titles.
    dialog.resize(std::max(560, keys->sizeHintForColumn(0) + 60), 480);
    layout->addWidget(filter);
    layout->addWidget(keys);
    QWidget::setTabOrder(filter, keys);
    // Up and Down in the search field choose in the list, which takes the focus: Enter then links
    // the row shown chosen.
    auto* toList = new ArrowsToList(keys, &dialog);
    filter->installEventFilter(toList);
    filter->setFocus();
    layout->addWidget(create);
    connect(create, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(keys, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    ApplyLanguage(&dialog, {}, langflags::kAll, "PEDIALINKOVERRIDE", context().language);
    // A dialog closed another way, or accepted with nothing chosen, inserts no link.
    if (dialog.exec() != QDialog::Accepted || !keys->currentItem()) return false;

    const QString key = keys->currentItem()->data(Qt::UserRole).toString();
    // The cursor was taken before the dialog opened, so the link replaces the selection as it was
    // at that time.
    QString shown = cursor.selectedText();
    // The title comes from the book in the game's bytes and is decoded for the field.
    if (shown.isEmpty()) shown = fromGame(doc->book().find(toGame(key))->title);
    try {
        cursor.insertText(fromGame(linkMarkup(toGame(shown), toGame(key))));
    } catch (const std::exception& e) {
        context().diagnostics.message(e.what());
        return false;
    }
    target->setTextCursor(cursor);
    return true;
}

// Stores typed edits, then has the document add the picture entries for the shown article. The
// first added entry is selected and its lines focused for editing.
bool PediaWindow::addPictureEntries() {
    PediaDocument* doc = pediaDocument();
    if (!doc || shownKey_.isEmpty() || !storeEdits()) return false;
    std::vector<std::string> added;
    try {
        added = doc->addPictureEntries(toGame(shownKey_));
    } catch (const std::exception& e) {
        context().diagnostics.message(e.what());
        return false;
    }
    // Matched by MatchFixedString, which ignores case, since the list shows keys as the file
    // spells them.
    const auto found = lstIconEntry_->findItems(fromGame(added.front()), Qt::MatchFixedString);
    if (!found.isEmpty()) lstIconEntry_->setCurrentItem(found.first());
    txtIconEntry_->setFocus();
    return true;
}

// Adds an article of one of three kinds. Unused Entry lists icon keys that have no article, Rules
// Entry lists rules keys that have no article, and Game Concept takes a typed key. Choosing a
// listed key copies it into the key field, which is what Add reads.
bool PediaWindow::addEntry() {
    PediaDocument* doc = pediaDocument();
    if (!doc || !storeEdits()) return false;
    QDialog dialog(this);
    dialog.setObjectName("frmAddPediaEntry");
    dialog.setWindowTitle("VORN - Add Civilopedia Entry");
    auto* layout = new QVBoxLayout(&dialog);
    auto* unused = new QRadioButton("&Unused Entry", &dialog);
    unused->setObjectName("optUnusedEntry");
    auto* rules = new QRadioButton("&Rules Entry", &dialog);
    rules->setObjectName("optBICKey");
    auto* gcon = new QRadioButton("&Game Concept", &dialog);
    gcon->setObjectName("optGCON");
    auto* keyLabel = new QLabel("&Key:", &dialog);
    keyLabel->setObjectName("lblKey");
    auto* key = new QLineEdit(&dialog);
    key->setObjectName("txtKey");
    keyLabel->setBuddy(key);
    auto* keys = new QListWidget(&dialog);
    keys->setObjectName("lstKey");
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton("&Add", &dialog);
    add->setObjectName("cmdAdd");
    add->setDefault(true);
    auto* cancel = new QPushButton("Cancel", &dialog);
    cancel->setObjectName("cmdCancel");
    for (QWidget* w : std::initializer_list<QWidget*>{unused, rules, gcon, keyLabel, key, keys})
        layout->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Refills the list for the chosen kind. For Game Concept the list is emptied and disabled,
    // leaving only the typed key.
    const auto fill = [&] {
        keys->clear();
        std::vector<std::string> list;
        if (unused->isChecked()) list = doc->book().iconKeysWithoutArticle();
        if (rules->isChecked()) list = doc->book().rulesKeysWithoutArticle();
        for (const auto& k : list) keys->addItem(fromGame(k));
        keys->setEnabled(!gcon->isChecked());
    };
    connect(unused, &QRadioButton::toggled, &dialog, fill);
    connect(rules, &QRadioButton::toggled, &dialog, fill);
    connect(gcon, &QRadioButton::toggled, &dialog, fill);
    connect(keys, &QListWidget::currentTextChanged, key, &QLineEdit::setText);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QString added;
    // On error the message goes to diagnostics and the dialog stays open, so the key can be
    // corrected.
    connect(add, &QPushButton::clicked, &dialog, [&] {
        try {
            const std::string k = toGame(key->text().trimmed());
            added = fromGame(gcon->isChecked() ? doc->addGameConcept(k) : doc->addArticle(k));
            dialog.accept();
        } catch (const std::exception& e) {
            context().diagnostics.message(e.what());
        }
    });
    ApplyLanguage(&dialog, {}, langflags::kAll, "PEDIAADDOVERRIDE", context().language);
    // Checking Rules after the language is applied fires toggled and fills the list before the
    // dialog shows.
    rules->setChecked(true);
    if (dialog.exec() != QDialog::Accepted || added.isEmpty()) return false;
    // The new article opens in edit mode with the main text focused, ready for typing.
    showArticle(added);
    setEditMode(true);
    txt_[0]->setFocus();
    return true;
}

// Generalises text() to any language section: a missing or blank entry gives the fallback.
QString PediaWindow::sectionText(const char* section, int n, const QString& fallback) const {
    const QString t =
        context().language.GetString(context().language.FindSection(section), n, fallback, true);
    return t.isEmpty() ? fallback : t;
}

// Keeps the art roots and refills the animation folder and wonder splash lists from them. Signals
// are blocked so that refilling does not count as a pick.
void PediaWindow::setRoots(std::vector<fs::path> roots) {
    roots_ = std::move(roots);
    QSignalBlocker blockAnim(cboAnimFolder_);
    QSignalBlocker blockSplash(cboWonSplash_);
    // The typed texts are saved and put back, since clear() would empty the editable fields.
    const QString anim = cboAnimFolder_->currentText(), splash = cboWonSplash_->currentText();
    cboAnimFolder_->clear();
    for (const std::string& f : unitArtFolders(roots_)) cboAnimFolder_->addItem(pathText(fs::path(f)));
    cboWonSplash_->clear();
    // Each splash file name is encoded, turned into the path form the entry stores, and decoded
    // again for display.
    for (const std::string& f : wonderSplashFiles(roots_))
        cboWonSplash_->addItem(
            fromGame(wonderSplashPath(toGameText(codePage_, pathText(fs::path(f))).bytes)));
    cboAnimFolder_->setEditText(anim);
    cboWonSplash_->setEditText(splash);
    // The list as wide as its longest name: folder and file names are told apart by their ends.
    for (QComboBox* c : {cboAnimFolder_, cboWonSplash_}) {
        c->view()->setTextElideMode(Qt::ElideNone);
        c->view()->setMinimumWidth(c->view()->sizeHintForColumn(0) + 24);
    }
}

// Shows only the frame for the article's base category and fills it from the icon entries. With no
// article, all four frames are hidden.
void PediaWindow::showIconFrames() {
    const PediaDocument* doc = pediaDocument();
    const Article* a = doc && !shownKey_.isEmpty() ? doc->book().find(toGame(shownKey_)) : nullptr;
    const int base = a ? baseCategory(a->category) : kNoCategory;
    if (!a) {
        for (QGroupBox* f : {frmAnim_, frmWonder_, frmBuilding_, frmRace_}) f->hide();
        return;
    }
    const gametext::PediaText& icons = doc->book().icons();
    // Returns the first line of an icon entry, decoded, or empty when the entry is missing or has
    // no lines.
    const auto firstLine = [&](const std::string& entry) {
        const auto body = icons.find(entry) ? icons.body(entry) : std::vector<gametext::TextLine>{};
        return body.empty() ? QString() : fromGame(body.front().text);
    };

    // Units get the animation frame. Its list holds the article's ANIMNAME_ entries, or the one
    // that setAnimationFolder would create.
    frmAnim_->setVisible(base == kUnit);
    if (base == kUnit) {
        const QString wanted = lstAnimEntry_->currentText();
        {
            QSignalBlocker block(lstAnimEntry_);
            lstAnimEntry_->clear();
            for (const IconEntry& e : doc->book().iconsOf(a->key))
                if (upperKey(e.key).starts_with("ANIMNAME_")) lstAnimEntry_->addItem(fromGame(e.key));
            // A unit without one: the entry is made when a folder is set.
            if (lstAnimEntry_->count() == 0) lstAnimEntry_->addItem(fromGame("ANIMNAME_" + a->key));
            // The entry chosen before is kept if it is still listed; otherwise row 0 is chosen,
            // since findText gives -1 for a missing entry.
            lstAnimEntry_->setCurrentIndex(std::max(0, lstAnimEntry_->findText(wanted)));
        }
        QSignalBlocker block(cboAnimFolder_);
        cboAnimFolder_->setEditText(firstLine(toGame(lstAnimEntry_->currentText())));
    }

    const std::string splashKey = a ? "WON_SPLASH_" + a->key : std::string();
    // The splash frame shows for great and small wonders, and for any other building that already
    // has a WON_SPLASH_ entry.
    const bool wonder = a && base == kBuilding &&
                        (a->category == kGreatWonder || a->category == kSmallWonder || icons.find(splashKey));
    frmWonder_->setVisible(wonder);
    if (wonder) {
        QSignalBlocker block(cboWonSplash_);
        cboWonSplash_->setEditText(firstLine(splashKey));
    }

    frmBuilding_->setVisible(base == kBuilding);
    if (base == kBuilding) {
        const std::string iconKey = "ICON_" + a->key;
        std::vector<std::string> body;
        if (icons.find(iconKey))
            for (const auto& l : icons.body(iconKey)) body.push_back(l.text);
        // Rows 0 to 2 match layouts 1 to 3. A layout of 0 sets index -1, which leaves the box
        // blank.
        const int layout = buildingLayoutOf(body);
        QSignalBlocker block(lstBLDGIconType_);
        lstBLDGIconType_->setCurrentIndex(layout - 1);
        // Without its entry there is nothing to change: Add Pictures makes one.
        lstBLDGIconType_->setEnabled(layout != 0);
    }

    frmRace_->setVisible(base == kRace);
    if (base == kRace) {
        static const char* const kFallback[] = {"Civilopedia icons",
                                                "Leader head and advisor",
                                                "Victory",
                                                "Defeat",
                                                "Culture or diplomacy victory",
                                                "Diplomatic defeat",
                                                "Domination or space defeat",
                                                "Cultural defeat",
                                                "Cultural victory",
                                                "Beaten",
                                                "Conquered"};
        QSignalBlocker block(lstRACEIconType_);
        lstRACEIconType_->clear();
        const auto& prefixes = raceIconPrefixes();
        const QListWidgetItem* chosen = lstIconEntry_->currentItem();
        // Only the race icon kinds whose entry exists for this article are listed, each holding
        // its entry key as item data. The kind whose key matches the chosen picture entry becomes
        // current.
        for (size_t i = 0; i < prefixes.size(); ++i) {
            const std::string key = prefixes[i] + a->key;
            if (!icons.find(key)) continue;
            lstRACEIconType_->addItem(sectionText("RACEICONTYPES", int(i), kFallback[i]), fromGame(key));
            if (chosen && chosen->text().compare(fromGame(key), Qt::CaseInsensitive) == 0)
                lstRACEIconType_->setCurrentIndex(lstRACEIconType_->count() - 1);
        }
        // The pictures of the folder its first file stands in, to pick another.
        const QString key = lstRACEIconType_->currentData().toString();
        const QString first = key.isEmpty() ? QString() : firstLine(toGame(key));
        // The picker lists the PCX files of the folder that the entry's first file lies in, found
        // under the art roots.
        const std::string folder = gameFolderOf(first.toStdString());  // as folders on disk are named
        QSignalBlocker blockPicker(cboRaceIcon_);
        cboRaceIcon_->clear();
        if (!folder.empty())
            for (const std::string& f : pcxFiles(roots_, folder))
                cboRaceIcon_->addItem(QString::fromStdString(folder) + "\\" + pathText(fs::path(f)));
        cboRaceIcon_->view()->setTextElideMode(Qt::ElideNone);
        cboRaceIcon_->view()->setMinimumWidth(cboRaceIcon_->view()->sizeHintForColumn(0) + 24);
        // The whole path in the field: folder and file both tell which picture it is.
        int longest = int(first.size());
        // The field is made wide enough for the longest of the current path and the listed paths,
        // kept between 16 and 64 characters. For example, a longest path of 80 characters gives
        // 64.
        for (int i = 0; i < cboRaceIcon_->count(); ++i)
            longest = std::max(longest, int(cboRaceIcon_->itemText(i).size()));
        // The cursor goes to the start, so the folder part of a long path is what shows.
        cboRaceIcon_->setMinimumContentsLength(std::clamp(longest, 16, 64));
        cboRaceIcon_->setEditText(first);
        cboRaceIcon_->lineEdit()->setCursorPosition(0);
        cboRaceIcon_->setToolTip(first);
        cboRaceIcon_->setEnabled(!key.isEmpty());
    }
}

// Selects the chosen kind's entry in the picture entries list. That list's own handler then shows
// its lines and refreshes the frames.
void PediaWindow::chooseRaceIcon(int row) {
    const QString key = lstRACEIconType_->itemData(row).toString();
    const auto found = lstIconEntry_->findItems(key, Qt::MatchFixedString);
    // Shown in the picture entries, where its lines are edited.
    if (!found.isEmpty()) lstIconEntry_->setCurrentItem(found.first());
}

namespace {

// The body of an icon entry as its lines; none when the file lacks it.
std::vector<std::string> iconBody(const PediaDocument& doc, const std::string& key) {
    std::vector<std::string> lines;
    if (doc.book().icons().find(key))
        for (const auto& l : doc.book().icons().body(key)) lines.push_back(l.text);
    return lines;
}

}  // namespace

// Makes the folder the first line of the chosen ANIMNAME entry and keeps the entry's other lines.
// A missing entry is created with the folder as its only line. An equal value returns false
// without touching the document.
bool PediaWindow::setAnimationFolder(const QString& folder) {
    PediaDocument* doc = pediaDocument();
    const QString entry = lstAnimEntry_->currentText(), value = folder.trimmed();
    // The visibility test ignores typed or activated values while the frame is hidden for another
    // kind of article.
    if (!doc || !frmAnim_->isVisibleTo(this) || entry.isEmpty() || value.isEmpty()) return false;
    try {
        const std::string key = toGame(entry), v = toGame(value);
        std::vector<std::string> lines = iconBody(*doc, key);
        // Returning here before storeEdits avoids making an empty Undo step when the value has not
        // changed.
        if (!lines.empty() && lines.front() == v) return false;
        if (lines.empty()) lines.push_back(v);
        lines.front() = v;
        // Words typed elsewhere go in first, as their own Undo step.
        if (!storeEdits()) return false;
        doc->setIconEntry(key, lines, "ANIMNAME_PRTO_");
    } catch (const std::exception& e) {
        context().diagnostics.message(e.what());
        return false;
    }
    return true;
}

// Makes the path the first line of the shown building's WON_SPLASH_ entry, creating the entry when
// it is missing. Returns false when nothing changed.
bool PediaWindow::setWonderSplash(const QString& path) {
    PediaDocument* doc = pediaDocument();
    const QString value = path.trimmed();
    if (!doc || !frmWonder_->isVisibleTo(this) || shownKey_.isEmpty() || value.isEmpty()) return false;
    try {
        const Article* a = doc->book().find(toGame(shownKey_));
        if (!a) return false;
        const std::string key = "WON_SPLASH_" + a->key, v = toGame(value);
        std::vector<std::string> lines = iconBody(*doc, key);
        if (!lines.empty() && lines.front() == v) return false;
        if (lines.empty()) lines.push_back(v);
        lines.front() = v;
        if (!storeEdits()) return false;
        // An existing entry is set under its key as the file spells it, not under the key built
        // here.
        doc->setIconEntry(doc->book().icons().find(key) ? doc->book().icons().find(key)->key : key, lines,
                          "WON_SPLASH_");
    } catch (const std::exception& e) {
        context().diagnostics.message(e.what());
        return false;
    }
    return true;
}

// Changes the icon layout of the shown building's ICON_ entry, with layout between 1 and 3.
// Pictures that the new layout has no room for are counted and reported.
bool PediaWindow::setBuildingLayout(int layout) {
    PediaDocument* doc = pediaDocument();
    if (!doc || shownKey_.isEmpty() || layout < 1 || layout > 3) return false;
    try {
        const Article* a = doc->book().find(toGame(shownKey_));
        if (!a || baseCategory(a->category) != kBuilding) return false;
        const std::string key = "ICON_" + a->key;
        // Choosing the current layout again makes no change.
        if (buildingLayoutOf(iconBody(*doc, key)) == layout) return false;
        if (!storeEdits()) return false;
        const size_t kept = doc->setBuildingLayout(key, BuildingLayout(layout));
        if (kept > 0)
            statusBar()->showMessage(SubstituteArgs(
                text(kPicturesKept,
                     "$1 pictures this layout has no place for are kept: a change back to a layout "
                     "with room for them gives them back. Saved now, the entry is written without them."),
                {QString::number(kept)}));
    } catch (const std::exception& e) {
        context().diagnostics.message(e.what());
        // After an error the frames are redrawn, so the box shows the stored layout again instead
        // of the one picked.
        showIconFrames();
        return false;
    }
    return true;
}

// Makes the path the first line of the chosen race icon entry. Unlike the other setters it never
// creates an entry: an empty or missing entry returns false.
bool PediaWindow::setRaceIcon(const QString& path) {
    PediaDocument* doc = pediaDocument();
    const QString entry = lstRACEIconType_->currentData().toString(), value = path.trimmed();
    if (!doc || !frmRace_->isVisibleTo(this) || entry.isEmpty() || value.isEmpty()) return false;
    try {
        const std::string key = toGame(entry), v = toGame(value);
        std::vector<std::string> lines = iconBody(*doc, key);
        if (lines.empty() || lines.front() == v) return false;
        lines.front() = v;
        if (!storeEdits()) return false;
        // The lines are joined with a newline after each, the last included.
        doc->setIconLines(key, [&] {
            std::string t;
            for (const auto& l : lines) t += l + "\n";
            return t;
        }());
    } catch (const std::exception& e) {
        context().diagnostics.message(e.what());
        return false;
    }
    return true;
}

void PediaWindow::showAbout() {
    // The host program's About is used when it provides one.
    if (context().shell.showAbout) {
        context().shell.showAbout(this);
        return;
    }
    // Opened alone: the program's notice in a plain box.
    const QString notice = context().language.AboutNotice();
    QMessageBox::about(this, windowTitle(), notice.isEmpty() ? QStringLiteral("VORN") : notice);
}

void PediaWindow::closeEvent(QCloseEvent* event) {
    // A close is refused while typed edits cannot be stored, so they are not lost. Otherwise
    // ToolWindow handles the close, including any unsaved question.
    if (!storeEdits()) {
        event->ignore();
        return;
    }
    ToolWindow::closeEvent(event);
}

}  // namespace vorn::pedia
