#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorn::cli {

// Columns in a terminal: a CJK character takes two, a combining mark none.
int displayWidth(std::string_view utf8);
// `utf8` in exactly `width` columns: cut with "…" when wider, padded with blanks when narrower (on
// the left when `right`).
std::string fitColumn(std::string_view utf8, int width, bool right = false);

// A table printed in fixed columns, one blank between two; the last column runs as long as it needs.
class TextTable {
public:
    struct Column {
        std::string title;
        int width;
        bool right = false;
    };
    explicit TextTable(std::vector<Column> columns) : columns_(std::move(columns)) {}

    std::string header() const;
    std::string row(const std::vector<std::string>& cells) const;

private:
    std::vector<Column> columns_;
};

}  // namespace vorn::cli
