// The sections of a save from its units on, read from memory. The first six bytes stand for what
// the save's header and game block would give: the major version (one of five), the numbers of
// units, cities, colonies and of the four kinds of places, and whether the game scores victory
// points. Sections that read must write back to bytes that read again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "core/format_error.h"
#include "savegame/game.h"
#include "savegame/save_file.h"
#include "savegame/save_rest.h"

namespace {

bool parse(const std::vector<uint8_t>& bytes, vorn::SaveFile& save, vorn::SaveRest& rest) {
    try {
        return rest.read(bytes, save);
    } catch (const vorn::FormatError&) {
        return false;
    }
}

std::vector<uint8_t> write(const vorn::SaveRest& rest, const vorn::SaveFile& save) {
    return rest.bytes(save);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    static constexpr int32_t kMajors[] = {15, 17, 18, 20, 24};
    vorn::SilentDiagnostics quiet;
    vorn::SaveFile save(quiet);
    save.Header().MajorVersion = kMajors[data[0] % 5];
    save.Header().MinorVersion = 10;
    vorn::SAVE_GAME& game = save.Game();
    game.UnitCount = data[1] % 4;
    game.CityCount = data[2] % 4;
    game.ColonyCount = data[3] % 4;
    game.AirbaseCount = data[4] & 3;
    game.VictoryLocationCount = (data[4] >> 2) & 3;
    game.RadarTowerCount = (data[4] >> 4) & 3;
    game.OutpostCount = (data[4] >> 6) & 3;
    game.RulesMask = (data[5] & 1) ? 0x2000 : 0;

    vorn::SaveRest first;
    if (!parse(std::vector<uint8_t>(data + 6, data + size), save, first)) return 0;
    // Records a group did not reach are not there to be written: the counts follow the lists.
    first.UpdateCounters(game);
    const std::vector<uint8_t> once = write(first, save);
    // Without the units' group first (no units, cities or colonies where the save has none) the
    // written sections do not begin with a tag; the game's loader does not read such a save either.
    if (once.size() < 4 || !vorn::SaveRest::begins(std::string(once.begin(), once.begin() + 4))) return 0;
    vorn::SaveRest second;
    if (!parse(once, save, second)) std::abort();
    if (write(second, save) != once) std::abort();
    return 0;
}
