#include "app/shell/frm_settings.h"

#include <QTabWidget>

#include "app/lang/apply_language.h"
#include "app/lang/language.h"
#include "app/lang/popup_numbers.h"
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

    connect(ui_->cmdOK, &QPushButton::clicked, this, &FrmSettings::accept);
    connect(ui_->cmdCancel, &QPushButton::clicked, this, &FrmSettings::reject);
}

FrmSettings::~FrmSettings() = default;

void FrmSettings::accept() {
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
