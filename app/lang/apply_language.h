#pragma once

#include <QString>
#include <QStringList>

#include "app/lang/language.h"

class QWidget;

namespace vorn {

// What ApplyLanguage replaces; the values are the ones the windows have always passed.
namespace langflags {
inline constexpr int kCaption = 1;      // window title: "VORN - " + entry 0 of the section
inline constexpr int kLabels = 2;       // QLabel, subsection "LABELS"
inline constexpr int kButtons = 4;      // QPushButton, subsection "BUTTONS"
inline constexpr int kMenus = 8;        // menu titles and menu actions, subsection "MENUS"
inline constexpr int kFrames = 16;      // QGroupBox titles, subsection "FRAMES"
inline constexpr int kCheckBoxes = 32;  // QCheckBox and QRadioButton, subsection "OPTIONS"
inline constexpr int kAll = 63;
}  // namespace langflags

// Replaces a window's captions from the override section `sectionPath` ("SGEOVERRIDE", or a
// subsection as "SGEOVERRIDE|UNITPAGE"); nothing changes when it does not resolve.
//
// Controls are taken in the window's object tree order (depth first, in creation order, which is
// the order of a .ui file); controls whose object name is in `excludedControls` (any case) are
// skipped and not counted. The n-th button, menu entry, frame and check box gets entry n of its
// subsection; menu entries are walked through the menu bar, each menu title before its actions,
// separators not counted; popup menus that are not on the bar follow in tree order. A missing or
// empty entry keeps the current caption.
//
// Labels: a label whose dynamic property "tag" contains ";OR<n>" (tested on ";" + tag) gets entry
// n of "LABELS". Labels without such a tag get, when there are at least two of them, the entries
// after the highest numbered one (from 0 when none is numbered), in tree order.
void ApplyLanguage(QWidget* window, const QStringList& excludedControls, int flags,
                   const QString& sectionPath, const LanguageTable& table = languageTable());

}  // namespace vorn
