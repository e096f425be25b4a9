/*
 * Provides the --codepage option and chooses which code page a file's texts are shown in. The
 * option's validator sets codePageGiven when it accepts a number. shownCodePage and codePageHint
 * read that flag: a given page is used as it is, otherwise the page is guessed from the texts.
 * addCodePageOption also installs dumpCodePageChooser, which pairs the page chosen for a dump with
 * its hint.
 */
#include "cli/text_options.h"

#include "cli/json_fields.h"
#include "core/code_page_guess.h"

namespace vorn::cli {
namespace {

// Lists each game code page as its number and name, separated by commas, for the option's help
// text.
std::string editionPages() {
    std::string list;
    for (const GameCodePage& p : gameCodePages()) {
        if (!list.empty()) list += ", ";
        list += std::to_string(p.number) + " " + p.name;
    }
    return list;
}

// Whether --codepage was given: a code page the user chose is never replaced by a guess.
bool& codePageGiven() {
    // A single process-wide flag shared by every command. The validator sets it, and nothing shown
    // here clears it.
    static bool given = false;
    return given;
}

}  // namespace

std::shared_ptr<TextOptions> addCodePageOption(CLI::App* command) {
    auto options = std::make_shared<TextOptions>();
    dumpCodePageChooser() = [](const std::vector<std::string>& texts, const CodePage& given) {
        ShownCodePage shown{shownCodePage(texts, given), {}};
        shown.note = codePageHint(texts, shown.page);
        return shown;
    };
    command
        ->add_option("--codepage", options->codePage,
                     "code page of the game's texts (default 1252); the editions use " + editionPages())
        ->option_text("N")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                // At most six digits keeps std::stoi from overflowing. Empty values and values
                // like "-1" or "12a" are refused with this message.
                const bool digits = !value.empty() && value.size() <= 6 &&
                                    value.find_first_not_of("0123456789") == std::string::npos;
                if (!digits) return value + " is not a code page number";
                std::string error;
                // An unknown number is refused with CodePage::find's own text, which the
                // command-line parser reports before the command runs.
                if (!CodePage::find(std::stoi(value), &error)) return error;
                codePageGiven() = true;
                return {};
            },
            "", "code page"));
    return options;
}

CodePage shownCodePage(const std::vector<std::string>& texts, const CodePage& chosen) {
    if (codePageGiven()) return chosen;
    const CodePageGuess guess = guessCodePage(texts, chosen);
    // A guess number of 0 means no page stood out, so the chosen one is kept.
    return guess.number ? CodePage::findOrDefault(guess.number) : chosen;
}

std::string codePageHint(const std::vector<std::string>& texts, const CodePage& shown) {
    const CodePage usual;
    // A page taken from the texts differs from the default, so the user is told how to get the
    // default view back.
    if (!codePageGiven() && shown.number() != usual.number())
        return "the texts look like code page " + shown.name() + " and are shown in it; --codepage " +
               std::to_string(usual.number()) + " shows them as " + usual.name();
    const CodePageGuess guess = guessCodePage(texts, shown);
    // The texts fit neither the shown page nor clearly any other, so the user is offered the
    // edition pages to choose from.
    if (guess.unclear)
        return "the texts do not look like code page " + shown.name() +
               ", nor clearly like another; they are shown in it; choose another with --codepage N (" +
               editionPages() + ")";
    if (guess.number == 0) return {};
    const CodePage likely = CodePage::findOrDefault(guess.number);
    return "the texts look like code page " + likely.name() + ", not " + shown.name() +
           "; show them with --codepage " + std::to_string(guess.number);
}

}  // namespace vorn::cli
