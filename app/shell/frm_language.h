#pragma once

#include <QDialog>
#include <QList>
#include <memory>

#include "app/lang/language.h"

namespace Ui {
class frmLanguage;
}

namespace vorn {

// The language window of the first start: the installed languages, the current one preselected.
class FrmLanguage : public QDialog {
    Q_OBJECT

public:
    FrmLanguage(const QList<LanguageChoice>& languages, const QString& currentFile,
                QWidget* parent = nullptr);
    ~FrmLanguage() override;

    // The file name of the selected language; empty when none is selected.
    QString chosenFile() const;

private:
    std::unique_ptr<Ui::frmLanguage> ui_;
};

}  // namespace vorn
