#pragma once

// Civilization packs: one civilization of a scenario, with its unique units, civilopedia and
// PediaIcons entries and the art files they name, in a file of its own that another scenario can
// take in. The layout is described in docs/civ3mod.md.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "edit/command.h"
#include "ops/copy/copy_operations.h"
#include "scenario/bic2.h"

namespace vorn::copytool {

// A pack that does not read: its bytes are damaged, cut short or of a later layout. The message
// says what is wrong; nothing was taken from it.
class CivPackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr uint32_t kCivPackVersion = 1;
// The largest pack read or written: art files included, well above any civilization's.
inline constexpr int64_t kCivPackLimit = 256ll * 1024 * 1024;
// The most parts a pack holds: a civilization with the art folders of all its units is far below it.
inline constexpr uint32_t kCivPackMaxParts = 10000;

struct CivPack {
    // A record index the pack stored, named the way the target is searched: by the Name of the
    // record it pointed to. `record` 0 is the civilization, k the k-th unit.
    struct Reference {
        uint32_t record = 0;
        std::string field;  // "StartTech[2]"
        std::string tag;    // "TECH"
        std::string name;   // the record's Name, as the source's bytes
    };
    struct Unit {
        int32_t primary = -1;  // a strategy entry: the pack's index of its primary unit
        std::vector<uint8_t> record;
    };
    // One entry of Text\Civilopedia.txt (file 0) or Text\PediaIcons.txt (file 1): header key and body.
    struct TextEntry {
        uint32_t file = 0;
        std::string key;
        std::vector<std::string> body;
    };
    // An art file an entry names, with its path below the game folder ("Art\Units\X\X.ini").
    struct ArtFile {
        std::string path;
        std::string bytes;
    };

    // The layout of the records: the version of the file they came from.
    int32_t verMajor = 0;
    int32_t verMinor = 0;
    std::vector<uint8_t> race;
    std::vector<Unit> units;
    std::vector<Reference> references;
    std::vector<TextEntry> entries;
    std::vector<ArtFile> files;
};

// The checksum the last four bytes of a pack hold: CRC-32 of every byte before them.
uint32_t civPackChecksum(std::span<const uint8_t> bytes);

// The pack's bytes. Throws CivPackError for what the reader would refuse: a part that would not fit
// the layout's sizes, too many parts, an art file the layout does not allow.
std::vector<uint8_t> encodeCivPack(const CivPack& pack);
// Reads a pack whole; throws CivPackError, naming the problem, for anything but a sound pack of a
// version this program knows.
CivPack decodeCivPack(std::span<const uint8_t> bytes);

// The civilization's name (its Name, in the source's code page) as the pack holds it; empty when the
// record does not read.
std::string civPackName(const CivPack& pack);

// What an export took: the pack and a line for each thing it could not carry.
struct CivPackExport {
    CivPack pack;
    std::vector<std::string> notes;
};

// Packs RACE[race] of the scenario: the record; the units only it may build and its king unit when
// no other civilization names it, their strategy entries with them (in the pack bit 0 of a unit's
// Availability stands for the civilization); with `roots` (scenarioRoots) the civilopedia and PediaIcons
// entries of the civilization and of those units, the files those entries name and the units' art folders.
// Throws edit::EditRefused for a civilization the file does not have.
CivPackExport exportCivPack(const BIC2& scenario, int32_t race,
                            const std::vector<std::filesystem::path>& roots);

// What an import did, for the user.
struct CivPackOutcome {
    int32_t race = -1;
    std::vector<int32_t> units;  // the units added
    std::vector<std::string> notes;
    std::vector<std::filesystem::path> changedFiles;
    std::vector<std::filesystem::path> newFolders;
};

// The import as one edit: the civilization appended with a unique colour of its own, its references
// found by name in the target (what is not there becomes none and is named in the notes), its units
// added (a unit the target has by name is taken instead and made buildable by it), the bit of every
// unit all other civilizations may build, a place among the playable civilizations, and with
// `files` the text entries the target lacks and the art files added below the folder of the
// scenario's civilopedia. Throws edit::EditRefused, changing nothing, when the file has 32
// civilizations, one of the same name or key, or records of another layout.
// The pack is taken by value: its art files' bytes move into the edit rather than being copied.
std::unique_ptr<edit::Command> importCivPackCommand(BIC2& scenario, GameFiles* files, CivPack pack,
                                                    const GameTree& tree,
                                                    std::shared_ptr<CivPackOutcome> outcome = nullptr);

// Runs the import on a copy-tool document (its game files change with it when `tree.roots` is set).
CivPackOutcome importCivPack(CopyDocument& doc, CivPack pack, const GameTree& tree);

}  // namespace vorn::copytool
