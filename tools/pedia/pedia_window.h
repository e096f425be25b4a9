#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "app/widgets/document_slot.h"
#include "app/widgets/tool_window.h"
#include "core/code_page.h"
#include "ops/pedia/pedia_document.h"
#include "ops/pedia/pedia_markup.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTextBrowser;

namespace vorn {

class BIC2;

namespace pedia {

// The civilopedia editor: the articles of Civilopedia.txt by category, each shown rendered (links
// followed on a click, Back and Forward) or, in edit mode, as the game's notation; the picture
// entries of PediaIcons.txt that belong to it; new articles and game concepts; both files saved
// together or one at a time. Opened alone it edits the game's own files; handed a scenario, the
// files the scenario uses, named by its rules.
class PediaWindow : public ToolWindow {
    Q_OBJECT

public:
    explicit PediaWindow(const ToolContext& context, QWidget* parent = nullptr);
    ~PediaWindow() override;

    PediaDocument* pediaDocument() const;

    // The civilopedia files of the scenario, its rules naming the articles. False when they were not
    // loaded (what was open stays).
    bool loadScenario(const QString& path);
    // The articles of the files open named by the rules of the scenario at `path` (the game's when it
    // has none). False when it could not be read.
    bool useRulesOf(const QString& path);
    // The civilopedia files of a game or mod folder, named by the folder's own rules (the game's when
    // it has none). False when they were not loaded.
    bool openFolder(const QString& folder);
    // The two files themselves, with the rules names given.
    bool openFiles(const QString& civilopedia, const QString& icons, std::vector<RulesName> rules);

    // The article shown; empty when none.
    QString currentKey() const;
    bool showArticle(const QString& key);
    bool back();
    bool forward();
    // The category list's entries as the language file gives them (number per entry).
    const std::vector<int>& categoryNumbers() const { return categoryNumbers_; }
    void setEditMode(bool on);
    // Stores what edit mode changed; false when an edit was refused (the user was told).
    bool storeEdits();
    bool save(PediaFiles which);
    bool saveAs(PediaFiles which);
    bool load(PediaFiles which);
    // The link window over the selection of the text being edited; the add-entry window.
    bool insertLink();
    bool addEntry();
    // The picture entries the shown article's kind has and it lacks, the first of them chosen.
    bool addPictureEntries();
    // The toolbar's Bold and Italic: the selection of the text being edited put in "{...}" or "[...]".
    // A selection already so marked has its marks taken away instead.
    bool markSelection(bool bold);
    // The toolbar's Centre and Left: the paragraphs of the selection centred (a "^" ending them) or not.
    bool alignSelection(bool centre);
    // The dedicated picture frames: a unit's art folder, a wonder's splash, a building's icon layout
    // (1 SINGLE, 2 ERA, 3 CULTURE); each an Undo step on the icon file.
    bool setAnimationFolder(const QString& folder);
    bool setWonderSplash(const QString& path);
    bool setBuildingLayout(int layout);
    // The first file of the civilization's picture entry chosen in its frame.
    bool setRaceIcon(const QString& path);

protected:
    QString unsavedName() const override;
    void documentChanged() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateTitle();
    void buildControls();
    void buildMenus();
    void fillCategories();
    void refreshKeys();
    void showCurrent();
    void showIconEntry();
    // The lines typed for the icon entry shown and not yet set, set before another is shown.
    bool storeIconEntry();
    bool storeIconLines(const std::string& key, const std::string& lines);
    // What storeEdits stores but the frames' fields.
    bool storeTyped();
    void navigateTo(const QString& key, bool record);
    void followLink(QTextBrowser* view, const QUrl& url);
    QPlainTextEdit* editedText() const;
    QString text(int n, const QString& fallback) const;
    QString fromGame(const std::string& bytes) const;
    std::string toGame(const QString& text) const;
    std::vector<RulesName> gameRules();
    // The lines of the selection of `edit` in the game's code page; false when one cannot be.
    struct SelectedLines {
        int firstBlock = 0;
        std::vector<std::string> lines;
        std::vector<LineSelection> parts;
    };
    bool selectedLines(const QPlainTextEdit* edit, SelectedLines& out) const;
    // Lines from `first` on of `edit` replaced as one step of its own undo.
    void replaceLines(QPlainTextEdit* edit, int first, const std::vector<std::string>& lines);
    void updateMarkButtons();
    void showIconFrames();
    void chooseRaceIcon(int row);
    void showAbout();
    // The folders the scenario's (or the game's) art is looked up in, the scenario's first.
    void setRoots(std::vector<std::filesystem::path> roots);
    QString sectionText(const char* section, int n, const QString& fallback) const;

    DocumentSlot slot_;
    CodePage codePage_;
    std::vector<int> categoryNumbers_;
    QStringList history_;
    int historyAt_ = -1;
    QString shownKey_;
    QString iconShown_;  // the icon entry whose lines the editor holds
    QString baseTitle_;
    std::vector<std::string> linkKeys_[2];

    QListWidget* lstPart_ = nullptr;
    QLineEdit* txtSearch_ = nullptr;
    QListWidget* lstKeys_ = nullptr;
    QLineEdit* txtTitle_ = nullptr;
    QCheckBox* chkEditMode_ = nullptr;
    QCheckBox* chkFollowLinks_ = nullptr;
    QPushButton* cmdBack_ = nullptr;
    QPushButton* cmdForward_ = nullptr;
    QPushButton* cmdLink_ = nullptr;
    QAction* btnBold_ = nullptr;
    QAction* btnItalic_ = nullptr;
    QAction* btnCenter_ = nullptr;
    QAction* btnLeft_ = nullptr;
    QStackedWidget* textStack_[2] = {};
    QTextBrowser* rtf_[2] = {};
    QPlainTextEdit* txt_[2] = {};
    QGroupBox* frmGeneric_ = nullptr;
    QListWidget* lstIconEntry_ = nullptr;
    QPlainTextEdit* txtIconEntry_ = nullptr;
    QPushButton* cmdIconSet_ = nullptr;
    QPushButton* cmdIconAdd_ = nullptr;
    QGroupBox* frmAnim_ = nullptr;
    QComboBox* lstAnimEntry_ = nullptr;
    QComboBox* cboAnimFolder_ = nullptr;  // its field is txtPRTOANIMNAME
    QGroupBox* frmWonder_ = nullptr;
    QComboBox* cboWonSplash_ = nullptr;  // its field is txtWonSplash
    QGroupBox* frmBuilding_ = nullptr;
    QComboBox* lstBLDGIconType_ = nullptr;
    QGroupBox* frmRace_ = nullptr;
    QComboBox* lstRACEIconType_ = nullptr;
    QComboBox* cboRaceIcon_ = nullptr;  // its field is txtRaceIcon
    std::vector<std::filesystem::path> roots_;
};

}  // namespace pedia
}  // namespace vorn
