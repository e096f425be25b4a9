#include "tools/saveeditor/save_editor_window.h"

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
#include <QStatusBar>
#include <QSignalBlocker>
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
#include "savegame/default_rules.h"
#include "scenario/game_date.h"
#include "scenario/rule.h"
#include "scenario/scenario_fields.h"
#include "scenario/scenario_files.h"
#include "tools/copy/copy_window.h"
#include "ops/copy/map_statistics.h"
#include "ops/copy/start_positions.h"
#include "ops/mapconvert/map_converter.h"
#include "ops/saveedit/map_transfer.h"
#include "ops/saveedit/save_edits.h"
#include "ops/saveedit/save_texts.h"
#include "ops/diplomacy/diplomacy_document.h"
#include "tools/saveeditor/save_names.h"

namespace vorn::saveeditor {

namespace {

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

// The open dialog for starting-position files: its title and file type ("COMMONDIALOGS").
constexpr int kOpenCpfTitle = 21;
constexpr int kCpfFilesText = 11;

// Pop-up message asking whether the fog-of-war reset forgets what the players know as well.
constexpr int kResetKnownQuestion = 89;

// The options of the scenario export, each a check box tagged with its name.
constexpr const char* kExportOptions[] = {"TFRM_ROAD",  "TFRM_RAILROAD", "TFRM_MINES", "TFRM_IRRIGATION",
                                          "TFRM_FORTRESS", "TFRM_GOODYHUTS", "POLLUTION", "TFRM_BARBCAMPS",
                                          "SLOC",       "BIC",           "CITY",       "CLNY",
                                          "PTW_AIBS",   "PTW_RADT",      "PTW_OUTP",   "PTW_VLOC",
                                          "LEAD",       "UNIT"};

const QColor kPlayerColours[] = {Qt::darkGray,        QColor(200, 40, 40),  QColor(40, 90, 200), QColor(30, 150, 60),
                                 QColor(220, 160, 20), QColor(140, 60, 170), QColor(20, 160, 170), QColor(200, 90, 20),
                                 QColor(120, 120, 40), QColor(230, 80, 150), QColor(80, 60, 40),   QColor(90, 200, 90)};

// Fields with no record behind them show nothing rather than the last record's values.
void enableOrBlank(bool has, std::initializer_list<QWidget*> widgets) {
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

QColor playerColour(int slot) {
    return kPlayerColours[size_t(slot) % std::size(kPlayerColours)];
}

void setCurrentData(QComboBox* box, int value) {
    const int i = box->findData(value);
    box->setCurrentIndex(i);
}

int currentData(const QListWidget* list) {
    const QListWidgetItem* item = list->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void selectData(QListWidget* list, int value) {
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->data(Qt::UserRole).toInt() == value) {
            list->setCurrentRow(r);
            return;
        }
    list->setCurrentRow(-1);
}

// `any` is the value of the list's "(any)" entry.
std::vector<int32_t> chosenValues(const QListWidget* list, int any = -1) {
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
QGroupBox* flagBoxes(QWidget* parent, const char* prefix, const char* tip, std::vector<QCheckBox*>& boxes) {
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

sge::FlagChoice flagChoiceOf(const std::vector<QCheckBox*>& boxes) {
    std::vector<int> states;
    for (const QCheckBox* box : boxes) {
        const Qt::CheckState st = box->checkState();
        states.push_back(st == Qt::Checked ? 1 : st == Qt::Unchecked ? 0 : -1);
    }
    return sge::flagChoice(states);
}

std::optional<int32_t> lineNumber(const QLineEdit* e) {
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    return ok ? std::optional<int32_t>(v) : std::nullopt;
}

std::optional<int32_t> comboChoice(const QComboBox* box) {
    const QVariant d = box->currentData();
    if (!d.isValid() || d.toInt() < 0) return std::nullopt;
    return d.toInt();
}

}  // namespace

FieldSpin::FieldSpin(QWidget* parent) : QSpinBox(parent) {
    setKeyboardTracking(false);
    setAccelerated(true);
    connect(this, &QSpinBox::editingFinished, this, &FieldSpin::committed);
}

void FieldSpin::stepBy(int steps) {
    QSpinBox::stepBy(steps);
    emit committed();
}

void FieldSpin::commitNow() {
    interpretText();
    emit committed();
}

void FieldSpin::blank() {
    setEnabled(false);
    lineEdit()->clear();
}

HistographChart::HistographChart(QWidget* parent) : QWidget(parent) {
    setMinimumSize(300, 220);
    setFocusPolicy(Qt::NoFocus);
}

void HistographChart::setSeries(std::vector<sge::HistographSeries> series, std::vector<QString> names) {
    series_ = std::move(series);
    names_ = std::move(names);
    update();
}

void HistographChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    const int legendWidth = 210;
    const QRect plot = rect().adjusted(40, 10, -legendWidth - 10, -25);
    p.setPen(Qt::black);
    p.drawRect(plot);
    int32_t minTurn = std::numeric_limits<int32_t>::max(), maxTurn = std::numeric_limits<int32_t>::min();
    int32_t maxValue = 1;
    for (const auto& s : series_)
        for (size_t i = 0; i < s.turns.size(); ++i) {
            minTurn = std::min(minTurn, s.turns[i]);
            maxTurn = std::max(maxTurn, s.turns[i]);
            maxValue = std::max(maxValue, s.values[i]);
        }
    if (series_.empty()) return;
    const double spanTurns = std::max(1, maxTurn - minTurn);
    p.drawText(QRect(0, plot.top(), 36, 16), Qt::AlignRight, QString::number(maxValue));
    p.drawText(QRect(0, plot.bottom() - 16, 36, 16), Qt::AlignRight, "0");
    p.drawText(QRect(plot.left(), plot.bottom() + 4, 80, 18), Qt::AlignLeft, QString::number(minTurn));
    p.drawText(QRect(plot.right() - 80, plot.bottom() + 4, 80, 18), Qt::AlignRight, QString::number(maxTurn));
    int legendY = plot.top();
    for (size_t k = 0; k < series_.size(); ++k) {
        const auto& s = series_[k];
        const QColor colour = playerColour(s.slot);
        QPainterPath path;
        for (size_t i = 0; i < s.turns.size(); ++i) {
            const QPointF pt(plot.left() + (s.turns[i] - minTurn) / spanTurns * plot.width(),
                             plot.bottom() - double(s.values[i]) / maxValue * plot.height());
            if (i == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        p.setPen(QPen(colour, 2));
        p.drawPath(path);
        p.fillRect(QRect(plot.right() + 12, legendY + 4, 12, 8), colour);
        p.setPen(Qt::black);
        const QRect where(plot.right() + 28, legendY, legendWidth - 28, 16);
        const QString name = k < names_.size() ? names_[k] : QString::number(s.slot);
        p.drawText(where, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(name, Qt::ElideRight, where.width()));
        legendY += 17;
    }
}

RelationsChart::RelationsChart(QWidget* parent) : QWidget(parent) {
    setMinimumSize(200, 200);
}

void RelationsChart::setRelations(std::vector<int> playerSlots, std::function<Relation(int, int)> relation, int chosenA,
                                  int chosenB) {
    playerSlots_ = std::move(playerSlots);
    grid_.assign(playerSlots_.size(), std::vector<Relation>(playerSlots_.size(), None));
    for (size_t a = 0; a < playerSlots_.size(); ++a)
        for (size_t b = 0; b < playerSlots_.size(); ++b)
            if (a != b) grid_[a][b] = relation(playerSlots_[a], playerSlots_[b]);
    chosenA_ = chosenA;
    chosenB_ = chosenB;
    update();
}

void RelationsChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (playerSlots_.empty()) return;
    const int n = int(playerSlots_.size());
    const int head = 22;
    const int cell = std::max(6, std::min((width() - head) / n, (height() - head) / n));
    QFont f = font();
    f.setPixelSize(std::min(11, cell));
    p.setFont(f);
    for (int i = 0; i < n; ++i) {
        p.setPen(Qt::black);
        p.drawText(QRect(head + i * cell, 0, cell, head), Qt::AlignCenter, QString::number(playerSlots_[size_t(i)]));
        p.drawText(QRect(0, head + i * cell, head - 2, cell), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(playerSlots_[size_t(i)]));
    }
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            const QRect r(head + b * cell, head + a * cell, cell - 1, cell - 1);
            QColor c = Qt::white;
            switch (grid_[size_t(a)][size_t(b)]) {
                case None: c = a == b ? Qt::lightGray : Qt::white; break;
                case Contact: c = QColor(170, 200, 240); break;
                case Embassy: c = QColor(90, 170, 90); break;
                case War: c = QColor(210, 60, 60); break;
            }
            p.fillRect(r, c);
            if (playerSlots_[size_t(a)] == chosenA_ && playerSlots_[size_t(b)] == chosenB_) {
                p.setPen(QPen(Qt::black, 2));
                p.drawRect(r.adjusted(1, 1, -1, -1));
            }
        }
}

QString SaveEditorWindow::pageName(int page) {
    static const char* const names[] = {"units", "cities", "players", "diplomacy", "game", "map", "history"};
    return page >= 0 && page < PageCount ? QString::fromLatin1(names[page]) : QString();
}

SaveEditorWindow::SaveEditorWindow(const ToolContext& context, QWidget* parent)
    : ToolWindow(context,
                 [] {
                     ToolWindowInfo i;
                     i.captionSection = "SGEOVERRIDE";
                     i.category = LogCategory::Sge;
                     // Texts the window writes itself.
                     i.excludedControls = {"lblMapTile", "lblVPEstimation", "lblMapStatus", "lblEndTurn", "lblYearNow",
                                            "lblFounded",          "lblUnitFlags"};
                     // Its text comes from the window's own strings (after the list of menus was set).
                     i.excludedControls << "mnuRecalculateSight";
                     // The Flags1 boxes are bit numbers.
                     for (const char* prefix : {"chkFilterFlag", "chkBatchFlag"}) {
                         i.excludedControls << QStringLiteral("%1s").arg(QLatin1String(prefix));
                         for (int bit = 0; bit < 32; ++bit)
                             i.excludedControls << QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(bit);
                     }
                     return i;
                 }(),
                 parent),
      codePage_(gameCodePage(context)) {
    setObjectName("frmSaveEdit");
    setWindowTitle("VORN - SaveGame Modifier");
    log("Loading...");
    files_ = toolScenarioFiles(context);
    rules_ = std::make_unique<CachedDefaultRules>(*files_, &context.registry.gamePaths());

    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    tabs_ = new QTabWidget(central);
    tabs_->setObjectName("TabStrip");
    outer->addWidget(tabs_);
    const QString captions[] = {"&Units", "&Cities", "&Players", "&Diplomacy", "&Game", "M&ap", "&History"};
    QWidget* pages[] = {buildUnitsPage(),     buildCitiesPage(), buildPlayersPage(), buildDiplomacyPage(),
                        buildGamePage(),      buildMapPage(),    buildHistoryPage()};
    for (int i = 0; i < PageCount; ++i) {
        pages[i]->setObjectName(QStringLiteral("frmPart%1").arg(i));
        tabs_->addTab(pages[i], captions[i]);
        // Ctrl+1 .. Ctrl+7 bring a page to the front; Ctrl+PageUp / PageDown walk the strip.
        auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), this);
        connect(key, &QShortcut::activated, this, [this, i] { showPage(i); });
    }
    for (auto [key, step] : {std::pair{Qt::Key_PageDown, 1}, std::pair{Qt::Key_PageUp, -1}}) {
        auto* walk = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        connect(walk, &QShortcut::activated, this, [this, step = step] {
            for (int i = 1; i < PageCount; ++i) {
                const int page = (tabs_->currentIndex() + step * i + PageCount) % PageCount;
                if (tabs_->isTabEnabled(page)) return showPage(page);
            }
        });
    }
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == MapPage && mapStale_) showMap();
    });
    buildMenus();
    setDocumentSlot(&context.save);
    connect(&context.save, &DocumentSlot::replaced, this, [this] {
        resetSelections();
        refreshAll();
    });
    setFilterMode(false);
    refreshAll();
}

SaveEditorWindow::~SaveEditorWindow() {
    // Closing hides the window, and a field that loses the focus then commits: by then the window
    // is half gone, so its fields are cut off from it first.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

void SaveEditorWindow::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    if (tabCaptionsApplied_) return;
    tabCaptionsApplied_ = true;
    // The tab captions have a subsection of their own.
    const LanguageTable& lang = context().language;
    const int tabs = lang.FindSubsection(lang.FindSection("SGEOVERRIDE"), "TABS");
    for (int i = 0; tabs >= 0 && i < tabs_->count(); ++i)
        tabs_->setTabText(i, lang.GetString(tabs, i, tabs_->tabText(i), true));
}

edit::SaveDocument* SaveEditorWindow::saveDocument() const {
    return context().save.as<edit::SaveDocument>();
}

// A field's binding is made as its commit is, just before its control: the control names it.
void SaveEditorWindow::nameBinding(const char* control) {
    if (!bindings_.empty() && bindings_.back().control.empty()) bindings_.back().control = control;
}

void SaveEditorWindow::tag(QWidget* w, const char* t) {
    w->setProperty("tag", QString::fromLatin1(t));
}

QString SaveEditorWindow::sgeText(int n, const QString& fallback) const {
    const LanguageTable& lang = context().language;
    const QString t = lang.GetString(lang.FindSection("SGESTRINGS"), n, fallback, true);
    return t.isEmpty() ? fallback : t;
}

FieldSpin* SaveEditorWindow::spin(QWidget* parent, const char* name, int min, int max,
                                  std::function<void(int)> commit) {
    auto* s = new FieldSpin(parent);
    s->setObjectName(name);
    nameBinding(name);
    s->setRange(min, max);
    connect(s, &FieldSpin::committed, this, [this, s, commit = std::move(commit)] {
        if (!filling_ && s->isEnabled()) commit(s->value());
    });
    return s;
}

QLineEdit* SaveEditorWindow::textField(QWidget* parent, const char* name, std::function<void(const QString&)> commit) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    connect(e, &QLineEdit::editingFinished, this, [this, e, commit = std::move(commit)] {
        if (!filling_ && e->isModified()) {
            e->setModified(false);
            commit(e->text());
        }
    });
    return e;
}

QComboBox* SaveEditorWindow::combo(QWidget* parent, const char* name, std::function<void(int)> commit) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    if (commit) nameBinding(name);
    if (commit)
        connect(c, &QComboBox::activated, this, [this, c, commit = std::move(commit)](int) {
            if (!filling_ && c->currentData().isValid()) commit(c->currentData().toInt());
        });
    return c;
}

// ---- pages

QWidget* SaveEditorWindow::buildUnitsPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);

    auto* left = new QVBoxLayout;
    layout->addLayout(left, 2);
    lstUnitsections_ = combo(page, "lstUnitsections", {});
    connect(lstUnitsections_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) refreshUnitList();
    });
    auto* ownerLabel = new QLabel("&Owner:", page);
    ownerLabel->setObjectName("lblUnitsections");
    ownerLabel->setBuddy(lstUnitsections_);
    auto* row = new QHBoxLayout;
    row->addWidget(ownerLabel);
    row->addWidget(lstUnitsections_, 1);
    left->addLayout(row);
    lstUNITS_ = new QListWidget(page);
    lstUNITS_->setObjectName("lstUNITS");
    // Rows of one line each: the list need not measure every one of hundreds of units.
    lstUNITS_->setUniformItemSizes(true);
    left->addWidget(lstUNITS_, 1);
    connect(lstUNITS_, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_) showUnit();
    });
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton("Add unit", page);
    add->setObjectName("cmdAdd");
    tag(add, "Filter=0;Batch=0");
    auto* del = new QPushButton("De&lete unit", page);
    del->setObjectName("cmdDelete");
    tag(del, "Filter=0;Batch=0");
    buttons->addWidget(add);
    buttons->addWidget(del);
    left->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] { addUnit(); });
    connect(del, &QPushButton::clicked, this, [this] { deleteUnit(); });

    auto* right = new QVBoxLayout;
    layout->addLayout(right, 3);

    // The unit.
    auto* unit = new QGroupBox("Unit", page);
    unit->setObjectName("fraUnit");
    tag(unit, "Filter=-1;Batch=-1");
    auto* form = new QFormLayout(unit);
    const auto unitField = [this](const char* field) {
        bindings_.push_back({"", "UNIT", field});
        return [this, field](int v) { setField("UNIT", selectedUnit(), field, QString::number(v)); };
    };
    txtX_ = spin(unit, "txtX", 0, 32767, [this](int x) {
        const int u = selectedUnit();
        if (u >= 0 && saveDocument()->model().Unit(u).X != x)
            run([&](edit::SaveDocument& d) { moveUnit(d, u, x, d.model().Unit(u).Y); });
    });
    txtY_ = spin(unit, "txtY", 0, 32767, [this](int y) {
        const int u = selectedUnit();
        if (u >= 0 && saveDocument()->model().Unit(u).Y != y)
            run([&](edit::SaveDocument& d) { moveUnit(d, u, d.model().Unit(u).X, y); });
    });
    // Tiles are where X + Y is even: a step goes to the next tile of the row or column.
    txtX_->setSingleStep(2);
    txtY_->setSingleStep(2);
    lstUnitOwner_ = combo(unit, "lstUnitOwner", unitField("OwnerID"));
    lstPRTO_ = combo(unit, "lstPRTO", unitField("PrototypeID"));
    lstEXPR_ = combo(unit, "lstEXPR", unitField("ExperienceID"));
    txtDamage_ = spin(unit, "txtDamage", 0, kMaxLong, unitField("Damage"));
    txtMovements_ = spin(unit, "txtMovements", 0, kMaxLong, unitField("movesused"));
    lstInCity_ = new QListWidget(unit);
    lstInCity_->setObjectName("lstInCity");
    lstInCity_->setMaximumHeight(60);
    form->addRow("&X:", txtX_);
    form->addRow("&Y:", txtY_);
    form->addRow("O&wner:", lstUnitOwner_);
    form->addRow("&Type:", lstPRTO_);
    form->addRow("Exper&ience:", lstEXPR_);
    form->addRow("Damage:", txtDamage_);
    form->addRow("Moves u&sed:", txtMovements_);
    form->addRow("On this tile:", lstInCity_);
    lblUnitFlags_ = new QLabel(unit);
    lblUnitFlags_->setObjectName("lblUnitFlags");
    lblUnitFlags_->setWordWrap(true);
    form->addRow("Flags1:", lblUnitFlags_);
    right->addWidget(unit);

    // The unit type, in the save's own rules only.
    auto* type = new QGroupBox("Unit type (the saved game's own rules)", page);
    type->setObjectName("fraPRTO");
    tag(type, "Filter=-1;Batch=-1;BIC::PRTO=EMBEDED");
    auto* typeForm = new QGridLayout(type);
    const auto typeField = [this](const char* field) {
        bindings_.push_back({"", "PRTO", field});
        return [this, field](int v) {
            const int u = selectedUnit();
            if (u >= 0) setField("PRTO", saveDocument()->model().Unit(u).PrototypeID, field, QString::number(v));
        };
    };
    txtAttack_ = spin(type, "txtAttack", 0, kMaxLong, typeField("attack"));
    txtDefense_ = spin(type, "txtDefense", 0, kMaxLong, typeField("Defense"));
    txtMoves_ = spin(type, "txtMoves", 0, kMaxLong, typeField("moves"));
    txtBombard_ = spin(type, "txtBombard", 0, kMaxLong, typeField("BombardStrenght"));
    int col = 0;
    for (auto [text, box] : {std::pair{"Attac&k:", txtAttack_}, std::pair{"Defe&nce:", txtDefense_},
                             std::pair{"Mo&ves:", txtMoves_}, std::pair{"Bomba&rd:", txtBombard_}}) {
        auto* l = new QLabel(text, type);
        l->setBuddy(box);
        typeForm->addWidget(l, col / 2, (col % 2) * 2);
        typeForm->addWidget(box, col / 2, (col % 2) * 2 + 1);
        ++col;
    }
    right->addWidget(type);

    // The filter: each criterion one value or, with its box ticked, a set of values.
    auto* filter = new QGroupBox("Filter", page);
    filter->setObjectName("fraFilter");
    tag(filter, "Filter=1");
    auto* filterBox = new QVBoxLayout(filter);
    auto* filterGrid = new QGridLayout;
    filterBox->addLayout(filterGrid);
    const auto filterList = [&](FilterList& fl, const char* key, const char* caption, int column) {
        fl.multi = new QCheckBox(caption, filter);
        fl.multi->setObjectName(QStringLiteral("chkFilter%1").arg(QLatin1String(key)));
        tag(fl.multi, key);
        fl.list = new QListWidget(filter);
        fl.list->setObjectName(QStringLiteral("lstFilter%1").arg(QLatin1String(key)));
        filterGrid->addWidget(fl.multi, 0, column);
        filterGrid->addWidget(fl.list, 1, column);
        QListWidget* list = fl.list;
        connect(fl.multi, &QCheckBox::toggled, list, [list](bool on) {
            list->setSelectionMode(on ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
        });
    };
    filterList(filterLEAD_, "LEAD", "Owners", 0);
    filterList(filterRACE_, "RACE", "Civilizations", 1);
    filterList(filterPRTO_, "PRTO", "Unit types", 2);
    filterList(filterEXPR_, "EXPR", "Experience", 3);
    filterList(filterUNITS_, "UNITS", "Loaded on", 4);
    // The city criteria narrow the cities page.
    const auto cityList = [&](FilterList& fl, const char* key, const char* caption, int column) {
        filterList(fl, key, caption, column);
        filterGrid->addWidget(fl.multi, 2, column);
        filterGrid->addWidget(fl.list, 3, column);
    };
    cityList(filterLEAD1_, "LEAD1", "City owners", 0);
    cityList(filterPROD_, "PROD", "Building now", 1);
    cityList(filterQUEUE_, "QUEUE", "In the queue", 2);
    auto* numbers = new QFormLayout;
    filterGrid->addLayout(numbers, 2, 3, 2, 2);
    const auto criterionText = [&](const char* name) {
        auto* e = new QLineEdit(filter);
        e->setObjectName(name);
        e->setToolTip("One value, several separated by commas, or blank for any");
        return e;
    };
    txtFilterX_ = criterionText("txtFilterX");
    txtFilterY_ = criterionText("txtFilterY");
    txtFilterDamage_ = criterionText("txtFilterDamage");
    txtFilterMovesUsed_ = criterionText("txtFilterMovesUsed");
    numbers->addRow("&X:", txtFilterX_);
    numbers->addRow("&Y:", txtFilterY_);
    numbers->addRow("Da&mage:", txtFilterDamage_);
    numbers->addRow("Moves use&d:", txtFilterMovesUsed_);
    filterBox->addWidget(
        flagBoxes(filter, "chkFilterFlag",
                  "Flags1 %1: ticked, units that have it; unticked, units that lack it; "
                  "greyed, either",
                  chkFilterFlag_));
    auto* applyFilterButton = new QPushButton("A&pply filter", filter);
    applyFilterButton->setObjectName("cmdApplyFilter");
    filterBox->addWidget(applyFilterButton, 0, Qt::AlignRight);
    connect(applyFilterButton, &QPushButton::clicked, this, [this] { applyFilter(); });
    // The lists take the room the window has: a wider window shows longer names whole.
    for (int column = 0; column < 5; ++column) filterGrid->setColumnStretch(column, 1);
    filterGrid->setRowStretch(1, 1);
    filterGrid->setRowStretch(3, 1);
    right->addWidget(filter, 1);

    // The batch change: blank fields and unchosen lists leave their value.
    auto* batch = new QGroupBox("Batch change", page);
    batch->setObjectName("fraBatch");
    tag(batch, "Batch=1");
    auto* batchForm = new QFormLayout(batch);
    const auto number = [&](const char* name) {
        auto* e = new QLineEdit(batch);
        e->setObjectName(name);
        e->setValidator(new QIntValidator(0, kMaxLong, e));
        return e;
    };
    txtBatchX_ = number("txtBatchX");
    txtBatchY_ = number("txtBatchY");
    txtBatchDamage_ = number("txtBatchDamage");
    txtBatchMoves_ = number("txtBatchMoves");
    lstBatchLEAD_ = combo(batch, "lstBatchLEAD", {});
    lstBatchRACE_ = combo(batch, "lstBatchRACE", {});
    lstBatchPRTO_ = combo(batch, "lstBatchPRTO", {});
    lstBatchEXPR_ = combo(batch, "lstBatchEXPR", {});
    lstBatchLoaded_ = combo(batch, "lstBatchLoaded", {});
    batchForm->addRow("&X:", txtBatchX_);
    batchForm->addRow("&Y:", txtBatchY_);
    batchForm->addRow("Damage:", txtBatchDamage_);
    batchForm->addRow("Moves u&sed:", txtBatchMoves_);
    batchForm->addRow("O&wner:", lstBatchLEAD_);
    batchForm->addRow("Ci&vilization:", lstBatchRACE_);
    batchForm->addRow("&Type:", lstBatchPRTO_);
    batchForm->addRow("Exper&ience:", lstBatchEXPR_);
    batchForm->addRow("&Loaded on:", lstBatchLoaded_);
    batchForm->addRow(flagBoxes(batch, "chkBatchFlag",
                                "Flags1 %1: ticked sets it, unticked clears it, greyed leaves it",
                                chkBatchFlag_));
    auto* batchButtons = new QHBoxLayout;
    auto* doBatch = new QPushButton("C&hange units", batch);
    doBatch->setObjectName("cmdDoBatchChange");
    auto* batchDel = new QPushButton("Delete u&nits", batch);
    batchDel->setObjectName("cmdBatchDelete");
    auto* batchCancel = new QPushButton("&Close batch", batch);
    batchCancel->setObjectName("cmdBatchCancel");
    batchButtons->addWidget(doBatch);
    batchButtons->addWidget(batchDel);
    batchButtons->addWidget(batchCancel);
    batchForm->addRow(batchButtons);
    connect(doBatch, &QPushButton::clicked, this, [this] { doBatchChange(); });
    connect(batchDel, &QPushButton::clicked, this, [this] { batchDelete(); });
    connect(batchCancel, &QPushButton::clicked, this, [this] { setBatchMode(false); });
    right->addWidget(batch);
    right->addStretch();
    return page;
}

QWidget* SaveEditorWindow::buildCitiesPage() {
    auto* page = new QWidget;
    tag(page, "Filter=0;Batch=0");
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    layout->addLayout(left, 2);
    lstCITY_ = new QListWidget(page);
    lstCITY_->setObjectName("lstCITY");
    lstCITY_->setUniformItemSizes(true);
    left->addWidget(lstCITY_, 1);
    connect(lstCITY_, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_) showCity();
    });
    auto* del = new QPushButton("De&lete city", page);
    del->setObjectName("cmdCityDelete");
    left->addWidget(del);
    connect(del, &QPushButton::clicked, this, [this] { deleteCity(); });

    auto* middle = new QVBoxLayout;
    layout->addLayout(middle, 3);
    auto* city = new QGroupBox("City", page);
    city->setObjectName("fraCity");
    auto* form = new QFormLayout(city);
    txtCityName_ = new QLineEdit(city);
    txtCityName_->setObjectName("txtCityName");
    auto* rename = new QPushButton("&Rename", city);
    rename->setObjectName("cmdRename");
    connect(rename, &QPushButton::clicked, this, [this] { renameCity(); });
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(txtCityName_, 1);
    nameRow->addWidget(rename);
    const auto cityField = [this](const char* field) {
        bindings_.push_back({"", "CITY", field});
        return [this, field](int v) { setField("CITY", selectedCity(), field, QString::number(v)); };
    };
    lstCityOwner_ = combo(city, "lstCityOwner", cityField("Owner"));
    // A city moves with its tile's link, through the move that keeps it.
    txtCITYX_ = spin(city, "txtCITYX", 0, 32767, [this](int x) {
        const int c = selectedCity();
        if (c >= 0 && saveDocument()->model().City(c).X() != x)
            run([&](edit::SaveDocument& d) { moveCity(d, c, x, d.model().City(c).Y()); });
    });
    txtCITYY_ = spin(city, "txtCITYY", 0, 32767, [this](int y) {
        const int c = selectedCity();
        if (c >= 0 && saveDocument()->model().City(c).Y() != y)
            run([&](edit::SaveDocument& d) { moveCity(d, c, d.model().City(c).X(), y); });
    });
    txtCITYX_->setSingleStep(2);
    txtCITYY_->setSingleStep(2);
    txtFounded_ = spin(city, "txtFounded", kMinLong, kMaxLong, cityField("FoundYear"));
    txtFood_ = spin(city, "txtFood", kMinLong, kMaxLong, cityField("TotalFood"));
    txtShields_ = spin(city, "txtShields", kMinLong, kMaxLong, cityField("ShieldsCollected"));
    txtPollution_ = spin(city, "txtPollution", kMinLong, kMaxLong, cityField("Pollution"));
    auto* nameLabel = new QLabel("&Name:", city);
    nameLabel->setBuddy(txtCityName_);
    form->addRow(nameLabel, nameRow);
    form->addRow("O&wner:", lstCityOwner_);
    form->addRow("&X:", txtCITYX_);
    form->addRow("&Y:", txtCITYY_);
    lblFounded_ = new QLabel(city);
    lblFounded_->setObjectName("lblFounded");
    auto* founded = new QHBoxLayout;
    founded->addWidget(txtFounded_, 1);
    founded->addWidget(lblFounded_, 1);
    auto* foundedLabel = new QLabel("Founded:", city);
    foundedLabel->setBuddy(txtFounded_);
    form->addRow(foundedLabel, founded);
    form->addRow("F&ood:", txtFood_);
    form->addRow("&Shields:", txtShields_);
    form->addRow("Pollution:", txtPollution_);
    middle->addWidget(city);

    auto* production = new QGroupBox("Production", page);
    production->setObjectName("fraProduction");
    auto* prod = new QVBoxLayout(production);
    auto* kinds = new QHBoxLayout;
    optBuildBuilding_ = new QRadioButton("Bu&ilding", production);
    optBuildBuilding_->setObjectName("optBuildType");
    optBuildUnit_ = new QRadioButton("Unit", production);
    optBuildUnit_->setObjectName("optBuildTypeUnit");
    kinds->addWidget(optBuildBuilding_);
    kinds->addWidget(optBuildUnit_);
    prod->addLayout(kinds);
    lstBLDG_ = combo(production, "lstBLDG", cityField("ConstructID"));
    prod->addWidget(lstBLDG_);
    bindings_.push_back({"optBuildType", "CITY", "ConstructType"});
    const auto buildType = [this](int type) {
        if (filling_) return;
        setField("CITY", selectedCity(), "ConstructType", QString::number(type));
    };
    connect(optBuildBuilding_, &QRadioButton::clicked, this, [buildType] { buildType(kBuildBuilding); });
    connect(optBuildUnit_, &QRadioButton::clicked, this, [buildType] { buildType(kBuildUnit); });
    auto* queueLabel = new QLabel("&Queue:", production);
    lstQueue_ = new QListWidget(production);
    lstQueue_->setObjectName("lstQueue");
    lstQueue_->setMaximumHeight(90);
    queueLabel->setBuddy(lstQueue_);
    prod->addWidget(queueLabel);
    prod->addWidget(lstQueue_);
    middle->addWidget(production);
    middle->addStretch();

    auto* right = new QVBoxLayout;
    layout->addLayout(right, 3);
    auto* buildings = new QGroupBox("Buildings", page);
    buildings->setObjectName("fraCityBuildings");
    auto* bl = new QFormLayout(buildings);
    lstCITYBLDG_ = new QListWidget(buildings);
    lstCITYBLDG_->setObjectName("lstCITYBLDG");
    connect(lstCITYBLDG_, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_) showCityBuilding();
    });
    const auto binf = [this](bool culture) {
        return [this, culture](int v) {
            const int c = selectedCity();
            const int b = currentData(lstCITYBLDG_);
            if (c < 0 || b < 0) return;
            const auto& info = saveDocument()->model().City(c).BuildingInformation;
            if (b < info.Count() && (culture ? info.Culture(b) : info.YearBuilt(b)) == v) return;
            run([&](edit::SaveDocument& d) {
                if (culture)
                    setBuildingCulture(d, c, b, v);
                else
                    setBuildingYear(d, c, b, v);
            });
        };
    };
    txtImprovementYear_ = spin(buildings, "txtImprovementYear", kMinLong, kMaxLong, binf(false));
    txtImprovementCulture_ = spin(buildings, "txtImprovementCulture", kMinLong, kMaxLong, binf(true));
    bl->addRow(lstCITYBLDG_);
    bl->addRow("Year buil&t:", txtImprovementYear_);
    bl->addRow("Culture:", txtImprovementCulture_);
    right->addWidget(buildings, 1);

    auto* citizens = new QGroupBox("Citizens", page);
    citizens->setObjectName("fraCitizens");
    auto* cl = new QVBoxLayout(citizens);
    lstCitizen_ = new QListWidget(citizens);
    lstCitizen_->setObjectName("lstCitizen");
    cl->addWidget(lstCitizen_);
    auto* cb = new QHBoxLayout;
    auto* addC = new QPushButton("Add citi&zen", citizens);
    addC->setObjectName("cmdCTZNAdd");
    auto* killC = new QPushButton("&Kill citizen", citizens);
    killC->setObjectName("cmdCTZNKill");
    cb->addWidget(addC);
    cb->addWidget(killC);
    cl->addLayout(cb);
    connect(addC, &QPushButton::clicked, this, [this] { addCitizen(); });
    connect(killC, &QPushButton::clicked, this, [this] { killCitizen(); });
    right->addWidget(citizens, 1);
    return page;
}

QWidget* SaveEditorWindow::buildPlayersPage() {
    auto* page = new QWidget;
    tag(page, "Filter=0;Batch=0");
    auto* layout = new QHBoxLayout(page);
    lstLEAD_ = new QListWidget(page);
    lstLEAD_->setObjectName("lstLEAD");
    layout->addWidget(lstLEAD_, 2);
    connect(lstLEAD_, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_) showPlayer();
    });

    auto* fields = new QGroupBox("Player", page);
    fields->setObjectName("fraPlayer");
    auto* form = new QFormLayout(fields);
    const auto text = [this, fields](const char* name, const char* field, int size) {
        bindings_.push_back({name, "LEAD", field});
        return textField(fields, name, [this, field, size](const QString& t) {
            setFieldText("LEAD", selectedPlayer(), field, t, size);
        });
    };
    txtLEADName_ = text("txtLEADName", "Name", 40);
    txtLEADLeaderName_ = text("txtLEADLeaderName", "LeaderName", 32);
    txtLEADLeaderTitle_ = text("txtLEADLeaderTitle", "LeaderTitle", 24);
    txtLEADAdjective_ = text("txtLEADAdjective", "Adjective", 40);
    txtLEADNoun_ = text("txtLEADNoun", "Noun", 40);
    auto* sex = new QHBoxLayout;
    optMale_ = new QRadioButton("Male", fields);
    optMale_->setObjectName("optSex");
    optFemale_ = new QRadioButton("Female", fields);
    optFemale_->setObjectName("optSexFemale");
    sex->addWidget(optMale_);
    sex->addWidget(optFemale_);
    bindings_.push_back({"optSex", "LEAD", "Gender"});
    connect(optMale_, &QRadioButton::clicked, this, [this] { setField("LEAD", selectedPlayer(), "Gender", "0"); });
    connect(optFemale_, &QRadioButton::clicked, this, [this] { setField("LEAD", selectedPlayer(), "Gender", "1"); });
    const auto playerField = [this](const char* field) {
        bindings_.push_back({"", "LEAD", field});
        return [this, field](int v) { setField("LEAD", selectedPlayer(), field, QString::number(v)); };
    };
    lstRACE_ = combo(fields, "lstRACE", playerField("RaceID"));
    lstDIFF_ = combo(fields, "lstDIFF", playerField("Difficulty"));
    lstERAS_ = combo(fields, "lstERAS", playerField("Era"));
    lstGOVT_ = combo(fields, "lstGOVT", [this](int g) {
        const int p = selectedPlayer();
        run([&](edit::SaveDocument& d) { setPlayerGovernment(d, p, g); });
    });
    lstCivTech_ = combo(fields, "lstCivTech", playerField("Researching"));
    txtTurnsAnarchy_ = spin(fields, "txtTurnsAnarchy", kMinLong, kMaxLong, playerField("TurnsAnarchy"));
    txtGold_ = spin(fields, "txtGold", kMinLong, kMaxLong, [this](int gold) {
        const int p = selectedPlayer();
        if (p < 0 || saveDocument()->model().Player(p)->Gold() == gold) return;
        run([&](edit::SaveDocument& d) { setPlayerGold(d, p, gold); });
    });
    txtLEADBeakers_ = spin(fields, "txtLEADBeakers", kMinLong, kMaxLong, playerField("Beakers"));
    txtLEADTurnsResearched_ = spin(fields, "txtLEADTurnsResearched", kMinLong, kMaxLong, playerField("TurnsResearched"));
    txtGAEnd_ = spin(fields, "txtGAEnd", kMinLong, kMaxLong, playerField("GoldenAgeEndTurn"));
    form->addRow("&Name:", txtLEADName_);
    form->addRow("&Leader:", txtLEADLeaderName_);
    form->addRow("Leader &title:", txtLEADLeaderTitle_);
    form->addRow("Ad&jective:", txtLEADAdjective_);
    form->addRow("N&oun:", txtLEADNoun_);
    form->addRow("Sex:", sex);
    form->addRow("Ci&vilization:", lstRACE_);
    form->addRow("D&ifficulty:", lstDIFF_);
    form->addRow("E&ra:", lstERAS_);
    form->addRow("Government:", lstGOVT_);
    form->addRow("Turns of anarch&y:", txtTurnsAnarchy_);
    form->addRow("Gold:", txtGold_);
    form->addRow("Re&searching:", lstCivTech_);
    form->addRow("Bea&kers:", txtLEADBeakers_);
    form->addRow("Turns researched:", txtLEADTurnsResearched_);
    form->addRow("Golden age ends:", txtGAEnd_);
    layout->addWidget(fields, 3);

    auto* techs = new QGroupBox("Known technologies", page);
    techs->setObjectName("fraTECH");
    auto* tl = new QVBoxLayout(techs);
    lstTECH_ = new QListWidget(techs);
    lstTECH_->setObjectName("lstTECH");
    tl->addWidget(lstTECH_);
    connect(lstTECH_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int p = selectedPlayer();
        if (filling_ || p < 0) return;
        const int t = item->data(Qt::UserRole).toInt();
        const bool on = item->checkState() == Qt::Checked;
        const auto& known = saveDocument()->model().Game().KnownTech;
        if (size_t(t) < known.size() && bool((uint32_t(known[size_t(t)]) >> p) & 1u) == on) return;
        run([&](edit::SaveDocument& d) { setTechKnown(d, p, t, on); });
    });
    layout->addWidget(techs, 2);
    return page;
}

QWidget* SaveEditorWindow::buildDiplomacyPage() {
    auto* page = new QWidget;
    tag(page, "Filter=0;Batch=0");
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    layout->addLayout(left, 3);
    auto* pair = new QFormLayout;
    lstDiploA_ = combo(page, "lstDiploA", {});
    lstDiploB_ = combo(page, "lstDiploB", {});
    pair->addRow("P&layer:", lstDiploA_);
    pair->addRow("&Towards:", lstDiploB_);
    left->addLayout(pair);
    for (QComboBox* box : {lstDiploA_, lstDiploB_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!filling_) showDiplomacy();
        });

    auto* relations = new QGroupBox("Relations", page);
    relations->setObjectName("frmRelations");
    auto* rf = new QFormLayout(relations);
    chkContact_ = new QCheckBox("C&ontact", relations);
    chkContact_->setObjectName("chkContact");
    chkEmbassy_ = new QCheckBox("Embassy", relations);
    chkEmbassy_->setObjectName("chkEmbassy");
    chkSpy_ = new QCheckBox("&Spy", relations);
    chkSpy_->setObjectName("chkSpy");
    chkWar_ = new QCheckBox("At &war", relations);
    chkWar_->setObjectName("chkWar");
    // What the pair's relation holds now; only a change becomes an edit.
    const auto relation = [this](Relation r, int v) {
        const int a = comboChoice(lstDiploA_).value_or(-1), b = comboChoice(lstDiploB_).value_or(-1);
        if (filling_ || a < 0 || b < 0 || relationValue(saveDocument()->model(), a, b, r) == v) return;
        run([&](edit::SaveDocument& d) { setRelation(d, a, b, r, v); });
    };
    const auto flag = [this, relation](QCheckBox* box, Relation r) {
        connect(box, &QCheckBox::clicked, this, [relation, r](bool on) { relation(r, on ? 1 : 0); });
    };
    flag(chkContact_, Relation::Contact);
    flag(chkEmbassy_, Relation::Embassy);
    flag(chkSpy_, Relation::Spy);
    flag(chkWar_, Relation::War);
    const auto number = [this, relation](const char* name, Relation r) {
        return spin(nullptr, name, kMinLong, kMaxLong, [relation, r](int v) { relation(r, v); });
    };
    txtRefuseContact_ = number("txtRefuseContact", Relation::RefuseContact);
    txtWW_ = number("txtWW", Relation::WarWeariness);
    auto* checks = new QHBoxLayout;
    for (QCheckBox* c : {chkContact_, chkEmbassy_, chkSpy_, chkWar_}) checks->addWidget(c);
    rf->addRow(checks);
    rf->addRow("&Refuses contact:", txtRefuseContact_);
    rf->addRow("War weari&ness:", txtWW_);
    left->addWidget(relations);

    auto* deals = new QGroupBox("Deals", page);
    deals->setObjectName("fraDeals");
    auto* dl = new QVBoxLayout(deals);
    picDiplomacyDeal_ = new QListWidget(deals);
    picDiplomacyDeal_->setObjectName("picDiplomacyDeal");
    dl->addWidget(picDiplomacyDeal_, 1);
    connect(picDiplomacyDeal_, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_) showDeal();
    });
    auto* edit = new QWidget(deals);
    edit->setObjectName("picDiploEdit");
    auto* ef = new QHBoxLayout(edit);
    ef->setContentsMargins(0, 0, 0, 0);
    txtDealType_ = spin(edit, "txtDealType", kMinLong, kMaxLong, [](int) {});
    txtDealData1_ = spin(edit, "txtDealData1", kMinLong, kMaxLong, [](int) {});
    txtDealData2_ = spin(edit, "txtDealEnd", kMinLong, kMaxLong, [](int) {});
    for (auto [text, box] : {std::pair{"T&ype:", txtDealType_}, std::pair{"Data &1:", txtDealData1_},
                             std::pair{"Data &2:", txtDealData2_}}) {
        auto* l = new QLabel(text, edit);
        l->setBuddy(box);
        ef->addWidget(l);
        ef->addWidget(box, 1);
    }
    dl->addWidget(edit);
    auto* db = new QHBoxLayout;
    auto* addD = new QPushButton("Add deal entry", deals);
    addD->setObjectName("cmdAddDeal");
    auto* delD = new QPushButton("Delete deal entry", deals);
    delD->setObjectName("cmdDeleteDeal");
    auto* back = new QPushButton("Bac&k to deals", deals);
    back->setObjectName("cmdBackToDeals");
    db->addWidget(addD);
    db->addWidget(delD);
    db->addWidget(back);
    dl->addLayout(db);
    connect(addD, &QPushButton::clicked, this, [this] { addDeal(); });
    connect(delD, &QPushButton::clicked, this, [this] { deleteDeal(); });
    connect(back, &QPushButton::clicked, this, [this] {
        picDiplomacyDeal_->setCurrentRow(-1);
        picDiplomacyDeal_->setFocus();
    });
    left->addWidget(deals, 1);

    auto* chart = new QGroupBox("All players", page);
    chart->setObjectName("fraDiplomacy");
    auto* cl = new QVBoxLayout(chart);
    picDiplomacy_ = new RelationsChart(chart);
    picDiplomacy_->setObjectName("picDiplomacy");
    cl->addWidget(picDiplomacy_, 1);
    auto* legend = new QLabel("Blue: contact   Green: embassy   Red: war", chart);
    legend->setObjectName("lblDiplomacyLegend");
    cl->addWidget(legend);
    layout->addWidget(chart, 2);
    return page;
}

QWidget* SaveEditorWindow::buildGamePage() {
    auto* page = new QWidget;
    tag(page, "Filter=0;Batch=0");
    auto* layout = new QHBoxLayout(page);
    auto* game = new QGroupBox("Game", page);
    game->setObjectName("fraGame");
    auto* form = new QFormLayout(game);
    txtStartYear_ = spin(game, "txtStartYear", kMinLong, kMaxLong, [this](int y) {
        if (!saveDocument() || saveDocument()->model().StartYear() == y) return;
        run([&](edit::SaveDocument& d) { setStartYear(d, y); });
    });
    txtEndYear_ = spin(game, "txtEndYear", kMinLong, kMaxLong, [this](int y) {
        if (saveDocument()->model().EndYear() == y) return;
        run([&](edit::SaveDocument& d) { setEndYear(d, y); });
    });
    txtEndTurn_ = spin(game, "txtEndTurn", 0, kMaxLong, [this](int t) {
        if (saveDocument()->model().Game().TurnLimit == t) return;
        run([&](edit::SaveDocument& d) { setEndTurn(d, t); });
    });
    txtYear_ = spin(game, "txtYear", kMinLong, kMaxLong, [this](int y) {
        if (!saveDocument() || saveDocument()->model().Game().GameYear == y) return;
        run([&](edit::SaveDocument& d) { setGameYear(d, y); });
    });
    txtVPLimit_ = spin(game, "txtVPLimit", kMinLong, kMaxLong, [this](int v) {
        if (!saveDocument() || saveDocument()->model().Game().VictoryPointLimit == v) return;
        run([&](edit::SaveDocument& d) { setVictoryPointLimit(d, v); });
    });
    lblVPEstimation_ = new QLabel(game);
    lblVPEstimation_->setObjectName("lblVPEstimation");
    form->addRow("&Start year:", txtStartYear_);
    form->addRow("E&nd year:", txtEndYear_);
    lblEndTurn_ = new QLabel(game);
    lblEndTurn_->setObjectName("lblEndTurn");
    auto* endTurn = new QHBoxLayout;
    endTurn->addWidget(txtEndTurn_, 1);
    endTurn->addWidget(lblEndTurn_, 1);
    auto* endTurnLabel = new QLabel("Last &turn:", game);
    endTurnLabel->setBuddy(txtEndTurn_);
    form->addRow(endTurnLabel, endTurn);
    lblYearNow_ = new QLabel(game);
    lblYearNow_->setObjectName("lblYearNow");
    auto* yearNow = new QHBoxLayout;
    yearNow->addWidget(txtYear_, 1);
    yearNow->addWidget(lblYearNow_, 1);
    auto* yearNowLabel = new QLabel("&Year now:", game);
    yearNowLabel->setBuddy(txtYear_);
    form->addRow(yearNowLabel, yearNow);
    form->addRow("&Victory point limit:", txtVPLimit_);
    form->addRow("Victory points now:", lblVPEstimation_);
    // RulesMask: the first 16 bits, and the upper 16 as the extended rules.
    chkRule_ = new QListWidget(game);
    chkRule_->setObjectName("chkRule");
    chkExtRule_ = new QListWidget(game);
    chkExtRule_->setObjectName("chkExtRule");
    form->addRow("&Rules:", chkRule_);
    form->addRow("E&xtended rules:", chkExtRule_);
    for (QListWidget* rules : {chkRule_, chkExtRule_})
        connect(rules, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
            if (filling_ || !saveDocument()) return;
            const int bit = item->data(Qt::UserRole).toInt();
            const bool on = item->checkState() == Qt::Checked;
            if (saveDocument()->model().Game().getRuleBit(bit) == on) return;
            run([&](edit::SaveDocument& d) { setRule(d, bit, on); });
        });
    layout->addWidget(game, 1);

    auto* exportBox = new QGroupBox("Scenario export", page);
    exportBox->setObjectName("fraExport");
    auto* eg = new QGridLayout(exportBox);
    const QString captions[] = {"Roads",          "Railroads",    "Mines",          "Irrigation",  "Fortresses",
                                "Goody huts",     "Pollution",    "Barbarian camps", "Starting locations",
                                "Rules",          "Cities",       "Colonies",       "Airbases",    "Radar towers",
                                "Outposts",       "Victory locations", "Players",   "Units"};
    for (size_t i = 0; i < std::size(kExportOptions); ++i) {
        auto* box = new QCheckBox(captions[i], exportBox);
        box->setObjectName(QStringLiteral("chkExport%1").arg(i));
        tag(box, kExportOptions[i]);
        box->setChecked(true);
        eg->addWidget(box, int(i % 9), int(i / 9));
        chkExport_.push_back(box);
    }
    layout->addWidget(exportBox, 1);
    return page;
}

QWidget* SaveEditorWindow::buildMapPage() {
    auto* page = new QWidget;
    tag(page, "Filter=0;Batch=0");
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    layout->addLayout(left, 3);
    auto* who = new QHBoxLayout;
    lstMapPlayer_ = combo(page, "lstMapPlayer", {});
    auto* whoLabel = new QLabel("Seen b&y:", page);
    whoLabel->setBuddy(lstMapPlayer_);
    who->addWidget(whoLabel);
    who->addWidget(lstMapPlayer_, 1);
    left->addLayout(who);
    connect(lstMapPlayer_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) showMap();
    });
    map_ = new MapView(context().language, page);
    map_->setObjectName("picMap");
    left->addWidget(map_, 1);
    lblMapTile_ = new QLabel(page);
    lblMapTile_->setObjectName("lblMapTile");
    left->addWidget(lblMapTile_);
    connect(map_, &MapView::tileSelected, this, [this](int x, int y) {
        edit::SaveDocument* doc = saveDocument();
        if (!doc) return;
        // What stands on the tile becomes the selection of the units and cities pages.
        QStringList what;
        const auto& rest = doc->model().Rest();
        for (size_t c = 0; c < rest.Cities.size(); ++c)
            if (rest.Cities[c].X() == x && rest.Cities[c].Y() == y) {
                selectCity(int(c));
                what << fromGameText(codePage_, cityLabel(doc->model(), int32_t(c)));
            }
        int first = -1, count = 0;
        for (size_t u = 0; u < rest.Units.size(); ++u)
            if (rest.Units[u].X == x && rest.Units[u].Y == y) {
                if (first < 0) first = int(u);
                ++count;
            }
        if (first >= 0) {
            selectUnit(first);
            what << sgeText(kUnitText, "units: %1").replace("%1", QString::number(count));
        }
        lblMapTile_->setText(sgeText(kTileText, "Tile %1, %2").arg(x).arg(y) +
                             (what.isEmpty() ? QString() : ": " + what.join(", ")));
    });

    auto* right = new QVBoxLayout;
    layout->addLayout(right, 2);
    txtMapSummary_ = new QPlainTextEdit(page);
    txtMapSummary_->setObjectName("txtMapSummary");
    txtMapSummary_->setReadOnly(true);
    right->addWidget(txtMapSummary_, 1);
    // Combine maps: what the player seen by knows of the map and what this one knows become one.
    auto* combineRow = new QHBoxLayout;
    lstCombineWith_ = combo(page, "lstCombineWith", {});
    auto* combineLabel = new QLabel("Combine &with:", page);
    combineLabel->setBuddy(lstCombineWith_);
    combineRow->addWidget(combineLabel);
    combineRow->addWidget(lstCombineWith_, 1);
    right->addLayout(combineRow);
    auto* buttons = new QGridLayout;
    const auto button = [&](const char* name, const QString& text, int r, int c, std::function<void()> act) {
        auto* b = new QPushButton(text, page);
        b->setObjectName(name);
        buttons->addWidget(b, r, c);
        connect(b, &QPushButton::clicked, this, std::move(act));
    };
    button("cmdMapStats", "Map s&tatistics", 0, 0, [this] { mapStatistics(); });
    button("cmdFOWReset", "&Reset fog of war", 0, 1, [this] { resetFogOfWar(); });
    button("cmdMapReveal", "Re&veal map", 1, 0, [this] { revealMap(); });
    button("cmdRemoveHuts", "Rem&ove huts", 1, 1, [this] { removeHuts(); });
    button("cmdCombineMaps", "Combi&ne maps", 2, 0, [this] { combineMaps(); });
    button("cmdMapImport", "&Import map...", 2, 1, [this] { importMap(); });
    button("cmdExportMap", "E&xport map...", 3, 0, [this] { exportMap(); });
    button("cmdScenarioExport", "Export &scenario...", 3, 1, [this] { exportScenario(); });
    right->addLayout(buttons);
    return page;
}

QWidget* SaveEditorWindow::buildHistoryPage() {
    auto* page = new QWidget;
    tag(page, "Filter=0;Batch=0");
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    lstHistographMode_ = combo(page, "lstHistographMode", {});
    lstHistographMode_->addItem(sgeText(kScoreText, "Score"), int(sge::HistographMode::Score));
    lstHistographMode_->addItem(sgeText(kPowerText, "Power"), int(sge::HistographMode::Power));
    lstHistographMode_->addItem(sgeText(kCultureText, "Culture"), int(sge::HistographMode::Culture));
    auto* modeLabel = new QLabel("&Show:", page);
    modeLabel->setBuddy(lstHistographMode_);
    connect(lstHistographMode_, &QComboBox::currentIndexChanged, this, [this] { showHistory(); });
    auto* update = new QPushButton("Upda&te", page);
    update->setObjectName("cmdUpdateHistograph");
    connect(update, &QPushButton::clicked, this, [this] { updateHistograph(); });
    top->addWidget(modeLabel);
    top->addWidget(lstHistographMode_);
    top->addStretch();
    top->addWidget(update);
    layout->addLayout(top);
    chart_ = new HistographChart(page);
    chart_->setObjectName("picHistograph");
    layout->addWidget(chart_, 3);
    txtHistograph_ = new QPlainTextEdit(page);
    txtHistograph_->setObjectName("txtHistograph");
    txtHistograph_->setReadOnly(true);
    layout->addWidget(txtHistograph_, 2);
    return page;
}

void SaveEditorWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    QAction* load = menuAction(file, "mnuLoad", "&Load...", QKeySequence::Open);
    QAction* saveAction = menuAction(file, "mnuSave", "&Save", QKeySequence::Save);
    QAction* saveAsAction = menuAction(file, "mnuSaveAs", "Save &As...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QAction* loadCpfAction = menuAction(file, "mnuLoadCPF", "Load starting &positions...");
    file->addSeparator();
    QAction* exit = menuAction(file, "mnuExit", "E&xit");
    QMenu* editMenu = this->editMenu();
    menuBar()->addMenu(editMenu);
    editMenu->addSeparator();
    mnuEditFilter_ = menuAction(editMenu, "mnuEditFilter", "Edit &filter...", QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuUseFilter_ = menuAction(editMenu, "mnuUseFilter", "&Use filter", QKeySequence(Qt::CTRL | Qt::Key_U));
    mnuUseFilter_->setCheckable(true);
    mnuBatchEdit_ = menuAction(editMenu, "mnuBatchEdit", "&Batch change...", QKeySequence(Qt::CTRL | Qt::Key_B));
    QMenu* mapMenu = menuBar()->addMenu("&Map");
    mapMenu->setObjectName("mnuMap");
    QAction* drawMap = menuAction(mapMenu, "mnuDrawMap", "&Draw map", QKeySequence(Qt::CTRL | Qt::Key_M));
    QAction* recalculateSight =
        menuAction(mapMenu, "mnuRecalculateSight", sgeText(kRecalculateSightText, "Recalculate unit &sight"));
    QAction* help = menuBar()->addAction("A&bout...");
    help->setObjectName("mnuAbout");
    help->setVisible(bool(context().shell.showAbout));

    connect(load, &QAction::triggered, this, [this] { chooseSave(); });
    connect(saveAction, &QAction::triggered, this, [this] { save(); });
    connect(saveAsAction, &QAction::triggered, this, [this] { saveAs(); });
    connect(loadCpfAction, &QAction::triggered, this, [this] { loadCpf(); });
    connect(exit, &QAction::triggered, this, &QWidget::close);
    connect(mnuEditFilter_, &QAction::triggered, this, [this] {
        fillFilterCarriers();
        showPage(UnitsPage);
        setFilterMode(true);
    });
    connect(mnuUseFilter_, &QAction::toggled, this, [this] {
        refreshUnitList();
        refreshCityList();
        showCity();
    });
    connect(mnuBatchEdit_, &QAction::triggered, this, [this] {
        showPage(UnitsPage);
        setBatchMode(true);
    });
    connect(recalculateSight, &QAction::triggered, this,
            [this] { run([](edit::SaveDocument& d) { saveeditor::recalculateUnitSight(d); }); });
    connect(drawMap, &QAction::triggered, this, [this] {
        showPage(MapPage);
        showMap();
    });
    connect(help, &QAction::triggered, this, [this] { context().shell.showAbout(this); });
}

// ---- modes

void SaveEditorWindow::setFilterMode(bool on) {
    mode_.filter = on;
    if (on) mode_.batch = false;
    if (mode_.filter) fillFilterLists();
    if (mode_.batch) fillCarriers();
    const edit::SaveDocument* doc = saveDocument();
    for (QWidget* w : findChildren<QWidget*>()) {
        const QVariant t = w->property("tag");
        if (!t.isValid()) continue;
        const sge::TagEffect e = sge::tagEffect(t.toString().toStdString(), mode_, [doc](const std::string& s) {
            return doc && sge::hasOwnRulesSection(doc->model(), s);
        });
        if (e.decidesVisibility) w->setHidden(!e.visible);
        w->setEnabled(e.enabled);
    }
    // Sizes are worked out again without what was hidden (a window not yet shown keeps the old).
    for (QLayout* l : findChildren<QLayout*>()) l->invalidate();
    // Pages are enabled or not; their tabs say so.
    for (int i = 0; i < tabs_->count(); ++i) tabs_->setTabEnabled(i, tabs_->widget(i)->isEnabled());
    mnuEditFilter_->setEnabled(!mode_.batch);
    mnuBatchEdit_->setEnabled(!mode_.filter);
}

void SaveEditorWindow::setBatchMode(bool on) {
    mode_.batch = on;
    if (on) mode_.filter = false;
    setFilterMode(mode_.filter);
}

bool SaveEditorWindow::filterInUse() const {
    return mnuUseFilter_->isChecked();
}

std::optional<UnitFilter> SaveEditorWindow::filterFromPage() const {
    UnitFilter f;
    f.OwnerID = Criterion::of(chosenValues(filterLEAD_.list));
    f.RaceID = Criterion::of(chosenValues(filterRACE_.list));
    f.PrototypeID = Criterion::of(chosenValues(filterPRTO_.list));
    f.ExperienceID = Criterion::of(chosenValues(filterEXPR_.list));
    f.LoadedOnUnit = Criterion::of(chosenValues(filterUNITS_.list, kAnyCarrier));
    for (auto [box, criterion] :
         {std::pair{txtFilterX_, &f.X}, std::pair{txtFilterY_, &f.Y}, std::pair{txtFilterDamage_, &f.Damage},
          std::pair{txtFilterMovesUsed_, &f.movesused}}) {
        const auto values = sge::acceptedValues(box->text().toStdString());
        if (!values) {
            context().diagnostics.message("The filter takes whole numbers separated by commas: \"" +
                                          box->text().toStdString() + "\" is not one.");
            box->setFocus();
            return std::nullopt;
        }
        *criterion = Criterion::of(*values);
    }
    const sge::FlagChoice flags = flagChoiceOf(chkFilterFlag_);
    f.flagsSet = flags.set;
    f.flagsClear = flags.clear;
    return f;
}

namespace {

// A production in a list's data: its kind and index in one number.
constexpr int kProductionKind = 1 << 16;

std::vector<Production> chosenProductions(const QListWidget* list) {
    std::vector<Production> out;
    for (int32_t v : chosenValues(list)) out.push_back({v / kProductionKind, v % kProductionKind});
    return out;
}

}  // namespace

CityFilter SaveEditorWindow::cityFilterFromPage() const {
    CityFilter f;
    f.Owner = Criterion::of(chosenValues(filterLEAD1_.list));
    f.producing = chosenProductions(filterPROD_.list);
    f.queued = chosenProductions(filterQUEUE_.list);
    return f;
}

void SaveEditorWindow::applyFilter() {
    const std::optional<UnitFilter> f = filterFromPage();
    if (!f) return;
    filter_ = *f;
    cityFilter_ = cityFilterFromPage();
    log("Filter set");
    setFilterMode(false);
    mnuUseFilter_->setChecked(true);
    refreshUnitList();
    refreshCityList();
    showCity();
}

// ---- loading and saving

bool SaveEditorWindow::chooseSave() {
    if (!confirmDiscard()) return false;
    const auto path = openFileDialog(context(), this, dialogtext::kOpenSave, {savedGameFilter()});
    return path && loadSave(*path);
}

bool SaveEditorWindow::loadSave(const QString& path) {
    if (!confirmDiscard()) return false;
    log("Loading " + path);
    std::unique_ptr<edit::SaveDocument> doc;
    std::string error;
    runWithProgress(
        sgeText(kReadingText, "Reading the saved game..."),
        [&](const ProgressFn&) {
            doc = edit::SaveDocument::open(filePath(path), context().diagnostics, rules_.get(),
                                           [](const std::filesystem::path& from, const std::filesystem::path& to) {
                                               SilentDiagnostics quiet;
                                               return companion::DecompressFile(from, to, false, quiet);
                                           },
                                           error);
        },
        false);
    if (!doc) {
        // The save before is given up already (the user let it go): its values must not stay on
        // the pages as if they were this file's.
        context().save.clear();
        context().diagnostics.message(sge::refusalText(filePath(path), error));
        return false;
    }
    doc->setDateMarkBAKs(context().settings.DateMarkBAKs);
    // A save of an edition in another script reads as garbage: say which code page its names look
    // like and where it is chosen, as the command line's `info` does.
    const std::string note = sge::codePageNote(doc->model(), codePage_);
    context().save.set(std::shared_ptr<edit::Document>(std::move(doc)));
    statusBar()->clearMessage();
    if (!note.empty()) {
        QString text = sgeText(kCodePageNoteText, "%1; choose it under Settings, \"Code page of the game's texts\".")
                           .replace("%1", QString::fromStdString(note));
        text[0] = text[0].toUpper();
        tell(text);
    }
    return true;
}

bool SaveEditorWindow::save() {
    edit::SaveDocument* doc = saveDocument();
    if (!doc) return false;
    // The field being edited is committed first.
    if (QWidget* f = focusWidget()) f->clearFocus();
    SaveOptions options;
    options.recalculateSight = context().settings.AutoCalculateSight;
    options.dateMarkBAKs = context().settings.DateMarkBAKs;
    bool ok = false;
    std::string error;
    runWithProgress(sgeText(kWritingText, "Writing the saved game..."),
                    [&](const ProgressFn&) { ok = saveGame(*doc, {}, options, error); }, false);
    if (!ok) {
        context().diagnostics.message(pathText(doc->path()).toStdString() + ": " + error);
        return false;
    }
    log("Saved " + pathText(doc->path()));
    context().diagnostics.popup(popup::kDone, {});
    return true;
}

bool SaveEditorWindow::saveAs() {
    edit::SaveDocument* doc = saveDocument();
    if (!doc) return false;
    if (QWidget* f = focusWidget()) f->clearFocus();
    const auto path = saveFileDialog(context(), this, dialogtext::kSaveSaveAs, {savedGameFilter()},
                                     pathText(doc->path().filename()), "SAV");
    if (!path) return false;
    SaveOptions options;
    options.recalculateSight = context().settings.AutoCalculateSight;
    options.dateMarkBAKs = context().settings.DateMarkBAKs;
    bool ok = false;
    std::string error;
    runWithProgress(sgeText(kWritingText, "Writing the saved game..."),
                    [&](const ProgressFn&) { ok = saveGame(*doc, filePath(*path), options, error); }, false);
    if (!ok) {
        context().diagnostics.message(path->toStdString() + ": " + error);
        return false;
    }
    updateTitle();
    log("Saved " + *path);
    context().diagnostics.popup(popup::kDone, {});
    return true;
}

// ---- edits

// The save's edits name its players, cities and rules by the names the file stores.
QString SaveEditorWindow::commandText(const std::string& text) const {
    return fromGameText(codePage_, text);
}

bool SaveEditorWindow::run(const std::function<void(edit::SaveDocument&)>& edit) {
    edit::SaveDocument* doc = saveDocument();
    if (!doc) return false;
    try {
        edit(*doc);
        return true;
    } catch (const std::exception& e) {
        context().diagnostics.message(e.what());
        // The field shows the model's value again.
        documentChanged();
        return false;
    }
}

void SaveEditorWindow::setField(const char* tagName, int index, const char* field, const QString& value) {
    if (index < 0) return;
    edit::SaveDocument* doc = saveDocument();
    if (!doc) return;
    // Nothing to do when the value is the one the record has (Enter and leaving the field both
    // finish an edit).
    try {
        if (edit::isSaveRecordTag(tagName)) {
            const std::vector<Field> fields = edit::saveRecordFields(doc->model(), {tagName, index});
            if (const Field* f = sge::fieldNamed(fields, field);
                f && f->kind == FieldKind::Number && QString::number(f->integer()) == value)
                return;
        } else if (const auto id = sectionIdOfTag(tagName)) {
            // A record of the save's own rules.
            if (BicSection* section = doc->model().BICRules().section(*id))
                for (const RecordField& f : sectionRecordFields(*section, index, doc->model().BICRules().formatVersion()))
                    if (f.name == field &&
                        (f.type == FieldType::Long || f.type == FieldType::Int || f.type == FieldType::Byte) &&
                        QString::number(f.number()) == value)
                        return;
        }
    } catch (const std::exception&) {
    }
    run([&](edit::SaveDocument& d) { d.setField({tagName, index}, field, value.toStdString()); });
}

void SaveEditorWindow::setFieldText(const char* tagName, int index, const char* field, const QString& text, int size) {
    if (index < 0) return;
    const FieldText t = toGameText(codePage_, text, size);
    if (!t.ok()) {
        context().diagnostics.message(t.problem);
        documentChanged();
        return;
    }
    run([&](edit::SaveDocument& d) { d.setField({tagName, index}, field, t.bytes); });
}

void SaveEditorWindow::addUnit() {
    edit::SaveDocument* doc = saveDocument();
    if (!doc) return;
    int owner = comboChoice(lstUnitsections_).value_or(-1);
    const int from = selectedUnit();
    if (owner < 0 && from >= 0) owner = doc->model().Unit(from).OwnerID;
    if (owner < 0) owner = usedSlots().size() > 1 ? usedSlots()[1] : 0;
    const int prototype = from >= 0 ? doc->model().Unit(from).PrototypeID : 0;
    const int x = from >= 0 ? doc->model().Unit(from).X : 0;
    const int y = from >= 0 ? doc->model().Unit(from).Y : 0;
    int added = -1;
    if (run([&](edit::SaveDocument& d) { added = saveeditor::addUnit(d, owner, prototype, x, y); })) selectUnit(added);
}

void SaveEditorWindow::deleteUnit() {
    const int u = selectedUnit();
    if (u < 0) return;
    const int row = lstUNITS_->currentRow();
    if (run([&](edit::SaveDocument& d) { saveeditor::deleteUnit(d, u); }))
        lstUNITS_->setCurrentRow(std::min(row, lstUNITS_->count() - 1));
}

void SaveEditorWindow::deleteCity() {
    const int c = selectedCity();
    if (c < 0) return;
    const int row = lstCITY_->currentRow();
    if (run([&](edit::SaveDocument& d) { saveeditor::deleteCity(d, c); }))
        lstCITY_->setCurrentRow(std::min(row, lstCITY_->count() - 1));
}

void SaveEditorWindow::addCitizen() {
    const int c = selectedCity();
    if (c < 0) return;
    int added = -1;
    if (run([&](edit::SaveDocument& d) { added = saveeditor::addCitizen(d, c); })) lstCitizen_->setCurrentRow(added);
}

void SaveEditorWindow::killCitizen() {
    const int c = selectedCity();
    const int z = lstCitizen_->currentRow();
    if (c < 0 || z < 0) return;
    if (run([&](edit::SaveDocument& d) { saveeditor::killCitizen(d, c, z); }))
        lstCitizen_->setCurrentRow(std::min(z, lstCitizen_->count() - 1));
}

void SaveEditorWindow::renameCity() {
    const int c = selectedCity();
    if (c < 0) return;
    const FieldText t = toGameText(codePage_, txtCityName_->text().trimmed(), 24);
    if (!t.ok()) {
        context().diagnostics.message(t.problem);
        return;
    }
    run([&](edit::SaveDocument& d) { saveeditor::renameCity(d, c, t.bytes); });
}

void SaveEditorWindow::doBatchChange() {
    edit::SaveDocument* doc = saveDocument();
    if (!doc) return;
    BatchChange change;
    change.X = lineNumber(txtBatchX_);
    change.Y = lineNumber(txtBatchY_);
    change.Damage = lineNumber(txtBatchDamage_);
    change.moves = lineNumber(txtBatchMoves_);
    change.OwnerID = comboChoice(lstBatchLEAD_);
    change.RaceID = comboChoice(lstBatchRACE_);
    change.PrototypeID = comboChoice(lstBatchPRTO_);
    change.ExperienceID = comboChoice(lstBatchEXPR_);
    if (const QVariant carrier = lstBatchLoaded_->currentData();
        carrier.isValid() && carrier.toInt() != kAnyCarrier)
        change.LoadedOnUnit = carrier.toInt();
    const sge::FlagChoice flags = flagChoiceOf(chkBatchFlag_);
    change.flagsSet = flags.set;
    change.flagsClear = flags.clear;
    if (change.empty()) return;
    if (context().diagnostics.ask(popup::kBatchConfirm, {std::to_string(unitsToChange())}, Buttons::OkCancel) !=
        Answer::Yes)
        return;
    int32_t changed = 0;
    const UnitFilter f = filterInUse() ? filter_ : UnitFilter{};
    if (run([&](edit::SaveDocument& d) { changed = batchChange(d, f, change); }))
        tell(sgeText(kUnitsChangedText, "Changed %1 units.").replace("%1", QString::number(changed)));
    refreshUnitList();
}

void SaveEditorWindow::batchDelete() {
    if (!saveDocument()) return;
    if (context().diagnostics.ask(popup::kBatchConfirm, {std::to_string(unitsToChange())}, Buttons::OkCancel) !=
        Answer::Yes)
        return;
    int32_t deleted = 0;
    const UnitFilter f = filterInUse() ? filter_ : UnitFilter{};
    if (run([&](edit::SaveDocument& d) { deleted = saveeditor::batchDelete(d, f); }))
        tell(sgeText(kUnitsDeletedText, "Deleted %1 units.").replace("%1", QString::number(deleted)));
    refreshUnitList();
}

void SaveEditorWindow::addDeal() {
    const int a = comboChoice(lstDiploA_).value_or(-1), b = comboChoice(lstDiploB_).value_or(-1);
    if (a < 0 || b < 0) return;
    const SAVE_Player_Diplomacy_Entry entry{txtDealType_->value(), txtDealData1_->value(), txtDealData2_->value()};
    int32_t added = -1;
    if (run([&](edit::SaveDocument& d) { added = saveeditor::addDeal(d, a, b, entry); }))
        picDiplomacyDeal_->setCurrentRow(added);
}

void SaveEditorWindow::deleteDeal() {
    const int a = comboChoice(lstDiploA_).value_or(-1), b = comboChoice(lstDiploB_).value_or(-1);
    const int e = picDiplomacyDeal_->currentRow();
    if (a < 0 || b < 0 || e < 0) return;
    run([&](edit::SaveDocument& d) { removeDeal(d, a, b, e); });
}

void SaveEditorWindow::mapStatistics() {
    edit::SaveDocument* doc = saveDocument();
    if (!doc) return;
    copytool::showMapStatistics(context(), codePage_, saveMapStatistics(doc->model()));
}

void SaveEditorWindow::resetFogOfWar() {
    if (!saveDocument()) return;
    const Answer known = context().diagnostics.ask(kResetKnownQuestion, {}, Buttons::YesNoCancel);
    if (known == Answer::Cancel) return;
    run([&](edit::SaveDocument& d) { saveeditor::resetFogOfWar(d, known == Answer::Yes); });
}

void SaveEditorWindow::revealMap() {
    if (!saveDocument()) return;
    const int32_t hidden = hiddenTiles(saveDocument()->model());
    if (run([](edit::SaveDocument& d) { saveeditor::revealMap(d); }))
        tell(sgeText(kRevealedText, "Revealed %1 tiles.").replace("%1", QString::number(hidden)));
}

void SaveEditorWindow::removeHuts() {
    if (!saveDocument()) return;
    saveeditor::HutsRemoved removed;
    if (!run([&](edit::SaveDocument& d) { removed = saveeditor::removeHuts(d); })) return;
    // Nothing changed: say so rather than seem to have done it.
    if (!removed.any()) {
        context().diagnostics.message(sgeText(kNoHutsText, "No goody huts on the map.").toStdString());
        return;
    }
    tell(sgeText(kHutsRemovedText, "Removed %1 goody huts from the map and %2 from what the players remember.")
             .replace("%1", QString::number(removed.onMap))
             .replace("%2", QString::number(removed.remembered)));
}

// A value typed into a field belongs to the record shown: it is committed before another record
// takes the page (the focus may stay where it is).
void SaveEditorWindow::commitTyped() {
    QWidget* f = focusWidget();
    if (auto* s = qobject_cast<FieldSpin*>(f))
        s->commitNow();
    else if (auto* e = qobject_cast<QLineEdit*>(f); e && e->isModified())
        emit e->editingFinished();
}

void SaveEditorWindow::tell(const QString& text) {
    log(text);
    statusBar()->showMessage(text);
}

int32_t SaveEditorWindow::unitsToChange() const {
    const edit::SaveDocument* doc = saveDocument();
    if (!doc || !doc->model().Tail().restRead()) return 0;
    const UnitFilter f = filterInUse() ? filter_ : UnitFilter{};
    const auto& units = doc->model().Rest().Units;
    return int32_t(std::count_if(units.begin(), units.end(), [&](const SAVE_Unit& u) { return f.matches(u); }));
}

void SaveEditorWindow::combineMaps() {
    // Two players share what they know; with either list at "every player" all of them do.
    const int slot = comboChoice(lstMapPlayer_).value_or(-1);
    const int other = comboChoice(lstCombineWith_).value_or(-1);
    const bool all = slot < 0 || other < 0;
    run([&](edit::SaveDocument& d) { saveeditor::combineMaps(d, all ? -1 : slot, all ? -1 : other); });
}

bool SaveEditorWindow::importMap() {
    edit::SaveDocument* doc = saveDocument();
    if (!doc) return false;
    if (context().diagnostics.ask(popup::kImportMapConfirm, {}, Buttons::OkCancel) != Answer::Yes) return false;
    const auto path = openFileDialog(context(), this, 13, scenarioFilters());
    if (!path) return false;
    std::unique_ptr<BIC2> scenario = readScenarioFile(*files_, context().diagnostics, *path);
    if (!scenario) return false;
    const MapImportCheck check = checkMapImport(doc->model(), *scenario);
    if (!check.refusal.empty()) {
        context().diagnostics.message(check.refusal);
        return false;
    }
    MapImportOptions options;
    if (check.hasRules) {
        const Answer rules = context().diagnostics.ask(popup::kImportRules, {}, Buttons::YesNoCancel);
        if (rules == Answer::Cancel) return false;
        options.withRules = rules == Answer::Yes;
    }
    options.resources = context().diagnostics.ask(popup::kImportResources, {}, Buttons::YesNo) == Answer::Yes
                            ? ResourceImport::TakeAll
                            : ResourceImport::Keep;
    if (!run([&](edit::SaveDocument& d) { saveeditor::importMap(d, *scenario, options); })) return false;
    context().diagnostics.popup(popup::kImportMapDone, {});
    return true;
}

QString SaveEditorWindow::exportFolder(const QString& extension) const {
    // The Scenarios folder of the edition the new file is for.
    const gamepaths::GamePaths& paths = context().registry.gamePaths();
    const std::string root = extension == "BIC" ? paths.Civ3Path() : extension == "BIX" ? paths.PTWPath() : paths.C3CPath();
    return root.empty() ? QString() : QDir(QString::fromStdString(root)).filePath("Scenarios");
}

bool SaveEditorWindow::exportMap() {
    edit::SaveDocument* doc = saveDocument();
    if (!doc) return false;
    bool withRules = false;
    if (sge::hasOwnRulesSection(doc->model(), "RULE")) {
        const Answer a = context().diagnostics.ask(popup::kExportWithRules, {}, Buttons::YesNoCancel);
        if (a == Answer::Cancel) return false;
        withRules = a == Answer::Yes;
    }
    const QString ext = QString::fromStdString(exportExtension(doc->model()));
    const auto path = saveFileDialog(context(), this, dialogtext::kSaveScenario,
                                     {FileFilter{dialogtext::kScenarioFiles, "*." + ext.toLower()}},
                                     QFileInfo(pathText(doc->path())).completeBaseName() + "." + ext, ext,
                                     exportFolder(ext));
    if (!path) return false;
    std::string error;
    if (!saveeditor::exportScenario(doc->model(), mapExportOptions(withRules), filePath(*path),
                                    context().settings.DateMarkBAKs, context().diagnostics, error)) {
        context().diagnostics.message(path->toStdString() + ": " + error);
        return false;
    }
    log("Exported the map to " + *path);
    context().diagnostics.popup(popup::kDone, {});
    return true;
}

bool SaveEditorWindow::exportScenario() {
    edit::SaveDocument* doc = saveDocument();
    if (!doc) return false;
    std::set<std::string> offered, chosen;
    for (QCheckBox* box : chkExport_) {
        const std::string name = box->property("tag").toString().toUpper().toStdString();
        offered.insert(name);
        if (box->isChecked()) chosen.insert(name);
    }
    const QString ext = QString::fromStdString(exportExtension(doc->model()));
    const auto path = saveFileDialog(context(), this, dialogtext::kSaveScenario,
                                     {FileFilter{dialogtext::kScenarioFiles, "*." + ext.toLower()}},
                                     QFileInfo(pathText(doc->path())).completeBaseName() + "." + ext, ext,
                                     exportFolder(ext));
    if (!path) return false;
    std::string error;
    if (!saveeditor::exportScenario(doc->model(), scenarioExportOptions(offered, chosen), filePath(*path),
                                    context().settings.DateMarkBAKs, context().diagnostics, error)) {
        context().diagnostics.message(path->toStdString() + ": " + error);
        return false;
    }
    log("Exported the scenario to " + *path);
    context().diagnostics.popup(popup::kDone, {});
    return true;
}

void SaveEditorWindow::loadCpf() {
    edit::SaveDocument* doc = saveDocument();
    if (!doc) return;
    const auto path = openFileDialog(context(), this, kOpenCpfTitle, {{kCpfFilesText, "*.cpf"}});
    if (!path) return;
    std::string error;
    const std::optional<std::string> text = tryReadInputText(filePath(*path), kTextLimit, error);
    if (!text) {
        context().diagnostics.message(error);
        return;
    }
    const std::optional<CpfFile> cpf = readCpf(*text, context().diagnostics, error);
    if (!cpf) {
        if (!error.empty()) context().diagnostics.message(path->toStdString() + ": " + error);
        return;
    }
    if (!run([&](edit::SaveDocument& d) { loadStartPositions(d, *cpf); })) return;
    log("Loaded the starting positions of " + *path);
    context().diagnostics.popup(popup::kDone, {});
}

void SaveEditorWindow::updateHistograph() {
    edit::SaveDocument* doc = saveDocument();
    txtHistograph_->clear();
    if (!doc) return;
    txtHistograph_->setPlainText(fromGameText(codePage_, sge::namedHistographSummary(doc->model())));
}

// ---- selections

int SaveEditorWindow::selectedUnit() const {
    return currentData(lstUNITS_);
}

void SaveEditorWindow::selectUnit(int index) {
    commitTyped();
    selectData(lstUNITS_, index);
}

int SaveEditorWindow::selectedCity() const {
    return currentData(lstCITY_);
}

void SaveEditorWindow::selectCity(int index) {
    commitTyped();
    selectData(lstCITY_, index);
}

int SaveEditorWindow::selectedPlayer() const {
    return currentData(lstLEAD_);
}

void SaveEditorWindow::selectPlayer(int slot) {
    commitTyped();
    selectData(lstLEAD_, slot);
}

void SaveEditorWindow::showPage(int page) {
    if (page < 0 || page >= PageCount || !tabs_->isTabEnabled(page)) return;
    tabs_->setCurrentIndex(page);
    // The first control of the page takes the keyboard.
    QWidget* w = tabs_->widget(page);
    w->setFocus();
    if (QWidget* next = w->nextInFocusChain(); next && w->isAncestorOf(next)) next->setFocus(Qt::TabFocusReason);
}

void SaveEditorWindow::resetSelections() {
    filling_ = true;
    for (QListWidget* l : {lstUNITS_, lstCITY_, lstLEAD_, picDiplomacyDeal_}) l->setCurrentRow(-1);
    filling_ = false;
    filter_ = {};
    cityFilter_ = {};
    mnuUseFilter_->setChecked(false);
    mode_ = {};
    mapStale_ = true;
}

// ---- filling

void SaveEditorWindow::documentChanged() {
    mapStale_ = true;
    refreshAll();
}

std::vector<int> SaveEditorWindow::usedSlots() const {
    std::vector<int> playerSlots;
    const edit::SaveDocument* doc = saveDocument();
    if (!doc || !doc->model().Tail().playersModelled()) return playerSlots;
    for (int s = 0; s < SAVE_Player::kSlots; ++s)
        if (const SAVE_Player* p = doc->model().Player(s); p && p->used()) playerSlots.push_back(s);
    return playerSlots;
}

// The kinds of deal entries are named in the diplomacy data editor's section: a save keeps its deals
// the same way.
QString SaveEditorWindow::dealKindName(int32_t kind) const {
    const LanguageTable& lang = context().language;
    const int section = lang.FindSubsection(lang.FindSection("CDDDEALITEMS"), QStringLiteral("NAMES"));
    const QString fallback = QStringLiteral("Kind %1").arg(kind);
    if (kind < diplomacy::kFirstDealItemKind || kind > diplomacy::kLastDealItemKind) return fallback;
    return lang.GetString(section, kind - diplomacy::kFirstDealItemKind, fallback, true);
}

QString SaveEditorWindow::playerName(int slot) const {
    const edit::SaveDocument* doc = saveDocument();
    return doc ? fromGameText(codePage_, playerLabel(doc->model(), slot)) : QString();
}

QStringList SaveEditorWindow::ruleNames(SectionId id) const {
    const edit::SaveDocument* doc = saveDocument();
    if (!doc) return {};
    const BicSection* s = doc->model().effectiveSection(id);
    return s ? recordNames(*s, codePage_) : QStringList();
}

void SaveEditorWindow::fillRuleCombo(QComboBox* box, SectionId id, const QString& none) {
    box->clear();
    if (!none.isEmpty()) box->addItem(none, -1);
    const QStringList names = ruleNames(id);
    for (int i = 0; i < names.size(); ++i) box->addItem(names[i].isEmpty() ? QString::number(i) : names[i], i);
}

void SaveEditorWindow::fillPlayerCombo(QComboBox* box, const QString& first) {
    box->clear();
    if (!first.isEmpty()) box->addItem(first, -1);
    for (int s : usedSlots()) box->addItem(QStringLiteral("%1: %2").arg(s).arg(playerName(s)), s);
}

void SaveEditorWindow::fillPlayerList(QListWidget* list, const QString& first) {
    list->clear();
    if (!first.isEmpty()) {
        auto* any = new QListWidgetItem(first, list);
        any->setData(Qt::UserRole, -1);
    }
    for (int s : usedSlots()) {
        auto* item = new QListWidgetItem(QStringLiteral("%1: %2").arg(s).arg(playerName(s)), list);
        item->setData(Qt::UserRole, s);
    }
}

// The filter page's lists, filled when the page is first shown for a save: with hundreds of units
// they cost more than the rest of the window, and most openings never use them. They keep what is
// chosen in them while the save stays.
void SaveEditorWindow::fillFilterLists() {
    const edit::SaveDocument* doc = saveDocument();
    if (filterListsFor_ == doc && filterLEAD_.list->count() > 0) return;
    const QString any = sgeText(kAnyText, "(any)");
    const bool wasFilling = filling_;
    filling_ = true;
    filterListsFor_ = doc;
    fillPlayerList(filterLEAD_.list, any);
    for (auto [fl, id] : {std::pair{&filterRACE_, SectionId::RACE}, std::pair{&filterPRTO_, SectionId::PRTO},
                          std::pair{&filterEXPR_, SectionId::EXPR}}) {
        fl->list->clear();
        auto* a = new QListWidgetItem(any, fl->list);
        a->setData(Qt::UserRole, -1);
        const QStringList names = ruleNames(id);
        for (int i = 0; i < names.size(); ++i) {
            auto* item = new QListWidgetItem(names[i].isEmpty() ? QString::number(i) : names[i], fl->list);
            item->setData(Qt::UserRole, i);
        }
    }
    fillPlayerList(filterLEAD1_.list, any);
    filterUNITS_.list->clear();
    fillFilterCarriers();
    const QStringList buildings = ruleNames(SectionId::BLDG), prototypes = ruleNames(SectionId::PRTO);
    for (FilterList* fl : {&filterPROD_, &filterQUEUE_}) {
        fl->list->clear();
        auto* a = new QListWidgetItem(any, fl->list);
        a->setData(Qt::UserRole, -1);
        for (auto [kind, names] : {std::pair{kBuildBuilding, &buildings}, std::pair{kBuildUnit, &prototypes}})
            for (int i = 0; i < names->size() && i < kProductionKind; ++i) {
                auto* item = new QListWidgetItem((*names)[i].isEmpty() ? QString::number(i) : (*names)[i], fl->list);
                item->setData(Qt::UserRole, kind * kProductionKind + i);
            }
    }
    for (FilterList* fl : {&filterLEAD_, &filterRACE_, &filterPRTO_, &filterEXPR_, &filterUNITS_,
                           &filterLEAD1_, &filterPROD_, &filterQUEUE_})
        fl->list->setCurrentRow(0);
    // A name wider than its column is shown whole when the mouse rests on it.
    for (FilterList* fl : {&filterLEAD_, &filterRACE_, &filterPRTO_, &filterEXPR_, &filterLEAD1_, &filterPROD_,
                           &filterQUEUE_})
        for (int r = 0; r < fl->list->count(); ++r) fl->list->item(r)->setToolTip(fl->list->item(r)->text());
    filling_ = wasFilling;
}

void SaveEditorWindow::fillFilterCarriers() {
    const edit::SaveDocument* doc = saveDocument();
    QListWidget* list = filterUNITS_.list;
    const std::vector<int32_t> chosen = chosenValues(list, kAnyCarrier);
    list->clear();
    auto* any = new QListWidgetItem(sgeText(kAnyText, "(any)"), list);
    any->setData(Qt::UserRole, kAnyCarrier);
    auto* onNoUnit = new QListWidgetItem(sgeText(kOnNoUnitText, "(on no unit)"), list);
    onNoUnit->setData(Qt::UserRole, -1);
    // Only the units that carry others now can be looked for as a carrier.
    if (doc && doc->model().Tail().restRead()) {
        std::set<int32_t> carriers;
        for (const SAVE_Unit& u : doc->model().Rest().Units)
            if (u.LoadedOnUnit >= 0) carriers.insert(u.LoadedOnUnit);
        for (const UnitRow& row : unitListRows(doc->model()))
            if (const int32_t id = doc->model().Rest().Units[size_t(row.index)].ID; carriers.count(id)) {
                auto* item = new QListWidgetItem(fromGameText(codePage_, row.text), list);
                item->setToolTip(item->text());
                item->setData(Qt::UserRole, id);
            }
    }
    for (int r = 0; r < list->count(); ++r)
        if (std::binary_search(chosen.begin(), chosen.end(), list->item(r)->data(Qt::UserRole).toInt()))
            list->item(r)->setSelected(true);
    if (list->selectedItems().isEmpty()) list->setCurrentRow(0);
}

void SaveEditorWindow::fillCarriers() {
    const edit::SaveDocument* doc = saveDocument();
    const QVariant now = lstBatchLoaded_->currentData();
    QSignalBlocker quiet(lstBatchLoaded_);
    lstBatchLoaded_->clear();
    lstBatchLoaded_->addItem(sgeText(kUnchangedText, "(unchanged)"), kAnyCarrier);
    lstBatchLoaded_->addItem(sgeText(kOnNoUnitText, "(on no unit)"), -1);
    if (doc && doc->model().Tail().restRead())
        for (const UnitRow& row : unitListRows(doc->model()))
            lstBatchLoaded_->addItem(fromGameText(codePage_, row.text),
                                     doc->model().Rest().Units[size_t(row.index)].ID);
    const int i = now.isValid() ? lstBatchLoaded_->findData(now) : -1;
    lstBatchLoaded_->setCurrentIndex(i < 0 ? 0 : i);
}

void SaveEditorWindow::updateTitle() {
    if (baseTitle_.isEmpty() || !windowTitle().startsWith(baseTitle_)) baseTitle_ = windowTitle().section(" - ", 0, 1);
    const edit::SaveDocument* doc = saveDocument();
    setWindowTitle(doc ? baseTitle_ + " - " + pathText(doc->path().filename()) + (doc->isDirty() ? " *" : "")
                       : baseTitle_);
}

void SaveEditorWindow::refreshAll() {
    const edit::SaveDocument* doc = saveDocument();
    filling_ = true;
    const int unitOwner = comboChoice(lstUnitsections_).value_or(-1);
    const int cityNow = selectedCity(), playerNow = selectedPlayer();
    const int diploA = comboChoice(lstDiploA_).value_or(-1), diploB = comboChoice(lstDiploB_).value_or(-1);
    const int mapPlayer = comboChoice(lstMapPlayer_).value_or(-1);

    const QString any = sgeText(kAnyText, "(any)");
    const QString unchanged = sgeText(kUnchangedText, "(unchanged)");
    fillPlayerCombo(lstUnitsections_, any);
    setCurrentData(lstUnitsections_, unitOwner);
    fillPlayerCombo(lstUnitOwner_);
    fillPlayerCombo(lstCityOwner_);
    fillRuleCombo(lstPRTO_, SectionId::PRTO);
    fillRuleCombo(lstEXPR_, SectionId::EXPR);
    fillRuleCombo(lstRACE_, SectionId::RACE);
    fillRuleCombo(lstDIFF_, SectionId::DIFF);
    fillRuleCombo(lstERAS_, SectionId::ERAS);
    fillRuleCombo(lstGOVT_, SectionId::GOVT);
    fillRuleCombo(lstCivTech_, SectionId::TECH, sgeText(kNoneText, "(none)"));
    fillPlayerCombo(lstBatchLEAD_, unchanged);
    fillRuleCombo(lstBatchRACE_, SectionId::RACE, unchanged);
    fillRuleCombo(lstBatchPRTO_, SectionId::PRTO, unchanged);
    fillRuleCombo(lstBatchEXPR_, SectionId::EXPR, unchanged);
    // The batch page's carriers and the filter's lists are filled when their page is shown.
    if (mode_.batch) fillCarriers();
    if (mode_.filter) fillFilterLists();
    fillPlayerCombo(lstDiploA_);
    fillPlayerCombo(lstDiploB_);
    setCurrentData(lstDiploA_, diploA);
    setCurrentData(lstDiploB_, diploB);
    if (lstDiploA_->currentIndex() < 0 && lstDiploA_->count() > 1) lstDiploA_->setCurrentIndex(1);
    if (lstDiploB_->currentIndex() < 0 && lstDiploB_->count() > 2) lstDiploB_->setCurrentIndex(2);
    const int combineWith = comboChoice(lstCombineWith_).value_or(-1);
    fillPlayerCombo(lstCombineWith_, sgeText(kEveryPlayerText, "(every player)"));
    setCurrentData(lstCombineWith_, combineWith);
    if (lstCombineWith_->currentIndex() < 0) lstCombineWith_->setCurrentIndex(0);
    fillPlayerCombo(lstMapPlayer_, sgeText(kWholeMapText, "(the whole map)"));
    setCurrentData(lstMapPlayer_, mapPlayer);
    if (lstMapPlayer_->currentIndex() < 0) lstMapPlayer_->setCurrentIndex(0);

    fillPlayerList(lstLEAD_, {});
    selectData(lstLEAD_, playerNow);
    if (lstLEAD_->currentRow() < 0 && lstLEAD_->count() > 1) lstLEAD_->setCurrentRow(1);
    filling_ = false;

    refreshUnitList();
    refreshCityList();
    if (cityNow >= 0) selectCity(cityNow);
    if (lstCITY_->currentRow() < 0 && lstCITY_->count() > 0) lstCITY_->setCurrentRow(0);
    showCity();
    showPlayer();
    showDiplomacy();
    showGame();
    showHistory();
    if (tabs_->currentIndex() == MapPage) showMap();
    updateTitle();
    // The rules a save has decide what its pages offer.
    setFilterMode(mode_.filter);
}

void SaveEditorWindow::refreshUnitList() {
    const edit::SaveDocument* doc = saveDocument();
    const int now = selectedUnit();
    filling_ = true;
    lstUNITS_->clear();
    if (doc && doc->model().Tail().restRead()) {
        UnitFilter f = filterInUse() ? filter_ : UnitFilter{};
        // The owner list narrows the list further.
        if (const auto owner = comboChoice(lstUnitsections_)) {
            if (f.OwnerID.isAny() || f.OwnerID.accepts(*owner))
                f.OwnerID = Criterion::one(*owner);
            else
                f.OwnerID = Criterion::of({-3});  // no slot: nothing passes
        }
        for (const UnitRow& row : unitListRows(doc->model(), f)) {
            auto* item = new QListWidgetItem(fromGameText(codePage_, row.text), lstUNITS_);
            item->setData(Qt::UserRole, row.index);
        }
    }
    selectData(lstUNITS_, now);
    if (lstUNITS_->currentRow() < 0 && lstUNITS_->count() > 0) lstUNITS_->setCurrentRow(0);
    filling_ = false;
    showUnit();
}

void SaveEditorWindow::showUnit() {
    edit::SaveDocument* doc = saveDocument();
    const int u = selectedUnit();
    filling_ = true;
    const bool has = doc && u >= 0;
    enableOrBlank(has, {txtX_, txtY_, lstUnitOwner_, lstPRTO_, lstEXPR_, txtDamage_,
                                                      txtMovements_, txtAttack_, txtDefense_, txtMoves_, txtBombard_});
    lstInCity_->clear();
    lblUnitFlags_->clear();
    if (has) {
        const SAVE_Unit& unit = doc->model().Unit(u);
        txtX_->setValue(unit.X);
        txtY_->setValue(unit.Y);
        setCurrentData(lstUnitOwner_, unit.OwnerID);
        setCurrentData(lstPRTO_, unit.PrototypeID);
        setCurrentData(lstEXPR_, unit.ExperienceID);
        txtDamage_->setValue(unit.Damage);
        txtMovements_->setValue(unit.movesused);
        QStringList flags;
        for (int bit = 0; bit < 32; ++bit)
            if (uint32_t(unit.Flags1) >> bit & 1u) flags << QString::fromStdString(sge::unitFlagName(bit));
        lblUnitFlags_->setText(flags.isEmpty() ? sgeText(kNoneText, "(none)") : flags.join(", "));
        const auto& rest = doc->model().Rest();
        for (size_t c = 0; c < rest.Cities.size(); ++c)
            if (rest.Cities[c].X() == unit.X && rest.Cities[c].Y() == unit.Y)
                lstInCity_->addItem(fromGameText(codePage_, cityLabel(doc->model(), int32_t(c))));
        for (size_t o = 0; o < rest.Units.size(); ++o)
            if (int(o) != u && rest.Units[o].X == unit.X && rest.Units[o].Y == unit.Y)
                lstInCity_->addItem(fromGameText(codePage_, unitRowText(doc->model(), int32_t(o))));
        // The unit type's values of the save's own rules.
        std::vector<Field> type;
        try {
            if (sge::hasOwnRulesSection(doc->model(), "PRTO")) {
                BicSection* prto = doc->model().BICRules().section(SectionId::PRTO);
                for (const RecordField& f : sectionRecordFields(*prto, unit.PrototypeID, doc->model().BICRules().formatVersion())) {
                    for (auto [name, box] : {std::pair{"attack", txtAttack_}, std::pair{"Defense", txtDefense_},
                                             std::pair{"moves", txtMoves_},
                                             std::pair{"BombardStrenght", txtBombard_}})
                        if (f.name == name) box->setValue(f.number());
                }
            }
        } catch (const std::exception&) {
        }
    }
    filling_ = false;
}

void SaveEditorWindow::refreshCityList() {
    const edit::SaveDocument* doc = saveDocument();
    const int now = selectedCity();
    filling_ = true;
    lstCITY_->clear();
    if (doc && doc->model().Tail().restRead()) {
        // With the filter in use, the cities it selects.
        for (int32_t c : selectCities(doc->model(), filterInUse() ? cityFilter_ : CityFilter{})) {
            auto* item = new QListWidgetItem(
                QStringLiteral("%1: %2").arg(c).arg(fromGameText(codePage_, cityLabel(doc->model(), c))), lstCITY_);
            item->setData(Qt::UserRole, int(c));
        }
    }
    selectData(lstCITY_, now);
    filling_ = false;
}

void SaveEditorWindow::showCity() {
    edit::SaveDocument* doc = saveDocument();
    const int c = selectedCity();
    filling_ = true;
    const bool has = doc && c >= 0;
    lstCITYBLDG_->clear();
    lblFounded_->clear();
    lstQueue_->clear();
    lstCitizen_->clear();
    txtCityName_->clear();
    if (has) {
        SaveFile& save = doc->model();
        const SAVE_City& city = save.City(c);
        txtCityName_->setText(fromGameText(codePage_, city.Name()));
        setCurrentData(lstCityOwner_, city.Owner());
        txtCITYX_->setValue(city.X());
        txtCITYY_->setValue(city.Y());
        txtFounded_->setValue(city.Founded());
        lblFounded_->setText(QString::fromStdString(sge::foundedText(save, c)));
        txtFood_->setValue(city.Food());
        txtShields_->setValue(city.Shields());
        txtPollution_->setValue(city.Part1.Pollution);
        const bool unit = city.BuildType() == kBuildUnit;
        optBuildUnit_->setChecked(unit);
        optBuildBuilding_->setChecked(!unit);
        fillRuleCombo(lstBLDG_, unit ? SectionId::PRTO : SectionId::BLDG);
        setCurrentData(lstBLDG_, city.BuildID());
        const QStringList buildings = ruleNames(SectionId::BLDG);
        const QStringList units = ruleNames(SectionId::PRTO);
        for (int b = 0; b < buildings.size(); ++b)
            if (city.BuildingBuilt.Bit(b)) {
                auto* item = new QListWidgetItem(buildings[b], lstCITYBLDG_);
                item->setData(Qt::UserRole, b);
            }
        for (int q = 0; q < city.QueuesUsed() && q < int(city.Part5.QueueBuildID.size()); ++q) {
            const int id = city.Part5.QueueBuildID[size_t(q)];
            const bool queuedUnit = city.Part5.QueueBuildType[size_t(q)] == kBuildUnit;
            const QStringList& names = queuedUnit ? units : buildings;
            lstQueue_->addItem(id >= 0 && id < names.size() ? names[id] : QString::number(id));
        }
        const QStringList races = ruleNames(SectionId::RACE);
        for (int z = 0; z < city.Citizens.Count(); ++z) {
            const auto& ctzn = city.Citizens.Citizens[size_t(z)];
            const QString nation = ctzn.Nationality >= 0 && ctzn.Nationality < races.size()
                                       ? races[ctzn.Nationality]
                                       : QString::number(ctzn.Nationality);
            lstCitizen_->addItem(sgeText(kCitizenText, "Citizen %1 (%2), born %3")
                                     .replace("%1", QString::number(z + 1))
                                     .replace("%2", nation)
                                     .replace("%3", QString::number(ctzn.BirthDate)));
        }
    }
    enableOrBlank(has, {txtCityName_, lstCityOwner_, txtCITYX_, txtCITYY_, txtFounded_,
                                                      txtFood_, txtShields_, txtPollution_, lstBLDG_});
    filling_ = false;
    showCityBuilding();
}

void SaveEditorWindow::showCityBuilding() {
    edit::SaveDocument* doc = saveDocument();
    const int c = selectedCity(), b = currentData(lstCITYBLDG_);
    filling_ = true;
    const bool has = doc && c >= 0 && b >= 0 && b < doc->model().City(c).BuildingInformation.Count();
    enableOrBlank(has, {txtImprovementYear_, txtImprovementCulture_});
    if (has) {
        const auto& info = doc->model().City(c).BuildingInformation;
        txtImprovementYear_->setValue(info.YearBuilt(b));
        txtImprovementCulture_->setValue(info.Culture(b));
    }
    filling_ = false;
}

void SaveEditorWindow::showPlayer() {
    edit::SaveDocument* doc = saveDocument();
    const int p = selectedPlayer();
    filling_ = true;
    const SAVE_Player* player = doc && p >= 0 ? doc->model().Player(p) : nullptr;
    lstTECH_->clear();
    if (player) {
        txtLEADName_->setText(fromGameText(codePage_, player->Name.StringValue()));
        txtLEADLeaderName_->setText(fromGameText(codePage_, player->LeaderName.StringValue()));
        txtLEADLeaderTitle_->setText(fromGameText(codePage_, player->LeaderTitle.StringValue()));
        txtLEADAdjective_->setText(fromGameText(codePage_, player->Adjective.StringValue()));
        txtLEADNoun_->setText(fromGameText(codePage_, player->Noun.StringValue()));
        // An empty name is the civilization's: shown greyed in the field.
        for (auto [field, kind] : {std::pair{txtLEADName_, 0}, std::pair{txtLEADNoun_, 1},
                                   std::pair{txtLEADAdjective_, 2}, std::pair{txtLEADLeaderTitle_, 3},
                                   std::pair{txtLEADLeaderName_, 4}}) {
            QString name;
            try {
                name = fromGameText(codePage_, player->GetName(kind));
            } catch (const std::exception&) {
            }
            field->setPlaceholderText(name);
        }
        optMale_->setChecked(player->Gender == 0);
        optFemale_->setChecked(player->Gender != 0);
        setCurrentData(lstRACE_, player->RaceID);
        setCurrentData(lstDIFF_, player->Difficulty);
        setCurrentData(lstERAS_, player->Era);
        setCurrentData(lstGOVT_, player->Government);
        setCurrentData(lstCivTech_, player->Researching);
        txtTurnsAnarchy_->setValue(player->TurnsAnarchy);
        txtGold_->setValue(player->Gold());
        txtLEADBeakers_->setValue(player->Beakers);
        txtLEADTurnsResearched_->setValue(player->TurnsResearched);
        txtGAEnd_->setValue(player->GoldenAgeEndTurn);
        const QStringList techs = ruleNames(SectionId::TECH);
        const auto& known = doc->model().Game().KnownTech;
        for (int t = 0; t < techs.size() && t < int(known.size()); ++t) {
            auto* item = new QListWidgetItem(techs[t], lstTECH_);
            item->setData(Qt::UserRole, t);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(SAVE_GAME::maskBit(known[size_t(t)], p) ? Qt::Checked : Qt::Unchecked);
        }
    }
    enableOrBlank(player != nullptr, {
             txtLEADName_, txtLEADLeaderName_, txtLEADLeaderTitle_, txtLEADAdjective_, txtLEADNoun_, optMale_,
             optFemale_, lstRACE_, lstDIFF_, lstERAS_, lstGOVT_, lstCivTech_, txtTurnsAnarchy_, txtGold_,
             txtLEADBeakers_, txtLEADTurnsResearched_, txtGAEnd_, lstTECH_});
    filling_ = false;
}

void SaveEditorWindow::showDiplomacy() {
    edit::SaveDocument* doc = saveDocument();
    const int a = comboChoice(lstDiploA_).value_or(-1), b = comboChoice(lstDiploB_).value_or(-1);
    filling_ = true;
    const SAVE_Player* pa = doc && a >= 0 ? doc->model().Player(a) : nullptr;
    const bool has = pa && b >= 0 && b < SAVE_Player::kSlots;
    enableOrBlank(has, {chkContact_, chkEmbassy_, chkSpy_, chkWar_, txtRefuseContact_,
                                                      txtWW_, picDiplomacyDeal_});
    picDiplomacyDeal_->clear();
    if (has) {
        chkContact_->setChecked(pa->Contact[size_t(b)] != 0);
        chkEmbassy_->setChecked(pa->Embassy[size_t(b)] != 0);
        chkSpy_->setChecked(pa->Spy[size_t(b)] != 0);
        chkWar_->setChecked(pa->WarStatus[size_t(b)] != 0);
        txtRefuseContact_->setValue(pa->RefuseContact[size_t(b)]);
        txtWW_->setValue(pa->WarWeariness[size_t(b)]);
        const SAVE_Player_Diplomacy& deals = pa->Deals[size_t(b)];
        for (int e = 0; e < deals.NumberOfEntries(); ++e) {
            const auto d = sge::dealLine(doc->model(), a, b, e);
            if (!d) continue;
            QString line = sgeText(kDealText, "%1: %2 with %3, %4, %5")
                               .replace("%1", QString::number(e))
                               .replace("%2", dealKindName(d->kind))
                               .replace("%3", fromGameText(codePage_, d->party))
                               .replace("%4", QString::number(d->data1))
                               .replace("%5", QString::number(d->data2));
            if (!d->endDate.empty())
                line += ' ' + sgeText(kDealEndText, "(ends %1)").replace("%1", QString::fromStdString(d->endDate));
            picDiplomacyDeal_->addItem(line);
        }
    }
    if (doc) {
        SaveFile* save = &doc->model();
        picDiplomacy_->setRelations(
            usedSlots(),
            [save](int x, int y) {
                const SAVE_Player* p = save->Player(x);
                if (!p) return RelationsChart::None;
                if (p->WarStatus[size_t(y)]) return RelationsChart::War;
                if (p->Embassy[size_t(y)]) return RelationsChart::Embassy;
                if (p->Contact[size_t(y)]) return RelationsChart::Contact;
                return RelationsChart::None;
            },
            a, b);
    } else {
        picDiplomacy_->setRelations({}, {}, -1, -1);
    }
    filling_ = false;
    showDeal();
}

void SaveEditorWindow::showDeal() {
    edit::SaveDocument* doc = saveDocument();
    const int a = comboChoice(lstDiploA_).value_or(-1), b = comboChoice(lstDiploB_).value_or(-1);
    const int e = picDiplomacyDeal_->currentRow();
    const SAVE_Player* pa = doc && a >= 0 ? doc->model().Player(a) : nullptr;
    if (!pa || b < 0 || e < 0 || e >= pa->Deals[size_t(b)].NumberOfEntries()) return;
    const auto& d = pa->Deals[size_t(b)].Entry(e);
    txtDealType_->setValue(d.EntryType);
    txtDealData1_->setValue(d.Data1);
    txtDealData2_->setValue(d.Data2);
}

void SaveEditorWindow::showGame() {
    edit::SaveDocument* doc = saveDocument();
    filling_ = true;
    chkRule_->clear();
    chkExtRule_->clear();
    lblEndTurn_->clear();
    lblYearNow_->clear();
    if (doc) {
        SaveFile& save = doc->model();
        const bool base = save.MajorVersion() < 18;
        txtStartYear_->setEnabled(base);
        txtEndYear_->setEnabled(base);
        if (base && save.Tail().restRead()) {
            txtStartYear_->setValue(save.StartYear());
            txtEndYear_->setValue(save.EndYear());
        }
        txtEndTurn_->setValue(save.Game().TurnLimit);
        txtYear_->setValue(save.Game().GameYear);
        lblYearNow_->setText(QString::fromStdString(sge::yearNowText(save)));
        txtVPLimit_->setValue(save.Game().VictoryPointLimit);
        int32_t best = 0;
        for (int s : usedSlots()) best = std::max(best, save.Player(s)->VictoryPointTotal);
        lblVPEstimation_->setText(QString::number(best));
        // The date of the last turn in the game's time scale.
        const TimeScale scale = scenarioTimeScale(save.BICRules(), save.DefaultBICRules().get());
        lblEndTurn_->setText(QString::fromStdString(dateText(scale.dateOfTurn(save.Game().TurnLimit))));
        for (int bit = 0; bit < 32; ++bit) {
            auto* item =
                new QListWidgetItem(sgeText(kRuleBitText, "%1").replace("%1", QString::fromStdString(sge::ruleBitName(bit))),
                                    bit < 16 ? chkRule_ : chkExtRule_);
            item->setData(Qt::UserRole, bit);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(save.Game().getRuleBit(bit) ? Qt::Checked : Qt::Unchecked);
        }
    }
    enableOrBlank(doc != nullptr, {txtEndTurn_, txtYear_, txtVPLimit_, chkRule_, chkExtRule_});
    if (!doc) {
        enableOrBlank(false, {txtStartYear_, txtEndYear_});
        lblVPEstimation_->clear();
    }
    filling_ = false;
}

void SaveEditorWindow::showMap() {
    edit::SaveDocument* doc = saveDocument();
    mapStale_ = false;
    if (!doc) {
        map_->clearMap();
        txtMapSummary_->clear();
        return;
    }
    try {
        map_->showSave(doc->model(), comboChoice(lstMapPlayer_).value_or(-1), codePage_);
    } catch (const std::exception& e) {
        map_->clearMap();
        lblMapTile_->setText(QString::fromStdString(e.what()));
    }
    const LanguageTable& lang = context().language;
    const int section = lang.FindSection("MAPSUMMARY");
    const mapconvert::SummaryTexts fallback = mapconvert::defaultSummaryTexts();
    const auto entry = [&](int n, const std::string& f) {
        return lang.GetString(section, n, QString::fromStdString(f), true).replace("\\n", "\n").toStdString();
    };
    // A list entry is one line, whether or not the language file's text keeps its line break.
    const auto line = [](std::string t) {
        if (t.empty() || t.back() != '\n') t += '\n';
        return t;
    };
    const mapconvert::SummaryTexts texts{entry(0, fallback.summary), line(entry(1, fallback.resource)),
                                         line(entry(2, fallback.terrain))};
    try {
        mapconvert::MapSummary summary = saveMapSummary(doc->model());
        // The names are the rules' bytes in the game's code page; the texts around them are UTF-8.
        summary.worldSize = codePage_.toUtf8(summary.worldSize);
        for (auto* list : {&summary.resources, &summary.terrains})
            for (auto& [name, tiles] : *list) name = codePage_.toUtf8(name);
        txtMapSummary_->setPlainText(QString::fromStdString(mapconvert::summaryText(summary, texts)));
    } catch (const std::exception& e) {
        txtMapSummary_->setPlainText(QString::fromStdString(e.what()));
    }
}

void SaveEditorWindow::showHistory() {
    edit::SaveDocument* doc = saveDocument();
    if (!doc || !doc->model().Tail().restRead()) {
        chart_->setSeries({}, {});
        txtHistograph_->clear();
        return;
    }
    const auto mode = sge::HistographMode(lstHistographMode_->currentData().toInt());
    std::vector<sge::HistographSeries> series = sge::histographSeries(doc->model().Histograph(), mode);
    std::vector<QString> names;
    for (const auto& s : series) names.push_back(QStringLiteral("%1: %2").arg(s.slot).arg(playerName(s.slot)));
    chart_->setSeries(std::move(series), std::move(names));
    updateHistograph();
}

}  // namespace vorn::saveeditor
