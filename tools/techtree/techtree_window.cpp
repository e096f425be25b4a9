/*
 * Edits a scenario's technology tree on a copy of the game's science screen. SciencePage draws one
 * era's technology boxes over that era's background, or over a fallback, and turns mouse and key
 * input into signals (moved, prerequisiteDragged, menuWanted, eraWanted) without touching the
 * scenario itself. TechTreeWindow connects those signals to moveTechnology, addPrerequisite and
 * setPrerequisites, applies the commands they return to the shared ScenarioDocument, and redraws
 * the page through showEra. Backgrounds and sheets are loaded again only when the document
 * changes, tracked through graphicsFor_, and are dropped when the window closes for good.
 * PrerequisitesDialog offers four combo boxes and hands back the chosen numbers.
 */
#include "tools/techtree/techtree_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <map>
#include <set>

#include "app/lang/language.h"
#include "app/platform/registry.h"
#include "app/platform/settings.h"
#include "app/widgets/file_dialogs.h"
#include "app/widgets/pcx_view.h"
#include "app/widgets/text_codec.h"
#include "app/widgets/tool_files.h"
#include "core/vorn/pcx.h"
#include "gamepaths/game_paths.h"
#include "ops/copy/game_files.h"
#include "scenario/scenario_files.h"

namespace vorn::techtree {

namespace fs = std::filesystem;

namespace {

// The place of an era arrow, used both to draw it and to test clicks on it; both arrows share the
// navigation row's top and size.
QRect arrowRect(bool next) {
    return {next ? kNextArrowX : kPreviousArrowX, kNavigationTop, kArrowWidth, kArrowHeight};
}

// Backgrounds already reported missing in this session: each is told once, all of one load together.
std::set<std::string>& toldMissing() {
    // A function-local static shared by every tech tree window in the process, so a background
    // reported once is not reported again, even after another scenario is loaded.
    static std::set<std::string> told;
    return told;
}

// The science screen's own backgrounds, for a language file that does not name them.
constexpr const char* kBackgrounds[kEraPages] = {"science_ancient.pcx", "science_middle.pcx",
                                                 "science_industrial.pcx", "science_modern.pcx"};

// The game's see-through magenta made transparent.
QImage withMagentaClear(QImage image) {
    // Only a palette image can be changed through its colour table, so any other format comes back
    // unchanged with its magenta still showing. Changing the table makes every pixel of a magenta
    // entry transparent at once.
    if (image.format() != QImage::Format_Indexed8) return image;
    QList<QRgb> colours = image.colorTable();
    for (QRgb& c : colours)
        if (qRed(c) == 255 && qGreen(c) == 0 && qBlue(c) == 255) c = qRgba(0, 0, 0, 0);
    image.setColorTable(colours);
    return image;
}

// Turns a sheet cell into the source rectangle that drawImage takes.
QRect cellRect(const SheetCell& c) {
    return {c.x, c.y, c.width, c.height};
}

// Entries of "TECHTREESTRINGS".
constexpr int kSheetMismatch = 0;
// These are entry numbers within that section; treeText and loadSheets fall back to built-in
// English when an entry comes back empty.
constexpr int kPrerequisitesEntry = 1;
constexpr int kPrerequisitesTitle = 2;
constexpr int kNoPrerequisite = 3;

}  // namespace

// The fixed size equals the game screen, so the X and Y in a technology's record are widget pixels
// one to one. Strong focus lets the arrow, Tab and Page keys reach the page. Without mouse
// tracking, move events arrive only while a button is held, which is the only time a drag or a
// link is live.
SciencePage::SciencePage(QWidget* parent) : QWidget(parent) {
    setObjectName("picScience");
    setFixedSize(kScreenWidth, kScreenHeight);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
}

// A selection or a drag survives only when its technology also has a box on the new page;
// otherwise it is reset to -1, so switching era drops the highlight.
void SciencePage::setPage(int era, std::vector<TechBox> boxes, const QImage& background,
                          const CodePage& codePage) {
    era_ = era;
    boxes_ = std::move(boxes);
    background_ = background;
    codePage_ = codePage;
    if (!box(selected_)) selected_ = -1;
    if (!box(dragged_)) dragged_ = -1;
    update();
}

// Any of the three may be null; paintEvent then draws that part itself.
void SciencePage::setSheets(const QImage& boxes, const QImage& navigation, const QImage& plainBackground) {
    boxSheet_ = boxes;
    navigationSheet_ = navigation;
    plainBackground_ = plainBackground;
    update();
}

// Linear search over the page's boxes. It returns null when the technology has no box on this
// page, so callers use it both to test membership and to find the place.
const TechBox* SciencePage::box(int32_t tech) const {
    for (const TechBox& b : boxes_)
        if (b.tech == tech) return &b;
    return nullptr;
}

// Asking for a technology that is not on this page clears the selection.
void SciencePage::select(int32_t tech) {
    selected_ = box(tech) ? tech : -1;
    update();
}

// Background in order: the era's own picture unless Clear background is on, then the plain
// foreign.pcx, then a flat brown fill. After that come the lines, the link being dragged, the
// boxes and the era arrows, so boxes cover the ends of the lines.
void SciencePage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!clearBackground && !background_.isNull())
        p.drawImage(QRect(0, 0, kScreenWidth, kScreenHeight), background_);
    else if (!plainBackground_.isNull())
        p.drawImage(QRect(0, 0, kScreenWidth, kScreenHeight), plainBackground_);
    else
        p.fillRect(rect(), QColor(58, 44, 30));
    // Antialiasing is off in simple drawing.
    p.setRenderHint(QPainter::Antialiasing, !simple);

    // While it is being dragged, a box is drawn at the mouse rather than at its record's place,
    // and its lines follow it because they also go through placeOf.
    const auto placeOf = [this](const TechBox& b) { return b.tech == dragged_ ? dragAt_ : QPoint(b.x, b.y); };
    // The game's backgrounds have the arrows drawn in; without one they are drawn here.
    const bool ownArrows = !clearBackground && !background_.isNull();
    // With Clear background on, ownArrows is false, so lines are always drawn; with a game
    // background, only when Draw lines is checked.
    if (drawLines || !ownArrows) {
        // From the right edge of a prerequisite to the left edge of what it leads to, on this page.
        p.setPen(QPen(QColor(240, 220, 160), 2));
        // A prerequisite with no box on this page, for instance one of another era, draws no line.
        for (const TechBox& b : boxes_)
            for (int32_t pre : b.prerequisites)
                if (const TechBox* from = box(pre)) {
                    // Middle of the right edge to middle of the left edge: a prerequisite at (100,
                    // 200) starts at (250, 225), and a technology at (400, 300) ends at (400,
                    // 325).
                    const QPoint a = placeOf(*from) + QPoint(kBoxWidth, kBoxHeight / 2);
                    const QPoint z = placeOf(b) + QPoint(0, kBoxHeight / 2);
                    p.drawLine(a, z);
                    // Three points with the tip at z, filled as a polygon in the line's colour.
                    const auto head = arrowHead(a.x(), a.y(), z.x(), z.y());
                    QPolygonF tip;
                    for (const auto& [x, y] : head) tip << QPointF(x, y);
                    p.setBrush(QColor(240, 220, 160));
                    p.drawPolygon(tip);
                }
        // Cleared so that the outlines drawn later for the boxes stay unfilled.
        p.setBrush(Qt::NoBrush);
    }
    // The rubber band of a Ctrl-drag runs from the source box's recorded place to the mouse.
    if (const TechBox* from = box(linkFrom_)) {
        p.setPen(QPen(QColor(255, 230, 90), 2, Qt::DashLine));
        p.drawLine(QPoint(from->x, from->y) + QPoint(kBoxWidth, kBoxHeight / 2), linkTo_);
    }
    for (const TechBox& b : boxes_) {
        const QRect r(placeOf(b), QSize(kBoxWidth, kBoxHeight));
        // A box counts as chosen while it is selected and also while it is being dragged.
        const bool chosen = b.tech == selected_ || b.tech == dragged_;
        // The sheet is used only outside simple drawing, and only when loadSheets accepted its
        // size.
        const bool fromSheet = !simple && !boxSheet_.isNull();
        if (fromSheet) {
            // The chosen box as the one being researched, the others as ones that can be.
            p.drawImage(r, boxSheet_, cellRect(boxCell(chosen ? BoxLook::Researching : BoxLook::Available)));
        } else if (simple) {
            p.fillRect(r, QColor(80, 120, 180));
        } else {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, QColor(110, 150, 205));
            g.setColorAt(1, QColor(55, 85, 140));
            QPainterPath path;
            path.addRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
            p.fillPath(path, g);
        }
        // The sheet's box has its own edge.
        if (chosen || !fromSheet) {
            // The chosen box gets a 3-pixel yellow edge; the others, drawn by hand, get a thin
            // dark one.
            p.setPen(QPen(chosen ? QColor(255, 230, 90) : QColor(20, 20, 30), chosen ? 3 : 1));
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
        p.setPen(Qt::white);
        // The name is inset 6 pixels at the sides, wrapped, and converted from the scenario's code
        // page.
        p.drawText(r.adjusted(6, 2, -6, -2), Qt::AlignCenter | Qt::TextWordWrap,
                   fromGameText(codePage_, b.name));
    }
    // The arrows to the neighbouring eras.
    if (!navigationSheet_.isNull()) {
        // The first era has no back arrow and the last no forward arrow. The return skips the
        // hand-drawn triangles below.
        if (era_ > 0) p.drawImage(arrowRect(false), navigationSheet_, cellRect(arrowCell(false)));
        if (era_ < kEraPages - 1) p.drawImage(arrowRect(true), navigationSheet_, cellRect(arrowCell(true)));
        return;
    }
    p.setPen(QPen(QColor(60, 40, 10), 2));
    p.setBrush(QColor(230, 200, 90));
    // The fallback arrows are triangles whose point lies at the outer middle of their rectangle.
    if (era_ > 0) {
        const QRect a = arrowRect(false);
        p.drawPolygon(QPolygon({QPoint(a.left(), a.center().y()), a.topRight(), a.bottomRight()}));
    }
    if (era_ < kEraPages - 1) {
        const QRect a = arrowRect(true);
        p.drawPolygon(QPolygon({QPoint(a.right(), a.center().y()), a.topLeft(), a.bottomLeft()}));
    }
}

// Only the left button acts. Ctrl+click starts a prerequisite link from the box under the mouse; a
// plain click selects it and starts a drag.
void SciencePage::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    // The first box in page order that holds the point takes the click.
    for (const TechBox& b : boxes_)
        if (b.contains(at.x(), at.y())) {
            if (event->modifiers() & Qt::ControlModifier) {
                linkFrom_ = selected_ = b.tech;
                linkTo_ = at;
                update();
                return;
            }
            dragged_ = selected_ = b.tech;
            // grip_ keeps where the box was grabbed, so the box does not jump: a click at (130,
            // 220) on a box at (100, 200) gives a grip of (30, 20).
            grip_ = at - QPoint(b.x, b.y);
            dragAt_ = QPoint(b.x, b.y);
            update();
            return;
        }
    // Checked only when no box was hit. An arrow that is not drawn, at either end of the eras,
    // does not react either.
    if (arrowRect(false).contains(at) && era_ > 0) emit eraWanted(era_ - 1);
    if (arrowRect(true).contains(at) && era_ < kEraPages - 1) emit eraWanted(era_ + 1);
}

void SciencePage::mouseMoveEvent(QMouseEvent* event) {
    // A link being drawn takes precedence over a drag.
    if (linkFrom_ >= 0) {
        linkTo_ = event->position().toPoint();
        update();
        return;
    }
    if (dragged_ < 0) return;
    dragAt_ = event->position().toPoint() - grip_;
    update();
}

void SciencePage::mouseReleaseEvent(QMouseEvent* event) {
    // linkFrom_ is cleared before the signal goes out, so the repaint no longer shows the rubber
    // band. A drop on another box asks for the source to become that box's prerequisite; a drop on
    // the same box or on empty space does nothing.
    if (event->button() == Qt::LeftButton && linkFrom_ >= 0) {
        const int32_t from = linkFrom_;
        const QPoint at = event->position().toPoint();
        linkFrom_ = -1;
        update();
        for (const TechBox& b : boxes_)
            if (b.contains(at.x(), at.y()) && b.tech != from) {
                emit prerequisiteDragged(from, b.tech);
                break;
            }
        return;
    }
    // A release without a drag in progress, or of another button, is ignored.
    if (event->button() != Qt::LeftButton || dragged_ < 0) return;
    const int32_t tech = dragged_;
    dragAt_ = event->position().toPoint() - grip_;
    dragged_ = -1;
    update();
    // The unsnapped top-left corner is sent even when the box did not move; moveTechnology snaps
    // it, refuses it, or returns null for no change. Clearing dragged_ beforehand makes the page
    // draw the record's place again until the window redraws.
    emit moved(tech, {dragAt_.x(), dragAt_.y()});
}

void SciencePage::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint at = event->pos();
    int32_t tech = -1;
    // A mouse request selects the last box that holds the point, and opens nothing over empty
    // space. A keyboard request uses the current selection and opens the menu at the middle of its
    // box.
    if (event->reason() == QContextMenuEvent::Mouse) {
        for (const TechBox& b : boxes_)
            if (b.contains(at.x(), at.y())) tech = b.tech;
        if (tech >= 0) select(tech);
    } else {
        tech = selected_;
    }
    if (const TechBox* b = box(tech)) {
        const QPoint place = event->reason() == QContextMenuEvent::Mouse
                                 ? at
                                 : QPoint(b->x + kBoxWidth / 2, b->y + kBoxHeight / 2);
        emit menuWanted(tech, mapToGlobal(place));
    }
}

// Tab is caught here because QWidget::event would otherwise use it to move focus before
// keyPressEvent sees it.
bool SciencePage::event(QEvent* event) {
    // Tab walks the boxes of the page rather than the window's controls.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !boxes_.empty()) {
            const bool back = key->key() == Qt::Key_Backtab;
            size_t at = 0;
            // Steps with wraparound: with five boxes, Tab from the last goes to the first, and
            // Backtab from the first goes to the last.
            for (size_t i = 0; i < boxes_.size(); ++i)
                if (boxes_[i].tech == selected_)
                    at = back ? (i + boxes_.size() - 1) % boxes_.size() : (i + 1) % boxes_.size();
            // With nothing selected, Tab starts at the first box and Backtab at the last.
            if (selected_ < 0) at = back ? boxes_.size() - 1 : 0;
            select(boxes_[at].tech);
            return true;
        }
    }
    return QWidget::event(event);
}

void SciencePage::keyPressEvent(QKeyEvent* event) {
    // Shift moves the box ten pixels instead of one.
    const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    QPoint by;
    switch (event->key()) {
        case Qt::Key_Left:
            by = {-step, 0};
            break;
        case Qt::Key_Right:
            by = {step, 0};
            break;
        case Qt::Key_Up:
            by = {0, -step};
            break;
        case Qt::Key_Down:
            by = {0, step};
            break;
        // Page Up and Page Down change era without moving anything; other keys go to QWidget.
        case Qt::Key_PageUp:
            if (era_ > 0) emit eraWanted(era_ - 1);
            return;
        case Qt::Key_PageDown:
            if (era_ < kEraPages - 1) emit eraWanted(era_ + 1);
            return;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // A nudge goes through the same moved signal as a drag, so each key press becomes its own
    // edit. Nothing happens without a selection.
    if (const TechBox* b = box(selected_)) emit moved(b->tech, {b->x + by.x(), b->y + by.y()});
}

PrerequisitesDialog::PrerequisitesDialog(const BIC2& scenario, int32_t tech, const CodePage& codePage,
                                         const QString& title, const QString& none, QWidget* parent)
    : QDialog(parent) {
    setObjectName("frmPrerequisites");
    setWindowTitle(title);
    auto* form = new QFormLayout(this);
    // The scenario is only read here: the list and the current numbers.
    auto& techs = const_cast<BIC2&>(scenario).TECHS();
    const Prerequisites& has = techs.Item(tech).prerequisite;
    for (size_t i = 0; i < kPrerequisites; ++i) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString("cboPrerequisite%1").arg(i + 1));
        // Each place lists "none" as -1, then every technology except the one being edited, in
        // index order, with its index as the data.
        combo->addItem(none, -1);
        for (int32_t t = 0; t < techs.Count(); ++t)
            if (t != tech) combo->addItem(fromGameText(codePage, techs.Item(t).Name.StringValue()), t);
        // A negative number, or one not in the list such as the technology itself, makes findData
        // return -1, which max turns into index 0, "none".
        combo->setCurrentIndex(std::max(0, combo->findData(has[i] < 0 ? -1 : has[i])));
        // The labels "&1" to "&4" give each place an Alt+digit shortcut.
        form->addRow(QString("&%1").arg(i + 1), combo);
        places_[i] = combo;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// Returns the raw choices, -1 for an empty place; checking them is left to setPrerequisites.
Prerequisites PrerequisitesDialog::chosen() const {
    Prerequisites out;
    for (size_t i = 0; i < kPrerequisites; ++i) out[i] = places_[i]->currentData().toInt();
    return out;
}

TechTreeWindow::TechTreeWindow(const ToolContext& context, QWidget* parent)
    : ToolWindow(
          context,
          [] {
              // Built in a lambda called on the spot, because the base class needs the info in the
              // initialiser list.
              ToolWindowInfo i;
              i.captionSection = "TECHTREEOVERRIDE";
              i.category = LogCategory::TechTree;
              // The first of the closing lines; closeEvent writes the rest.
              i.byeLine = "Unloading techtree backgrounds";
              return i;
          }(),
          parent),
      codePage_(gameCodePage(context)) {
    setObjectName("frmScience");
    setWindowTitle("VORN - Tech Tree Builder");
    files_ = toolScenarioFiles(context);
    auto* scroll = new QScrollArea(this);
    page_ = new SciencePage(scroll);
    scroll->setWidget(page_);
    scroll->setAlignment(Qt::AlignCenter);
    setCentralWidget(scroll);
    buildMenus();
    // Large enough for a whole era's page where the screen allows it.
    const QSize frame = scroll->frameSize() - scroll->viewport()->size();
    QSize wanted =
        page_->size() + QSize(frame.width(), frame.height() + menuBar()->sizeHint().height()) + QSize(4, 4);
    if (const QScreen* screen = this->screen()) wanted = wanted.boundedTo(screen->availableGeometry().size());
    resize(wanted);
    connect(page_, &SciencePage::eraWanted, this, &TechTreeWindow::showEra);
    connect(page_, &SciencePage::moved, this, [this](int32_t tech, Position to) {
        edit::ScenarioDocument* doc = scenarioDocument();
        if (!doc) return;
        // A refused move, such as one onto another box, is reported as a message and the document
        // is left alone.
        try {
            if (auto command = moveTechnology(doc->model(), tech, to)) doc->apply(std::move(command));
        } catch (const std::exception& e) {
            this->context().diagnostics.message(e.what());
        }
        // The box goes back where the record says when nothing changed.
        showEra(page_->era());
    });
    connect(page_, &SciencePage::prerequisiteDragged, this, [this](int32_t prerequisite, int32_t tech) {
        // The signal sends the source box first, so it becomes the prerequisite of the box it was
        // dropped on.
        applyEdit([&](BIC2& s) { return addPrerequisite(s, tech, prerequisite); });
    });
    connect(page_, &SciencePage::menuWanted, this, [this](int32_t tech, QPoint at) {
        // Capturing chosen by reference is sound because exec does not return until the menu has
        // closed.
        QMenu menu(this);
        QAction* edit = menu.addAction(treeText(kPrerequisitesEntry, "&Prerequisites..."));
        edit->setObjectName("mnuPrerequisites");
        bool chosen = false;
        connect(edit, &QAction::triggered, &menu, [&chosen] { chosen = true; });
        menu.exec(at);
        // The dialog once the menu is gone.
        if (chosen) editPrerequisites(tech);
    });
    setDocumentSlot(&context.scenario);
}

TechTreeWindow::~TechTreeWindow() {
    cutControlsOff();
}

void TechTreeWindow::buildMenus() {
    // Save and Save As are enabled and disabled in documentChanged, so both are kept as members.
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    QAction* load = menuAction(file, "mnuLoad", "&Load...", QKeySequence::Open);
    mnuSave_ = menuAction(file, "mnuSave", "&Save", QKeySequence::Save);
    mnuSaveAs_ = menuAction(file, "mnuSaveAs", "Save &As...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    file->addSeparator();
    QAction* exit = menuAction(file, "mnuExit", "E&xit");
    menuBar()->addMenu(editMenu());
    QMenu* view = menuBar()->addMenu("&View");
    view->setObjectName("mnuView");
    QAction* simple = menuAction(view, "mnuSimple", "&Simple drawing");
    QAction* lines = menuAction(view, "mnuDrawLines", "&Draw lines");
    QAction* clear = menuAction(view, "mnuClearBackground", "&Clear background");
    // Only Draw lines starts checked, from the page's default; the other two start off.
    for (QAction* a : {simple, lines, clear}) a->setCheckable(true);
    lines->setChecked(page_->drawLines);
    view->addSeparator();
    QAction* previous =
        menuAction(view, "mnuPreviousEra", "&Previous era", QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    QAction* next = menuAction(view, "mnuNextEra", "&Next era", QKeySequence(Qt::CTRL | Qt::Key_PageDown));

    connect(load, &QAction::triggered, this, [this] { chooseScenario(); });
    connect(mnuSave_, &QAction::triggered, this, [this] { save(); });
    connect(mnuSaveAs_, &QAction::triggered, this, [this] { saveAs(); });
    connect(exit, &QAction::triggered, this, &QWidget::close);
    // The comma operator sets the flag and repaints in one statement.
    connect(simple, &QAction::toggled, this, [this](bool on) { page_->simple = on, page_->update(); });
    connect(lines, &QAction::toggled, this, [this](bool on) { page_->drawLines = on, page_->update(); });
    connect(clear, &QAction::toggled, this,
            [this](bool on) { page_->clearBackground = on, page_->update(); });
    // Previous and Next rely on showEra clamping, so at either end they only redraw the same era.
    connect(previous, &QAction::triggered, this, [this] { showEra(page_->era() - 1); });
    connect(next, &QAction::triggered, this, [this] { showEra(page_->era() + 1); });
}

QString TechTreeWindow::treeText(int n, const char* fallback) const {
    const LanguageTable& lang = context().language;
    // An empty answer, such as a missing entry, falls back to the built-in English text.
    const QString t = lang.GetString(lang.FindSection("TECHTREESTRINGS"), n, {}, true);
    return t.isEmpty() ? QString(fallback) : t;
}

// True only when a command was made and applied. Null (nothing changes), a refusal and having no
// document all give false; a refusal's text goes to diagnostics.
bool TechTreeWindow::applyEdit(const std::function<std::unique_ptr<edit::Command>(BIC2&)>& make) {
    edit::ScenarioDocument* doc = scenarioDocument();
    if (!doc) return false;
    try {
        auto command = make(doc->model());
        if (!command) return false;
        doc->apply(std::move(command));
    } catch (const std::exception& e) {
        context().diagnostics.message(e.what());
        return false;
    }
    return true;
}

bool TechTreeWindow::editPrerequisites(int32_t tech) {
    edit::ScenarioDocument* doc = scenarioDocument();
    // The index is checked before Item is used, both here and inside the dialog.
    if (!doc || tech < 0 || tech >= doc->model().TECHS().Count()) return false;
    const QString name = fromGameText(codePage_, doc->model().TECHS().Item(tech).Name.StringValue());
    // The technology's name replaces $1 in the title.
    PrerequisitesDialog dialog(doc->model(), tech, codePage_,
                               SubstituteArgs(treeText(kPrerequisitesTitle, "Prerequisites of $1"), {name}),
                               treeText(kNoPrerequisite, "(none)"), this);
    if (dialog.exec() != QDialog::Accepted) return false;
    const Prerequisites wanted = dialog.chosen();
    return applyEdit([&](BIC2& s) { return setPrerequisites(s, tech, wanted); });
}

void TechTreeWindow::closeEvent(QCloseEvent* event) {
    // ending() is read before the base class handles the close. Graphics are dropped only for a
    // close that is not an ending one and that the base class accepted.
    const bool forGood = !ending();
    ToolWindow::closeEvent(event);
    if (!forGood || !event->isAccepted()) return;
    backgrounds_ = {};
    boxSheet_ = navigationSheet_ = plainBackground_ = QImage();
    page_->setSheets({}, {}, {});
    // Cleared so that the next documentChanged loads the graphics again, even for the same
    // document.
    graphicsFor_ = nullptr;
    log("Unloading techboxes");
    log("Unloading sceince navigation");
    log("Bye");
}

edit::ScenarioDocument* TechTreeWindow::scenarioDocument() const {
    return documentSlot() ? documentSlot()->as<edit::ScenarioDocument>() : nullptr;
}

void TechTreeWindow::documentChanged() {
    edit::ScenarioDocument* doc = scenarioDocument();
    // The graphics are reloaded only for a different document, compared by pointer, so ordinary
    // edits do not read the files again.
    if (doc != graphicsFor_) loadGraphics();
    mnuSave_->setEnabled(doc != nullptr);
    mnuSaveAs_->setEnabled(doc != nullptr);
    // "Saved ..." no longer holds once the scenario has changes again.
    if (doc && doc->isDirty()) statusBar()->clearMessage();
    updateTitle();
    showEra(page_->era());
}

void TechTreeWindow::showEra(int era) {
    // The clamp keeps era steps from the menus and keys within 0 to 3. Without a document the page
    // shows no boxes.
    era = std::clamp(era, 0, kEraPages - 1);
    const edit::ScenarioDocument* doc = scenarioDocument();
    page_->setPage(era, doc ? eraTechnologies(doc->model(), era) : std::vector<TechBox>{},
                   backgrounds_[size_t(era)], codePage_);
}

void TechTreeWindow::loadGraphics() {
    // Everything is cleared first, so a failed load keeps none of the previous scenario's images.
    backgrounds_ = {};
    boxSheet_ = navigationSheet_ = plainBackground_ = QImage();
    const edit::ScenarioDocument* doc = scenarioDocument();
    // Recorded before the early return, so having no document is not treated as a new one again.
    graphicsFor_ = doc;
    page_->setSheets({}, {}, {});
    if (!doc) return;
    log("Loading graphics");
    const auto roots = copytool::scenarioRoots(
        doc->model(), doc->path(), copytool::GameFolders::installed(context().registry.gamePaths()));
    const LanguageTable& lang = context().language;
    const int section = lang.FindSection("SCIENCESTRINGS");
    std::vector<std::string> missing;
    for (int era = 0; era < kEraPages; ++era) {
        // The background names come from SCIENCESTRINGS entries 0 to 3, with the built-in names
        // for any that are missing or empty, and are looked for under Art\Advisors.
        QString name = section >= 0 ? lang.GetString(section, era, {}, true) : QString();
        if (name.isEmpty()) name = kBackgrounds[era];
        const std::string gamePath = "Art\\Advisors\\" + name.toStdString();
        const fs::path found = copytool::findScenarioFile(roots, gamePath);
        if (found.empty()) {
            // A file is counted as missing only when there were folders to search and it was not
            // reported before; the new ones are gathered into one popup. A file that is found but
            // fails to read leaves the era without a background, silently.
            if (!roots.empty() && toldMissing().insert(gamePath).second) missing.push_back(gamePath);
            continue;
        }
        companion::PcxImage image;
        if (companion::PcxImage::read(found, image) == companion::PcxResult::Ok)
            backgrounds_[size_t(era)] = pcxToQImage(image);
    }
    loadSheets(roots);
    if (!missing.empty()) {
        std::string names;
        for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
        context().diagnostics.popup(popup::kImageMissing, {names});
    }
}

void TechTreeWindow::loadSheets(const std::vector<fs::path>& roots) {
    // A sheet that is not there is drawn without, quietly: the boxes were always drawn by the builder.
    QStringList mismatched;
    // The first path that is found decides. A file that is unreadable or of the wrong size is
    // listed and the sheet stays empty, without trying later paths. For example, a techboxes.pcx
    // of 600 x 50 under Art\Advisors is listed as "(600 x 50)", against the 603 x 50 of four
    // 150-pixel boxes with 1-pixel gaps.
    const auto sheet = [&](std::initializer_list<const char*> gamePaths, int width, int height) -> QImage {
        for (const char* gamePath : gamePaths) {
            const fs::path found = copytool::findScenarioFile(roots, gamePath);
            if (found.empty()) continue;
            companion::PcxImage image;
            if (companion::PcxImage::read(found, image) != companion::PcxResult::Ok ||
                image.width() != width || image.height() != height) {
                mismatched
                    << QString("%1 (%2 x %3)").arg(pathText(found)).arg(image.width()).arg(image.height());
                return {};
            }
            // Only a sheet of the right size reaches the page, with its magenta made transparent.
            return withMagentaClear(pcxToQImage(image));
        }
        return {};
    };
    boxSheet_ = sheet({kTechBoxesPaths[0], kTechBoxesPaths[1]}, kTechBoxesWidth, kTechBoxesHeight);
    navigationSheet_ = sheet({kNavigationPath}, kNavigationWidth, kNavigationHeight);
    plainBackground_ = sheet({kPlainBackgroundPath}, kScreenWidth, kScreenHeight);
    page_->setSheets(boxSheet_, navigationSheet_, plainBackground_);
    if (mismatched.isEmpty()) return;
    const LanguageTable& lang = context().language;
    QString said = lang.GetString(lang.FindSection("TECHTREESTRINGS"), kSheetMismatch, {}, true);
    // $1 becomes the list of mismatched files, which is logged and shown in the status bar.
    if (said.isEmpty()) said = "Not laid out as the builder draws from it, drawn without: $1.";
    said = SubstituteArgs(said, {mismatched.join(", ")});
    log(said);
    statusBar()->showMessage(said);
}

void TechTreeWindow::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    // The captions are in by now: the title of the language file is the one the file name joins.
    if (baseTitle_.isEmpty()) {
        baseTitle_ = windowTitle();
        updateTitle();
    }
}

void TechTreeWindow::updateTitle() {
    if (baseTitle_.isEmpty()) return;
    const edit::ScenarioDocument* doc = scenarioDocument();
    // "[*]" is where Qt shows the modified mark that setWindowModified turns on.
    setWindowTitle(doc ? baseTitle_ + " - " + pathText(doc->path().filename()) + "[*]" : baseTitle_);
    setWindowModified(doc && doc->isDirty());
}

QString TechTreeWindow::commandText(const std::string& text) const {
    return fromGameText(codePage_, text);
}

bool TechTreeWindow::openScenario(const QString& path) {
    log("Loading " + path);
    std::unique_ptr<BIC2> model = readScenarioFile(*files_, context().diagnostics, path);
    if (!model) return false;
    // A scenario without its own rules section is refused with a popup and never becomes the
    // document.
    if (!(model->Sections() & kRulesPresent)) {
        context().diagnostics.popup(popup::kNoOwnRules, {});
        return false;
    }
    auto doc = std::make_shared<edit::ScenarioDocument>(std::move(model), filePath(path));
    doc->setDiagnostics(context().diagnostics);
    doc->setDateMarkBAKs(context().settings.DateMarkBAKs);
    // The new document goes into the shared slot; the page then starts at the first era and takes
    // focus so its keys work.
    context().scenario.set(doc);
    showEra(0);
    page_->setFocus();
    return true;
}

bool TechTreeWindow::loadScenario(const QString& path) {
    // An open happens only after any unsaved changes have been dealt with.
    return confirmDiscard() && openScenario(path);
}

bool TechTreeWindow::chooseScenario() {
    if (!confirmDiscard()) return false;
    const auto path = openFileDialog(context(), this, dialogtext::kOpenScenario, scenarioFilters());
    // A cancelled dialog gives no path and returns false.
    return path && openScenario(*path);
}

bool TechTreeWindow::save() {
    edit::ScenarioDocument* doc = scenarioDocument();
    if (!doc) return false;
    // A save that fails shows the document's path with its last error.
    if (!doc->save()) {
        showError(pathText(doc->path()), doc->lastError());
        return false;
    }
    tellDone(savedText(pathText(doc->path().filename()), 1));
    return true;
}

bool TechTreeWindow::saveAs() {
    edit::ScenarioDocument* doc = scenarioDocument();
    if (!doc) return false;
    const FileFilter filter = scenarioFilter(editionOf(doc->model().formatVersion()));
    const auto path = saveFileDialog(context(), this, dialogtext::kSaveScenario, {filter},
                                     pathText(doc->path().filename()), filter.patterns.mid(2));
    if (!path) return false;
    // Saving to the chosen path; an error there names that path.
    if (!doc->save(filePath(*path))) {
        showError(*path, doc->lastError());
        return false;
    }
    tellDone(savedText(QFileInfo(*path).fileName(), 1));
    return true;
}

}  // namespace vorn::techtree
