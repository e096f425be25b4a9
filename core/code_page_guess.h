#pragma once

#include <string>
#include <vector>

#include "core/code_page.h"

namespace vorn {

// What a file's texts say about their code page. The game writes its texts in the code page of the
// Windows it ran on, and nothing in the file names it, so a file from a Chinese, Japanese or Korean
// edition reads as garbage in any other. Nothing is ever switched on this guess: the caller tells
// the user which code page the texts look like and how to choose it.
struct CodePageGuess {
    int number = 0;  // the code page the texts look like; 0 when there is nothing to say
    // The texts do not look like the chosen code page, but no other fits them clearly: they stay in
    // the chosen one, and the user is told.
    bool unclear = false;
};

// `texts` are the file's text fields as stored. A guess is made only when the texts are not plausible
// in `chosen` (bytes that do not convert, or characters no name is made of) and are valid and
// plausible in one of the double-byte code pages of the game's editions (936, 950, 932, 949): nearly
// every text converts, and nearly every character is one of the common characters of its script.
// Texts of ASCII alone, or too few characters to tell, give no guess; double-byte texts implausible in
// `chosen` that fit no double-byte code page clearly are `unclear`.
CodePageGuess guessCodePage(const std::vector<std::string>& texts, const CodePage& chosen);

}  // namespace vorn
