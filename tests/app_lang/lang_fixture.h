#pragma once

#include <QString>
#include <string>

#include "app/lang/language.h"
#include "core/diagnostics.h"
#include "tests/support/testdata.h"

namespace vorn::test {

// A program folder of its own with a language table reading from it.
class LangFixture : public ::testing::Test {
protected:
    LangFixture() : table(&diag, QString::fromStdString(dir.path().string())) {}

    // Writes `lines` (LF-separated, bytes as given: Windows-1252) with CR LF line ends.
    void write(const std::string& name, const std::string& lines) {
        std::string bytes;
        for (char c : lines) {
            if (c == '\n') bytes += '\r';
            bytes += c;
        }
        writeFileBytes(dir / name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    void load(const std::string& name, const std::string& lines) {
        write(name, lines);
        table.LoadConstantFile(QString::fromStdString(name));
    }
    QString str(const char* section, int index) const {
        return table.GetString(table.FindSection(section), index, "<none>", true);
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& e : diag.entries)
            if (e.kind == RecordingDiagnostics::Entry::Message) out.push_back(e.text);
        return out;
    }

    TempDir dir;
    RecordingDiagnostics diag;
    LanguageTable table;
};

}  // namespace vorn::test
