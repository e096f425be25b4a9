#pragma once

// What the pages of the saved-game editor share: the numbers of its texts and the small helpers of
// its lists and fields. Only the editor's own files include it.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <set>

#include "app/lang/language.h"
#include "app/platform/registry.h"
#include "app/platform/settings.h"
#include "app/widgets/file_dialogs.h"
#include "app/widgets/map_view.h"
#include "app/widgets/record_models.h"
#include "app/widgets/text_codec.h"
#include "app/widgets/tool_files.h"
#include "core/input_file.h"
#include "core/vorn/decompress_file.h"
#include "edit/command.h"
#include "edit/save_document.h"
#include "gamepaths/game_paths.h"
#include "ops/copy/map_statistics.h"
#include "ops/copy/start_positions.h"
#include "ops/diplomacy/diplomacy_document.h"
#include "ops/mapconvert/map_converter.h"
#include "ops/saveedit/map_transfer.h"
#include "ops/saveedit/save_edits.h"
#include "ops/saveedit/save_texts.h"
#include "savegame/default_rules.h"
#include "scenario/game_date.h"
#include "scenario/rule.h"
#include "scenario/scenario_fields.h"
#include "scenario/scenario_files.h"
#include "tools/copy/copy_window.h"
#include "tools/saveeditor/save_names.h"

#include "tools/saveeditor/save_editor_window.h"

namespace vorn::saveeditor::detail {

constexpr int kMaxLong = std::numeric_limits<int32_t>::max();
constexpr int kMinLong = std::numeric_limits<int32_t>::min();
// The carrier lists: any carrier (filter) or no change (batch); -1 is "on no unit".
constexpr int kAnyCarrier = -2;

// Entries of "SGESTRINGS" beyond the map statistics' 5 to 7.
constexpr int kAnyText = 8;
constexpr int kUnchangedText = 9;
constexpr int kWholeMapText = 10;
constexpr int kNoneText = 11;
constexpr int kTileText = 12;
constexpr int kReadingText = 13;
constexpr int kWritingText = 14;
constexpr int kScoreText = 15;
constexpr int kPowerText = 16;
constexpr int kCultureText = 17;
constexpr int kDealText = 18;
constexpr int kUnitText = 19;
constexpr int kCitizenText = 20;
constexpr int kRuleBitText = 21;
constexpr int kEveryPlayerText = 22;
constexpr int kOnNoUnitText = 23;
constexpr int kRecalculateSightText = 24;
constexpr int kNoHutsText = 25;
constexpr int kDealEndText = 26;
constexpr int kCodePageNoteText = 27;
constexpr int kRevealedText = 28;
constexpr int kHutsRemovedText = 29;
constexpr int kUnitsChangedText = 30;
constexpr int kUnitsDeletedText = 31;
// After the 32 to 63 of the terrain dialog.
constexpr int kStartsLoadedText = 64;
constexpr int kDealSidesSameText = 65;
constexpr int kDealSidesDifferText = 66;

// The open dialog for starting-position files: its title and file type ("COMMONDIALOGS").
constexpr int kOpenCpfTitle = 21;
constexpr int kCpfFilesText = 11;

// Pop-up message asking whether the fog-of-war reset forgets what the players know as well.
constexpr int kResetKnownQuestion = 89;

// The options of the scenario export, each a check box tagged with its name.
constexpr const char* kExportOptions[] = {"TFRM_ROAD",     "TFRM_RAILROAD",
                                          "TFRM_MINES",    "TFRM_IRRIGATION",
                                          "TFRM_FORTRESS", "TFRM_GOODYHUTS",
                                          "POLLUTION",     "TFRM_BARBCAMPS",
                                          "SLOC",          "BIC",
                                          "CITY",          "CLNY",
                                          "PTW_AIBS",      "PTW_RADT",
                                          "PTW_OUTP",      "PTW_VLOC",
                                          "LEAD",          "UNIT"};

inline const QColor kPlayerColours[] = {Qt::darkGray,         QColor(200, 40, 40),  QColor(40, 90, 200),
                                        QColor(30, 150, 60),  QColor(220, 160, 20), QColor(140, 60, 170),
                                        QColor(20, 160, 170), QColor(200, 90, 20),  QColor(120, 120, 40),
                                        QColor(230, 80, 150), QColor(80, 60, 40),   QColor(90, 200, 90)};

// Fields with no record behind them show nothing rather than the last record's values.
inline void enableOrBlank(bool has, std::initializer_list<QWidget*> widgets) {
    for (QWidget* w : widgets) {
        if (has) {
            w->setEnabled(true);
            continue;
        }
        if (auto* s = qobject_cast<FieldSpin*>(w))
            s->blank();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            e->clear();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            c->setCurrentIndex(-1);
        w->setEnabled(false);
    }
}

inline QColor playerColour(int slot) {
    return kPlayerColours[size_t(slot) % std::size(kPlayerColours)];
}

inline void setCurrentData(QComboBox* box, int value) {
    const int i = box->findData(value);
    box->setCurrentIndex(i);
}

inline int currentData(const QListWidget* list) {
    const QListWidgetItem* item = list->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

inline void selectData(QListWidget* list, int value) {
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->data(Qt::UserRole).toInt() == value) {
            list->setCurrentRow(r);
            return;
        }
    list->setCurrentRow(-1);
}

// In a list of several choices "(any)" (the entry of value `any`) and a value exclude each other:
// the newer choice stays, so a value chosen beside "(any)" is not lost in it.
inline void keepAnyAlone(QListWidget* list, int any) {
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [list, any] {
        QListWidgetItem* anyItem = nullptr;
        std::vector<QListWidgetItem*> values;
        for (QListWidgetItem* item : list->selectedItems()) {
            if (item->data(Qt::UserRole).toInt() == any)
                anyItem = item;
            else
                values.push_back(item);
        }
        const bool anyBefore = list->property("anyChosen").toBool();
        const QSignalBlocker quiet(list);
        if (anyItem && !values.empty()) {
            if (anyBefore)
                anyItem->setSelected(false);
            else
                for (QListWidgetItem* v : values) v->setSelected(false);
        }
        bool anyNow = false;
        for (const QListWidgetItem* item : list->selectedItems())
            anyNow |= item->data(Qt::UserRole).toInt() == any;
        list->setProperty("anyChosen", anyNow);
    });
}

// `any` is the value of the list's "(any)" entry.
inline std::vector<int32_t> chosenValues(const QListWidget* list, int any = -1) {
    std::vector<int32_t> values;
    for (const QListWidgetItem* item : list->selectedItems()) {
        const int v = item->data(Qt::UserRole).toInt();
        if (v == any) return {};  // "(any)" among them
        values.push_back(v);
    }
    std::sort(values.begin(), values.end());
    return values;
}

// The 32 bits of Flags1 as tri-state boxes, all greyed (left as they are); box n is bit n.
// `tip` says what the states do (%1: the bit).
inline QGroupBox* flagBoxes(QWidget* parent, const char* prefix, const char* tip,
                            std::vector<QCheckBox*>& boxes) {
    auto* group = new QGroupBox("Flags1", parent);
    group->setObjectName(QStringLiteral("%1s").arg(QLatin1String(prefix)));
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(0);
    boxes.clear();
    for (int bit = 0; bit < 32; ++bit) {
        auto* box = new QCheckBox(QString::number(bit), group);
        box->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(bit));
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
        box->setToolTip(QString::fromLatin1(tip).arg(QString::fromStdString(sge::unitFlagName(bit))));
        grid->addWidget(box, bit / 8, bit % 8);
        boxes.push_back(box);
    }
    return group;
}

inline sge::FlagChoice flagChoiceOf(const std::vector<QCheckBox*>& boxes) {
    std::vector<int> states;
    for (const QCheckBox* box : boxes) {
        const Qt::CheckState st = box->checkState();
        states.push_back(st == Qt::Checked ? 1 : st == Qt::Unchecked ? 0 : -1);
    }
    return sge::flagChoice(states);
}

inline std::optional<int32_t> lineNumber(const QLineEdit* e) {
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    return ok ? std::optional<int32_t>(v) : std::nullopt;
}

inline std::optional<int32_t> comboChoice(const QComboBox* box) {
    const QVariant d = box->currentData();
    if (!d.isValid() || d.toInt() < 0) return std::nullopt;
    return d.toInt();
}

}  // namespace vorn::saveeditor::detail
