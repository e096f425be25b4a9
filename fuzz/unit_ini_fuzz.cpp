// Unit art INIs from memory: any input reads and writes back to the same bytes; the INI of a copied
// unit made from it reads back too, with every line of the input after its two comment lines; a set
// value reads back as set, or is refused leaving the bytes as they were.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gametext/unit_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn::gametext;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    UnitIni ini = UnitIni::parse(input);
    if (ini.bytes() != input) std::abort();

    const std::string copy = copyUnitIni(input, "Src", "Dst", "now");
    const UnitIni copied = UnitIni::parse(copy);
    if (copied.bytes() != copy || copied.lines().size() != ini.lines().size() + 2) std::abort();

    for (const std::string& section : ini.sections()) {
        if (section.empty()) continue;
        const std::string before = ini.bytes();
        try {
            ini.setValue(section, "FUZZ", "x.flc");
            if (ini.value(section, "FUZZ") != "x.flc") std::abort();
        } catch (const GameTextRefused&) {
            if (ini.bytes() != before) std::abort();
        }
        if (UnitIni::parse(ini.bytes()).bytes() != ini.bytes()) std::abort();
        break;
    }
    return 0;
}
