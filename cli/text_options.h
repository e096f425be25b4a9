#pragma once

#include <memory>

#include <CLI/CLI.hpp>

#include "core/code_page.h"

namespace vorn::cli {

// The code page of the game's texts, for every command that shows or takes them. The game stores its
// texts in the code page of the Windows it ran on, and the file does not say which.
struct TextOptions {
    int codePage = CodePage::kDefault;

    // The chosen code page; the option's check has made sure it is there.
    CodePage page() const { return CodePage::findOrDefault(codePage); }
};

// Adds "--codepage N" to a command; the options are filled when the command line is parsed. An
// unknown code page is bad input, refused before the command runs.
std::shared_ptr<TextOptions> addCodePageOption(CLI::App* command);

// What to tell the user when a file's texts look like another code page than the chosen one
// (guessCodePage); empty when there is nothing to tell.
std::string codePageHint(const std::vector<std::string>& texts, const CodePage& chosen);

}  // namespace vorn::cli
