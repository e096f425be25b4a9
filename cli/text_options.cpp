#include "cli/text_options.h"

#include "core/code_page_guess.h"

namespace vorn::cli {
namespace {

std::string editionPages() {
    std::string list;
    for (const GameCodePage& p : gameCodePages()) {
        if (!list.empty()) list += ", ";
        list += std::to_string(p.number) + " " + p.name;
    }
    return list;
}

}  // namespace

std::shared_ptr<TextOptions> addCodePageOption(CLI::App* command) {
    auto options = std::make_shared<TextOptions>();
    command
        ->add_option("--codepage", options->codePage,
                     "code page of the game's texts (default 1252); the editions use " + editionPages())
        ->option_text("N")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                const bool digits = !value.empty() && value.size() <= 6 &&
                                    value.find_first_not_of("0123456789") == std::string::npos;
                if (!digits) return value + " is not a code page number";
                std::string error;
                if (CodePage::find(std::stoi(value), &error)) return {};
                return error;
            },
            "", "code page"));
    return options;
}

std::string codePageHint(const std::vector<std::string>& texts, const CodePage& chosen) {
    const CodePageGuess guess = guessCodePage(texts, chosen);
    if (guess.number == 0) return {};
    const CodePage likely = CodePage::findOrDefault(guess.number);
    return "the texts look like code page " + likely.name() + ", not " + chosen.name() +
           "; show them with --codepage " + std::to_string(guess.number);
}

}  // namespace vorn::cli
