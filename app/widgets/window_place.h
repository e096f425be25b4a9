#pragma once

#include <QString>

class QWidget;

namespace vorn {

class Registry;

// Where top-level windows go and how big they open, the same for every window of the program.

// Shrinks `window` to the available area of its screen (the area without task bars) and moves it
// inside, frame included: a window taller than a small screen would hide its buttons below the edge.
void fitIntoScreen(QWidget* window);

// The name a window's size is kept under: its object name, else its class.
QString windowSizeName(const QWidget* window);
// The size the user left the window at last time (key "Software\Ostrel\VORN\Windows"); the window
// keeps its own size when none was kept.
void restoreWindowSize(QWidget* window, Registry& registry);
void rememberWindowSize(const QWidget* window, Registry& registry);

}  // namespace vorn
