/*
 * Runs the settings dialog. The constructor fills the check boxes, language list and code-page
 * combo from Settings and the language table, and buildFolderPage adds a tab with one row per game
 * edition whose status line follows every edit. shown_ holds each folder as discovered when the
 * page opened, so showStatus and accept can tell a folder left as found from one the user typed.
 * accept checks the code page and any typed folders before anything is written. It then stores the
 * settings, writes only the changed folders to the registry, rediscovers the paths and runs the
 * callbacks the owner set; Cancel is a plain reject.
 */
#include "app/shell/frm_settings.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/lang/apply_language.h"
#include "app/lang/language.h"
#include "app/platform/registry.h"
#include "app/platform/settings.h"
#include "app/platform/version_check.h"
#include "core/popup_numbers.h"
#include "ui_frm_settings.h"

namespace vorn {

namespace {

// Entries of the "FOLDERS" subsection of "SETTINGSOVERRIDE".
enum FolderText {
    // Order matters: the values index kFolderDefaults and are the entry numbers given to
    // GetString, and kBaseGame + e must be the caption of edition e, so the three edition captions
    // stay consecutive in edition order.
    kBaseGame,
    kPlayTheWorld,
    kConquests,
    kBrowse,
    kFoundIn,
    kNotFound,
    kFolderNote,
    kFolderOf,
    kTypedHere,
    kMissing,
    kNoServer
};

// Fallback texts, one per FolderText value in the same order; $1 and $2 are filled in by
// SubstituteArgs.
const char* const kFolderDefaults[] = {
    "Civilization III:",
    "Play the World:",
    "Conquests:",
    "Browse...",
    "Found in $1: $2",
    "Not found",
    "Leave a folder as found, or type or browse to the folder the edition is installed in. The command "
    "line (vorn-cli) reads the same folders.",
    "Folder of $1",
    "Chosen here",
    "Not found: $1 does not exist",
    "No update server is set"};

// A folder as typed, with the separator the paths carry; "" stays "".
QString normalFolder(QString folder) {
    // Example: " /home/u/civ3 " becomes "/home/u/civ3/", trimmed, with '/' separators and a
    // trailing slash, so two spellings of one folder compare equal in showStatus and accept.
    folder = QDir::fromNativeSeparators(folder.trimmed());
    // A blank folder stays empty, which showStatus shows as not found and accept treats as to be
    // found again.
    if (!folder.isEmpty() && !folder.endsWith('/')) folder += '/';
    return folder;
}

}  // namespace

FrmSettings::FrmSettings(Settings& settings, Registry& registry, Diagnostics& diag, LanguageTable& table,
                         QWidget* parent)
    : QDialog(parent),
      ui_(new Ui::frmSettings),
      settings_(settings),
      registry_(registry),
      diag_(diag),
      table_(table) {
    ui_->setupUi(this);
    // Captions of the designer widgets come from SETTINGSOVERRIDE; the folder tab built later
    // takes its texts separately.
    ApplyLanguage(this, {}, langflags::kAll, "SETTINGSOVERRIDE", table);
    // The tab captions have a subsection of their own.
    const int tabs = table.FindSubsection(table.FindSection("SETTINGSOVERRIDE"), "TABS");
    // A negative subsection index means none exists, and the designer's tab texts stay; otherwise
    // the current text is the default for each entry.
    for (int i = 0; tabs >= 0 && i < ui_->TabStrip->count(); ++i)
        ui_->TabStrip->setTabText(i, table.GetString(tabs, i, ui_->TabStrip->tabText(i), true));

    // Without a server there is nothing to ask: the box would promise a check that never runs.
    QString server;
    // The update server is read straight from the registry, not from Settings.
    registry.RegReadValue(RegRoot::CurrentUser, kVornKey, kUpdateServerValue, server);
    const bool canCheck = !server.trimmed().isEmpty();
    // With no server the box shows unticked and greyed whatever is stored, and because accept
    // saves the box's state, OK then stores false.
    ui_->chkCheckForUpdates->setChecked(settings.CheckForUpdates && canCheck);
    ui_->chkCheckForUpdates->setEnabled(canCheck);
    ui_->chkCTSaveonCopy->setChecked(settings.SaveOnCopy);
    ui_->chkShowProgress->setChecked(settings.ShowLoadProgress);
    ui_->chkDateMarkBaks->setChecked(settings.DateMarkBAKs);
    ui_->chkReturnToMainMenu->setChecked(settings.ReturnToMainMenu);
    ui_->chkSGERecalculateFoW->setChecked(settings.AutoCalculateSight);
    ui_->chkUntestedFeatures->setChecked(settings.UntestedFeatures);
    ui_->chkAssociateFiles->setChecked(settings.AssociateFiles);
    // Runs before the tooltip on the next line because folderText needs folderTexts_, which
    // buildFolderPage sets; until then it is -1.
    buildFolderPage();
    if (!canCheck) ui_->chkCheckForUpdates->setToolTip(folderText(kNoServer));

    QList<LanguageChoice> languages;
    table.EnumLanguages(languages);
    for (const LanguageChoice& c : languages) {
        auto* item = new QListWidgetItem(c.displayName, ui_->lstLanguage);
        // The file name rides in the item so accept can compare it with Settings::LanguageFile;
        // the match ignores case, so "vorn.txt" selects "VORN.TXT".
        item->setData(Qt::UserRole, c.fileName);
        if (c.fileName.compare(settings.LanguageFile, Qt::CaseInsensitive) == 0)
            ui_->lstLanguage->setCurrentItem(item);
    }
    // The list stays empty, so accept finds no current item and keeps the language as it is.
    if (languages.isEmpty()) diag.message("No langauage files found!");

    // The code pages of the game's editions; another one the system knows can be typed in.
    auto addCodePage = [&](int number, const QString& name) {
        // The shown text is the number, two spaces and the name; the number itself goes into the
        // item data, which chosenCodePage reads back.
        ui_->cboCodePage->addItem(QString::number(number) + "  " + name, number);
    };
    for (const GameCodePage& p : gameCodePages()) addCodePage(p.number, QString::fromUtf8(p.name));
    int current = ui_->cboCodePage->findData(settings.TextCodePage);
    // A stored code page not among the game's is appended with an empty name so the combo still
    // shows it selected; 1251 gives the item "1251  ".
    if (current < 0) {
        addCodePage(settings.TextCodePage, QString());
        current = ui_->cboCodePage->count() - 1;
    }
    ui_->cboCodePage->setCurrentIndex(current);

    // OK goes through the accept override, which can refuse and leave the dialog open.
    connect(ui_->cmdOK, &QPushButton::clicked, this, &FrmSettings::accept);
    connect(ui_->cmdCancel, &QPushButton::clicked, this, &FrmSettings::reject);
}

FrmSettings::~FrmSettings() = default;

QString FrmSettings::folderText(int n) const {
    // Entry n of the FOLDERS subsection, falling back to the built-in default when the translation
    // is empty, so no label is left blank; n must be a FolderText value, since it indexes
    // kFolderDefaults unchecked.
    const QString t = table_.GetString(folderTexts_, n, QString::fromLatin1(kFolderDefaults[n]), true);
    return t.isEmpty() ? QString::fromLatin1(kFolderDefaults[n]) : t;
}

void FrmSettings::buildFolderPage() {
    // Must come before any folderText call made while building the page.
    folderTexts_ = table_.FindSubsection(table_.FindSection("SETTINGSOVERRIDE", false), "FOLDERS");
    const auto text = [this](int n) { return folderText(n); };
    auto* page = new QWidget;
    page->setObjectName("tabFolders");
    auto* outer = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    // Each edition takes two grid rows: row 2e holds label, edit and Browse, and row 2e+1 the
    // status label across two columns; edition 1 uses rows 2 and 3.
    for (int e = 0; e < gamepaths::kEditions; ++e) {
        const QString name = QString::fromLatin1(gamepaths::settingName(e));
        auto* label = new QLabel(text(kBaseGame + e), page);
        label->setObjectName("lbl" + name);
        auto* edit = new QLineEdit(page);
        edit->setObjectName("txt" + name);
        label->setBuddy(edit);
        auto* button = new QPushButton(text(kBrowse), page);
        button->setObjectName("cmdBrowse" + name);
        auto* found = new QLabel(page);
        found->setObjectName("lblFound" + name);
        found->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(label, 2 * e, 0);
        grid->addWidget(edit, 2 * e, 1);
        grid->addWidget(button, 2 * e, 2);
        grid->addWidget(found, 2 * e + 1, 1, 1, 2);
        // The arrays filled here are used by showFound, showStatus, browse and accept, so this
        // loop has to run before showFound.
        folders_[e] = edit;
        found_[e] = found;
        connect(button, &QPushButton::clicked, this, [this, e] { browse(e); });
        // Every keystroke recomputes that edition's status line.
        connect(edit, &QLineEdit::textChanged, this, [this, e] { showStatus(e); });
    }
    auto* note = new QLabel(text(kFolderNote), page);
    note->setWordWrap(true);
    outer->addWidget(note);
    outer->addStretch();
    const int tabs = table_.FindSubsection(table_.FindSection("SETTINGSOVERRIDE", false), "TABS");
    // The folder tab is appended after the designer's tabs and takes entry 2 of TABS, or "Game
    // folders" when that entry is empty.
    const QString caption = table_.GetString(tabs, 2, "Game folders", true);
    ui_->TabStrip->addTab(page, caption.isEmpty() ? QString("Game folders") : caption);
    showFound();
}

void FrmSettings::showFound() {
    const gamepaths::GamePaths& paths = registry_.gamePaths();
    for (int e = 0; e < gamepaths::kEditions; ++e) {
        // shown_ is set before the edit, because setText can fire textChanged, and showStatus
        // compares against shown_.
        shown_[e] = QString::fromStdString(paths.all()[e].path);
        folders_[e]->setText(shown_[e]);
        // Called directly because setText emits textChanged only when the text differs; an edition
        // found as "" would otherwise keep a blank status line.
        showStatus(e);
    }
}

bool FrmSettings::folderMissing(const QString& folder) {
    // An empty folder is never missing, since it means find again; anything else is missing unless
    // it is an existing directory.
    return !folder.isEmpty() && !QFileInfo(folder).isDir();
}

void FrmSettings::showStatus(int e) {
    // Cases in order: empty, not there, different from the discovered path, else as found.
    // Discovered "/g/civ3" and typed "/g/civ3/" normalize alike and show the found line.
    const QString typed = normalFolder(folders_[e]->text());
    QString status;
    if (typed.isEmpty()) {
        status = folderText(kNotFound);
    } else if (folderMissing(typed)) {
        status = SubstituteArgs(folderText(kMissing), {QDir::toNativeSeparators(typed)});
    } else if (typed != normalFolder(shown_[e])) {
        status = folderText(kTypedHere);
    } else {
        // Reached only when the edit matches the discovered path, so the discovery record
        // describes it; a key, when present, follows the source in brackets.
        const gamepaths::InstallPathInfo& info = registry_.gamePaths().all()[e];
        QString where = QString::fromStdString(info.source);
        if (!info.key.empty()) where += " (" + QString::fromStdString(info.key) + ")";
        status = SubstituteArgs(folderText(kFoundIn),
                                {QString::fromLatin1(gamepaths::originName(info.origin)), where});
    }
    found_[e]->setText(status);
}

void FrmSettings::browse(int edition) {
    // browse is public, so the edition is range-checked before the arrays are indexed.
    if (edition < 0 || edition >= gamepaths::kEditions) return;
    // Calls GetString directly, so unlike folderText an empty translation is not replaced by the
    // default here.
    const QString title =
        SubstituteArgs(table_.GetString(folderTexts_, kFolderOf, kFolderDefaults[kFolderOf], true),
                       {QString::fromLatin1(editionName(Edition(edition)))});
    const QString start = folders_[edition]->text().trimmed();
    std::optional<QString> chosen;
    // A chooser set by setFolderChooser replaces the Qt dialog; the dialog's empty result on
    // cancel becomes no choice, so cancelling leaves the edit untouched.
    if (chooseFolder_) {
        chosen = chooseFolder_(title, start);
    } else {
        const QString folder = QFileDialog::getExistingDirectory(this, title, start);
        if (!folder.isEmpty()) chosen = folder;
    }
    // setText updates the status line through textChanged.
    if (chosen) folders_[edition]->setText(normalFolder(*chosen));
}

int FrmSettings::chosenCodePage() const {
    const QString text = ui_->cboCodePage->currentText().trimmed();
    const int index = ui_->cboCodePage->currentIndex();
    // While the text still equals the current item's text, that item's stored number is used. Item
    // "1251  " from the constructor never matches after trimming, so it falls through to the
    // digits below and still gives 1251.
    if (index >= 0 && text == ui_->cboCodePage->itemText(index))
        return ui_->cboCodePage->itemData(index).toInt();
    qsizetype digits = 0;
    while (digits < text.size() && text[digits].isDigit()) ++digits;
    // The leading digits of typed text: "1252 Western" gives 1252, "cp1252" gives 0, and seven
    // digits or more give 0.
    return digits > 0 && digits <= 6 ? text.left(digits).toInt() : 0;
}

void FrmSettings::accept() {
    // A code page the system cannot convert, or a folder typed that is not there, is refused before
    // anything is stored.
    const int codePage = chosenCodePage();
    // The message for text with no code-page number; CodePage::find is handed its address as well.
    std::string why = "\"" + ui_->cboCodePage->currentText().toStdString() + "\" is not a code page number";
    // Checked first; returning here keeps the dialog open with nothing stored.
    if (codePage == 0 || !CodePage::find(codePage, &why)) {
        diag_.message(why);
        return;
    }
    for (int e = 0; e < gamepaths::kEditions; ++e) {
        const QString typed = normalFolder(folders_[e]->text());
        // Only a folder that differs from the discovered one and is not an existing directory
        // stops OK; an emptied folder passes.
        if (typed == normalFolder(shown_[e]) || !folderMissing(typed)) continue;
        // The edit's parent is the folder page, so this brings that tab forward before the edit
        // takes focus.
        ui_->TabStrip->setCurrentWidget(folders_[e]->parentWidget());
        folders_[e]->setFocus();
        diag_.message(SubstituteArgs(folderText(kMissing), {QDir::toNativeSeparators(typed)}).toStdString());
        return;
    }
    // Compared before the assignment, so the code-page callback at the end runs only on a real
    // change.
    const bool codePageChanged = settings_.TextCodePage != codePage;
    settings_.TextCodePage = codePage;
    settings_.CheckForUpdates = ui_->chkCheckForUpdates->isChecked();
    settings_.SaveOnCopy = ui_->chkCTSaveonCopy->isChecked();
    settings_.ShowLoadProgress = ui_->chkShowProgress->isChecked();
    settings_.DateMarkBAKs = ui_->chkDateMarkBaks->isChecked();
    settings_.ReturnToMainMenu = ui_->chkReturnToMainMenu->isChecked();
    settings_.AutoCalculateSight = ui_->chkSGERecalculateFoW->isChecked();
    settings_.UntestedFeatures = ui_->chkUntestedFeatures->isChecked();
    // True only when the box goes from unticked to ticked; leaving it ticked does not register the
    // types again.
    const bool associateNow = ui_->chkAssociateFiles->isChecked() && !settings_.AssociateFiles;
    settings_.AssociateFiles = ui_->chkAssociateFiles->isChecked();
    // Asked for now: a later start may ask again when another program takes the type.
    if (associateNow) settings_.DontCheckAssociation = false;
    if (QListWidgetItem* item = ui_->lstLanguage->currentItem()) {
        const QString file = item->data(Qt::UserRole).toString();
        // A different file clears the table and loads the new one at once, then the
        // language-changed popup is raised.
        if (file.compare(settings_.LanguageFile, Qt::CaseInsensitive) != 0) {
            settings_.LanguageFile = file;
            table_.clear();
            table_.LoadConstantFile(file);
            diag_.popup(popup::kLanguageChanged, {});
        }
    }
    // A folder left as found stays to be found (the next Wine prefix or update may move it); one
    // typed or browsed to is kept, and an emptied one is found again.
    bool foldersChanged = false;
    for (int e = 0; e < gamepaths::kEditions; ++e) {
        const QString typed = normalFolder(folders_[e]->text());
        // Only changed editions are written; an emptied edit writes "", so that edition is found
        // again.
        if (typed == normalFolder(shown_[e])) continue;
        registry_.RegWriteValue(RegRoot::CurrentUser, kVornKey, gamepaths::settingName(e), typed);
        foldersChanged = true;
    }
    // Saved once all fields are set; the folders already went to the registry above.
    SaveSettings(settings_, registry_, diag_);
    // Refreshes registry_.gamePaths(), which the next settings window shows as found.
    if (foldersChanged) registry_.rediscoverGamePaths();
    if (associateNow && associate_) associate_();
    // Open windows show the game's texts in the new code page at once, not after a restart; one
    // that cannot is named.
    if (codePageChanged && codePageChanged_) {
        // The callback returns the titles of windows that could not switch; they are joined with
        // ", " into $1 of CODEPAGE entry 0.
        const QStringList kept = codePageChanged_();
        if (!kept.isEmpty()) {
            const int notes =
                table_.FindSubsection(table_.FindSection("SETTINGSOVERRIDE", false), "CODEPAGE");
            const QString text = table_.GetString(
                notes, 0, "These windows show the game's texts in the new code page once opened again: $1",
                true);
            diag_.message(SubstituteArgs(text, {kept.join(", ")}).toStdString());
        }
    }
    // Reached only after everything is stored; each refusal above returned earlier.
    QDialog::accept();
}

}  // namespace vorn
