#include "app/shell/frm_splash.h"

#include <QApplication>
#include <QTimer>

#include "app/shell/startup.h"
#include "ui_frm_splash.h"

namespace vorn {

FrmSplash::FrmSplash(Shell& shell, VersionCheckOptions check, int tickMs)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), ui_(new Ui::frmSplash), shell_(shell) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui_->lblVersion->setText("Version " + shell.options().program.version.text());
    check_ = new VersionCheck(shell.options().program.version, shell.registry(), shell.diagnostics(),
                              std::move(check), this);
    tmrTimeout_ = new QTimer(this);
    tmrTimeout_->setObjectName("tmrTimeout");
    tmrTimeout_->setInterval(tickMs);
    connect(tmrTimeout_, &QTimer::timeout, this, &FrmSplash::tick);
    tmrTimeout_->start();
}

FrmSplash::~FrmSplash() = default;

void FrmSplash::startVersionCheck() {
    ticks_ = 0;
    check_->start();
}

void FrmSplash::tick() {
    if (ticks_ < 0x7fff) ++ticks_;
    if (ticks_ <= kTimeoutTicks) return;
    if (check_->busy()) {
        // A reply already handled is never cut off, whatever comes of it.
        if (check_->abort()) shell_.diagnostics().sessionLog(LogCategory::Startup, "Version check timed out...");
        return;
    }
    // Time the user spends answering a question is not a slow start-up.
    if (!isVisible() || QApplication::activeModalWidget()) return;
    if (!shell_.startupRunning()) {
        // Start-up is over: a tool opened by a switch closes the splash when it is ready.
        tmrTimeout_->stop();
        return;
    }
    shell_.splashTakingLong(++slowTimes_);
}

}  // namespace vorn
