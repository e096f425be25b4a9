/*
 * Gives the program a SystemCodec that converts between a numbered Windows code page and UTF-8
 * through the system's iconv. openSystemCodec turns the number into candidate iconv names and
 * opens a decoder and an encoder for the first name where both open; the IconvCodec it returns
 * owns the two and closes them when destroyed. toUtf8 puts U+FFFD in place of each byte it cannot
 * decode and reports whether it had to. fromUtf8 stops at the first character the code page lacks
 * and reports its UTF-8 offset. Each call first resets its converter's shift state, so no state
 * carries over from an earlier call.
 */
#include "core/platform/system_codec.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace vorn::platform {
namespace {

// iconv_open reports failure as this all-ones descriptor.
const iconv_t kNoConverter = iconv_t(-1);

// The names iconv may know a Windows code page by, most specific first.
std::vector<std::string> iconvNames(int number) {
    const std::string n = std::to_string(number);
    if (number == 65001) return {"UTF-8"};
    if (number == 20127) return {"ASCII"};
    // The ISO-8859 pages map by offset: 28591 gives ISO-8859-1, 28605 gives ISO-8859-15.
    if (number >= 28591 && number <= 28606) return {"ISO-8859-" + std::to_string(number - 28590)};
    if (number == 20866) return {"KOI8-R"};
    if (number == 21866) return {"KOI8-U"};
    // Any other number tries two spellings in turn, so 1252 gives CP1252 and then WINDOWS-1252.
    return {"CP" + n, "WINDOWS-" + n};
}

class IconvCodec : public SystemCodec {
public:
    IconvCodec(iconv_t decode, iconv_t encode) : decode_(decode), encode_(encode) {}
    ~IconvCodec() override {
        iconv_close(decode_);
        iconv_close(encode_);
    }
    IconvCodec(const IconvCodec&) = delete;
    IconvCodec& operator=(const IconvCodec&) = delete;

    bool toUtf8(std::string_view bytes, std::string& utf8) const override {
        utf8.clear();
        // Resets the decoder so a shift state left by an earlier call does not reach this text.
        iconv(decode_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        bool exact = true;
        char buffer[512];
        while (inLeft > 0) {
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            const size_t r = iconv(decode_, &in, &inLeft, &out, &outLeft);
            // Output made before iconv stopped is kept, whether it stopped for a full buffer or
            // for a bad byte.
            utf8.append(buffer, size_t(out - buffer));
            // A result other than -1 means the input is used up. E2BIG only means the buffer
            // filled, and the loop carries on from where `in` now points.
            if (r != size_t(-1) || errno == E2BIG) continue;
            // No character begins here (EILSEQ), or the text ends inside one (EINVAL): that byte
            // alone is replaced and the rest decoded, as the game's texts are cut at any byte.
            exact = false;
            utf8 += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
            // Resets again after the skipped byte, so a half-read sequence does not leave the
            // converter in a partial state.
            iconv(decode_, nullptr, nullptr, nullptr, nullptr);
        }
        return exact;
    }

    bool fromUtf8(std::string_view utf8, std::string& bytes, size_t& at) const override {
        bytes.clear();
        iconv(encode_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(utf8.data());
        size_t inLeft = utf8.size();
        char buffer[512];
        for (;;) {
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            // Once the input is used up, the call without input lets a stateful encoding write its
            // closing shift sequence.
            const size_t r = inLeft > 0 ? iconv(encode_, &in, &inLeft, &out, &outLeft)
                                        : iconv(encode_, nullptr, nullptr, &out, &outLeft);
            bytes.append(buffer, size_t(out - buffer));
            if (r == size_t(-1) && errno == E2BIG) continue;
            if (r == size_t(-1)) {
                // `in` stops at the character iconv could not write, so this is that character's
                // offset in the UTF-8 text.
                at = size_t(in - utf8.data());
                return false;
            }
            // Ends only when the input is used up and the flushing call wrote nothing more.
            if (inLeft == 0 && out == buffer) return true;
        }
    }

private:
    iconv_t decode_;
    iconv_t encode_;
};

}  // namespace

std::unique_ptr<SystemCodec> openSystemCodec(int number) {
    // Zero and negative numbers name no code page.
    if (number <= 0) return nullptr;
    for (const std::string& name : iconvNames(number)) {
        iconv_t decode = iconv_open("UTF-8", name.c_str());
        if (decode == kNoConverter) continue;
        iconv_t encode = iconv_open(name.c_str(), "UTF-8");
        if (encode == kNoConverter) {
            iconv_close(decode);
            continue;
        }
        return std::make_unique<IconvCodec>(decode, encode);
    }
    return nullptr;
}

}  // namespace vorn::platform
