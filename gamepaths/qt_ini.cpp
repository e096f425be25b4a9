/*
 * Reads a settings file in Qt's INI layout into a flat map from "Group/Name" keys to unescaped
 * text values. load reads the file within a 4 MiB limit and hands the text to parse. parse walks
 * it line by line, tracking the current group from section headers and unescaping each key and
 * value. value then looks a key up; an unreadable file gives an empty map, so every lookup comes
 * back absent.
 */
#include "gamepaths/qt_ini.h"

#include "core/ansi.h"
#include "core/input_file.h"

namespace vorn::gamepaths {

namespace {

// Settings files are small; anything larger is not one of ours.
constexpr std::uintmax_t kMaxFile = std::uintmax_t(4) << 20;

// Also drops a trailing '\r', so CRLF files read like LF ones.
std::string_view trimIni(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Key names are percent-encoded where they hold other characters than letters, digits, "_-./".
std::string unescapeKey(std::string_view k) {
    std::string out;
    for (size_t i = 0; i < k.size(); ++i) {
        if (k[i] == '%' && i + 2 < k.size() && hexDigit(k[i + 1]) >= 0 && hexDigit(k[i + 2]) >= 0) {
            out += char(hexDigit(k[i + 1]) * 16 + hexDigit(k[i + 2]));
            i += 2;
        } else if (k[i] == '\\') {
            out += '/';
        } else {
            out += k[i];
        }
    }
    return out;
}

}  // namespace

// Quote marks only switch quoting and are dropped, so a quoted "a,b" stays one item with its comma
// as written.
std::string unescapeQtIniValue(std::string_view raw) {
    std::string out;
    bool inQuotes = false;
    size_t i = 0;
    raw = trimIni(raw);
    while (i < raw.size()) {
        char c = raw[i];
        if (c == '"') {
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        // Example: a ,  b reads "a, b": the spaces on both sides of the comma collapse into one.
        if (c == ',' && !inQuotes) {
            // A list: Qt separates items with ", "; keep them in that form.
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out += ", ";
            ++i;
            while (i < raw.size() && raw[i] == ' ') ++i;
            continue;
        }
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        // A backslash at the very end is dropped.
        if (++i >= raw.size()) break;
        c = raw[i++];
        switch (c) {
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'v':
                out += '\v';
                break;
            // Up to six hex digits form one code point, appended as UTF-8: \x41 gives "A". With no
            // digits, the code point is 0.
            case 'x': {
                char32_t v = 0;
                int n = 0;
                while (n < 6 && i < raw.size() && hexDigit(raw[i]) >= 0) v = v * 16 + hexDigit(raw[i++]), ++n;
                appendUtf8(out, v);
                break;
            }
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            // Up to three octal digits, counting the first: \101 gives "A".
            case '7': {
                char32_t v = char32_t(c - '0');
                int n = 1;
                while (n < 3 && i < raw.size() && raw[i] >= '0' && raw[i] <= '7')
                    v = v * 8 + (raw[i++] - '0'), ++n;
                appendUtf8(out, v);
                break;
            }
            case '\n':
                break;  // a continued line
            default:
                out += c;
                break;
        }
    }
    // Variant syntax: "@@x" is the text "@x"; "@String(x)" the text x.
    if (out.size() >= 2 && out[0] == '@' && out[1] == '@') return out.substr(1);
    if (out.rfind("@String(", 0) == 0 && out.back() == ')') return out.substr(8, out.size() - 9);
    return out;
}

QtIniFile QtIniFile::parse(std::string_view text) {
    QtIniFile f;
    std::string group;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = trimIni(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        // Comment lines start with ';' or '#' after trimming.
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            // A header with no ']' is skipped, and the previous group stays current.
            if (close == std::string_view::npos) continue;
            group = unescapeKey(line.substr(1, close - 1));
            // [General] holds the top-level keys, so its keys are stored with no group.
            if (group == "General") group.clear();
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key = unescapeKey(trimIni(line.substr(0, eq)));
        if (!group.empty()) key = group + "/" + key;
        // A repeated key keeps its last value. The line splits at the first '=', so any later '='
        // belongs to the value.
        f.values_[key] = unescapeQtIniValue(line.substr(eq + 1));
    }
    return f;
}

QtIniFile QtIniFile::load(const std::filesystem::path& file) {
    std::string error;
    // A missing, unreadable or oversized file gives an empty QtIniFile; the error text goes
    // unused.
    const auto text = tryReadInputText(file, InputLimit{int64_t(kMaxFile), "a settings file"}, error);
    return text ? parse(*text) : QtIniFile{};
}

std::optional<std::string> QtIniFile::value(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

}  // namespace vorn::gamepaths
