#pragma once

#include <QDialog>
#include <memory>

#include "app/platform/system_info.h"

namespace Ui {
class frmAbout;
}

namespace vorn {

class RichLabel;
class LanguageTable;

// The about window: the language file's about notice as rich text with clickable links.
class FrmAbout : public QDialog {
    Q_OBJECT

public:
    FrmAbout(ProgramVersion version, QWidget* parent = nullptr);
    FrmAbout(ProgramVersion version, const LanguageTable& table, QWidget* parent = nullptr);
    ~FrmAbout() override;

    RichLabel* label() const;

private:
    std::unique_ptr<Ui::frmAbout> ui_;
};

}  // namespace vorn
