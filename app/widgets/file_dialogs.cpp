/*
 * Builds and runs the open and save file dialogs. request turns a title text, filters and a folder
 * into a FileDialogRequest: it translates the texts, gives each pattern both letter cases, adds a
 * last "all files" entry and picks a starting folder. ask then hands the request to the context's
 * fileDialog hook or, without one, to a QFileDialog. The folder of each chosen file is stored
 * under kVornKey for the current user, and lastDialogFolder reads it back as the next starting
 * folder.
 */
#include "app/widgets/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <filesystem>

#include "app/lang/language.h"
#include "app/platform/registry.h"
#include "app/widgets/tool_context.h"
#include "core/platform.h"
#include "gamepaths/game_paths.h"

namespace vorn {

namespace {

// Value name under kVornKey, for the current user, holding the folder of the last file chosen.
const QString kLastFolder = QStringLiteral("LastFolder");

QString dialogText(const ToolContext& context, int n) {
    return context.language.GetCommonDialogString(n);
}

// "*.biq" -> "*.biq *.BIQ": the dialog matches case-sensitively where the file system does.
QString bothCases(const QString& patterns) {
    QStringList out;
    // Each pattern gives its lower-case and then its upper-case form, and repeats are dropped:
    // "*.bic *.bix" becomes "*.bic *.BIC *.bix *.BIX", and "*" stays a single "*".
    for (const QString& p : patterns.split(' ', Qt::SkipEmptyParts)) {
        for (const QString& v : {p.toLower(), p.toUpper()})
            if (!out.contains(v)) out << v;
    }
    return out.join(' ');
}

FileDialogRequest request(const ToolContext& context, FileDialogRequest::Kind kind, int titleText,
                          const QList<FileFilter>& filters, const QString& folder) {
    FileDialogRequest r;
    r.kind = kind;
    r.title = dialogText(context, titleText);
    for (const FileFilter& f : filters)
        r.filters << dialogText(context, f.text) + " (" + bothCases(f.patterns) + ")";
    // The catch-all entry comes after the caller's filters and does not go through bothCases.
    r.filters << dialogText(context, dialogtext::kAllFiles) + " (*)";
    // The folder is the caller's, else the remembered one, else the game's scenarios folder. All
    // three can be empty, which leaves the folder to the dialog.
    r.folder = folder.isEmpty() ? lastDialogFolder(context) : folder;
    if (r.folder.isEmpty()) r.folder = gameScenarioFolder(context);
    return r;
}

std::optional<QString> ask(const ToolContext& context, QWidget* parent, const FileDialogRequest& r) {
    std::optional<QString> answer;
    // A set fileDialog hook takes the request in place of a Qt dialog and returns its answer the
    // same way.
    if (context.fileDialog) {
        answer = context.fileDialog(r);
    } else {
        QFileDialog dialog(parent, r.title, r.folder);
        dialog.setNameFilters(r.filters);
        if (r.kind == FileDialogRequest::Save) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setDefaultSuffix(r.defaultSuffix);
            if (!r.proposedName.isEmpty()) dialog.selectFile(r.proposedName);
        } else {
            dialog.setFileMode(QFileDialog::ExistingFile);
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            answer = dialog.selectedFiles().first();
    }
    // A cancelled dialog and an empty answer both give nullopt and leave the remembered folder
    // unchanged.
    if (!answer || answer->isEmpty()) return std::nullopt;
    context.registry.RegWriteValue(RegRoot::CurrentUser, kVornKey, kLastFolder,
                                   QFileInfo(*answer).absolutePath());
    return answer;
}

}  // namespace

FileFilter scenarioFilter(Edition edition) {
    // Any edition other than the two named ones, Conquests included, gets the BIQ filter.
    switch (edition) {
        case Edition::BaseGame:
            return {3, "*.bic"};
        case Edition::PlayTheWorld:
            return {4, "*.bix"};
        default:
            return {5, "*.biq"};
    }
}

QList<FileFilter> scenarioFilters() {
    return {{dialogtext::kScenarioFiles, "*.bic *.bix *.biq"},
            scenarioFilter(Edition::BaseGame),
            scenarioFilter(Edition::PlayTheWorld),
            scenarioFilter(Edition::Conquests)};
}

FileFilter savedGameFilter() {
    return {dialogtext::kSavedGames, "*.sav"};
}

QString gameScenarioFolder(const ToolContext& context) {
    // The newest edition first: its scenarios are the ones still played.
    const gamepaths::GamePaths& paths = context.registry.gamePaths();
    // The first edition in this order wins if its recorded path is set, it is not marked missing
    // and it holds a Scenarios folder; the folder name is matched in any letter case.
    for (Edition e : {Edition::Conquests, Edition::PlayTheWorld, Edition::BaseGame}) {
        const gamepaths::InstallPathInfo& info = paths.info(e);
        if (info.path.empty() || info.missing) continue;
        const auto folder =
            gamepaths::resolveCaseInsensitive(platform::pathFromUtf8(info.path), {"Scenarios"});
        if (std::filesystem::is_directory(folder)) return QString::fromStdU16String(folder.u16string());
    }
    return {};
}

QString lastDialogFolder(const ToolContext& context) {
    QString folder;
    // folder starts empty and holds whatever RegReadValue reads into it.
    context.registry.RegReadValue(RegRoot::CurrentUser, kVornKey, kLastFolder, folder);
    return folder;
}

std::optional<QString> openFileDialog(const ToolContext& context, QWidget* parent, int titleText,
                                      const QList<FileFilter>& filters, const QString& folder) {
    return ask(context, parent, request(context, FileDialogRequest::Open, titleText, filters, folder));
}

std::optional<QString> saveFileDialog(const ToolContext& context, QWidget* parent, int titleText,
                                      const QList<FileFilter>& filters, const QString& proposedName,
                                      const QString& defaultSuffix, const QString& folder) {
    // The proposed name and suffix are set after request because only the save dialog uses them.
    FileDialogRequest r = request(context, FileDialogRequest::Save, titleText, filters, folder);
    r.proposedName = proposedName;
    r.defaultSuffix = defaultSuffix;
    return ask(context, parent, r);
}

}  // namespace vorn
