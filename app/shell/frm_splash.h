#pragma once

#include <QWidget>
#include <memory>

#include "app/platform/version_check.h"

class QTimer;
namespace Ui {
class frmSplash;
}

namespace vorn {

class Shell;

// The splash window: up while the program starts, owner of the version check and of tmrTimeout,
// which ends a hanging check and watches a start-up that takes too long.
class FrmSplash : public QWidget {
    Q_OBJECT

public:
    FrmSplash(Shell& shell, VersionCheckOptions check, int tickMs);
    ~FrmSplash() override;

    void startVersionCheck();
    VersionCheck* versionCheck() const { return check_; }
    QTimer* timeoutTimer() const { return tmrTimeout_; }
    int ticks() const { return ticks_; }

    // One tick of tmrTimeout.
    void tick();

    // Ticks after which a check is given up and a slow start-up is watched.
    static constexpr int kTimeoutTicks = 100;

private:
    std::unique_ptr<Ui::frmSplash> ui_;
    Shell& shell_;
    VersionCheck* check_ = nullptr;
    QTimer* tmrTimeout_;
    int ticks_ = 0;
    int slowTimes_ = 0;
};

}  // namespace vorn
