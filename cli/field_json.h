#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/json_stream.h"
#include "savegame/save_file.h"
#include "scenario/bic2.h"
#include "scenario/record_fields.h"

namespace vorn::cli {

// JSON that keeps its keys in the order they were added, so a dump follows the file layout.
using FieldJson = nlohmann::ordered_json;

// What the dump shows of the fields the walker lists; nothing in here knows a record's fields.
struct FieldJsonStyle {
    // A stored text as the user reads it.
    std::function<FieldJson(const std::string& stored)> text;
    // The name of record `index` of the section with tag `tag`, empty when there is none.
    std::function<std::string(const std::string& tag, int64_t index)> recordName;
};

// {"name", "kind", "offset", "size", "value"} of a leaf, with "ref": {"section", "name"} for a
// reference; {"name", "kind", "offset", "size", "fields": [...]} of a list or nested record.
// Offsets are the field's own plus `base`.
FieldJson fieldJson(const Field& f, int64_t base, const FieldJsonStyle& style);
FieldJson fieldsJson(const std::vector<Field>& fields, int64_t base, const FieldJsonStyle& style);

// A scenario as the file lays it out, from `base` on (0 for a file of its own):
// {"size", "header", "version", "edition", "fields": [header], "sections": [SECTION...]}
// SECTION = {"tag", "name", "offset", "size", "count", "fields": [tag, count], "records": [RECORD...]}
// RECORD = {"index", "name", "offset", "size", "fields": [length, FIELD...]}
// `order` is the order the file has the sections in; empty for that of a scenario file.
FieldJson scenarioLayoutJson(const BIC2& scenario, int64_t base, const FieldJsonStyle& style,
                             std::span<const SectionId> order = {});

// A saved game as the file lays it out: {"size", "version", "edition", "fields": [FIELD...]}, every
// field the save's io() walks; the scenario of the rules block ("rules.Scenario") in the layout of
// scenarioLayoutJson, at its offset.
FieldJson saveLayoutJson(const SaveFile& save, const FieldJsonStyle& style);

// Applied to each piece of a streamed layout (a field, a record) before it is written.
using JsonHook = std::function<void(FieldJson&)>;

// The members of scenarioLayoutJson(scenario, 0, style) and of saveLayoutJson(save, style), written
// into the object open in `w` as they are made, in the same order and text: memory stays that of
// one record, not of the whole document.
void streamScenarioLayout(JsonStream& w, const BIC2& scenario, const FieldJsonStyle& style,
                          const JsonHook& hook = {});
void streamSaveLayout(JsonStream& w, const SaveFile& save, const FieldJsonStyle& style,
                      const JsonHook& hook = {});

}  // namespace vorn::cli
