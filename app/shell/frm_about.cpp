/*
 * Builds the about dialog from its generated form. It first takes captions from the language
 * table's "ABOUTOVERRIDE" section, then shows the table's about notice, unescaped, as markup with
 * the running version two line breaks below it. A built-in bold title stands in when the table has
 * no notice. The one-argument constructor uses the global language table.
 */
#include "app/shell/frm_about.h"

#include "app/lang/apply_language.h"
#include "app/lang/language.h"
#include "app/lang/rich_label.h"
#include "ui_frm_about.h"

namespace vorn {

FrmAbout::FrmAbout(ProgramVersion version, QWidget* parent) : FrmAbout(version, languageTable(), parent) {}

FrmAbout::FrmAbout(ProgramVersion version, const LanguageTable& table, QWidget* parent)
    : QDialog(parent), ui_(new Ui::frmAbout) {
    ui_->setupUi(this);
    ApplyLanguage(this, {}, langflags::kAll, "ABOUTOVERRIDE", table);
    QString notice = Unescape(table.AboutNotice());
    if (notice.isEmpty()) notice = "[H=14][B]VORN[/B][/H]";
    ui_->lblAbout->setMarkup(notice + "\r\n\r\nVersion " + version.text());
    connect(ui_->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    ui_->cmdOK->setFocus();
}

FrmAbout::~FrmAbout() = default;

RichLabel* FrmAbout::label() const {
    return ui_->lblAbout;
}

}  // namespace vorn
