#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "core/diagnostics.h"

namespace vorn {

// What the entries of a language-file section are; the numbers are the ones the file format uses.
enum class EntryType : int { String = 0, KeyEntry = 1, Flag = 2, PediaMenus = 3 };

// One section of a language or constant file. Values, Keys and Numbers run parallel, one item per
// entry; Keys hold text only in KEYENTRY and PEDIAMENUS sections, Numbers are -1 where unused.
struct LanguageSection {
    QString Name;
    int Parent = -1;
    int Count = 0;
    EntryType Type = EntryType::String;
    QStringList Values;
    QStringList Keys;
    std::vector<int32_t> Numbers;
};

struct LanguageEntry {
    QString value;
    QString key;
    int32_t number = -1;
};

// An installed language file as the language list shows it.
struct LanguageChoice {
    QString displayName;
    QString fileName;
};

// Replaces "$1", "$2" ... by the arguments ("%UNDEFINED_STRING%" when there is no such argument);
// "$$" gives "$", "$s" a space, "$" before any other character a backslash and that character.
// Text put in from an argument is never scanned again, so an argument may contain "$" freely.
QString SubstituteArgs(const QString& text, const QStringList& arguments);

// Resolves "\r", "\n", "\\", "\;" and "\@" (the last two let an entry begin with ";" or "@"); a
// backslash before anything else stays. The result is trimmed.
QString Unescape(const QString& text);

// The table of named sections filled from language and constant files. The program keeps one of
// them (languageTable()); tests make their own. Lookups never fail: a missing text comes back as a
// visible marker text.
class LanguageTable {
public:
    // Log lines ("LANGUAGE: ") and messages go to `diagnostics` (nothing is said while it is null);
    // relative file names are taken from `programDirectory`.
    explicit LanguageTable(Diagnostics* diagnostics = nullptr, QString programDirectory = {});

    void setDiagnostics(Diagnostics* diagnostics) { diag_ = diagnostics; }
    Diagnostics* diagnostics() const { return diag_; }
    void setProgramDirectory(const QString& directory) { programDirectory_ = directory; }
    const QString& programDirectory() const { return programDirectory_; }
    // Forgets every section and the about notice.
    void clear();

    // Reads one file into the table, following its INCLUDE and REQUIRE directives. With `overlap`
    // the file only adds sections that are not defined yet. A missing file is logged and skipped;
    // with `required` it throws VornError 0x80040003 "Required file not found". Each file is read
    // at most once per call, an include must name a file inside the program directory, and a file
    // above kMaxFileBytes is not read (each of these is logged; a required one throws as missing).
    void LoadConstantFile(const QString& fileName, bool overlap = false, bool required = false);
    // The language files of the program directory; returns their number.
    int EnumLanguages(QList<LanguageChoice>& list) const;
    // Where LoadConstantFile looks for `fileName`: absolute names as they stand, others in the program
    // directory; backslashes are accepted and each name part is matched case-insensitively.
    QString resolvePath(const QString& fileName) const;

    int FindSection(const QString& name, bool showError = false) const;
    int FindSubsection(int parent, const QString& name, bool showError = false) const;
    QString SectionPath(int index) const;
    QString GetString(int section, int index, const QString& defaultText = {}, bool silent = false) const;
    QString GetKey(int section, int index) const;
    int32_t GetNumber(int section, int index) const;
    LanguageEntry GetEntry(int section, int index, bool silent = false) const;
    int GetEntryCount(int section) const;

    // Texts of the fixed sections, not silent: a missing one shows the missing-text marker.
    QString GetPopupMessage(int n) const;
    QString GetPopupMessage(int n, const QStringList& arguments) const {
        return SubstituteArgs(GetPopupMessage(n), arguments);
    }
    QString GetCommonDialogString(int n) const;
    QString GetSGEString(int n) const;
    QString GetPediaString(int n) const;
    QString GetUWizString(int n) const;
    QString GetBICStatus(int n) const;
    QString GetClassName(int n) const;
    QString GetDescription(int n) const;
    QString GetCompareString(int n) const;
    QString GetCultureName(int n) const;
    QString GetCitizenGroupName(int n) const;
    QString GetIconSizeName(int n) const;
    // Entry `n` of "ERRORMESSAGES" with the arguments put in; the missing-text marker when absent.
    QString GetErrorMessage(int n, const QStringList& arguments) const;

    // Set by the files' ABOUTNOTICE directive, as written there: rich-text markup whose "\r\n"
    // escapes are still to be resolved with Unescape.
    const QString& AboutNotice() const { return aboutNotice_; }

    // Far above any language file (the shipped English one is a few dozen KiB).
    static constexpr qint64 kMaxFileBytes = qint64(4) << 20;

    int sectionCount() const { return int(sections_.size()); }
    const LanguageSection& section(int index) const { return sections_.at(size_t(index)); }

private:
    struct Loader;
    enum Fixed {
        Popup,
        CommonDialogs,
        Sge,
        Pedia,
        UWiz,
        BicStatus,
        Classes,
        Descriptions,
        Compare,
        Cultures,
        CitizenGroups,
        IconSizes,
        ErrorMessages,
        kFixedCount
    };

    void loadFile(const QString& fileName, bool overlap, bool required, int depth);
    bool insideProgramDirectory(const QString& canonicalPath) const;
    QString fixedString(Fixed which, int n) const;
    int fixedSection(Fixed which) const;
    QString missingSectionText(int section, int index) const;
    QString missingStringText(const QString& name, int index) const;
    void log(const QString& text) const;
    void message(const QString& text) const;

    Diagnostics* diag_;
    QString programDirectory_;
    std::vector<LanguageSection> sections_;
    QString aboutNotice_;
    QStringList read_;  // the files the current load has read (canonical paths): each is read once
    mutable std::array<int, kFixedCount> fixed_;
};

// The program's language table, filled at start-up and read by every window. Start-up gives it the
// program directory and the program's Diagnostics before the first LoadConstantFile.
LanguageTable& languageTable();

}  // namespace vorn
