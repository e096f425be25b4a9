#pragma once

#include <QPoint>
#include <QWidget>
#include <memory>

class QPushButton;
class QTimer;
namespace Ui {
class frmMain;
}

namespace vorn {

class Shell;

// The main menu: eleven cmdLabel buttons, each opening a tool or a window of the shell.
class FrmMain : public QWidget {
    Q_OBJECT

public:
    static constexpr int kButtons = 11;

    FrmMain(Shell& shell, int splashTimerMs);
    ~FrmMain() override;

    QPushButton* cmdLabel(int index) const;
    QTimer* splashTimer() const { return timer_; }
    // The about and settings windows (window-modal, not blocking the caller).
    QWidget* showAbout();
    QWidget* showSettings();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyCaptions();
    void onTimer();

    std::unique_ptr<Ui::frmMain> ui_;
    Shell& shell_;
    QPushButton* buttons_[kButtons] = {};
    QTimer* timer_;
    QPoint dragOffset_;
    bool dragging_ = false;
};

}  // namespace vorn
