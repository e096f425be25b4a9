/*
 * Runs the frameless main menu: kButtons buttons, each found by its "index" property, whose clicks
 * go to the shell by index. Captions come from a language section per button. Buttons of tools
 * missing from the build, or refused for the game version, are disabled with a tooltip giving the
 * reason. Showing the window either closes the splash at once, when the shell marks it done, or
 * starts the splash timer, whose first tick closes it and marks it done. Closing the window starts
 * the shell's shutdown unless it is already running, and the caption bar drags the window.
 */
#include "app/shell/frm_main.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "app/lang/alt_letters.h"
#include "app/lang/language.h"
#include "app/shell/frm_about.h"
#include "app/shell/frm_settings.h"
#include "app/shell/startup.h"
#include "ui_frm_main.h"

namespace vorn {

namespace {

struct CaptionSource {
    const char* section;
    int entry;
};

// Where each button's caption comes from; button 5 falls back to the older section name.
constexpr CaptionSource kCaptions[FrmMain::kButtons] = {
    {"MAINOVERRIDE", 0},   {"CTOVERRIDE", 0},       {"SGEOVERRIDE", 0},      {"PEDIAOVERRIDE", 0},
    {"MAINOVERRIDE", 1},   {"UCWOVERRIDE", 0},      {"SETTINGSOVERRIDE", 0}, {"MPCNVOVERRIDE", 0},
    {"CDDEDTOVERRIDE", 0}, {"TECHTREEOVERRIDE", 0}, {"I2MOVERRIDE", 0},
};

// Entry of "MAINOVERRIDE" after the two captions: the tooltip of a tool that is not built.
constexpr int kNotInBuildTip = 2;

}  // namespace

FrmMain::FrmMain(Shell& shell, int splashTimerMs)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), ui_(new Ui::frmMain), shell_(shell) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // Only buttons named "cmdLabel_…" with an index in range fill buttons_. Later code
    // dereferences buttons_[i] for every index, so the form must supply one button per index.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        const int index = b->property("index").toInt();
        if (b->objectName().startsWith("cmdLabel_") && index >= 0 && index < kButtons) buttons_[index] = b;
    }
    applyCaptions();

    const LanguageTable& table = languageTable();
    const int main = table.FindSection("MAINOVERRIDE");
    // A tool's button is buttons_[int(id)], so tool ids map directly onto button positions.
    for (ToolId id : kAllTools) {
        QPushButton* b = buttons_[int(id)];
        const ToolWindowType* tool = shell.tools().find(id);
        if (!tool) {
            b->setEnabled(false);
            b->setToolTip(
                table.GetString(main, kNotInBuildTip, "This tool is not part of this build of VORN.", true));
        } else if (tool->refusedFor(shell.GameVersion)) {
            const GameVersionLimit& limit = *tool->gameVersionLimit;
            b->setEnabled(false);
            b->setToolTip(table.GetString(main, limit.menuTip, limit.defaultTip, true));
        }
    }
    for (int i = 0; i < kButtons; ++i)
        connect(buttons_[i], &QPushButton::clicked, this, [this, i] { shell_.mainMenuClicked(i); });

    ui_->FormCaption->installEventFilter(this);
    timer_ = new QTimer(this);
    timer_->setInterval(splashTimerMs);
    connect(timer_, &QTimer::timeout, this, &FrmMain::onTimer);
}

FrmMain::~FrmMain() = default;

QPushButton* FrmMain::cmdLabel(int index) const {
    return index >= 0 && index < kButtons ? buttons_[index] : nullptr;
}

void FrmMain::applyCaptions() {
    const LanguageTable& table = languageTable();
    for (int i = 0; i < kButtons; ++i) {
        int section = table.FindSection(kCaptions[i].section);
        // The unit wizard's button falls back to "UWIZOVERRIDE" when "UCWOVERRIDE" is absent. With
        // neither section present the form's caption stays, and a missing entry keeps the current
        // text as well.
        if (i == int(ToolId::UnitWizard) && section < 0) section = table.FindSection("UWIZOVERRIDE");
        if (section < 0) continue;
        buttons_[i]->setText(table.GetString(section, kCaptions[i].entry, buttons_[i]->text(), true));
    }
    // The captions are the tools' titles too, so the language file marks no letters in them.
    giveAltLetters(QList<QAbstractButton*>(std::begin(buttons_), std::end(buttons_)));
}

void FrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shell_.SplashDone)
        shell_.closeSplash();
    else if (shell_.splash())
        timer_->start();
}

// Stopping the timer makes this run once: the splash closes and is marked done.
void FrmMain::onTimer() {
    shell_.closeSplash();
    shell_.SplashDone = true;
    timer_->stop();
}

void FrmMain::closeEvent(QCloseEvent* event) {
    event->accept();
    // Checked so that a close that happens during shutdown does not start the shutdown again.
    if (!shell_.shuttingDown()) shell_.ShutdownSequence(this);
}

void FrmMain::keyPressEvent(QKeyEvent* event) {
    // Escape is the close button: the program ends the way it does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    // Enter works on the focused button as Space does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Only an enabled focused push button is clicked; any other Enter goes on to the base
        // handler.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b->isEnabled()) {
            b->animateClick();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool FrmMain::eventFilter(QObject* watched, QEvent* event) {
    // The window has no frame of its own: it is dragged by its caption bar.
    if (watched == ui_->FormCaption) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                // The window manager moves the window when it supports startSystemMove. Otherwise
                // the drag is done by hand with the offset from the frame's top-left: a press at
                // (500,300) with the frame at (400,250) gives (100,50), and a move to (600,320)
                // then places the window at (500,270).
                if (windowHandle() && windowHandle()->startSystemMove()) return true;
                dragging_ = true;
                dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
                return true;
            }
        } else if (event->type() == QEvent::MouseMove && dragging_) {
            move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - dragOffset_);
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            dragging_ = false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* FrmMain::showAbout() {
    // Opened window-modal, deleted on close and tracked by the shell; the pointer is returned to
    // the caller.
    auto* about = new FrmAbout(shell_.options().program.version, this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    shell_.track(about);
    about->open();
    return about;
}

QWidget* FrmMain::showSettings() {
    FrmSettings* window = shell_.settingsWindow(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    shell_.track(window);
    window->open();
    return window;
}

}  // namespace vorn
