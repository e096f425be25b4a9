#pragma once

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "core/diagnostics.h"
#include "gamepaths/game_paths.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class frmSettings;
}

namespace vorn {

class LanguageTable;
class Registry;
struct Settings;

// The settings window: the check boxes of the per-user settings, the language list and the game's
// folders (each shown as found, typed or browsed to). OK stores them (a new language is loaded at
// once, new folders are used at once), Cancel changes nothing.
class FrmSettings : public QDialog {
    Q_OBJECT

public:
    // Asks for a folder: the dialog's title and where it opens; nothing when cancelled.
    using FolderChooser = std::function<std::optional<QString>(const QString& title, const QString& folder)>;

    FrmSettings(Settings& settings, Registry& registry, Diagnostics& diag, LanguageTable& table,
                QWidget* parent = nullptr);
    ~FrmSettings() override;

    void accept() override;

    // The code page chosen in cboCodePage: a listed one, or a number typed in; 0 when the text is none.
    int chosenCodePage() const;

    // Unset: the Qt folder dialog.
    void setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }
    // Registers the file types; called by OK when the box was ticked just now.
    void setAssociate(std::function<void()> associate) { associate_ = std::move(associate); }
    // Called by OK when another code page was chosen: the open windows show their texts in it; the
    // titles of those that cannot until opened again.
    void setCodePageChanged(std::function<QStringList()> changed) { codePageChanged_ = std::move(changed); }
    // The Browse button of an edition (0 base game, 1 Play the World, 2 Conquests).
    void browse(int edition);

private:
    void buildFolderPage();
    void showFound();
    // The line under a folder, for what it holds now: as found, chosen here, missing or empty.
    void showStatus(int edition);
    QString folderText(int n) const;
    static bool folderMissing(const QString& folder);

    std::unique_ptr<Ui::frmSettings> ui_;
    Settings& settings_;
    Registry& registry_;
    Diagnostics& diag_;
    LanguageTable& table_;
    std::array<QLineEdit*, gamepaths::kEditions> folders_{};
    std::array<QLabel*, gamepaths::kEditions> found_{};
    std::array<QString, gamepaths::kEditions> shown_;  // as the page opened
    int folderTexts_ = -1;                             // the "FOLDERS" subsection
    FolderChooser chooseFolder_;
    std::function<void()> associate_;
    std::function<QStringList()> codePageChanged_;
};

}  // namespace vorn
