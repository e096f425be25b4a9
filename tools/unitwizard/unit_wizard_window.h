#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "app/widgets/tool_window.h"
#include "core/code_page.h"
#include "edit/scenario_document.h"
#include "ops/unitwizard/unit_wizard.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace vorn::unitwizard {

// The unit creation wizard: one page after another describes a new unit type; Finish adds it with
// its strategy entries to the chosen scenario, writes its art folder and INI and its civilopedia
// entries. Nothing is written before Finish; closing with something typed asks first.
class UnitWizardWindow : public ToolWindow {
    Q_OBJECT

public:
    enum Page {
        Welcome,
        SelectFile,
        Generic,
        Stats,
        Abilities,
        Orders,
        Strategies,
        Pedia,
        AnimationPage,
        AnimationFiles,
        PositionPage,
        FinishPage,
        kPages
    };

    explicit UnitWizardWindow(const ToolContext& context, QWidget* parent = nullptr);
    ~UnitWizardWindow() override;

    // Takes `path` as the scenario to add to ("Add to an existing Scenario") and goes to the first
    // page after the choice of the file.
    bool loadScenario(const QString& path);

    int page() const;
    void next();
    void back();
    // The page clicked in the page list: forward as Next goes (stopping where a page's check
    // refuses), back as Back goes.
    void goToPage(int page);
    // Adds the unit; false when something was refused (told to the user) or nothing is loaded.
    bool finish();

    // What the pages describe now, as the model takes it.
    UnitDesign design() const;
    edit::ScenarioDocument* scenarioDocument() const { return doc_.get(); }
    const Target& target() const { return target_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildPages();
    void showPage(int page);
    void updateSteps();
    // The Finish page's list of what Finish writes, worked out as Finish does.
    void listFinishFiles();
    // The Finish page's note when the unit would get no article in the scenario's files, with the
    // button that finishes into them and opens the civilopedia editor there.
    void tellArticle();
    bool editorCanOpen() const;
    FinishPlace finishPlace() const;
    // An existing scenario whose texts are the game's own is offered a folder of its own (named after
    // its file, as the game looks for it), ticked: its entries then go there, not into the game's.
    void offerOwnFolder();
    // The file of the "Select BIC" page chosen and read; false stays on the page.
    bool chooseTarget();
    bool readTarget(const Target& target);
    void fillLists();
    // The scenario's unit icon sheet, and the icon of the number entered beside it.
    void loadIconSheet();
    void showIcon(int index);
    void showAnimation(int row);
    void keepAnimation();
    bool enteredSomething() const;
    void reset();
    QString text(int n, const QString& fallback) const;
    QStringList languageList(const char* section, const QStringList& fallback) const;

    QStackedWidget* pages_;
    QListWidget* steps_;
    QLabel* stepTitle_;
    QPushButton *back_, *next_, *finish_, *close_;
    QButtonGroup* bic_;
    QLineEdit *name_, *key_;
    bool keyEdited_ = false;
    QComboBox* tech_;
    QComboBox* goods_[3];
    QButtonGroup* class_;
    QListWidget *races_, *terrains_;
    std::vector<QSpinBox*> stats_;
    QComboBox* upgrade_;
    QLabel* iconPicture_ = nullptr;
    QImage iconSheet_;
    QCheckBox *zoc_, *support_, *bombardEffects_, *craters_;
    QListWidget *abilities_, *bldgTelepads_, *prtoTelepads_, *stealth_;
    QComboBox* enslave_;
    QListWidget *orders_, *standard_, *special_, *worker_, *air_;
    QListWidget* strategies_;
    QButtonGroup* pedia_;
    QComboBox* pictures_;  // whose civilopedia pictures the unit's ICON_ entry takes
    // The units sharing the icon the pictures list was filled for.
    void fillPictures();
    QButtonGroup* animation_;
    QComboBox* sameAs_;
    QListWidget* animations_;
    QLineEdit *animFile_, *soundFile_, *timing_;
    QCheckBox* eraSpecific_;
    QListWidget* eraAnim_;
    QButtonGroup* position_;
    QComboBox* addAfter_;
    QListWidget* finishFiles_;
    QCheckBox* ownFolder_;
    QLabel* gameFiles_;  // the game's own files Finish would change
    QLabel* noArticle_;
    QPushButton* pediaEditor_;
    std::vector<Animation> animationTable_;
    int shownAnimation_ = -1;

    CodePage codePage_;
    std::unique_ptr<edit::ScenarioDocument> doc_;
    Target target_;
    std::string scenarioFolder_;  // a new scenario's own folder
    std::string offeredFolder_;   // the own folder offered to an existing scenario
    std::vector<int> visited_;
    bool shownOnce_ = false;
};

}  // namespace vorn::unitwizard
