// The Alt letters of every window of the program: within what the user can reach at one time (a
// window's menu bar titles and the controls of its visible page), no letter leads to two controls,
// and no text shows an ampersand that was meant as a letter's mark.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeWidget>
#include <filesystem>
#include <set>

#include "app/lang/language.h"
#include "app/shell/frm_language.h"
#include "app/shell/frm_main.h"
#include "demo/demo_folder.h"
#include "tests/app_shell/shell_fixture.h"
#include "tests/support/testdata.h"
#include "tools/tool_list.h"

namespace vorn::test {
namespace {

// The letter Alt reaches in a caption ("Se&x:" -> 'X'), null when it has none.
QChar mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

// Whether a text drawn as it is would show an ampersand before a letter ("Se&x:").
bool showsMark(const QString& text) {
    return !mnemonic(text).isNull() && mnemonic(text).isLetterOrNumber();
}

QString name(const QObject* o) {
    return QString::fromLatin1(o->metaObject()->className()) + " " +
           (o->objectName().isEmpty() ? QStringLiteral("(unnamed)") : o->objectName());
}

// Collects the faults of one window over every page of its tab and stacked widgets.
class MnemonicWalk {
public:
    MnemonicWalk(QWidget* window, QString title) : window_(window), title_(std::move(title)) {}

    QStringList run() {
        checkMenus();
        checkNow();
        for (QTabWidget* tabs : own<QTabWidget>())
            visitPages(tabs, tabs->count(), [tabs](int i) {
                tabs->setCurrentIndex(i);
                return "tab \"" + tabs->tabText(i) + "\"";
            });
        for (QStackedWidget* stack : own<QStackedWidget>()) {
            if (qobject_cast<QTabWidget*>(stack->parentWidget())) continue;  // a tab widget's own pages
            visitPages(stack, stack->count(), [stack](int i) {
                stack->setCurrentIndex(i);
                return name(stack) + " page " + QString::number(i);
            });
        }
        return faults_;
    }

private:
    template <class T>
    QList<T*> own() const {
        QList<T*> out;
        for (T* w : window_->findChildren<T*>())
            if (w->window() == window_) out << w;
        return out;
    }

    // Each page of a tab or stacked widget in turn; the pages of one are never seen together.
    template <class Show>
    void visitPages(QWidget* holder, int count, Show show) {
        if (!holder->isVisible()) return;
        const QString was = page_;
        const int current = holder->property("currentIndex").toInt();
        for (int i = 0; i < count; ++i) {
            page_ = show(i);
            checkNow();
        }
        show(current);
        page_ = was;
    }

    // Each fault once, on the first page that shows it.
    void fault(const QString& text, const QString& key = {}) {
        const QString k = key.isEmpty() ? text : key;
        if (!seenFaults_.contains(k)) faults_ << title_ + ": " + text;
        seenFaults_.insert(k);
    }

    // Two captions with the same letter in one group of controls reachable together.
    void collide(const std::vector<std::pair<QChar, QString>>& captions, const QString& where) {
        std::map<QChar, QString> first;
        for (const auto& [letter, control] : captions) {
            if (letter.isNull()) continue;
            auto [it, fresh] = first.emplace(letter, control);
            if (!fresh && it->second != control)
                fault(QString("Alt+%1 %2: %3 and %4").arg(letter).arg(where, it->second, control),
                      it->second + "|" + control);
        }
    }

    // Menu bar titles against each other, and the items of each menu against each other.
    void checkMenus() {
        for (QMenuBar* bar : own<QMenuBar>()) {
            std::vector<std::pair<QChar, QString>> titles;
            for (QAction* a : bar->actions())
                if (a->isVisible() && !a->isSeparator()) {
                    titles.push_back({mnemonic(a->text()), "menu \"" + a->text() + "\""});
                    if (a->menu()) checkMenu(a->menu());
                }
            collide(titles, "in the menu bar");
        }
    }
    void checkMenu(QMenu* menu) {
        std::vector<std::pair<QChar, QString>> items;
        for (QAction* a : menu->actions()) {
            if (!a->isVisible() || a->isSeparator()) continue;
            items.push_back({mnemonic(a->text()), "item \"" + a->text() + "\""});
            if (a->menu()) checkMenu(a->menu());
        }
        collide(items, "in the menu \"" + menu->title() + "\"");
    }

    // The visible page of every tab widget, with the menu bar titles.
    void checkNow() {
        std::vector<std::pair<QChar, QString>> reach;
        for (QMenuBar* bar : own<QMenuBar>())
            for (QAction* a : bar->actions())
                if (a->isVisible() && !a->isSeparator())
                    reach.push_back({mnemonic(a->text()), "menu \"" + a->text() + "\""});
        for (QWidget* w : own<QWidget>()) {
            if (!w->isVisible()) continue;
            if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                reach.push_back({mnemonic(b->text()), name(b) + " \"" + b->text() + "\""});
            } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
                reach.push_back({mnemonic(g->title()), name(g) + " \"" + g->title() + "\""});
            } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->isTabVisible(i))
                        reach.push_back({mnemonic(tabs->tabText(i)), "tab \"" + tabs->tabText(i) + "\""});
            } else if (auto* l = qobject_cast<QLabel*>(w)) {
                const bool plain = l->textFormat() == Qt::PlainText ||
                                   (l->textFormat() == Qt::AutoText && !Qt::mightBeRichText(l->text()));
                if (l->buddy())
                    reach.push_back({mnemonic(l->text()), name(l) + " \"" + l->text() + "\""});
                else if (plain && showsMark(l->text()))
                    fault(name(l) + " shows \"" + l->text() + "\" with its ampersand: it has no buddy");
            } else if (auto* list = qobject_cast<QListWidget*>(w)) {
                for (int i = 0; i < list->count(); ++i)
                    if (showsMark(list->item(i)->text()))
                        fault(name(list) + " shows the item \"" + list->item(i)->text() + "\"");
            } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
                for (int i = 0; i < combo->count(); ++i)
                    if (showsMark(combo->itemText(i)))
                        fault(name(combo) + " shows the item \"" + combo->itemText(i) + "\"");
            } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
                for (int i = 0; i < tree->topLevelItemCount(); ++i)
                    if (showsMark(tree->topLevelItem(i)->text(0)))
                        fault(name(tree) + " shows the item \"" + tree->topLevelItem(i)->text(0) + "\"");
            }
        }
        collide(reach, page_.isEmpty() ? QStringLiteral("in the window") : "on the " + page_);
        if (showsMark(window_->windowTitle())) fault("the title \"" + window_->windowTitle() + "\"");
    }

    QWidget* window_;
    QString title_;
    QString page_;  // the page just brought to the front
    QStringList faults_;
    QSet<QString> seenFaults_;
};

QStringList walk(QWidget* window, const QString& title) {
    window->resize(1024, 768);
    window->show();
    QCoreApplication::processEvents();
    QStringList faults = MnemonicWalk(window, title).run();
    window->hide();
    return faults;
}

TEST(MnemonicWalkTest, FindsLettersSharedOnAPageButNotAcrossPages) {
    QMainWindow window;
    window.menuBar()->addMenu("&File")->addAction("&Open");
    window.menuBar()->addMenu("&Edit");
    auto* tabs = new QTabWidget;
    window.setCentralWidget(tabs);
    auto* first = new QWidget;
    auto* field = new QLineEdit(first);
    auto* experience = new QLabel("&Experience:", first);
    experience->setBuddy(field);
    auto* sex = new QLabel("Se&x:", first);
    sex->move(0, 30);
    tabs->addTab(first, "&Units");
    auto* second = new QWidget;
    auto* next = new QPushButton("&Next", second);
    next->setObjectName("cmdNext");
    tabs->addTab(second, "C&ities");
    auto* third = new QWidget;
    (new QPushButton("&Next again", third))->setObjectName("cmdNextAgain");
    (new QCheckBox("&Units only", third))->setObjectName("chkUnitsOnly");
    tabs->addTab(third, "&Map");

    QStringList faults = walk(&window, "sample");
    faults.sort();
    EXPECT_EQ(faults.join("\n").toStdString(),
              "sample: Alt+E in the window: menu \"&Edit\" and QLabel (unnamed) \"&Experience:\"\n"
              "sample: Alt+U on the tab \"&Map\": QCheckBox chkUnitsOnly \"&Units only\" and tab \"&Units\"\n"
              "sample: QLabel (unnamed) shows \"Se&x:\" with its ampersand: it has no buddy");
    EXPECT_EQ(tabs->currentIndex(), 0) << "the page the window showed is brought back";
}

// The shell on a demo game folder, with every tool of the program and its windows opened on the
// demo scenario, and the saved-game editor on a player's save when the sample files are there.
class MnemonicsTest : public ShellFixture {
protected:
    void SetUp() override {
        demo::writeDemoFolder(path("demo").toStdString());
        for (const char* key : {"Civ3Path", "PTWPath", "C3CPath"})
            registry->RegWriteValue(RegRoot::CurrentUser, kVornKey, key, path("demo"));
        QFile::copy(path("game/Text/version.txt"), path("demo/Text/version.txt"));
    }
};

// Windows whose letters are mended by work under way elsewhere, each with the reason; a window on
// the list must still fail, so that it leaves the list once mended.
const std::map<QString, QString> kExpectedToFail = {
};

TEST_F(MnemonicsTest, NoTwoControlsOfAWindowShareAnAltLetter) {
    ASSERT_TRUE(startShell());
    QStringList faults;
    FrmMain* main = shell->mainWindow();
    faults << walk(main, "main menu");
    faults << walk(main->showSettings(), "settings");
    faults << walk(main->showAbout(), "about");
    QList<LanguageChoice> languages;
    languageTable().EnumLanguages(languages);
    FrmLanguage language(languages, "VORN.TXT");
    faults << walk(&language, "language");

    const QString scenario = path("demo/Scenarios/") + demo::kScenarioTitle + ".biq";
    QString save;
    std::set<QString> failed;
    if (const auto data = testdataDir())
        save = QString::fromStdString((*data / "saves" / "COTM162.SAV").string());
    for (const ToolWindowType& type : toolList()) {
        ASSERT_TRUE(type.built()) << int(type.id);
        const QString title = type.screenshotName;
        std::unique_ptr<QWidget> window(type.create(shell->toolContext()));
        ASSERT_TRUE(window) << title.toStdString();
        const QString file = type.opens == ToolFile::Scenario ? scenario
                             : type.opens == ToolFile::Save   ? save
                                                              : QString();
        if (type.loadFile && !file.isEmpty()) type.loadFile(window.get(), file);
        // The walk turns every page of the window's tabs itself.
        QStringList found = walk(window.get(), title);
        // The windows the tool opens of its own (the copy tool's comparison, say).
        for (const ToolPage& page : type.pages)
            if (page.open)
                if (QWidget* opened = page.open(window.get(), {})) found << walk(opened, page.name);
        if (!found.isEmpty()) failed.insert(title);
        if (!kExpectedToFail.contains(title)) faults << found;
        if (QWidget* open = QApplication::activeModalWidget()) open->close();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    for (const auto& [title, why] : kExpectedToFail)
        EXPECT_TRUE(failed.contains(title)) << title.toStdString() << " passes now: take it off the list ("
                                            << why.toStdString() << ")";
}

}  // namespace
}  // namespace vorn::test
