#include "ops/pedia/pedia_markup.h"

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

// The lines the game shows: "^" starts one, other lines go on the one before.
std::vector<std::string> shownLines(const std::vector<std::string>& lines) {
    std::vector<std::string> shown;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '^') {
            shown.push_back(line.substr(1));
        } else if (shown.empty()) {
            shown.push_back(line);
        } else {
            shown.back() += ' ';
            shown.back() += line;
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
    bool first = true;
    for (const std::string& line : shownLines(lines)) {
        if (!first) out.html += "<br>";
        first = false;
        renderLine(line, out);
    }
    out.html += "</div>";
    return out;
}

}  // namespace vorn::pedia
