#pragma once

#include <compare>
#include <optional>

#include <QString>

namespace vorn {

// The program's version as the settings and the session log write it: major.minor.revision, with
// the revision as the digits after "0." of revision / 10000 (revision 5000 is "5", 123 is "0123").
struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;

    QString revisionDigits() const;
    // "1.11.5"
    QString text() const;
    // "1.10.0", "1.11.5": the revision is padded with "0" to four digits ("5" is 5000). Nothing
    // when the text is not three numbers separated by ".".
    static std::optional<ProgramVersion> parse(const QString& text);

    auto operator<=>(const ProgramVersion&) const = default;
};

// What the program knows about itself.
struct ProgramInfo {
    QString appPath;  // the program's folder, ending in "/"
    QString exeName;  // its file name without extension
    ProgramVersion version;

    // From the running application (its folder, file name and QCoreApplication::applicationVersion()).
    static ProgramInfo current();
};

// Where the files that the program writes beside itself go (session logs, "logs.dat", "VORN.LOG"):
// its own folder when that is writable by this user and by no one else, else the user's data folder
// (created when missing). Both end in "/". `userDataFolder` empty: the application's local data
// location.
QString WritableProgramFolder(const QString& programFolder, const QString& userDataFolder = {});

// The user's own folder for what one user's runs leave behind: "$XDG_STATE_HOME/Ostrel/VORN/" (else
// "~/.local/state/Ostrel/VORN/"), made when missing and open to the user alone. Ends in "/".
QString UserStateFolder();
// Where session logs, "logs.dat", "VORN.LOG" and the instance lock go: on Windows
// WritableProgramFolder, elsewhere UserStateFolder, so that a start only ever finds logs of its own
// user's runs.
QString SessionFilesFolder(const QString& programFolder);

// Answers about the operating system.
class SystemInfo {
public:
    // The code of the Windows version table (8 for every system that is not one of those Windows).
    static int GetWindowsVersion();
    // The system's product name and version, e.g. "Debian GNU/Linux 12 (bookworm)".
    static QString GetWindowsVersionString();
    // The table itself, for the version numbers Windows reports.
    static int windowsVersionCode(int major, int minor, bool ntPlatform);
    static QString windowsVersionText(int code);

    // Remembers the folder of the companion library. Only Windows has a DLL search path to add it
    // to; elsewhere the library is found by the loader's own rules and the result is false.
    bool SetDllDirectory(const QString& directory);
    QString dllDirectory() const { return dllDirectory_; }
    // Changes into the remembered folder; ExitDLLDirectory goes back.
    bool EnterDLLDirectory();
    bool ExitDLLDirectory();

private:
    QString dllDirectory_;
    QString savedDirectory_;
};

}  // namespace vorn
