/*
 * Fills the language dialog's list with one item per choice. Each item shows the display name and
 * keeps the file name under Qt::UserRole, and chosenFile() reads that back from the current item.
 * OK or activating an item accepts the dialog.
 */
#include "app/shell/frm_language.h"

#include "app/lang/apply_language.h"
#include "ui_frm_language.h"

namespace vorn {

FrmLanguage::FrmLanguage(const QList<LanguageChoice>& languages, const QString& currentFile, QWidget* parent)
    : QDialog(parent), ui_(new Ui::frmLanguage) {
    ui_->setupUi(this);
    // At the first start no language is loaded yet and the built-in captions stay.
    ApplyLanguage(this, {}, langflags::kAll, "LANGUAGEOVERRIDE");
    for (const LanguageChoice& c : languages) {
        auto* item = new QListWidgetItem(c.displayName, ui_->lstLanguage);
        item->setData(Qt::UserRole, c.fileName);
        // Compared without case, so "vorn.txt" selects an entry for VORN.TXT; with several matches
        // the last one stays current.
        if (c.fileName.compare(currentFile, Qt::CaseInsensitive) == 0) ui_->lstLanguage->setCurrentItem(item);
    }
    // With no match the first row is chosen. An empty list leaves nothing selected, and
    // chosenFile() is then empty.
    if (!ui_->lstLanguage->currentItem() && ui_->lstLanguage->count() > 0) ui_->lstLanguage->setCurrentRow(0);
    connect(ui_->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->lstLanguage, &QListWidget::itemActivated, this, &QDialog::accept);
    ui_->lstLanguage->setFocus();
}

FrmLanguage::~FrmLanguage() = default;

QString FrmLanguage::chosenFile() const {
    const QListWidgetItem* item = ui_->lstLanguage->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

}  // namespace vorn
