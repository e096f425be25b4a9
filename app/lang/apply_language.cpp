/*
 * Replaces a window's captions with entries of one language table section, numbering each kind of
 * control in the order it is met. ApplyLanguage resolves the "|"-separated section path, sets the
 * title, then runs an Applier. Its walk captions buttons, check boxes and frames at once, but only
 * collects menu bars, popup menus and labels. Its finish then numbers the menu entries through the
 * bars and captions the labels, since untagged labels need the highest tagged number first. Every
 * counter lives in the Applier, and each call builds a fresh one.
 */
#include "app/lang/apply_language.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QWidget>

namespace vorn {
namespace {

// The number n of ";OR<n>" in ";" + tag, or -1.
int orNumber(const QString& tag) {
    // The ";" prefix lets a tag that starts with "OR" match like one where "OR" follows a ";".
    // Example: "OR3" becomes ";OR3" and gives 3; "X;OR12;Y" gives 12.
    const QString text = ";" + tag;
    qsizetype at = 0;
    while ((at = text.indexOf(";OR", at, Qt::CaseInsensitive)) >= 0) {
        qsizetype end = at + 3;
        while (end < text.size() && text[end].isDigit()) ++end;
        bool ok = false;
        // With no digits after ";OR" the text is empty and toInt fails, so the search steps 3
        // characters on. Example: ";ORx;OR2" skips the first match and returns 2.
        const int n = text.mid(at + 3, end - at - 3).toInt(&ok);
        if (ok && n >= 0) return n;
        at += 3;
    }
    return -1;
}

class Applier {
public:
    Applier(const LanguageTable& table, const QStringList& excluded, int flags, int section)
        : table_(table), excluded_(excluded), flags_(flags) {
        // A missing subsection is -1; caption() then gets the current text back, because silent
        // GetString returns its default for an out-of-range section.
        menus_ = table.FindSubsection(section, "MENUS");
        buttons_ = table.FindSubsection(section, "BUTTONS");
        labels_ = table.FindSubsection(section, "LABELS");
        frames_ = table.FindSubsection(section, "FRAMES");
        options_ = table.FindSubsection(section, "OPTIONS");
    }

    void walk(QObject* parent) {
        // Menu bars and menus are set aside and not recursed into. Their captions come from their
        // actions in finish, not from child widgets.
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget) continue;
            if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
                bars_.append(bar);
                continue;
            }
            if (auto* menu = qobject_cast<QMenu*>(widget)) {
                looseMenus_.append(menu);
                continue;
            }
            // An excluded widget is neither captioned nor counted, but its children are still
            // walked.
            if (!isExcluded(widget->objectName())) visit(widget);
            walk(widget);
        }
    }

    void finish() {
        for (QMenuBar* bar : bars_)
            for (QAction* action : bar->actions()) menuAction(action);
        // A popup already reached through a bar is in seenMenus_, so its entries are not numbered
        // twice.
        for (QMenu* menu : looseMenus_)
            if (!seenMenus_.contains(menu)) menuAction(menu->menuAction());
        int next = -1;
        // next ends as the highest tag number, or -1 when none, so untagged labels continue from
        // it. Example: tags 2 and 5 make the untagged labels 6, 7 and so on.
        for (const auto& [label, n] : taggedLabels_) {
            next = std::max(next, n);
            if (flags_ & langflags::kLabels) label->setText(caption(labels_, n, label->text()));
        }
        // A lone untagged label keeps its text.
        if (plainLabels_.size() >= 2 && (flags_ & langflags::kLabels))
            for (QLabel* label : plainLabels_) label->setText(caption(labels_, ++next, label->text()));
    }

private:
    bool isExcluded(const QString& name) const {
        return !name.isEmpty() && excluded_.contains(name, Qt::CaseInsensitive);
    }

    QString caption(int subsection, int n, const QString& current) const {
        // An entry that exists but is empty also keeps the current caption.
        const QString text = table_.GetString(subsection, n, current, true);
        return text.isEmpty() ? current : text;
    }

    void visit(QWidget* widget) {
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            const int n = orNumber(label->property("tag").toString());
            if (n >= 0)
                taggedLabels_.append({label, n});
            else
                plainLabels_.append(label);
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            // The counter advances even when the flag is off, so the numbering does not depend on
            // which flags are passed.
            const int n = buttonCount_++;
            if (flags_ & langflags::kButtons) button->setText(caption(buttons_, n, button->text()));
        } else if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
            auto* box = static_cast<QAbstractButton*>(widget);
            const int n = optionCount_++;
            if (flags_ & langflags::kCheckBoxes) box->setText(caption(options_, n, box->text()));
        } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
            const int n = frameCount_++;
            if (flags_ & langflags::kFrames) frame->setTitle(caption(frames_, n, frame->title()));
        }
    }

    void menuAction(QAction* action) {
        if (!action || action->isSeparator()) return;
        QMenu* menu = action->menu();
        if (menu) {
            // A menu met again returns before counting, which also keeps a menu reachable from two
            // actions from being walked twice.
            if (seenMenus_.contains(menu)) return;
            seenMenus_.insert(menu);
        }
        // An excluded entry is not counted, but the actions of its submenu are still walked and
        // counted.
        const bool excluded = isExcluded(action->objectName()) || (menu && isExcluded(menu->objectName()));
        if (!excluded) {
            const int n = menuCount_++;
            if (flags_ & langflags::kMenus) action->setText(caption(menus_, n, action->text()));
        }
        // The title is counted before its actions, depth first. Example: File 0, Open 1, Save 2,
        // Edit 3.
        if (menu)
            for (QAction* sub : menu->actions()) menuAction(sub);
    }

    const LanguageTable& table_;
    const QStringList& excluded_;
    int flags_;
    int menus_, buttons_, labels_, frames_, options_;
    int menuCount_ = 0, buttonCount_ = 0, frameCount_ = 0, optionCount_ = 0;
    QList<QMenuBar*> bars_;
    QList<QMenu*> looseMenus_;
    QSet<QMenu*> seenMenus_;
    QList<std::pair<QLabel*, int>> taggedLabels_;
    QList<QLabel*> plainLabels_;
};

}  // namespace

void ApplyLanguage(QWidget* window, const QStringList& excludedControls, int flags,
                   const QString& sectionPath, const LanguageTable& table) {
    if (!window) return;
    const QStringList parts = sectionPath.split('|');
    // Only the first part is a top-level section; each later part must be a subsection of the one
    // before it.
    int section = table.FindSection(parts.first().trimmed());
    for (qsizetype i = 1; i < parts.size() && section >= 0; ++i)
        section = table.FindSubsection(section, parts[i].trimmed());
    if (section < 0) return;

    if (flags & langflags::kCaption) {
        const QString title = table.GetString(section, 0, QString(), true);
        if (!title.isEmpty()) window->setWindowTitle("VORN - " + title);
    }
    // walk must run before finish, which uses the bars, menus and labels that walk collected.
    Applier applier(table, excludedControls, flags, section);
    applier.walk(window);
    applier.finish();
}

}  // namespace vorn
