#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/lang/language.h"
#include "app/platform/registry.h"
#include "app/platform/settings.h"
#include "app/widgets/shared_images.h"
#include "app/widgets/tool_context.h"
#include "core/diagnostics.h"
#include "edit/document.h"

namespace vorn::test {

// A document of one number, written to its file as text.
class NumberDocument : public edit::Document {
public:
    explicit NumberDocument(std::filesystem::path p = {}) { setPath(std::move(p)); }
    void set(int v) { apply(edit::makeSetCommand("Set number", value, v)); }
    int value = 0;

protected:
    bool write(const std::filesystem::path& target) override {
        std::ofstream out(target);
        out << value;
        return bool(out);
    }
};

// The context a tool window gets, over a temporary program folder and settings store; answers come
// from the recording diagnostics.
class WidgetFixture : public ::testing::Test {
protected:
    QString path(const QString& rel) const { return dir.filePath(rel); }

    // Loads a language file of these lines (CR LF are added).
    void useLanguage(const QByteArrayList& lines) {
        QFile f(path("VORN.TXT"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("@VORN\r\n@VERSION 3\r\n" + lines.join("\r\n") + "\r\n");
        f.close();
        language.clear();
        language.LoadConstantFile(path("VORN.TXT"));
    }

    // The language file the program ships.
    void useShippedLanguage() {
        language.clear();
        language.LoadConstantFile(QStringLiteral(VORN_LANG_DIR) + "/VORN.TXT");
    }

    QTemporaryDir dir;
    RecordingDiagnostics diag;
    LanguageTable language{nullptr, dir.path()};
    Settings settings;
    Registry registry{RegistryLocation{dir.filePath("cfg")}};
    SharedImages images;
    DocumentSlot scenario;
    DocumentSlot save;
    ToolContext context{language, settings, registry, diag, images, scenario, save, {}, {}};
};

}  // namespace vorn::test
