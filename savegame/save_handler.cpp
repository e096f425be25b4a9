/*
 * Opens, loads and writes saved games for SaveHandler. OpenSavedGame checks that the file exists
 * and opens it. A file that does not begin with "CIV3" is expanded into a temporary folder, by the
 * injected decompressor or by the companion library, and the returned OpenedSave owns that folder.
 * loadInto opens through OpenSavedGame, deserializes into a SaveFile and then checks any password.
 * writeFrom recounts the counters and writes with a backup. Both retry only when the error
 * reporter's user chooses Retry, and lastError holds the reason for any failure.
 */
#include "savegame/save_handler.h"

#include <system_error>

#include "core/code_page.h"
#include "core/format_error.h"
#include "core/input_file.h"
#ifdef VORN_SAVEGAME_WITH_COMPANION
#include "core/vorn/decompress_file.h"
#include "core/platform.h"
#endif

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Four bytes are read at offset 0; a shorter read counts as no header.
bool beginsWithCIV3(BinaryFile& f) {
    char h[4];
    return f.readAt(0, h, 4) == 4 && std::string_view(h, 4) == "CIV3";
}

// Uses the error_code overload: a path whose existence cannot be checked counts as missing instead
// of throwing.
bool fileExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

}  // namespace

// The source's temporary path is exchanged for an empty one, so its decompressed() reports false
// afterwards.
OpenedSave::OpenedSave(OpenedSave&& o) noexcept
    : temporaryFolder(std::move(o.temporaryFolder)),
      file(std::move(o.file)),
      source(std::move(o.source)),
      temporary(std::exchange(o.temporary, {})) {}

// This object's own file and temporary folder are released before it takes the other's, so the old
// folder is not kept alive.
OpenedSave& OpenedSave::operator=(OpenedSave&& o) noexcept {
    if (this != &o) {
        removeTemporary();
        temporaryFolder = std::move(o.temporaryFolder);
        file = std::move(o.file);
        source = std::move(o.source);
        temporary = std::exchange(o.temporary, {});
    }
    return *this;
}

OpenedSave::~OpenedSave() {
    removeTemporary();
}

// The file is closed before the folder is reset, since the open file may lie inside that folder.
void OpenedSave::removeTemporary() noexcept {
    file.close();
    temporaryFolder.reset();
    temporary.clear();
}

// lastError is cleared on entry, so after a success it stays empty.
std::optional<OpenedSave> SaveHandler::OpenSavedGame(const fs::path& path, int messageNumber) {
    lastError.clear();
    diag_.sessionLog(LogCategory::Plain, "Opening " + platform::utf8Of(path));
    if (!fileExists(path)) {
        lastError = platform::utf8Of(path) + ": no such file";
        return std::nullopt;
    }
    OpenedSave opened;
    opened.source = path;
    try {
        opened.file = openInput(path, kScenarioOrSaveLimit);
    } catch (const std::system_error& e) {
        lastError = e.what();
        return std::nullopt;
    }
    // A file of under four bytes cannot hold the header, so it is refused before any expansion is
    // tried.
    if (opened.file.size() < 4) {
        lastError = platform::utf8Of(path) + ": file too short to be a saved game";
        return std::nullopt;
    }
    if (!beginsWithCIV3(opened.file)) {
        opened.file.close();
        bool expanded = false;
        std::string reason = "this build cannot expand compressed saves";
        try {
            if (decompress_) {
                // The temporary folder is stored in `opened` before decompressing, so every return
                // and every throw below removes it with `opened`.
                opened.temporaryFolder = TempFile::create("VORNtmp.sav");
                opened.temporary = opened.temporaryFolder->path();
                expanded = decompress_(path, opened.temporary);
            } else {
#ifdef VORN_SAVEGAME_WITH_COMPANION
                if (auto temp = companion::decompressToTemp(path, diag_)) {
                    opened.temporaryFolder = std::move(*temp);
                    opened.temporary = opened.temporaryFolder->path();
                    expanded = true;
                }
#endif
            }
            // The file is reopened on the expanded copy only; if expansion failed it stays closed.
            if (expanded) opened.file = openInput(opened.temporary, kScenarioOrSaveLimit);
            reason = "it does not expand to one";
        } catch (const std::exception& e) {
            // A throw from the decompressor or from reopening becomes the reason in the message,
            // and the load is not tried further.
            expanded = false;
            reason = e.what();
        }
        // Short-circuit: the header is checked only when a copy was expanded and reopened.
        if (!expanded || !beginsWithCIV3(opened.file)) {
            lastError = platform::utf8Of(path) + ": not a saved game (no \"CIV3\" header, and " + reason + ")";
            diag_.popup(messageNumber, {platform::utf8Of(path)});
            return std::nullopt;
        }
    }
    // The file is rewound so the caller reads from byte 0.
    opened.file.seek(0);
    return opened;
}

bool SaveHandler::askPassword(const SaveFile& save, const fs::path& path, std::string& why) {
    const std::string password = save.Game().Password.StringValue();
    // An empty stored password means the save is unprotected, and no prompt is shown.
    if (password.empty()) return true;
    diag_.sessionLog(LogCategory::SaveLoad, "The Save is password protected.");
    // Repeats until the typed text matches or the prompt is cancelled or left empty; each mismatch
    // shows a popup and asks again.
    for (;;) {
        std::optional<std::string> entry = diag_.askPassword(platform::utf8Of(path.filename()));
        if (!entry || entry->empty()) {
            why = "no password given";
            return false;
        }
        // The prompt answers in UTF-8; the save keeps the game's 8-bit text. A password with a
        // character the code page lacks cannot be the stored one.
        const FieldText typed = codePage_.encode(*entry);
        if (typed.ok() && typed.bytes == password) {
            diag_.sessionLog(LogCategory::SaveLoad, "password confirmed");
            return true;
        }
        diag_.popup(popup::kWrongPassword, {});
    }
}

// Each retry reopens the file and, for a compressed save, expands it again from scratch.
bool SaveHandler::loadInto(SaveFile& save, const fs::path& path, Reporting reporting) {
    lastError.clear();
    diag_.sessionLog(LogCategory::SaveLoad, "loading " + platform::utf8Of(path));
    diag_.sessionLog(LogCategory::SaveLoad, "opening/decompressing and opening save");
    std::string why;
    for (;;) {
        std::optional<OpenedSave> opened = OpenSavedGame(path, popup::kCannotOpenScenario);
        // Stays kParseError for every failure except a refused password.
        int64_t number = SaveFile::kParseError;
        if (!opened) {
            why = lastError;
        } else {
            StreamBuffer s;
            s.context.file = platform::utf8Of(path);
            s.attachFile(&opened->file);
            try {
                if (save.deserialize(s)) {
                    // The file is detached and the OpenedSave released before the prompt, so any
                    // temporary copy is already removed while the user types.
                    s.detachFile();
                    opened.reset();
                    if (askPassword(save, path, why)) return true;
                    number = kWrongPassword;
                    lastError = platform::utf8Of(path) + ": " + why;
                    break;  // a refused password is the user's answer, not a step to retry
                }
                why = "Parse error";
                lastError = platform::utf8Of(path) + ": " + (save.lastError.empty() ? why : save.lastError);
            } catch (const FormatError& e) {
                why = e.what();
                lastError = why;
            }
            s.detachFile();
        }
        // With Deferred reporting the loop stops after the first failure; with ErrorReporter it
        // repeats only when the user picks Retry.
        if (reporting == Reporting::Deferred ||
            diag_.reportError({why, number, "SaveFile", "loadFromFile", 0}) != ErrorChoice::Retry)
            break;
    }
    diag_.sessionLog(LogCategory::SaveLoad, "Load failiure: " + why);
    return false;
}

// The path is set before loading; a failure clears it along with CurrentSave, dropping any
// previously loaded save too.
bool SaveHandler::LoadSavedGame(const fs::path& path) {
    CurrentSavePath = path;
    // A fresh object receives the load, so CurrentSave is replaced only by a save that loaded
    // fully.
    auto save = std::make_shared<SaveFile>(diag_, rules_);
    if (loadInto(*save, path, Reporting::Deferred)) {
        CurrentSave = std::move(save);
        return true;
    }
    CurrentSave.reset();
    CurrentSavePath.clear();
    return false;
}

bool SaveHandler::writeFrom(SaveFile& save, const fs::path& path, Reporting reporting) {
    lastError.clear();
    diag_.sessionLog(LogCategory::SaveWrite, "Writing " + platform::utf8Of(path));
    diag_.sessionLog(LogCategory::SaveWrite, "Recounting counters");
    // The counters are recounted once, before the loop, not again on each retry.
    save.UpdateCounters();
    for (;;) {
        try {
            diag_.sessionLog(LogCategory::SaveWrite, "Opening outstream");
            const WriteResult r =
                writeFileWithBackup(path, save.bytes(), BackupRule::CopyFirst, dateMarkBAKs_, diag_, lastError);
            // On success the method returns at once, leaving lastError empty.
            if (r == WriteResult::Written) return true;
            // The user has been told; a backup that cannot be made is not tried again.
            if (r == WriteResult::BackupFailed) break;
        } catch (const std::exception& e) {
            lastError = e.what();
        }
        if (reporting == Reporting::Deferred ||
            diag_.reportError({lastError, 0, "SaveFile", "saveToFile", 0}) != ErrorChoice::Retry)
            break;
    }
    diag_.sessionLog(LogCategory::SaveWrite, "Write failiure: " + lastError);
    return false;
}

// Without a loaded save the method fails before touching any file.
bool SaveHandler::WriteSavedGame(const fs::path& path) {
    if (!CurrentSave) {
        lastError = "no saved game is loaded";
        return false;
    }
    return writeFrom(*CurrentSave, path, Reporting::Deferred);
}

}  // namespace vorn
