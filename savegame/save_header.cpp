#include "savegame/save_header.h"

#include "scenario/record_io.h"

#include <algorithm>
#include <optional>
#include <string>

namespace vorn {
namespace {

// The scenario's fields as a save's trace sees them: at their offsets in the file.
class ScenarioTrace : public FieldTrace {
public:
    ScenarioTrace(SaveFieldTrace& save, int64_t base) : save_(save), base_(base) {}
    void field(const StreamBuffer& s, const char* name) override {
        FormatContext where = s.context;
        where.offset = base_ + s.Tell();
        save_.field(where.offset, where, name);
    }

private:
    SaveFieldTrace& save_;
    int64_t base_;
};

}  // namespace

SaveHeader::SaveHeader() {
    magic.setStringValue("CIV3");
    HeaderExtra.setSize(16);
    HeaderExtra.setBinary(true);
}

SaveBic::SaveBic() : rules_(std::make_unique<BIC2>()) {
    BlockHeaderData.setSize(0);
    BlockHeaderData.setBinary(true);
}

bool SaveBic::readScenario(std::span<const uint8_t> bytes, int64_t fileOffset, const FormatContext& where,
                           SaveFieldTrace* trace, Diagnostics& diag, std::string& why) {
    rules_ = std::make_unique<BIC2>();
    StreamBuffer s;
    s.setBuffer(bytes);
    std::optional<ScenarioTrace> scenarioTrace;
    if (trace) s.fieldTrace = &scenarioTrace.emplace(*trace, fileOffset);
    s.context.file = where.file;
    s.context.section = kTag;
    try {
        if (!rules_->deserialize(s, diag)) {
            why = "the save's rules do not read: " + rules_->lastError;
            return false;
        }
    } catch (const FormatError& e) {
        // Offsets in the file, not in the block.
        FormatContext at = e.where();
        if (at.offset >= 0) at.offset += fileOffset;
        at.file = where.file;
        throw FormatError(e.reason(), at);
    }
    // The scenario must end exactly where the block says it does.
    if (!s.EOS()) {
        FormatContext at = where;
        at.section = kTag;
        at.offset = fileOffset + s.Tell();
        throw FormatError(
            "the embedded scenario ends " + std::to_string(s.available()) + " bytes before its block", at);
    }
    // What cannot be written back as it was read is refused here rather than written differently:
    // the save would no longer be the game's.
    SilentDiagnostics quiet;  // a check, not a write: nothing for the session log
    const std::vector<uint8_t> again = scenarioBytes(quiet);
    if (again.size() != bytes.size() || !std::equal(again.begin(), again.end(), bytes.begin())) {
        const auto diff = std::mismatch(again.begin(), again.end(), bytes.begin(), bytes.end());
        const size_t at = size_t(diff.first - again.begin());
        why = "the save's rules (section \"BIC \") would not be written back as they were read: the " +
              std::to_string(bytes.size()) + " bytes of the embedded scenario come out as " +
              std::to_string(again.size()) + ", first differing at byte " + std::to_string(at) +
              " of the block (file offset " + std::to_string(fileOffset + int64_t(at)) + ")";
        return false;
    }
    return true;
}

std::vector<uint8_t> SaveBic::scenarioBytes(Diagnostics& diag) const {
    StreamBuffer s;
    serializeEmbeddedScenario(*rules_, s, diag);
    return s.takeBuffer();
}

void SaveBic::write(SaveWriter& f, Diagnostics& diag) const {
    // The block's length counts its header data; one that disagrees would misplace the scenario.
    if (BlockLength != 4 + BlockHeaderData.Size())
        throw std::logic_error("the rules block's length differs from its header data");
    const std::vector<uint8_t> scenario = scenarioBytes(diag);
    f.tag(kTag);
    f(BlockLength);
    f(int32_t(scenario.size()));
    f(BlockHeaderData);
    f.bytes(scenario);
}

void serializeEmbeddedScenario(const BIC2& scenario, StreamBuffer& s, Diagnostics& diag) {
    // A scenario read without a header holds the bytes of "VER#" there: they are not a header.
    if (scenario.hasHeader()) scenario.header.serialize(s);
    const FormatVersion v = scenario.formatVersion();
    for (SectionId id : kEmbeddedSectionOrder) {
        const BicSection* sec = scenario.section(id);
        if (sec) sec->serialize(s, id == SectionId::VER ? kV12_07 : v, diag);
    }
}

}  // namespace vorn
