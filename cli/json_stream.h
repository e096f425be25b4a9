// JSON written as it is made, in the very text nlohmann's dump(indent) gives for the whole
// document, so that a dump of a large save need not be held in memory as one tree.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorn::cli {

class JsonStream {
public:
    // `indent` as for dump(): -1 one line, else the spaces of each level.
    JsonStream(std::ostream& out, int indent) : out_(out), indent_(indent) {}

    void beginObject() { open('{', true); }
    void endObject() { close('}'); }
    void beginArray() { open('[', false); }
    void endArray() { close(']'); }
    // The name of the next member of the open object.
    void key(std::string_view name) {
        separate();
        out_ << nlohmann::ordered_json(name).dump() << (indent_ >= 0 ? ": " : ":");
    }
    // A whole value, dumped by nlohmann and moved to the level it stands at.
    void value(const nlohmann::ordered_json& v) {
        if (!levels_.empty() && !levels_.back().object) separate();
        const std::string text = v.dump(indent_);
        if (indent_ <= 0 || levels_.empty()) {
            out_ << text;
            return;
        }
        const std::string margin(levels_.size() * size_t(indent_), ' ');
        size_t from = 0;
        // Strings are dumped with their line breaks escaped: every one in the text is the dump's own.
        for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', from)) {
            out_.write(text.data() + from, std::streamsize(nl + 1 - from));
            out_ << margin;
            from = nl + 1;
        }
        out_.write(text.data() + from, std::streamsize(text.size() - from));
    }
    void member(std::string_view name, const nlohmann::ordered_json& v) {
        key(name);
        value(v);
    }

private:
    struct Level {
        bool object;
        bool empty = true;
    };
    // Before a member or an array entry: the comma after the one before, and its line.
    void separate() {
        Level& top = levels_.back();
        if (!top.empty) out_ << ',';
        top.empty = false;
        newLine(levels_.size());
    }
    void newLine(size_t depth) {
        if (indent_ < 0) return;
        out_ << '\n' << std::string(depth * size_t(indent_), ' ');
    }
    void open(char c, bool object) {
        if (!levels_.empty() && !levels_.back().object) separate();
        out_ << c;
        levels_.push_back({object});
    }
    void close(char c) {
        const bool empty = levels_.back().empty;
        levels_.pop_back();
        if (!empty) newLine(levels_.size());
        out_ << c;
    }

    std::ostream& out_;
    int indent_;
    std::vector<Level> levels_;
};

}  // namespace vorn::cli
