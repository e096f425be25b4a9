#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// Session-log categories; the number is the one the log and the language file use.
enum class LogCategory : int {
    Header = -1,  // opens the log and writes its header
    Plain = 0,    // text as it is
    Info = 1,
    Startup = 2,
    Language = 3,
    Settings = 4,
    SaveLoad = 5,
    SaveWrite = 6,
    BicGet = 7,
    BicPut = 8,
    Sge = 9,
    CopyTool = 10,
    UnitWizard = 11,
    PediaEdit = 12,
    MapConverter = 13,
    Shutdown = 14,
    TechTree = 15,
    IO = 16,
    ImageToMap = 17,
};

// "BICGET: " for BicGet; "" for Plain and for numbers outside the table.
const char* categoryPrefix(LogCategory c);

// Kinds of tool-log ("VORN.LOG") entries.
enum class ToolLogKind : int {
    UpgradeBanner = -1,
    CurrentError = 0,
    UnexpectedSection = 1,
    WithCommandLine = 2,
    Line = 3,
    GivenError = 4,
};

enum class ErrorChoice { Abort, Retry, Ignore };
// Discard is the answer of Save / Discard / Cancel that goes on without saving; there Yes saves.
enum class Answer { Yes, No, Cancel, Discard };
enum class Buttons { YesNo, YesNoCancel, OkCancel, SaveDiscardCancel };

// A run-time fault handed to the common error reporter.
struct ErrorReport {
    std::string description;
    int64_t number = 0;
    std::string source;     // "StreamBuffer", "ByteString", ...
    std::string procedure;  // where it happened
    int line = 0;
};

// Popup-message numbers of the language file's "POPUPMESSAGES" that the file models use.
namespace popup {
inline constexpr int kCannotOpenScenario = 5;
inline constexpr int kUnknownVersion = 62;
inline constexpr int kVersionTooNew = 63;
inline constexpr int kUnknownSection = 64;
inline constexpr int kReplaceBackup = 2;     // a ".BAK" exists already: replace it? (Yes / No)
inline constexpr int kPasswordPrompt = 121;  // $1 the saved game's file name
inline constexpr int kPasswordTitle = 122;
inline constexpr int kWrongPassword = 123;
}  // namespace popup

// Entries of the language file's "ERRORMESSAGES" that the file models use.
namespace errmsg {
// "$1" the section tag, "$2" the number of bytes a record holds beyond its known fields.
inline constexpr int kRecordSurplus = 2;
}  // namespace errmsg

// Everything a file model says to the world goes through here: the app shows message boxes and
// writes the session log, the command line prints to stderr, tests record. Texts are UTF-8.
class Diagnostics {
public:
    virtual ~Diagnostics() = default;

    virtual void sessionLog(LogCategory category, std::string_view text) = 0;
    virtual void toolLog(ToolLogKind kind, const std::vector<std::string>& args) = 0;
    // A message box with popup message `number` of the language file, "$1".. replaced by args.
    virtual void popup(int number, const std::vector<std::string>& args) = 0;
    // A message box with a fixed text that is not in the language file.
    virtual void message(std::string_view text) = 0;
    // The same for something that went wrong (a file not read or not written): the box shows the
    // error icon. A plain message where nobody looks at icons.
    virtual void error(std::string_view text) { message(text); }
    // An entry of "ERRORMESSAGES", "$1".. replaced by args, written to the session log in `category`.
    virtual void languageError(LogCategory category, int number, const std::vector<std::string>& args) = 0;
    virtual ErrorChoice reportError(const ErrorReport& error) = 0;
    // A question with popup message `number`; the reply.
    virtual Answer ask(int number, const std::vector<std::string>& args, Buttons buttons) = 0;
    // The password of a protected saved game; nothing when the user cancels. Never logged.
    virtual std::optional<std::string> askPassword(std::string_view fileName) = 0;
    // A file that was replaced is kept as `backup` (both names in UTF-8). The session log by
    // default; the command line says it in one line.
    virtual void backupKept(std::string_view file, std::string_view backup);
};

// Says nothing, answers No / Abort / cancel. For callers that only want the model.
class SilentDiagnostics : public Diagnostics {
public:
    void sessionLog(LogCategory, std::string_view) override {}
    void toolLog(ToolLogKind, const std::vector<std::string>&) override {}
    void popup(int, const std::vector<std::string>&) override {}
    void message(std::string_view) override {}
    void languageError(LogCategory, int, const std::vector<std::string>&) override {}
    ErrorChoice reportError(const ErrorReport&) override { return ErrorChoice::Abort; }
    Answer ask(int, const std::vector<std::string>&, Buttons) override { return Answer::No; }
    std::optional<std::string> askPassword(std::string_view) override { return std::nullopt; }
};

// Keeps what was said, for tests; answers come from queues the test fills.
class RecordingDiagnostics : public Diagnostics {
public:
    struct Entry {
        enum Kind { SessionLog, ToolLog, Popup, Message, LanguageError, Error, Question, Password } kind;
        int category = 0;  // session-log / language-error category, tool-log kind
        int number = 0;    // popup / error-message number
        std::string text;  // session-log text, message, error description
        std::vector<std::string> args;
    };

    void sessionLog(LogCategory category, std::string_view text) override;
    void toolLog(ToolLogKind kind, const std::vector<std::string>& args) override;
    void popup(int number, const std::vector<std::string>& args) override;
    void message(std::string_view text) override;
    void languageError(LogCategory category, int number, const std::vector<std::string>& args) override;
    ErrorChoice reportError(const ErrorReport& error) override;
    Answer ask(int number, const std::vector<std::string>& args, Buttons buttons) override;
    std::optional<std::string> askPassword(std::string_view fileName) override;

    std::vector<Entry> entries;
    std::vector<ErrorChoice> errorChoices;                  // consumed front first; Abort when empty
    std::vector<Answer> answers;                            // consumed front first; No when empty
    std::vector<std::optional<std::string>> passwords;      // consumed front first; cancel when empty

    // Session-log lines as written: prefix + text.
    std::vector<std::string> logLines() const;
    bool logged(std::string_view line) const;
    const Entry* findPopup(int number) const;
    int count(Entry::Kind kind) const;
};

// For the command line: every message, error and log line of category Info or worse goes to stderr.
// Session-log lines are printed only when verbose.
class StderrDiagnostics : public Diagnostics {
public:
    explicit StderrDiagnostics(bool verbose = false) : verbose_(verbose) {}
    void sessionLog(LogCategory category, std::string_view text) override;
    void toolLog(ToolLogKind kind, const std::vector<std::string>& args) override;
    void popup(int number, const std::vector<std::string>& args) override;
    void message(std::string_view text) override;
    void languageError(LogCategory category, int number, const std::vector<std::string>& args) override;
    ErrorChoice reportError(const ErrorReport& error) override;
    Answer ask(int number, const std::vector<std::string>& args, Buttons buttons) override;
    std::optional<std::string> askPassword(std::string_view fileName) override;
    void backupKept(std::string_view file, std::string_view backup) override;

private:
    bool verbose_;
};

}  // namespace vorn
