#pragma once

#include <QDialog>
#include <memory>

#include "core/diagnostics.h"

namespace Ui {
class frmSettings;
}

namespace vorn {

class LanguageTable;
class Registry;
struct Settings;

// The settings window: the check boxes of the per-user settings and the language list. OK stores
// them (a new language is loaded at once), Cancel changes nothing.
class FrmSettings : public QDialog {
    Q_OBJECT

public:
    FrmSettings(Settings& settings, Registry& registry, Diagnostics& diag, LanguageTable& table,
                QWidget* parent = nullptr);
    ~FrmSettings() override;

    void accept() override;

    // The code page chosen in cboCodePage: a listed one, or a number typed in; 0 when the text is none.
    int chosenCodePage() const;

private:
    std::unique_ptr<Ui::frmSettings> ui_;
    Settings& settings_;
    Registry& registry_;
    Diagnostics& diag_;
    LanguageTable& table_;
};

}  // namespace vorn
