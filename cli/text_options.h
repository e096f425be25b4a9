#pragma once

#include <memory>
#include <string>
#include <vector>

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

// The code page to show a file's texts in: the one of --codepage when it was given; else 1252, or
// the code page the texts clearly look like (a save of the Chinese edition is shown in 936).
CodePage shownCodePage(const std::vector<std::string>& texts, const CodePage& chosen);

// What to tell the user about the code page `shown` (shownCodePage): that it was taken from the
// texts and how to choose another, that the texts look like another than the one given, or that
// they fit none clearly; empty when there is nothing to tell.
std::string codePageHint(const std::vector<std::string>& texts, const CodePage& shown);

}  // namespace vorn::cli
