/*
 * Reads and edits a unit's art INI kept as raw lines, working out each line's kind with
 * readIniLine on every call instead of storing a parsed form. value and setValue scan for the
 * first section whose name matches; setValue edits the key's line in place or inserts lines with
 * the file's line end. copyUnitIni runs once over the source bytes, rewriting file references in
 * three sections, and puts two comment lines in front.
 */
#include "gametext/unit_ini.h"

namespace vorn::gametext {

namespace {

// A line cut into what the game's INI reader sees.
struct IniLine {
    // Other covers blank lines, comment-only lines and text with neither a bracketed name nor an
    // "=".
    enum class Kind { Other, Section, Entry } kind = Kind::Other;
    std::string_view name;  // section name or key, trimmed
    // Offsets into the whole line text: `body` is a prefix of it, so they stay valid there.
    size_t valueStart = 0;  // entries: the byte after "="
    size_t valueEnd = 0;    // entries: where the comment (or the line) begins
};

IniLine readIniLine(std::string_view text) {
    IniLine l;
    // The comment goes first, so "[A] ;x" is still a section and "k;=v" is no entry.
    const std::string_view body = StripIniComment(text);
    const std::string_view t = trimBlanks(body);
    if (t.empty()) return l;
    // An empty "[]" is a section with an empty name.
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
        l.kind = IniLine::Kind::Section;
        l.name = trimBlanks(t.substr(1, t.size() - 2));
        return l;
    }
    // The "=" is looked up in the untrimmed body so that the offsets fit the line text; only the
    // name is trimmed.
    const size_t eq = body.find('=');
    if (eq == std::string_view::npos) return l;
    l.kind = IniLine::Kind::Entry;
    l.name = trimBlanks(body.substr(0, eq));
    l.valueStart = eq + 1;
    l.valueEnd = body.size();
    return l;
}

void checkName(std::string_view name, std::string_view what) {
    // Refused when the name would read back differently: the reader trims blanks, ";" starts a
    // comment, "=" would cut the key, brackets would look like a section, and a line break would
    // split the line.
    if (name.empty() || trimBlanks(name).size() != name.size() ||
        name.find_first_of("\r\n;=[]") != std::string_view::npos)
        throw GameTextRefused("\"" + std::string(name) + "\" cannot be an INI " + std::string(what) +
                              " (empty, blanks around it, or one of ; = [ ] or a line break)");
}

}  // namespace

std::string_view StripIniComment(std::string_view line) {
    // With no ";", find gives npos and substr keeps the whole line.
    return line.substr(0, line.find(';'));
}

UnitIni UnitIni::parse(std::string_view bytes) {
    UnitIni ini;
    ini.lines_ = splitLines(bytes);
    // Lines that setValue adds get the line end most lines already have.
    ini.lineEnd_ = dominantLineEnd(ini.lines_);
    return ini;
}

std::vector<std::string> UnitIni::sections() const {
    std::vector<std::string> names;
    for (const auto& line : lines_) {
        const IniLine l = readIniLine(line.text);
        if (l.kind == IniLine::Kind::Section) names.emplace_back(l.name);
    }
    return names;
}

std::optional<std::string> UnitIni::value(std::string_view section, std::string_view key) const {
    bool inSection = false, seenSection = false;
    for (const auto& line : lines_) {
        const IniLine l = readIniLine(line.text);
        if (l.kind == IniLine::Kind::Section) {
            // The search ends at the header after the first matching section, so a key in a later
            // section of the same name is not found.
            if (inSection) return std::nullopt;
            inSection = !seenSection && equalsNoCase(l.name, section);
            seenSection = seenSection || inSection;
        } else if (inSection && l.kind == IniLine::Kind::Entry && equalsNoCase(l.name, key)) {
            return std::string(
                trimBlanks(std::string_view(line.text).substr(l.valueStart, l.valueEnd - l.valueStart)));
        }
    }
    return std::nullopt;
}

void UnitIni::setValue(std::string_view section, std::string_view key, std::string_view value) {
    checkName(section, "section");
    checkName(key, "key");
    // A ";" would make the rest of the value a comment, and a line break would split the line.
    if (value.find_first_of("\r\n;") != std::string_view::npos)
        throw GameTextRefused("the value \"" + std::string(value) + "\" of " + std::string(key) +
                              " holds a \";\" or a line break");
    const std::string entry = std::string(key) + "=" + std::string(value);
    bool inSection = false;
    // Only read when a matching section was found, and by then it holds at least the header's
    // index.
    size_t lastOfSection = lines_.size();  // the section's header or last entry
    for (size_t i = 0; i < lines_.size(); ++i) {
        const IniLine l = readIniLine(lines_[i].text);
        if (l.kind == IniLine::Kind::Section) {
            // Like value, only the first matching section is searched or extended.
            if (inSection) break;
            if (equalsNoCase(l.name, section)) {
                inSection = true;
                lastOfSection = i;
            }
        } else if (inSection && l.kind == IniLine::Kind::Entry) {
            if (equalsNoCase(l.name, key)) {
                std::string& text = lines_[i].text;
                // Blanks before a comment stay with the comment.
                size_t keepFrom = l.valueEnd;
                if (keepFrom < text.size())
                    while (keepFrom > l.valueStart &&
                           (text[keepFrom - 1] == ' ' || text[keepFrom - 1] == '\t'))
                        --keepFrom;
                text = text.substr(0, l.valueStart) + std::string(value) + text.substr(keepFrom);
                return;
            }
            // Only entries move this mark, so blank lines and comments after the last entry stay
            // below the added entry.
            lastOfSection = i;
        }
    }
    if (inSection) {
        insertLines(lines_, lastOfSection + 1, {{entry, {}}}, lineEnd_);
        return;
    }
    // insertLines gives the old last line an end if it had none, so the new header starts on a
    // line of its own.
    insertLines(lines_, lines_.size(), {{"[" + std::string(section) + "]", {}}, {entry, {}}}, lineEnd_);
}

std::string copyUnitIni(std::string_view sourceIni, std::string_view sourceFolder, std::string_view newFolder,
                        std::string_view editedAt) {
    std::vector<TextLine> lines = splitLines(sourceIni);
    const std::string lineEnd = dominantLineEnd(lines);
    // Entries before the first header have an empty section name and are left alone.
    std::string section;
    for (auto& line : lines) {
        const IniLine l = readIniLine(line.text);
        if (l.kind == IniLine::Kind::Section) {
            section = l.name;
            continue;
        }
        if (l.kind != IniLine::Kind::Entry) continue;
        if (!equalsNoCase(section, "ANIMATIONS") && !equalsNoCase(section, "SOUND EFFECTS") &&
            !equalsNoCase(section, "PALETTE"))
            continue;
        const std::string_view value =
            std::string_view(line.text).substr(l.valueStart, l.valueEnd - l.valueStart);
        const std::string_view file = trimBlanks(value);
        // No file, or one that already leads out of the unit's folder.
        if (file.empty() || file.starts_with("..")) continue;
        // `file` is a view into `value`, so the difference in their starts counts the blanks after
        // "=". Example: "Run= a.flc" gets the folder inserted at offset 5, keeping the blank.
        const size_t at = l.valueStart + static_cast<size_t>(file.data() - value.data());
        // The name in `l` points into this text, so nothing from `l` is read after the insert.
        line.text.insert(at, "..\\" + std::string(sourceFolder) + "\\");
    }
    // The two added lines start with ";", so the game reads them as comments, and they take the
    // source's most common line end.
    std::string out = ";Edited by Vorn " + std::string(editedAt) + lineEnd;
    out += ";" + std::string(sourceFolder) + "-->" + std::string(newFolder) + lineEnd;
    return out + joinLines(lines);
}

}  // namespace vorn::gametext
