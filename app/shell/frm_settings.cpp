#include "app/shell/frm_settings.h"

#include <QComboBox>
#include <QTabWidget>

#include "app/lang/apply_language.h"
#include "app/lang/language.h"
#include "core/popup_numbers.h"
#include "app/platform/settings.h"
#include "ui_frm_settings.h"

namespace vorn {

FrmSettings::FrmSettings(Settings& settings, Registry& registry, Diagnostics& diag, LanguageTable& table,
                         QWidget* parent)
    : QDialog(parent),
      ui_(new Ui::frmSettings),
      settings_(settings),
      registry_(registry),
      diag_(diag),
      table_(table) {
    ui_->setupUi(this);
    ApplyLanguage(this, {}, langflags::kAll, "SETTINGSOVERRIDE", table);
    // The tab captions have a subsection of their own.
    const int tabs = table.FindSubsection(table.FindSection("SETTINGSOVERRIDE"), "TABS");
    for (int i = 0; tabs >= 0 && i < ui_->TabStrip->count(); ++i)
        ui_->TabStrip->setTabText(i, table.GetString(tabs, i, ui_->TabStrip->tabText(i), true));

    ui_->chkCheckForUpdates->setChecked(settings.CheckForUpdates);
    ui_->chkCTSaveonCopy->setChecked(settings.SaveOnCopy);
    ui_->chkShowProgress->setChecked(settings.ShowLoadProgress);
    ui_->chkDateMarkBaks->setChecked(settings.DateMarkBAKs);
    ui_->chkReturnToMainMenu->setChecked(settings.ReturnToMainMenu);
    ui_->chkSGERecalculateFoW->setChecked(settings.AutoCalculateSight);
    ui_->chkUntestedFeatures->setChecked(settings.UntestedFeatures);

    QList<LanguageChoice> languages;
    table.EnumLanguages(languages);
    for (const LanguageChoice& c : languages) {
        auto* item = new QListWidgetItem(c.displayName, ui_->lstLanguage);
        item->setData(Qt::UserRole, c.fileName);
        if (c.fileName.compare(settings.LanguageFile, Qt::CaseInsensitive) == 0)
            ui_->lstLanguage->setCurrentItem(item);
    }
    if (languages.isEmpty()) diag.message("No langauage files found!");

    // The code pages of the game's editions; another one the system knows can be typed in.
    auto addCodePage = [&](int number, const QString& name) {
        ui_->cboCodePage->addItem(QString::number(number) + "  " + name, number);
    };
    for (const GameCodePage& p : gameCodePages()) addCodePage(p.number, QString::fromUtf8(p.name));
    int current = ui_->cboCodePage->findData(settings.TextCodePage);
    if (current < 0) {
        addCodePage(settings.TextCodePage, QString());
        current = ui_->cboCodePage->count() - 1;
    }
    ui_->cboCodePage->setCurrentIndex(current);

    connect(ui_->cmdOK, &QPushButton::clicked, this, &FrmSettings::accept);
    connect(ui_->cmdCancel, &QPushButton::clicked, this, &FrmSettings::reject);
}

FrmSettings::~FrmSettings() = default;

int FrmSettings::chosenCodePage() const {
    const QString text = ui_->cboCodePage->currentText().trimmed();
    const int index = ui_->cboCodePage->currentIndex();
    if (index >= 0 && text == ui_->cboCodePage->itemText(index))
        return ui_->cboCodePage->itemData(index).toInt();
    qsizetype digits = 0;
    while (digits < text.size() && text[digits].isDigit()) ++digits;
    return digits > 0 && digits <= 6 ? text.left(digits).toInt() : 0;
}

void FrmSettings::accept() {
    // A code page the system cannot convert is refused before anything is stored.
    const int codePage = chosenCodePage();
    std::string why = "\"" + ui_->cboCodePage->currentText().toStdString() + "\" is not a code page number";
    if (codePage == 0 || !CodePage::find(codePage, &why)) {
        diag_.message(why);
        return;
    }
    settings_.TextCodePage = codePage;
    settings_.CheckForUpdates = ui_->chkCheckForUpdates->isChecked();
    settings_.SaveOnCopy = ui_->chkCTSaveonCopy->isChecked();
    settings_.ShowLoadProgress = ui_->chkShowProgress->isChecked();
    settings_.DateMarkBAKs = ui_->chkDateMarkBaks->isChecked();
    settings_.ReturnToMainMenu = ui_->chkReturnToMainMenu->isChecked();
    settings_.AutoCalculateSight = ui_->chkSGERecalculateFoW->isChecked();
    settings_.UntestedFeatures = ui_->chkUntestedFeatures->isChecked();
    if (QListWidgetItem* item = ui_->lstLanguage->currentItem()) {
        const QString file = item->data(Qt::UserRole).toString();
        if (file.compare(settings_.LanguageFile, Qt::CaseInsensitive) != 0) {
            settings_.LanguageFile = file;
            table_.clear();
            table_.LoadConstantFile(file);
            diag_.popup(popup::kLanguageChanged, {});
        }
    }
    SaveSettings(settings_, registry_, diag_);
    QDialog::accept();
}

}  // namespace vorn
