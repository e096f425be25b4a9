/*
 * Opens, parses, loads, saves and caches scenario files. OpenScenarioFile checks for a scenario
 * header and, when there is none, expands the file into a private temporary folder owned by
 * OpenedScenario. ParseScenario runs BIC2::deserialize over a StreamBuffer attached to the open
 * file. LoadScenario chains these for the current scenario and then loads the default rules of its
 * edition. SaveScenario serializes through WriteScenario and writes with a backup. All steps share
 * `lastError` for the last failure.
 */
#include "scenario/scenario_files.h"

#include <algorithm>
#include <system_error>

#include "core/format_error.h"
#include "core/input_file.h"
#include "core/platform.h"

namespace vorn {
namespace {

// Reads at offset 0, so the seek position does not matter; a short read counts as no header.
bool hasScenarioHeader(BinaryFile& f) {
    char h[4];
    if (f.readAt(0, h, 4) != 4) return false;
    return isScenarioHeader(std::string_view(h, 4));
}

// Lowers each byte; used for cache keys, so paths that differ only in case share one entry.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

OpenedScenario& OpenedScenario::operator=(OpenedScenario&& o) noexcept {
    if (this != &o) {
        // Drops this object's own temporary copy before taking over `o`'s; exchange empties
        // `o.temporary`, so `o` no longer reports itself decompressed.
        removeTemporary();
        temporaryFolder = std::move(o.temporaryFolder);
        file = std::move(o.file);
        source = std::move(o.source);
        temporary = std::exchange(o.temporary, {});
    }
    return *this;
}

OpenedScenario::~OpenedScenario() {
    removeTemporary();
}

// Closes the file before the folder is released, so the copy is not still open when it is removed;
// clearing `temporary` makes decompressed() false.
void OpenedScenario::removeTemporary() {
    if (!temporaryFolder) return;
    file.close();
    temporaryFolder.reset();
    temporary.clear();
}

std::optional<OpenedScenario> ScenarioFiles::OpenScenarioFile(const std::filesystem::path& path,
                                                              int messageIndex) {
    // Cleared first so that a successful call leaves it empty.
    lastError.clear();
    OpenedScenario opened;
    opened.source = path;
    try {
        opened.file = openInput(path, kScenarioOrSaveLimit);
    } catch (const std::system_error& e) {
        lastError = e.what();
        diag_.popup(messageIndex, {platform::utf8Of(path)});
        return std::nullopt;
    }
    // Fewer than 4 bytes cannot hold a header; such a file is refused without trying the
    // decompressor.
    if (opened.file.size() < 4) {
        lastError = platform::utf8Of(path) + ": file too short to be a scenario";
        diag_.popup(messageIndex, {platform::utf8Of(path)});
        return std::nullopt;
    }
    if (!hasScenarioHeader(opened.file)) {
        // Closed because `file` is about to be replaced by the expanded copy; the decompressor
        // reads from `path` itself.
        opened.file.close();
        bool expanded = false;
        std::string refusal;  // a decompressor's own words for a file it will not expand
        if (decompress_) {
            try {
                // A folder only we can enter: the expander writes there by name, and no one can put a
                // file or link of theirs in its way.
                opened.temporaryFolder = TempFile::create("VORNtmp.bic");
                opened.temporary = opened.temporaryFolder->path();
                expanded = decompress_(path, opened.temporary);
                if (expanded) opened.file = openInput(opened.temporary, kScenarioOrSaveLimit);
            } catch (const std::exception& e) {
                // Any exception, including one from opening the expanded copy, is treated as a
                // refusal whose text becomes the message.
                expanded = false;
                refusal = e.what();
            }
        }
        // The expanded copy must itself carry the header. The message prefers the decompressor's
        // own refusal, then says whether a decompressor was present.
        if (!expanded || !hasScenarioHeader(opened.file)) {
            lastError =
                platform::utf8Of(path) +
                (!refusal.empty() ? ": " + refusal
                 : decompress_    ? ": not a scenario file (no \"BIC\" header, and it does not expand to one)"
                                  : ": not a scenario file, or a compressed one this build cannot expand");
            diag_.popup(messageIndex, {platform::utf8Of(path)});
            return std::nullopt;
        }
    }
    // Rewinds because ParseScenario reads from the current seek position.
    opened.file.seek(0);
    return opened;
}

// The stream is detached on both paths. A FormatError is logged and rethrown to the caller; a
// plain failure returns false with the scenario's own lastError.
bool ScenarioFiles::ParseScenario(BinaryFile& file, BIC2& scenario, int64_t limit) {
    StreamBuffer s;
    s.context.file = platform::utf8Of(file.path());
    s.attachFile(&file);
    s.setMaxLength(limit);
    bool ok = false;
    try {
        ok = scenario.deserialize(s, diag_);
        if (!ok) lastError = scenario.lastError;
    } catch (const FormatError& e) {
        lastError = e.what();
        s.detachFile();
        diag_.sessionLog(LogCategory::BicGet, "A parse error occured");
        throw;
    }
    s.detachFile();
    if (!ok) diag_.sessionLog(LogCategory::BicGet, "A parse error occured");
    return ok;
}

bool ScenarioFiles::LoadScenario(const std::filesystem::path& path) {
    diag_.sessionLog(LogCategory::BicGet, "Reading " + platform::utf8Of(path));
    // Set before the open, so it names `path` even when opening fails; CurrentScenario is replaced
    // only after the open succeeds.
    CurrentScenarioPath = path;
    diag_.sessionLog(LogCategory::BicGet, "Opening " + platform::utf8Of(path));
    auto opened = OpenScenarioFile(path, popup::kCannotOpenScenario);
    if (!opened) return false;
    CurrentScenario = std::make_shared<BIC2>();
    bool ok = false;
    try {
        ok = ParseScenario(opened->file, *CurrentScenario);
    } catch (const FormatError& e) {
        diag_.message(e.what());
        return false;
    }
    // Closes the file and removes any temporary copy before the rules file is opened.
    opened.reset();

    diag_.sessionLog(LogCategory::BicGet, "Loading corresponding default rules");
    // Stays null for an Unknown edition, without paths, with an empty install folder, or when the
    // rules file fails to open or parse.
    DefaultRules.reset();
    ScenarioVersion v = CurrentScenario->formatVersion();
    Edition edition = editionOf(v);
    const char* fileName = nullptr;
    const char* logLine = nullptr;
    switch (edition) {
        case Edition::BaseGame:
            fileName = "civ3mod.bic", logLine = "Loding civ3mod.bic";
            break;
        case Edition::PlayTheWorld:
            fileName = "civ3x.bix", logLine = "Loding civ3x.bix";
            break;
        case Edition::Conquests:
            fileName = "conquests.biq", logLine = "Loding conquests.biq";
            break;
        case Edition::Unknown:
            break;
    }
    if (fileName && paths_) {
        std::filesystem::path folder = paths_->installPath(edition);
        if (!folder.empty()) {
            diag_.sessionLog(LogCategory::BicGet, logLine);
            // Saved and restored so that a failure of the rules file, which still shows its popup,
            // does not replace the scenario's own error.
            std::string keep = lastError;
            if (auto rules =
                    OpenScenarioFile(paths_->gameFile(edition, fileName), popup::kCannotOpenScenario)) {
                auto parsed = std::make_shared<BIC2>();
                try {
                    if (ParseScenario(rules->file, *parsed)) DefaultRules = parsed;
                } catch (const FormatError& e) {
                    diag_.message(e.what());
                }
            }
            lastError = keep;
        }
    }
    // The result reflects only the scenario's parse, not the default rules.
    return ok;
}

std::vector<uint8_t> ScenarioFiles::WriteScenario(const BIC2& scenario) {
    StreamBuffer s;
    scenario.serialize(s, diag_);
    return s.takeBuffer();
}

bool ScenarioFiles::SaveScenario(const std::filesystem::path& path, bool makeCurrent) {
    if (!CurrentScenario) return false;
    // The path is taken even if the write below fails.
    if (makeCurrent) CurrentScenarioPath = path;
    std::vector<uint8_t> bytes;
    try {
        bytes = WriteScenario(*CurrentScenario);
    } catch (const std::exception& e) {
        lastError = e.what();
        diag_.message(e.what());
        return false;
    }
    // Only Written returns true; WriteFailed is shown here, while a backup failure has been
    // reported inside writeFileWithBackup.
    const WriteResult r = writeFileWithBackup(path, bytes, BackupRule::MoveAside, dateMarkBAKs_, diag_, lastError);
    // A failed backup has been told already.
    if (r == WriteResult::WriteFailed) diag_.message(lastError);
    return r == WriteResult::Written;
}

// Searches the cache linearly by lower-cased path; an open that fails or a FormatError adds
// nothing, so a later call tries again.
std::shared_ptr<BIC2> ScenarioFiles::GetCachedScenario(const std::filesystem::path& path) {
    std::string key = lower(platform::utf8Of(path));
    for (auto& [p, scenario] : cache_)
        if (p == key) return scenario;
    auto opened = OpenScenarioFile(path, popup::kCannotOpenScenario);
    if (!opened) return nullptr;
    auto scenario = std::make_shared<BIC2>();
    try {
        ParseScenario(opened->file, *scenario);
    } catch (const FormatError& e) {
        diag_.message(e.what());
        return nullptr;
    }
    cache_.emplace_back(key, scenario);
    return scenario;
}

}  // namespace vorn
