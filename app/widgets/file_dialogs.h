#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/versions.h"

class QWidget;

namespace vorn {

struct ToolContext;

// One line of a dialog's file-type list: a text of the language file's "COMMONDIALOGS" and the
// patterns it stands for ("*.biq"). Patterns match in either case, as the game's files come in both.
struct FileFilter {
    int text = 0;
    QString patterns;
};

// Entries of "COMMONDIALOGS".
namespace dialogtext {
inline constexpr int kAllFiles = 0;
inline constexpr int kOpenScenario = 1;
inline constexpr int kSaveScenario = 2;
inline constexpr int kOpenSave = 6;
inline constexpr int kTextFiles = 8;
inline constexpr int kSavedGames = 9;
inline constexpr int kScenarioFiles = 12;
inline constexpr int kPcxImages = 17;
inline constexpr int kOpenImage = 18;
inline constexpr int kSaveImage = 19;
inline constexpr int kSaveSaveAs = 20;
}  // namespace dialogtext

// The scenario files of one edition ("BIC", "BIX", "BIQ").
FileFilter scenarioFilter(Edition edition);
// Every scenario and rules file, then each edition's.
QList<FileFilter> scenarioFilters();
FileFilter savedGameFilter();

// What a file dialog is asked: everything is worked out, only the choice is left.
struct FileDialogRequest {
    enum Kind { Open, Save } kind = Open;
    QString title;
    // Qt name filters, "Conquests scenarios (BIQ) (*.biq *.BIQ)", the "all files" entry last.
    QStringList filters;
    QString folder;         // where it opens
    QString proposedName;   // the file name proposed by a save dialog
    QString defaultSuffix;  // added to a saved name without one ("biq")
};

// The open dialog: title text `titleText` of "COMMONDIALOGS", the filters followed by "all files".
// It opens in `folder`, or where the last file was chosen, else in the game's scenarios; the folder of the
// answer is remembered in the settings ("LastFolder"). Nothing when cancelled.
std::optional<QString> openFileDialog(const ToolContext& context, QWidget* parent, int titleText,
                                      const QList<FileFilter>& filters, const QString& folder = {});
// The save dialog, the same way; it asks before an existing file is replaced.
std::optional<QString> saveFileDialog(const ToolContext& context, QWidget* parent, int titleText,
                                      const QList<FileFilter>& filters, const QString& proposedName = {},
                                      const QString& defaultSuffix = {}, const QString& folder = {});

// The folder the dialogs remember, empty at first.
QString lastDialogFolder(const ToolContext& context);
// Where a dialog opens before any file was chosen: the "Scenarios" folder of the newest edition
// found; empty when none is.
QString gameScenarioFolder(const ToolContext& context);

}  // namespace vorn
