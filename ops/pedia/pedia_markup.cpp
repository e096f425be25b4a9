#include "ops/pedia/pedia_markup.h"

#include <algorithm>
#include <string_view>

namespace vorn::pedia {

namespace {

void escape(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
}

struct ShownLine {
    std::string text;
    bool centred = false;
};

// The lines the game shows: "^" starts one, other lines go on the one before. A "^" that ends a
// line of the file (not the lone "^" of an empty line) centres the shown line it belongs to.
std::vector<ShownLine> shownLines(const std::vector<std::string>& lines) {
    std::vector<ShownLine> shown;
    for (const std::string& line : lines) {
        std::string_view rest(line);
        const bool starts = !rest.empty() && rest[0] == '^';
        if (starts) rest.remove_prefix(1);
        const bool centres = !rest.empty() && rest.back() == '^';
        if (centres) rest.remove_suffix(1);
        if (starts || shown.empty()) {
            shown.push_back({std::string(rest), centres});
        } else {
            shown.back().text += ' ';
            shown.back().text += rest;
            shown.back().centred = shown.back().centred || centres;
        }
    }
    return shown;
}

void renderLine(std::string_view line, RenderedArticle& out) {
    constexpr std::string_view kLink = "$LINK<";
    bool bold = false, italic = false;
    const auto opener = [&](size_t at, char open, char close, bool& on, const char* tag) {
        if (on) return false;
        if (line.find(close, at + 1) == std::string_view::npos) {
            out.problems.push_back(std::string("\"") + open + "\" without its \"" + close + "\" in \"" +
                                   std::string(line) + "\"");
            return false;
        }
        out.html += tag;
        on = true;
        return true;
    };
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (line.substr(i, kLink.size()) == kLink) {
            const size_t end = line.find('>', i);
            const size_t eq = line.find('=', i);
            if (end != std::string_view::npos && eq < end) {
                const size_t from = i + kLink.size();
                MarkupLink link{std::string(line.substr(from, eq - from)), std::string(line.substr(eq + 1, end - eq - 1))};
                out.html += "<a href=\"" + std::to_string(out.links.size()) + "\">";
                escape(out.html, link.text);
                out.html += "</a>";
                out.links.push_back(std::move(link));
                i = end;
                continue;
            }
            out.problems.push_back("a link without its \"=\" or \">\" in \"" + std::string(line) + "\"");
        }
        if (c == '{' && opener(i, '{', '}', bold, "<b>")) continue;
        if (c == '[' && opener(i, '[', ']', italic, "<i>")) continue;
        if (c == '}' && bold) {
            out.html += "</b>";
            bold = false;
            continue;
        }
        if (c == ']' && italic) {
            out.html += "</i>";
            italic = false;
            continue;
        }
        escape(out.html, std::string_view(&c, 1));
    }
}

}  // namespace

RenderedArticle renderMarkup(const std::vector<std::string>& lines) {
    RenderedArticle out;
    out.html = "<div style=\"white-space: pre-wrap\">";
    // A centred line is a block of its own; the block already ends the line before and its own.
    bool first = true, afterBlock = false;
    for (const ShownLine& line : shownLines(lines)) {
        if (line.centred) {
            out.html += "<div align=\"center\">";
            renderLine(line.text, out);
            out.html += "</div>";
            afterBlock = true;
        } else if (afterBlock && line.text.empty()) {
            out.html += "<div>&nbsp;</div>";  // an empty line between blocks would vanish
        } else {
            if (!first && !afterBlock) out.html += "<br>";
            renderLine(line.text, out);
            afterBlock = false;
        }
        first = false;
    }
    out.html += "</div>";
    return out;
}

std::string wrapMarkup(std::string_view selected, char open, char close) {
    std::string out;
    size_t from = 0;
    while (true) {
        const size_t end = std::min(selected.find('\n', from), selected.size());
        std::string_view line = selected.substr(from, end - from);
        const size_t first = line.find_first_not_of("^ \t");
        if (first == std::string_view::npos) {
            out += line;
        } else {
            const size_t last = line.find_last_not_of("^ \t");
            out += line.substr(0, first);
            out += open;
            out += line.substr(first, last + 1 - first);
            out += close;
            out += line.substr(last + 1);
        }
        if (end == selected.size()) break;
        out += '\n';
        from = end + 1;
    }
    return out;
}

}  // namespace vorn::pedia
