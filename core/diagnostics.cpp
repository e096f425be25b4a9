/*
 * Sends the program's log lines, messages, questions and error reports to one of two sinks.
 * categoryPrefix gives each LogCategory the tag that starts its log line. RecordingDiagnostics
 * stores every call as an Entry in call order. It answers errors, questions and password prompts
 * from queues taken from the front, with a fixed fallback once a queue is empty, and its query
 * helpers search those entries. StderrDiagnostics writes to standard error, most output only when
 * verbose_, and answers every question No.
 */
#include "diagnostics.h"

#include <cstdio>
#include <iostream>

#include "core/platform.h"

namespace vorn {

const char* categoryPrefix(LogCategory c) {
    switch (c) {
        case LogCategory::Info: return "INFO: ";
        case LogCategory::Startup: return "STARTUP: ";
        case LogCategory::Language: return "LANGUAGE: ";
        case LogCategory::Settings: return "SETTINGS: ";
        case LogCategory::SaveLoad: return "SAVELOAD: ";
        case LogCategory::SaveWrite: return "SAVEWRITE: ";
        case LogCategory::BicGet: return "BICGET: ";
        case LogCategory::BicPut: return "BICPUT: ";
        case LogCategory::Sge: return "SGE: ";
        case LogCategory::CopyTool: return "CT: ";
        case LogCategory::UnitWizard: return "UCW: ";
        case LogCategory::PediaEdit: return "PEDIAEDIT: ";
        case LogCategory::MapConverter: return "MPCNV: ";
        case LogCategory::Shutdown: return "SHUTDOWN: ";
        case LogCategory::TechTree: return "TECHTREE: ";
        case LogCategory::IO: return "IO: ";
        case LogCategory::ImageToMap: return "IMAGE2MAP: ";
        // A value with no case, such as a category number cast back from an Entry, gets no prefix.
        default: return "";
    }
}

void Diagnostics::backupKept(std::string_view file, std::string_view backup) {
    // Goes through whichever sessionLog the derived class defines, under the IO tag.
    sessionLog(LogCategory::IO, "Kept the previous " + std::string(file) + " as " + std::string(backup));
}

void RecordingDiagnostics::sessionLog(LogCategory category, std::string_view text) {
    // Entry fields in order are kind, category, number, text and arguments; unused ones stay zero
    // or empty.
    entries.push_back({Entry::SessionLog, int(category), 0, std::string(text), {}});
}
void RecordingDiagnostics::toolLog(ToolLogKind kind, const std::vector<std::string>& args) {
    entries.push_back({Entry::ToolLog, int(kind), 0, {}, args});
}
void RecordingDiagnostics::popup(int number, const std::vector<std::string>& args) {
    entries.push_back({Entry::Popup, 0, number, {}, args});
}
void RecordingDiagnostics::message(std::string_view text) {
    entries.push_back({Entry::Message, 0, 0, std::string(text), {}});
}
void RecordingDiagnostics::languageError(LogCategory category, int number, const std::vector<std::string>& args) {
    entries.push_back({Entry::LanguageError, int(category), number, {}, args});
}
ErrorChoice RecordingDiagnostics::reportError(const ErrorReport& error) {
    // An error keeps its number and description, with source and procedure as the two arguments.
    entries.push_back({Entry::Error, 0, int(error.number), error.description, {error.source, error.procedure}});
    // Queued choices are used first in, first out; with none left, the error aborts.
    if (errorChoices.empty()) return ErrorChoice::Abort;
    ErrorChoice c = errorChoices.front();
    errorChoices.erase(errorChoices.begin());
    return c;
}
Answer RecordingDiagnostics::ask(int number, const std::vector<std::string>& args, Buttons) {
    entries.push_back({Entry::Question, 0, number, {}, args});
    // Without a queued answer, every question gets No, whatever buttons were offered.
    if (answers.empty()) return Answer::No;
    Answer a = answers.front();
    answers.erase(answers.begin());
    return a;
}
std::optional<std::string> RecordingDiagnostics::askPassword(std::string_view fileName) {
    // The file name goes in the entry's text; an empty queue returns nullopt.
    entries.push_back({Entry::Password, 0, 0, std::string(fileName), {}});
    if (passwords.empty()) return std::nullopt;
    auto p = passwords.front();
    passwords.erase(passwords.begin());
    return p;
}

// Only session log entries are included, each rebuilt with its category prefix, in recording
// order.
std::vector<std::string> RecordingDiagnostics::logLines() const {
    std::vector<std::string> out;
    for (const Entry& e : entries)
        if (e.kind == Entry::SessionLog) out.push_back(categoryPrefix(LogCategory(e.category)) + e.text);
    return out;
}
// Matches a whole line, prefix included: backupKept("a", "b") is found as "IO: Kept the previous a
// as b".
bool RecordingDiagnostics::logged(std::string_view line) const {
    for (const std::string& l : logLines())
        if (l == line) return true;
    return false;
}
const RecordingDiagnostics::Entry* RecordingDiagnostics::findPopup(int number) const {
    // Returns the first popup with that number; the pointer is invalidated when entries grows.
    for (const Entry& e : entries)
        if (e.kind == Entry::Popup && e.number == number) return &e;
    return nullptr;
}
int RecordingDiagnostics::count(Entry::Kind kind) const {
    int n = 0;
    for (const Entry& e : entries) n += e.kind == kind;
    return n;
}

namespace {
std::string joinArgs(const std::vector<std::string>& args) {
    std::string s;
    // Joins with commas and no separator before the first: {"a", "b"} gives "a, b".
    for (const std::string& a : args) s += (s.empty() ? "" : ", ") + a;
    return s;
}
}  // namespace

void StderrDiagnostics::sessionLog(LogCategory category, std::string_view text) {
    if (verbose_) std::cerr << categoryPrefix(category) << text << '\n';
}
void StderrDiagnostics::toolLog(ToolLogKind, const std::vector<std::string>& args) {
    if (verbose_) std::cerr << "tool log: " << joinArgs(args) << '\n';
}
void StderrDiagnostics::popup(int number, const std::vector<std::string>& args) {
    // The colon appears only when there are arguments.
    if (verbose_) std::cerr << "message " << number << (args.empty() ? "" : ": ") << joinArgs(args) << '\n';
}
void StderrDiagnostics::message(std::string_view text) {
    if (verbose_) std::cerr << text << '\n';
}
void StderrDiagnostics::languageError(LogCategory category, int number, const std::vector<std::string>& args) {
    if (verbose_) std::cerr << categoryPrefix(category) << "error message " << number << ": " << joinArgs(args) << '\n';
}
ErrorChoice StderrDiagnostics::reportError(const ErrorReport& error) {
    // Errors are printed even when not verbose, and always end in Abort.
    std::cerr << "Error: " << error.description << " (" << error.number << ") in " << error.source
              << "::" << error.procedure << '\n';
    return ErrorChoice::Abort;
}
Answer StderrDiagnostics::ask(int number, const std::vector<std::string>& args, Buttons) {
    // Every question is answered No, and it is printed only in verbose mode.
    if (verbose_) std::cerr << "question " << number << ": " << joinArgs(args) << " -> No\n";
    return Answer::No;
}
void StderrDiagnostics::backupKept(std::string_view file, std::string_view backup) {
    // Printed regardless of verbose_, without going through sessionLog.
    std::cerr << "kept the previous " << file << " as " << backup << '\n';
}
std::optional<std::string> StderrDiagnostics::askPassword(std::string_view fileName) {
    // Unlike the questions, the password is read interactively through platform::readHiddenLine.
    return platform::readHiddenLine("Password for " + std::string(fileName) + ": ");
}

}  // namespace vorn
