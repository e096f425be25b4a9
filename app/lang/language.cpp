/*
 * Reads language text files into a flat list of sections and serves their entries by index. Each
 * section has a name, a parent index (-1 at the top, two levels at most), an entry type, and
 * parallel Values, Keys and Numbers lists. LoadConstantFile starts a load. loadFile resolves a
 * file and feeds its lines to a Loader, which tracks the open section, the "@TYPE" in force and
 * PEDIAMENU blocks, and calls loadFile again for "@INCLUDE" and "@REQUIRE". read_ and the fixed_
 * cache of well-known section indexes are reset around each load. Failed lookups are reported
 * through templates from ERRORMESSAGES, filled by SubstituteArgs.
 */
#include "app/lang/language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>

#include "core/popup_numbers.h"
#include "core/ansi.h"
#include "core/format_error.h"
#include "gamepaths/resolve.h"

namespace vorn {
namespace {

constexpr int kMaxIncludeDepth = 16;
// Used for a "$n" with no matching argument.
constexpr const char* kUndefined = "%UNDEFINED_STRING%";
// Each name's position is the Fixed value fixedSection looks it up by, so the order must follow
// that enum.
constexpr const char* kFixedNames[] = {
    "POPUPMESSAGES", "COMMONDIALOGS",  "SGESTRINGS", "PEDIASTRINGS", "UWIZSTRINGS", "BICSTATUS",    "CLASSES",
    "DESCRIPTIONS",  "COMPARESTRINGS", "CULTURES",   "CTZNGROUPS",   "ICONSIZES",   "ERRORMESSAGES"};

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString fromAnsi(const QByteArray& bytes) {
    return QString::fromStdString(ansiToUtf8(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

// "@WORD argument": the word upper-cased, the argument trimmed; both empty for other lines.
void splitDirective(const QString& line, QString& word, QString& argument) {
    // Starts at 1 to skip "@". Example: "@INCLUDE OVERLAP a.txt" gives "INCLUDE" and "OVERLAP
    // a.txt".
    int space = 1;
    while (space < line.size() && !line[space].isSpace()) ++space;
    word = line.mid(1, space - 1).toUpper();
    argument = line.mid(space).trimmed();
}

// "ALL_UNITS" -> "All Units": the caption a key entry gets when it names no value.
QString properCase(QString text) {
    text.replace('_', ' ');
    bool wordStart = true;
    for (QChar& c : text) {
        c = wordStart ? c.toUpper() : c.toLower();
        // A letter after any whitespace starts a word; every other letter is lowered.
        wordStart = c.isSpace();
    }
    return text;
}

int32_t flagValue(int position) {
    // Example: position 0 gives 1 and position 3 gives 8. Position 31 gives INT32_MIN, the pattern
    // with only bit 31 set, since 1 << 31 does not fit int32_t. Anything later gives -1.
    if (position <= 30) return int32_t(1) << position;
    if (position == 31) return std::numeric_limits<int32_t>::min();
    return -1;
}

// Each part of `path` matched case-insensitively where the exact name is not there; game and
// program folders copied from Windows have names in any case. The path as given when it is not there.
QString findCaseInsensitive(const QString& path) {
    if (QFileInfo::exists(path)) return path;
    const bool absolute = path.startsWith('/');
    const QString found =
        QString::fromStdString(gamepaths::resolveGamePath(absolute ? "/" : "", path.toStdString()).string());
    return QFileInfo::exists(found) ? found : path;
}

}  // namespace

// "$n" becomes argument n, counting from 1; "$$" becomes "$"; "$s" becomes a space; any other "$c"
// becomes a backslash and c. Example: "Missing $1::$2" with {"A","B"} gives "Missing A::B". A too
// large n gives the undefined marker. "$0" fails n > 0 and so becomes "\0".
QString SubstituteArgs(const QString& text, const QStringList& arguments) {
    QString out = text;
    qsizetype at = out.indexOf('$');
    // A "$" that is the last character stays as it is.
    while (at >= 0 && at + 1 < out.size()) {
        qsizetype tokenEnd = at + 2;
        while (tokenEnd < out.size() && out[tokenEnd].isDigit()) ++tokenEnd;
        bool ok = false;
        const qlonglong n = out[at + 1].isDigit() ? out.mid(at + 1, tokenEnd - at - 1).toLongLong(&ok) : 0;
        QString replacement;
        qsizetype replaced = tokenEnd - at;
        // !ok covers a digit run too long for toLongLong, which then also gets the undefined
        // marker.
        if (out[at + 1].isDigit() && (n > 0 || !ok)) {
            replacement =
                ok && n <= arguments.size() ? arguments[qsizetype(n - 1)] : QString::fromLatin1(kUndefined);
        } else {
            const QChar c = out[at + 1];
            replaced = 2;
            if (c == '$')
                replacement = QStringLiteral("$");
            else if (c == 's')
                replacement = QStringLiteral(" ");
            else
                replacement = QStringLiteral("\\") + c;
        }
        out.replace(at, replaced, replacement);
        // The search resumes after the inserted text, so a "$" inside an argument is never
        // expanded.
        at = out.indexOf('$', at + replacement.size());
    }
    return out;
}

// Decodes "\r", "\n", "\\", "\;" and "\@". With "\;" and "\@" a value can start with a character
// that would otherwise make its line a comment or a directive. The result is trimmed.
QString Unescape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[i + 1];
        if (next == 'r')
            out += '\r';
        else if (next == 'n')
            out += '\n';
        else if (next == '\\' || next == ';' || next == '@')
            out += next;
        else {
            out += c;
            // Example: "\t" stays as its two characters.
            continue;  // the next character is read as it is
        }
        ++i;
    }
    return out.trimmed();
}

LanguageTable::LanguageTable(Diagnostics* diagnostics, QString programDirectory)
    : diag_(diagnostics), programDirectory_(std::move(programDirectory)) {
    // -2 marks a fixed section not looked up yet; -1 means it was looked up and is missing.
    fixed_.fill(-2);
}

void LanguageTable::clear() {
    sections_.clear();
    aboutNotice_.clear();
    fixed_.fill(-2);
}

void LanguageTable::log(const QString& text) const {
    if (diag_) diag_->sessionLog(LogCategory::Language, text.toStdString());
}

void LanguageTable::message(const QString& text) const {
    if (diag_) diag_->message(text.toStdString());
}

QString LanguageTable::resolvePath(const QString& fileName) const {
    QString name = fileName;
    name.replace('\\', '/');
    // A second character ":" is taken as a drive letter, as in "C:/x.txt".
    const bool absolute = name.startsWith('/') || (name.size() > 1 && name[1] == ':');
    if (!absolute) {
        QString dir = programDirectory_;
        dir.replace('\\', '/');
        if (!dir.isEmpty() && !dir.endsWith('/')) dir += '/';
        name = dir + name;
    }
    return findCaseInsensitive(name);
}

// What one file being read knows about itself; includes get their own.
struct LanguageTable::Loader {
    Loader(LanguageTable& t, QString name, bool withOverlap, int includeDepth)
        : table(t), fileName(std::move(name)), overlap(withOverlap), depth(includeDepth) {}

    LanguageTable& table;
    QString fileName;
    bool overlap;
    int depth;

    // -1 while no section is open; values are then dropped.
    int current = -1;
    QString block;
    EntryType type = EntryType::String;
    double version = 0;
    // Stays false until a "@VORN" line, and directives before it are ignored.
    bool header = false;
    int line = 0;
    // 0 none, 1 normal, 2 high. Each file starts at 1, and an include does not inherit it.
    int logLevel = 1;
    int skipped = 0;      // blocks opened deeper than two levels; what they hold is dropped
    bool inMenu = false;  // between "@BEGIN PEDIAMENU" and its end
    int menuSection = -1;

    // Sections are reached by index each time, since push_back can move the elements.
    LanguageSection& sec(int i) { return table.sections_[size_t(i)]; }
    void log(const QString& text) { table.log(text); }

    void directive(const QString& word, const QString& argument);
    void begin(const QString& name);
    void resume(const QString& name);
    void end(const QString& word, const QString& name);
    void beginMenu();
    void menuField(const QString& text);
    void value(const QString& text);
    bool typeFits(LanguageSection& s, EntryType wanted, bool quiet);
};

void LanguageTable::Loader::directive(const QString& word, const QString& argument) {
    if (word == "VERSION") {
        bool ok = false;
        version = argument.toDouble(&ok);
        if (!ok) version = 0;
        // Only a message; the file is read on either way.
        if (version > 3)
            table.message("Version " + argument + " not supported!");
        else if (version < 3)
            table.message(
                "Version 1 and 2 is no longer supported. You should obtain an updated language file that "
                "uses "
                "verion 3 type specifications.");
    } else if (word == "ABOUTNOTICE") {
        // With overlap, an earlier notice is kept.
        if (!overlap || table.aboutNotice_.isEmpty()) {
            table.aboutNotice_ = argument;
            if (logLevel >= 2) log("Aboutnotice set to " + argument);
        }
    } else if (word == "INCLUDE" || word == "REQUIRE") {
        QString file = argument;
        bool withOverlap = false;
        const QString first = argument.section(' ', 0, 0, QString::SectionSkipEmpty);
        // Example: "@INCLUDE OVERLAP extra.txt" reads extra.txt with overlap.
        if (same(first, "OVERLAP")) {
            withOverlap = true;
            file = argument.mid(argument.indexOf(first) + first.size()).trimmed();
        }
        if (logLevel >= 1) log("Including " + file + (withOverlap ? " with overlap..." : "..."));
        // The included file may reopen and so empty the section a menu entry was being added to.
        inMenu = false;
        menuSection = -1;
        // An include inside a file read with overlap must not overwrite what was there before either.
        table.loadFile(file, withOverlap || overlap, word == "REQUIRE", depth + 1);
    } else if (word == "TYPE") {
        const QString t = argument.toUpper();
        if (t == "STRING")
            type = EntryType::String;
        else if (t == "FLAG")
            type = EntryType::Flag;
        else if (t == "PEDIAMENUS")
            type = EntryType::PediaMenus;
        else if (t == "KEYENTRY" || t == "KEY")
            type = EntryType::KeyEntry;
        else {
            if (logLevel >= 1)
                log("Unknown Type: " + argument + " at line " + QString::number(line) + " of " + fileName);
            // An unknown type falls back to String.
            type = EntryType::String;
        }
    } else if (word == "LOGLEVEL") {
        const QString l = argument.toUpper();
        if (l == "NONE") {
            log("Logging disabled in (this is the last message)" + fileName);
            logLevel = 0;
        } else if (l == "NORMAL") {
            log("Loglevel set to NORMAL of " + fileName);
            logLevel = 1;
        } else if (l == "HIGH") {
            log("Loglevel set to HIGH of " + fileName);
            logLevel = 2;
        } else {
            log("Unknown loglevel: " + argument + " at line " + QString::number(line) + " of " + fileName +
                "Setting loglevel to NORMAL");
            logLevel = 1;
        }
    } else if (word == "BEGIN" || word == "START") {
        begin(argument);
    } else if (word == "CONTINUE") {
        resume(argument);
    } else if (word == "END" || word == "STOP") {
        end(word, argument);
    }
}

void LanguageTable::Loader::begin(const QString& name) {
    // Inside a dropped block, each nested begin only deepens the count, so the matching ends close
    // it at the right line.
    if (skipped > 0) {
        ++skipped;
        return;
    }
    if (same(name, "PEDIAMENU")) {
        beginMenu();
        return;
    }
    inMenu = false;
    // A begin inside a subsection drops the whole block, which keeps the tree at two levels.
    if (current >= 0 && sec(current).Parent >= 0) {
        table.message(version == 3 ? "Current layout only support two level trees."
                                   : "Current version only support two level trees.");
        skipped = 1;
        return;
    }
    int index = -1;
    // Only siblings under the open section count as the same section.
    for (int i = 0; i < table.sectionCount() && index < 0; ++i)
        if (sec(i).Parent == current && same(sec(i).Name, name)) index = i;
    // Without overlap a reopened section is emptied, so its entries from an earlier file are
    // replaced. The type is reset so typeFits takes the first new value's type.
    if (index >= 0 && !overlap) {
        LanguageSection& s = sec(index);
        s.Count = 0;
        s.Type = EntryType::String;
        s.Values.clear();
        s.Keys.clear();
        s.Numbers.clear();
    } else {
        // With overlap a second section of the name is kept, which lookups never reach: the earlier
        // definition wins.
        LanguageSection s;
        s.Name = name;
        s.Parent = current;
        table.sections_.push_back(std::move(s));
        index = table.sectionCount() - 1;
    }
    current = index;
    block = name;
    if (logLevel >= 2) log("Start of " + name);
}

void LanguageTable::Loader::resume(const QString& name) {
    if (skipped > 0) {
        ++skipped;
        return;
    }
    // Unlike begin, continuing never empties the section, even without overlap.
    inMenu = false;
    if (current >= 0 && sec(current).Parent >= 0) {
        table.message("Current version only support two level trees.");
        skipped = 1;
        return;
    }
    for (int i = 0; i < table.sectionCount(); ++i)
        if (sec(i).Parent == current && same(sec(i).Name, name)) {
            current = i;
            block = name;
            return;
        }
    // Nothing to continue: the block starts the section.
    LanguageSection s;
    s.Name = name;
    s.Parent = current;
    table.sections_.push_back(std::move(s));
    current = table.sectionCount() - 1;
    block = name;
}

void LanguageTable::Loader::end(const QString& word, const QString& name) {
    if (skipped > 0) {
        --skipped;
        return;
    }
    const bool menuName = same(name, "PEDIAMENU");
    // A PEDIAMENU end only leaves menu mode. Any other end met in menu mode leaves menu mode and
    // also closes the section.
    if (inMenu) {
        inMenu = false;
        if (menuName) return;
    } else if (menuName && word == "END") {
        if (logLevel >= 1)
            log("WARN: Unhandled Ending of " + name +
                ". This is either an error with the tool, or an end without corresponding begin");
        return;
    }
    if (current < 0) {
        if (logLevel >= 1)
            log("WARN: Unhandled Ending of " + name +
                ". This is either an error with the tool, or an end without corresponding begin");
        return;
    }
    int closing = current;
    // An empty name closes the open section with no check.
    if (!name.isEmpty() && !same(name, sec(current).Name)) {
        if (!same(name, block)) table.message("Expected: " + block + " found: " + name);
        table.message("Error: End " + name + " in " + sec(current).Name);
        // A forgotten end of a subsection: the name is the enclosing section's, so close both.
        for (int p = sec(current).Parent; p >= 0; p = sec(p).Parent)
            if (same(name, sec(p).Name)) closing = p;
    }
    current = sec(closing).Parent;
    block = current >= 0 ? sec(current).Name : QString();
}

bool LanguageTable::Loader::typeFits(LanguageSection& s, EntryType wanted, bool quiet) {
    // The first entry fixes the section's type; quiet keeps empty lines from warning.
    if (s.Count == 0) {
        s.Type = wanted;
        return true;
    }
    if (s.Type == wanted) return true;
    if (logLevel >= 1 && !quiet) {
        log("WARN: Can't change type in mid section.");
        log("Ignoring value of other type.");
    }
    return false;
}

void LanguageTable::Loader::beginMenu() {
    inMenu = true;
    menuSection = -1;
    if (current < 0) {
        // inMenu stays true, so the block's lines are swallowed with no section to fill.
        if (table.diag_) table.diag_->popup(popup::kPediaMenuOutside, {});
        return;
    }
    LanguageSection& s = sec(current);
    if (!typeFits(s, EntryType::PediaMenus, false)) return;
    // A placeholder entry (empty name and key, number -1) that the following "FIELD=value" lines
    // fill in.
    s.Values.append(QString());
    s.Keys.append(QString());
    s.Numbers.push_back(-1);
    ++s.Count;
    menuSection = current;
}

void LanguageTable::Loader::menuField(const QString& text) {
    // A line without "=" is ignored.
    if (menuSection < 0 || text.isEmpty()) return;
    const qsizetype eq = text.indexOf('=');
    if (eq < 0) return;
    const QString field = text.left(eq).trimmed().toUpper();
    const QString content = Unescape(text.mid(eq + 1));
    LanguageSection& s = sec(menuSection);
    const int entry = s.Count - 1;
    // The section was emptied under the menu entry: there is nothing to fill.
    if (entry < 0 || entry >= s.Values.size() || size_t(entry) >= s.Numbers.size()) return;
    if (field == "NAME" || field == "TITLE") {
        s.Values[entry] = content;
    } else if (field == "KEY" || field == "ID") {
        s.Keys[entry] = content;
    } else if (field == "GROUP") {
        // GROUP is hex with an optional "0x" or "&H" prefix. Example: "&H10" gives 16. An
        // unparsable value leaves -1.
        QString digits = content;
        if (digits.startsWith("0x", Qt::CaseInsensitive) || digits.startsWith("&H", Qt::CaseInsensitive))
            digits = digits.mid(2);
        bool ok = false;
        const uint32_t group = digits.toUInt(&ok, 16);
        if (ok) s.Numbers[size_t(entry)] = int32_t(group);
    }
}

void LanguageTable::Loader::value(const QString& line) {
    if (skipped > 0) return;
    if (inMenu) {
        menuField(line);
        return;
    }
    if (current < 0) return;
    LanguageSection& s = sec(current);
    // Empty lines are skipped only in OVERRIDE sections. Elsewhere an empty line becomes an empty
    // entry, which still holds its index.
    if (line.isEmpty() && s.Name.contains("OVERRIDE", Qt::CaseInsensitive)) return;
    // Menu entries come only from PEDIAMENU blocks.
    if (type == EntryType::PediaMenus) return;
    if (!typeFits(s, type, line.isEmpty())) return;
    const QString text = Unescape(line);
    QString key;
    QString val = text;
    int32_t number = -1;
    // Example: "A=Bee" gives key "A" and value "Bee"; "ALL_UNITS" gives that key and the value
    // "All Units".
    if (type == EntryType::KeyEntry) {
        const qsizetype eq = text.indexOf('=');
        key = (eq < 0 ? text : text.left(eq)).trimmed();
        val = eq < 0 ? QString() : text.mid(eq + 1).trimmed();
        if (val.isEmpty()) val = properCase(key);
    } else if (type == EntryType::Flag) {
        // The number comes from the entry's position: the first entry is 1, the second 2, the
        // fourth 8.
        number = flagValue(s.Count);
    }
    s.Values.append(val);
    s.Keys.append(key);
    s.Numbers.push_back(number);
    ++s.Count;
}

void LanguageTable::LoadConstantFile(const QString& fileName, bool overlap, bool required) {
    // Cleared on both sides so that include tracking covers one load only, and cached section
    // indexes are searched again after the sections change.
    fixed_.fill(-2);
    read_.clear();
    loadFile(fileName, overlap, required, 0);
    read_.clear();
    fixed_.fill(-2);
}

bool LanguageTable::insideProgramDirectory(const QString& canonicalPath) const {
    QString dir = QFileInfo(programDirectory_.isEmpty() ? QStringLiteral(".") : programDirectory_)
                      .canonicalFilePath();
    // An unresolvable program folder gives an empty path, and every include is then refused.
    if (dir.isEmpty()) return false;
    // The trailing "/" stops a sibling folder whose name starts with the same text from passing.
    if (!dir.endsWith('/')) dir += '/';
    return canonicalPath.startsWith(dir);
}

void LanguageTable::loadFile(const QString& fileName, bool overlap, bool required, int depth) {
    const QString fullPath = resolvePath(fileName);
    log("Loading " + fileName);
    log("Fullpath: " + fullPath);
    QFile file(fullPath);
    const auto notRead = [&](const QString& why) {
        log(why);
        // Only a required file throws; otherwise the reason is just logged.
        if (required) throw VornError(kFirstObjectError + 2, "LoadConstantFile", "Required file not found");
    };
    if (!QFileInfo(fullPath).isFile() || !file.open(QIODevice::ReadOnly)) return notRead(fullPath + " doesn't exist");
    const QString canonical = QFileInfo(fullPath).canonicalFilePath();
    // What a file names is read from the language folder only: an include cannot reach other
    // users' files or the system's.
    if (depth > 0 && !insideProgramDirectory(canonical))
        return notRead("WARN: " + fileName + " is outside the program folder; the include is skipped");
    // Read once per load, which ends cycles and keeps a file that includes another many times
    // (and that one the next, and so on) from taking exponential time.
    if (read_.contains(canonical) || depth > kMaxIncludeDepth) {
        log("WARN: " + fileName + " has been read already; the include is skipped");
        return;
    }
    if (file.size() > kMaxFileBytes)
        return notRead("WARN: " + fullPath + " is larger than a language file can be; it is not read");
    // The file is marked before parsing, so one that includes itself is skipped.
    read_.append(canonical);
    const QByteArray bytes = file.read(kMaxFileBytes);
    file.close();

    // Each file gets its own Loader, so an included file starts with no open section; the outer
    // file's open section is unchanged on return.
    Loader loader{*this, fileName, overlap, depth};
    for (const QByteArray& raw : bytes.split('\n')) {
        ++loader.line;
        const QString line = fromAnsi(raw).trimmed();
        // Checked after trimming, so indented comments are skipped too.
        if (line.startsWith(';')) continue;
        if (line.startsWith('@')) {
            QString word;
            QString argument;
            splitDirective(line, word, argument);
            if (!loader.header) {
                loader.header = word == "VORN";
                continue;
            }
            loader.directive(word, argument);
            continue;
        }
        // Lines before the header also land here, but no section can be open yet, so they are
        // dropped.
        loader.value(line);
    }
}

// Scans *.txt in the program folder, sorted by name. A file counts after "@VORN" when "@VERSION"
// is above 1 and at most 3, or exactly 1 under "@VORN 0.99". Reading stops once both version and
// "@LANGUAGE" are known.
int LanguageTable::EnumLanguages(QList<LanguageChoice>& list) const {
    list.clear();
    log("Enumurating Languages...");
    QDir dir(programDirectory_.isEmpty() ? QStringLiteral(".") : programDirectory_);
    const QStringList files =
        dir.entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QString& fileName : files) {
        QFile file(dir.filePath(fileName));
        if (!file.open(QIODevice::ReadOnly)) continue;
        bool header = false;
        bool oldHeader = false;
        bool accepted = false;
        QString displayName;
        while (!file.atEnd()) {
            const QString line = fromAnsi(file.readLine(4096)).trimmed();
            if (line.isEmpty() || line.startsWith(';')) continue;
            if (!line.startsWith('@')) {
                // A non-directive line before "@VORN" means the file is not a language file.
                if (!header) break;
                continue;
            }
            QString word;
            QString argument;
            splitDirective(line, word, argument);
            if (word == "VORN") {
                header = true;
                oldHeader = argument == "0.99";
            } else if (!header) {
                continue;
            } else if (word == "VERSION") {
                const double n = argument.toDouble();
                accepted = (n > 1 && n <= 3) || (n == 1 && oldHeader);
                if (accepted && !displayName.isEmpty()) break;
            } else if (word == "LANGUAGE") {
                displayName = argument;
                if (accepted) break;
            }
        }
        if (!accepted) continue;
        // Without "@LANGUAGE", the file name is shown.
        if (displayName.isEmpty()) displayName = fileName;
        list.append({displayName, fileName});
        log(displayName + "(" + fileName + ") found");
    }
    log("All languages found.");
    return int(list.size());
}

int LanguageTable::FindSection(const QString& name, bool showError) const {
    for (int i = 0; i < sectionCount(); ++i)
        if (sections_[size_t(i)].Parent == -1 && same(sections_[size_t(i)].Name, name)) return i;
    if (showError) {
        // fixedSection looks up with showError false, so this reporting cannot call itself.
        int errors = fixedSection(ErrorMessages);
        QString text = errors >= 0 && GetEntryCount(errors) > 0 ? section(errors).Values[0] : QString();
        if (text.isEmpty()) text = QStringLiteral("Missing Section: $1");
        // Entry 0 of ERRORMESSAGES is the template; the empty second argument turns any "$2" into
        // nothing.
        message(SubstituteArgs(text, {name, QString()}).trimmed());
    }
    return -1;
}

int LanguageTable::FindSubsection(int parent, const QString& name, bool showError) const {
    if (parent >= 0)
        for (int i = 0; i < sectionCount(); ++i)
            if (sections_[size_t(i)].Parent == parent && same(sections_[size_t(i)].Name, name)) return i;
    if (showError) {
        int errors = fixedSection(ErrorMessages);
        QString text = errors >= 0 && GetEntryCount(errors) > 0 ? section(errors).Values[0] : QString();
        if (text.isEmpty()) text = QStringLiteral("Missing Subsection: $1::$2");
        message(SubstituteArgs(text, {SectionPath(parent), name}).trimmed());
    }
    return -1;
}

QString LanguageTable::SectionPath(int index) const {
    QStringList names;
    // guard stops after three names, which covers a two-level path and also ends a loop of
    // parents.
    for (int i = index, guard = 0; i >= 0 && i < sectionCount() && guard < 3; i = section(i).Parent, ++guard)
        names.prepend(section(i).Name);
    return names.join(QStringLiteral("::"));
}

QString LanguageTable::missingSectionText(int sectionIndex, int index) const {
    const int errors = fixedSection(ErrorMessages);
    QString text = errors >= 0 && GetEntryCount(errors) > 0 ? section(errors).Values[0] : QString();
    if (text.isEmpty()) text = QStringLiteral("Missing Section ($1)");
    // Filled with the section and entry numbers, since a bad index has no name.
    return SubstituteArgs(text, {QString::number(sectionIndex), QString::number(index)}).trimmed();
}

QString LanguageTable::missingStringText(const QString& name, int index) const {
    const int errors = fixedSection(ErrorMessages);
    QString text = errors >= 0 && GetEntryCount(errors) > 1 ? section(errors).Values[1] : QString();
    if (text.isEmpty()) text = QStringLiteral("Missing String ($1:$2)");
    return SubstituteArgs(text, {name, QString::number(index)});
}

// Silent lookups return defaultText when out of range; the others return an error text, never the
// default.
QString LanguageTable::GetString(int sectionIndex, int index, const QString& defaultText, bool silent) const {
    if (sectionIndex < 0 || sectionIndex >= sectionCount())
        return silent ? defaultText : missingSectionText(sectionIndex, index);
    const LanguageSection& s = section(sectionIndex);
    if (index < 0 || index >= s.Count) return silent ? defaultText : missingStringText(s.Name, index);
    return s.Values[index];
}

QString LanguageTable::GetKey(int sectionIndex, int index) const {
    if (sectionIndex < 0 || sectionIndex >= sectionCount()) return {};
    const LanguageSection& s = section(sectionIndex);
    return index >= 0 && index < s.Count ? s.Keys[index] : QString();
}

int32_t LanguageTable::GetNumber(int sectionIndex, int index) const {
    if (sectionIndex < 0 || sectionIndex >= sectionCount()) return -1;
    const LanguageSection& s = section(sectionIndex);
    return index >= 0 && index < s.Count ? s.Numbers[size_t(index)] : -1;
}

LanguageEntry LanguageTable::GetEntry(int sectionIndex, int index, bool silent) const {
    LanguageEntry e;
    e.value = GetString(sectionIndex, index, QString(), silent);
    if (sectionIndex < 0 || sectionIndex >= sectionCount()) return e;
    const EntryType t = section(sectionIndex).Type;
    // Keys only for KeyEntry and PediaMenus sections, numbers only for PediaMenus.
    if (t == EntryType::KeyEntry || t == EntryType::PediaMenus) e.key = GetKey(sectionIndex, index);
    if (t == EntryType::PediaMenus) e.number = GetNumber(sectionIndex, index);
    return e;
}

int LanguageTable::GetEntryCount(int sectionIndex) const {
    return sectionIndex >= 0 && sectionIndex < sectionCount() ? section(sectionIndex).Count : 0;
}

int LanguageTable::fixedSection(Fixed which) const {
    int& cached = fixed_[size_t(which)];
    // Looked up once per load; a missing section caches -1, so it is not searched again until the
    // cache is reset.
    if (cached == -2) cached = FindSection(QString::fromLatin1(kFixedNames[which]), false);
    return cached;
}

QString LanguageTable::fixedString(Fixed which, int n) const {
    return GetString(fixedSection(which), n, QString(), false);
}

QString LanguageTable::GetPopupMessage(int n) const {
    return fixedString(Popup, n);
}
QString LanguageTable::GetCommonDialogString(int n) const {
    return fixedString(CommonDialogs, n);
}
QString LanguageTable::GetSGEString(int n) const {
    return fixedString(Sge, n);
}
QString LanguageTable::GetPediaString(int n) const {
    return fixedString(Pedia, n);
}
QString LanguageTable::GetUWizString(int n) const {
    return fixedString(UWiz, n);
}
QString LanguageTable::GetBICStatus(int n) const {
    return fixedString(BicStatus, n);
}
QString LanguageTable::GetClassName(int n) const {
    return fixedString(Classes, n);
}
QString LanguageTable::GetDescription(int n) const {
    return fixedString(Descriptions, n);
}
QString LanguageTable::GetCompareString(int n) const {
    return fixedString(Compare, n);
}
QString LanguageTable::GetCultureName(int n) const {
    return fixedString(Cultures, n);
}
QString LanguageTable::GetCitizenGroupName(int n) const {
    return fixedString(CitizenGroups, n);
}
QString LanguageTable::GetIconSizeName(int n) const {
    return fixedString(IconSizes, n);
}

QString LanguageTable::GetErrorMessage(int n, const QStringList& arguments) const {
    return SubstituteArgs(fixedString(ErrorMessages, n), arguments);
}

LanguageTable& languageTable() {
    // A function-local static, built on the first call and shared by every caller.
    static LanguageTable table;
    return table;
}

}  // namespace vorn
