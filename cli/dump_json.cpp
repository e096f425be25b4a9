// The document vorn-cli dump writes, from a model in memory.
#include "cli/dump_json.h"

#include "cli/field_json.h"
#include "cli/json_fields.h"
#include "savegame/file_texts.h"
#include "scenario/scenario_fields.h"

namespace vorn::cli {
namespace {

constexpr const char* kMaskedPassword = "********";

// Every password field of the document, at any depth, that holds one: masked, so that a dump
// passed around does not pass the password around with it.
void maskPasswords(Json& j) {
    if (j.is_array()) {
        for (Json& e : j) maskPasswords(e);
        return;
    }
    if (!j.is_object()) return;
    if (j.contains("name") && j.contains("value") && j["name"].is_string()) {
        const std::string& name = j["name"].get_ref<const std::string&>();
        const size_t dot = name.rfind('.');
        const bool empty = j["value"].is_string() && j["value"].get_ref<const std::string&>().empty();
        // A password with bytes outside the code page is written as text and bytes: both go.
        if (name.substr(dot == std::string::npos ? 0 : dot + 1) == "Password" && !empty)
            j["value"] = kMaskedPassword;
        return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) maskPasswords(*it);
}

// Texts in the dump's code page; a reference named by the record it points at.
FieldJsonStyle dumpStyle(const BIC2& scenario) {
    FieldJsonStyle style;
    style.text = [](const std::string& stored) { return storedTextJson(stored); };
    style.recordName = [&scenario](const std::string& tag, int64_t index) {
        const auto id = sectionIdOfTag(tag);
        return id && index <= INT32_MAX ? scenarioRecordName(scenario, *id, int32_t(index)) : std::string();
    };
    return style;
}

// A file of another edition's script is dumped in the code page its texts look like, and says so;
// the note, empty when the page asked for is kept.
std::string chooseCodePage(const std::vector<std::string>& texts) {
    if (!dumpCodePageChooser()) return {};
    ShownCodePage shown = dumpCodePageChooser()(texts, dumpCodePage());
    dumpCodePage() = shown.page;
    return shown.note;
}

void chooseCodePage(Json& doc, const std::vector<std::string>& texts) {
    const std::string note = chooseCodePage(texts);
    if (!note.empty()) doc["codePageNote"] = note;
}

// The page the texts were written in: the one chosen from them, else the one asked for.
int shownCodePage(int asked) {
    return dumpCodePageChooser() ? dumpCodePage().number() : asked;
}

}  // namespace

void writeSaveDump(std::ostream& out, int indent, const std::string& file, const SaveFile& save,
                   bool compressed, bool showPassword, int codePage) {
    JsonStream w(out, indent);
    w.beginObject();
    w.member("file", file);
    w.member("kind", "save");
    w.member("compressed", compressed);
    if (const std::string note = chooseCodePage(saveTexts(save)); !note.empty())
        w.member("codePageNote", note);
    streamSaveLayout(w, save, dumpStyle(save.BICRules()),
                     showPassword ? JsonHook() : JsonHook(maskPasswords));
    w.member("codePage", shownCodePage(codePage));
    w.endObject();
}

void writeScenarioDump(std::ostream& out, int indent, const std::string& file, const BIC2& scenario,
                       int codePage) {
    JsonStream w(out, indent);
    w.beginObject();
    w.member("file", file);
    w.member("kind", "scenario");
    if (const std::string note = chooseCodePage(scenarioTexts(scenario)); !note.empty())
        w.member("codePageNote", note);
    streamScenarioLayout(w, scenario, dumpStyle(scenario));
    w.member("codePage", shownCodePage(codePage));
    w.endObject();
}

Json saveDumpJson(const std::string& file, const SaveFile& save, bool compressed, bool showPassword) {
    Json doc = {{"file", file}, {"kind", "save"}, {"compressed", compressed}};
    chooseCodePage(doc, saveTexts(save));
    doc.update(saveLayoutJson(save, dumpStyle(save.BICRules())));
    if (!showPassword) maskPasswords(doc);
    return doc;
}

Json scenarioDumpJson(const std::string& file, const BIC2& scenario) {
    Json doc = {{"file", file}, {"kind", "scenario"}};
    chooseCodePage(doc, scenarioTexts(scenario));
    doc.update(scenarioLayoutJson(scenario, 0, dumpStyle(scenario)));
    return doc;
}

}  // namespace vorn::cli
