/*
 * Helpers that give every top-level window the same placement and remembered size. fitIntoScreen
 * shrinks a window to its screen's free area and moves it inside, frame included.
 * restoreWindowSize and rememberWindowSize read and write a width and height in the registry,
 * under a subkey named by windowSizeName. A tool restores before it shows and remembers when it
 * goes.
 */
#include "app/widgets/window_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "app/platform/registry.h"

namespace vorn {

namespace {

// Each window's size is kept in its own subkey below this one, named by windowSizeName.
const QString kWindowsKey = kVornKey + QStringLiteral("\\Windows");

}  // namespace

void fitIntoScreen(QWidget* window) {
    QScreen* screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // Before the window is mapped its frame is not known; the window manager then places the frame
    // around the area given.
    const QMargins frame(window->geometry().left() - window->frameGeometry().left(),
                         window->geometry().top() - window->frameGeometry().top(),
                         window->frameGeometry().right() - window->geometry().right(),
                         window->frameGeometry().bottom() - window->geometry().bottom());
    const QSize room = area.size().shrunkBy(frame);
    // The size is capped by the room, and the minimum is capped too, so the minimum never pushes
    // it past the screen. For example, with room 1000x700, a 1200x800 window whose minimum is
    // 1100x300 becomes 1000x700.
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize().boundedTo(room));
    if (size != window->size()) window->resize(size);
    QRect outer(window->pos(), size.grownBy(frame));
    // The std::max keeps the clamp's upper bound at or above the lower one when the frame is wider
    // than the area; the window then sits at the left edge. With an area from 0 to 1919 and width
    // 800, left ends up between 0 and 1120.
    outer.moveLeft(
        std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() - outer.width() + 1)));
    outer.moveTop(
        std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() - outer.height() + 1)));
    if (outer.topLeft() != window->pos()) window->move(outer.topLeft());
}

QString windowSizeName(const QWidget* window) {
    if (!window->objectName().isEmpty()) return window->objectName();
    const QString className = QString::fromLatin1(window->metaObject()->className());
    // Drops the namespace: "vorn::MapWindow" gives "MapWindow". Without a colon, lastIndexOf gives
    // -1, so the whole name is used.
    return className.mid(className.lastIndexOf(':') + 1);
}

void restoreWindowSize(QWidget* window, Registry& registry) {
    const QString key = kWindowsKey + '\\' + windowSizeName(window);
    int32_t width = 0, height = 0;
    registry.RegReadValue(RegRoot::CurrentUser, key, "Width", width);
    registry.RegReadValue(RegRoot::CurrentUser, key, "Height", height);
    // Both values start at 0, so if a read leaves them untouched, or a zero or negative value was
    // stored, the window keeps its size.
    if (width <= 0 || height <= 0) return;
    // A stored size below the window's present minimum is raised to that minimum.
    window->resize(QSize(width, height).expandedTo(window->minimumSize()));
}

void rememberWindowSize(const QWidget* window, Registry& registry) {
    // A maximised or minimised window's size is the screen's or nothing: the last normal one is kept.
    if (window->isMaximized() || window->isMinimized() || window->isFullScreen()) return;
    const QString key = kWindowsKey + '\\' + windowSizeName(window);
    registry.RegWriteValue(RegRoot::CurrentUser, key, "Width", int32_t(window->width()));
    registry.RegWriteValue(RegRoot::CurrentUser, key, "Height", int32_t(window->height()));
}

}  // namespace vorn
