#include "savegame/save_handler.h"

#include <ctime>
#include <system_error>

#include "core/ansi.h"
#include "core/format_error.h"
#ifdef VORN_SAVEGAME_WITH_COMPANION
#include "core/vorn/decompress_file.h"
#endif

namespace vorn {
namespace {

namespace fs = std::filesystem;

bool beginsWithCIV3(BinaryFile& f) {
    char h[4];
    return f.readAt(0, h, 4) == 4 && std::string_view(h, 4) == "CIV3";
}

bool fileExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

fs::path withSuffix(const fs::path& p, const std::string& suffix) {
    return fs::path(p.string() + suffix);
}

// The date and time of now without ':' (not allowed in Windows file names), e.g. "2024-12-13 001800".
std::string dateMark() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H%M%S", &local);
    return text;
}

}  // namespace

OpenedSave::OpenedSave(OpenedSave&& o) noexcept
    : temporaryFolder(std::move(o.temporaryFolder)),
      file(std::move(o.file)),
      source(std::move(o.source)),
      temporary(std::exchange(o.temporary, {})) {}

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

void OpenedSave::removeTemporary() noexcept {
    file.close();
    temporaryFolder.reset();
    temporary.clear();
}

std::optional<OpenedSave> SaveHandler::OpenSavedGame(const fs::path& path, int messageNumber) {
    lastError.clear();
    diag_.sessionLog(LogCategory::Plain, "Opening " + path.string());
    if (!fileExists(path)) {
        lastError = path.string() + ": no such file";
        return std::nullopt;
    }
    OpenedSave opened;
    opened.source = path;
    try {
        opened.file = BinaryFile(path, BinaryFile::Mode::Read);
    } catch (const std::system_error& e) {
        lastError = e.what();
        return std::nullopt;
    }
    if (opened.file.size() < 4) {
        lastError = path.string() + ": file too short to be a saved game";
        return std::nullopt;
    }
    if (!beginsWithCIV3(opened.file)) {
        opened.file.close();
        bool expanded = false;
        std::string reason = "this build cannot expand compressed saves";
        try {
            if (decompress_) {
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
            if (expanded) opened.file = BinaryFile(opened.temporary, BinaryFile::Mode::Read);
            reason = "it does not expand to one";
        } catch (const std::exception& e) {
            expanded = false;
            reason = e.what();
        }
        if (!expanded || !beginsWithCIV3(opened.file)) {
            lastError = path.string() + ": not a saved game (no \"CIV3\" header, and " + reason + ")";
            diag_.popup(messageNumber, {path.string()});
            return std::nullopt;
        }
    }
    opened.file.seek(0);
    return opened;
}

bool SaveHandler::askPassword(const SaveFile& save, const fs::path& path, std::string& why) {
    const std::string password = save.Game().Password.StringValue();
    if (password.empty()) return true;
    diag_.sessionLog(LogCategory::SaveLoad, "The Save is password protected.");
    for (;;) {
        std::optional<std::string> entry = diag_.askPassword(path.filename().string());
        if (!entry || entry->empty()) {
            why = "no password given";
            return false;
        }
        // The prompt answers in UTF-8; the save keeps the game's 8-bit text.
        if (utf8ToAnsi(*entry) == password) {
            diag_.sessionLog(LogCategory::SaveLoad, "password confirmed");
            return true;
        }
        diag_.popup(popup::kWrongPassword, {});
    }
}

bool SaveHandler::loadInto(SaveFile& save, const fs::path& path, Reporting reporting) {
    lastError.clear();
    diag_.sessionLog(LogCategory::SaveLoad, "loading " + path.string());
    diag_.sessionLog(LogCategory::SaveLoad, "opening/decompressing and opening save");
    std::string why;
    for (;;) {
        std::optional<OpenedSave> opened = OpenSavedGame(path, popup::kCannotOpenScenario);
        int64_t number = SaveFile::kParseError;
        if (!opened) {
            why = lastError;
        } else {
            StreamBuffer s;
            s.context.file = path.string();
            s.attachFile(&opened->file);
            try {
                if (save.deserialize(s)) {
                    s.detachFile();
                    opened.reset();
                    if (askPassword(save, path, why)) return true;
                    number = kWrongPassword;
                    lastError = path.string() + ": " + why;
                    break;  // a refused password is the user's answer, not a step to retry
                }
                why = "Parse error";
                lastError = path.string() + ": " + (save.lastError.empty() ? why : save.lastError);
            } catch (const FormatError& e) {
                why = e.what();
                lastError = why;
            }
            s.detachFile();
        }
        if (reporting == Reporting::Deferred ||
            diag_.reportError({why, number, "SaveFile", "loadFromFile", 0}) != ErrorChoice::Retry)
            break;
    }
    diag_.sessionLog(LogCategory::SaveLoad, "Load failiure: " + why);
    return false;
}

bool SaveHandler::LoadSavedGame(const fs::path& path) {
    CurrentSavePath = path;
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
    diag_.sessionLog(LogCategory::SaveWrite, "Writing " + path.string());
    diag_.sessionLog(LogCategory::SaveWrite, "Recounting counters");
    save.UpdateCounters();
    for (;;) {
        try {
            diag_.sessionLog(LogCategory::SaveWrite, "Opening outstream");
            writeFileAtomically(path, save.bytes());
            return true;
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

bool SaveHandler::WriteSavedGame(const fs::path& path) {
    if (!CurrentSave) {
        lastError = "no saved game is loaded";
        return false;
    }
    return writeFrom(*CurrentSave, path, Reporting::Deferred);
}

fs::path BackupFile(const fs::path& path, bool dateMarkBAKs) {
    if (!fileExists(path)) return {};
    fs::path backup;
    if (dateMarkBAKs) {
        const std::string stem = path.string() + "." + dateMark();
        backup = stem + ".bak";
        // Two backups within one second must not overwrite each other.
        for (int n = 2; fileExists(backup); ++n) backup = stem + "-" + std::to_string(n) + ".bak";
    } else {
        backup = withSuffix(path, ".bak");
        if (fileExists(backup)) return {};
    }
    std::error_code ec;
    fs::copy_file(path, backup, fs::copy_options::none, ec);
    return ec ? fs::path() : backup;
}

bool ReplaceWithBackup(const fs::path& temporary, const fs::path& target, bool dateMarkBAKs,
                       Diagnostics& diag) {
    std::error_code ec;
    if (fileExists(target)) {
        if (dateMarkBAKs) {
            BackupFile(target, true);
        } else {
            const fs::path bak = withSuffix(target, ".BAK");
            bool keep = true;
            if (fileExists(bak)) {
                keep = diag.ask(popup::kReplaceBackup, {bak.string()}, Buttons::YesNo) == Answer::Yes;
                if (keep) fs::remove(bak, ec);
            }
            // The old file becomes the backup under its new name while the target name still points
            // at it; the rename below then replaces the target in one step.
            if (keep) {
                fs::create_hard_link(target, bak, ec);
                if (ec) {
                    ec.clear();
                    fs::copy_file(target, bak, fs::copy_options::overwrite_existing, ec);
                }
            }
        }
    }
    ec.clear();
    fs::rename(temporary, target, ec);
    return !ec;
}

}  // namespace vorn
