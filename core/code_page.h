#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorn {

namespace platform {
class SystemCodec;
}

// A text made ready for a field of the game's files.
struct FieldText {
    std::string bytes;       // in the code page, without the terminating NUL; empty when refused
    bool refused = false;    // nothing may be written; `problem` says why
    bool shortened = false;  // cut after the last whole character that fits; `problem` says so
    std::string problem;

    bool ok() const { return !refused; }
};

enum class TooLong { Refuse, Shorten };

// The code page of the texts in the game's files. The game stores them in the ANSI code page of the
// Windows it runs on: 1252 for the Western editions, 936 Chinese, 932 Japanese, 949 Korean, 1251
// Russian, 1250 Polish and Czech. The models keep those bytes; this converts them where they meet the
// user. Windows-1252 comes from the program's own table, which is exact for every byte; any other
// code page from the system's converter. Copies share the converter: one thread at a time.
class CodePage {
public:
    static constexpr int kDefault = 1252;

    CodePage();  // Windows-1252

    // Nothing, with `error` saying why, when no converter knows code page `number` or it cannot hold
    // the game's texts (every ASCII byte must stand for itself: the files' tags and keys are ASCII).
    static std::optional<CodePage> find(int number, std::string* error = nullptr);
    // find(number), else Windows-1252 with `warning` saying what was asked for.
    static CodePage findOrDefault(int number, std::string* warning = nullptr);

    int number() const { return number_; }
    // "936 (Chinese Simplified, GBK)"; a code page of no game edition by its number alone.
    std::string name() const;

    // The stored bytes as UTF-8, decoded as one text; bytes that begin no character become U+FFFD.
    std::string toUtf8(std::string_view bytes) const;
    // The same; false when some bytes did not convert.
    bool decode(std::string_view bytes, std::string& utf8) const;

    // UTF-8 text in the code page. Refused, naming the character, when the code page cannot hold one
    // of its characters; refused too for text that is no valid UTF-8 or holds a NUL (it would end
    // the text in the file).
    FieldText encode(std::string_view utf8) const;
    // The same for a text field of `fieldSize` bytes, which holds the text and the NUL after it: at
    // most fieldSize - 1 bytes. A longer text is refused, or cut after the last whole character that
    // fits, never inside a double-byte character.
    FieldText encodeForField(std::string_view utf8, int32_t fieldSize,
                             TooLong tooLong = TooLong::Refuse) const;

private:
    CodePage(int number, std::shared_ptr<const platform::SystemCodec> system);

    int number_ = kDefault;
    std::shared_ptr<const platform::SystemCodec> system_;  // none for Windows-1252
};

// The code pages of the game's editions, in the order the settings list them.
struct GameCodePage {
    int number;
    const char* name;
};
std::span<const GameCodePage> gameCodePages();

// How a message names a character: "'한' (U+D55C)"; a control character by its number alone.
std::string describeCharacter(char32_t c);

}  // namespace vorn
