/*
 * Checks a name the user typed and returns it in a SafeName, or returns the first reason it cannot
 * be created. The checks run in a fixed order: the empty name first, then each code point (valid
 * UTF-8, control characters, separators, characters Windows forbids), then the name as a whole
 * (dot names, a trailing dot or blank, device names, length). So the first failure decides the
 * message.
 */
#include "gamepaths/safe_name.h"

#include "core/ansi.h"
#include "core/code_page.h"

namespace vorn::gamepaths {
namespace {

// The name stays empty, so ok() on the result rests only on `why`, and every caller here passes a
// non-empty text.
SafeName refuse(std::string why) {
    return {{}, std::move(why)};
}

// Only a to z change; the bytes of multi-byte UTF-8 sequences are all above 0x7F and pass
// unchanged.
std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// Windows opens the device for these names whatever follows the first dot, and also with blanks
// before it ("CON .txt"); the superscript digits count as digits there too.
bool isDeviceName(std::string_view name) {
    // The stem ends at the first dot, so "com1.tar.gz" gives "com1"; with no dot, find gives npos
    // and the whole name stays.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    const std::string upper = upperAscii(stem);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (upper == device) return true;
    if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0))
        return false;
    // What follows the three letters must be one digit 1 to 9 or one superscript, so "COM10" and
    // "LPT0" are plain names.
    const std::string_view digit = std::string_view(upper).substr(3);
    if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";  // ¹ ² ³
}

}  // namespace

SafeName makeSafeName(std::string_view typed) {
    const std::string quoted = "\"" + std::string(typed) + "\"";
    if (typed.empty()) return refuse("the name is empty");
    for (size_t pos = 0; pos < typed.size();) {
        const size_t at = pos;
        char32_t c;
        if (!nextUtf8(typed, pos, c))
            return refuse("the name is not valid text (no UTF-8 at byte " + std::to_string(at) + ")");
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            return refuse("the name holds the control character " + describeCharacter(c));
        if (c == '/' || c == '\\')
            return refuse(quoted + " holds the path separator " + describeCharacter(c) +
                          ": give one name, not a path");
        for (char32_t bad : {U'<', U'>', U':', U'"', U'|', U'?', U'*'})
            if (c == bad)
                return refuse(quoted + " holds " + describeCharacter(c) +
                              ", which Windows does not allow in names");
    }
    if (typed == "." || typed == "..")
        return refuse(quoted + " names a folder that is already there, the current one or the one above");
    if (typed.back() == '.' || typed.back() == ' ')
        return refuse(quoted + " ends in a " + (typed.back() == '.' ? "dot" : "blank") +
                      ", which Windows drops from names");
    if (isDeviceName(typed))
        return refuse(quoted +
                      " is the name of a device on Windows (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to "
                      "LPT9), also with an extension");
    // This counts UTF-8 bytes, not characters: 128 two-byte letters make 256 bytes and are
    // refused.
    if (typed.size() > kMaxNameBytes)
        return refuse("the name is " + std::to_string(typed.size()) + " bytes long; a name takes at most " +
                      std::to_string(kMaxNameBytes));
    return {std::string(typed), {}};
}

}  // namespace vorn::gamepaths
