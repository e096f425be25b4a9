// Image to map's window, driven offscreen by keyboard and mouse over a game folder holding the real
// Conquests rules: an image becomes a scenario, a scenario becomes an image, the palette editor saves a
// palette to paint with.
#include <QAction>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <map>

#include "app/lang/rich_label.h"
#include "app/platform/registry.h"
#include "app/widgets/file_dialogs.h"
#include "app/widgets/pcx_view.h"
#include "scenario/check.h"
#include "scenario/tile.h"
#include "scenario/wmap.h"
#include "tests/app_widgets/widget_fixture.h"
#include "tests/support/testdata.h"
#include "tools/imagemap/imagemap_window.h"
#include "tools/tool_list.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
using companion::PcxImage;
using imagemap::ImageMapWindow;

fs::path toPath(const QString& p) {
    return fs::path(p.toStdString());
}

class ImageMapWindowTest : public WidgetFixture {
protected:
    void SetUp() override {
        const auto data = testdataDir();
        if (!data) GTEST_SKIP() << "sample game files not found: set VORN_TESTDATA";
        testdata_ = *data;
        useShippedLanguage();
        fs::create_directories(toPath(path("game")));
        fs::copy_file(testdata_ / "rules" / "conquests.biq", toPath(path("game/conquests.biq")));
        // Points the game folder setting at the copied rules.
        registry.RegWriteValue(RegRoot::CurrentUser, kVornKey, "C3CPath", path("game"));
        // The stub answers each file dialog with the next queued path, in order; with none left it
        // answers nothing, as if cancelled.
        context.fileDialog = [this](const FileDialogRequest&) -> std::optional<QString> {
            if (answers.empty()) return std::nullopt;
            QString a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
        w = std::make_unique<ImageMapWindow>(context);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    void TearDown() override {
        // Only when set up got as far as making the window; a skipped test leaves it empty.
        if (w) w->closeForShutdown();
    }

    // A palette image of the Conquests rules painted with `paint(x, y)`.
    QString paintImage(const char* name, int width, int height, int (*paint)(int, int)) {
        SilentDiagnostics quiet;
        StreamBuffer s;
        s.setBuffer(readFileBytes(testdata_ / "rules" / "conquests.biq"));
        BIC2 rules;
        EXPECT_TRUE(rules.deserialize(s, quiet));
        std::string error;
        const auto palette = imagemap::defaultPalette(rules, error);
        PcxImage image(width, height, imagemap::pcxPalette(*palette));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.setPixel(x, y, uint8_t(paint(x, y)));
        const QString file = path(name);
        // The write must report more than zero for the file to count as written.
        EXPECT_GT(image.write(toPath(file)), 0);
        return file;
    }

    fs::path testdata_;
    std::vector<QString> answers;
    std::unique_ptr<ImageMapWindow> w;
};

// Cells of 8 x 6 pixels, grassland (2) where (x / 8 + y / 6) is divisible by 3, ocean (13)
// elsewhere.
int islands(int x, int y) {
    return (x / 8 + y / 6) % 3 == 0 ? 2 : 13;
}

TEST_F(ImageMapWindowTest, AnImageBecomesAScenarioThatIsSavedAndAskedAboutBefore) {
    // Odd height: read compactly, and the menu says so.
    answers = {paintImage("isles.pcx", 40, 31, islands)};
    QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(w->scenario(), nullptr);
    EXPECT_TRUE(w->compactAction()->isChecked());
    BIC2& sc = w->scenario()->model();
    EXPECT_EQ(sc.TILES().Count(), 40 * 31);
    EXPECT_EQ(w->view()->image().width(), 40);
    EXPECT_TRUE(diag.logged("IMAGE2MAP: NonEven height, using compact mode")) << diag.logLines().back();
    EXPECT_NE(w->summaryLabel()->plainText().indexOf("40 x 62"), -1) << w->summaryLabel()->plainText().toStdString();

    // Closing before it is saved asks; No keeps the window.
    diag.answers = {Answer::No};
    // The question is answered No, so close is refused.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Question), 1);
    // The question names the map ("The changes to the map made from the image ...").
    for (const auto& e : diag.entries)
        if (e.kind == RecordingDiagnostics::Entry::Question)
            EXPECT_EQ(e.args, (std::vector<std::string>{"the map made from the image"}));

    // Ctrl+S saves it where the dialog says; it checks clean and nothing is asked any more.
    answers = {path("isles.biq")};
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    SilentDiagnostics quiet;
    StreamBuffer s;
    s.setBuffer(readFileBytes(toPath(path("isles.biq"))));
    BIC2 saved;
    ASSERT_TRUE(saved.deserialize(s, quiet)) << saved.lastError;
    EXPECT_TRUE(checkScenario(saved).empty());
    EXPECT_EQ(saved.WMAPS().Item(0).Height, 62);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Question), 1);
    EXPECT_TRUE(diag.logged("IMAGE2MAP: Cleaning up"));
}

TEST_F(ImageMapWindowTest, RefusedImagesSayWhyAndMakeNothing) {
    // No check colour: the palette message.
    const QString plain = path("plain.pcx");
    companion::Palette colours{};
    // Only the check index is given a colour; the image is still refused as having no check
    // colour.
    colours[3 * imagemap::kCheckIndex] = 10, colours[3 * imagemap::kCheckIndex + 1] = 20, colours[3 * imagemap::kCheckIndex + 2] = 40;
    ASSERT_GT(PcxImage(32, 32, colours).write(toPath(plain)), 0);
    EXPECT_FALSE(w->loadImage(plain));
    EXPECT_NE(diag.findPopup(popup::kPaletteDamaged), nullptr);
    // Too small: a message naming the file and the size.
    EXPECT_FALSE(w->loadImage(paintImage("tiny.pcx", 14, 16, islands)));
    // The palette popup is not counted here; the size refusal is the single message.
    ASSERT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
    const auto& m = std::find_if(diag.entries.begin(), diag.entries.end(),
                                 [](const auto& e) { return e.kind == RecordingDiagnostics::Entry::Message; });
    EXPECT_NE(m->text.find("tiny.pcx"), std::string::npos) << m->text;
    EXPECT_NE(m->text.find("14 x 16"), std::string::npos) << m->text;
    // Nothing is made, so Save stays disabled.
    EXPECT_EQ(w->scenario(), nullptr);
    EXPECT_FALSE(w->findChild<QAction*>("mnuSaveBIC")->isEnabled());
}

TEST_F(ImageMapWindowTest, AScenarioBecomesAnImageSavedAsPcx) {
    const fs::path scenario = testdata_ / "expanded" / "5 Mesoamerica.biq";
    // Ctrl+L loads a scenario through the queued path.
    answers = {QString::fromStdString(scenario.string())};
    QTest::keyClick(w.get(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_NE(w->scenario(), nullptr);
    const int width = w->scenario()->model().WMAPS().Item(0).Width;
    const int height = w->scenario()->model().WMAPS().Item(0).Height;
    // The image has one pixel a map unit, as wide and as high as the map.
    EXPECT_EQ(w->mapImage().width(), width);
    EXPECT_EQ(w->mapImage().height(), height);
    EXPECT_TRUE(diag.logged("IMAGE2MAP: Createing Default Palette"));

    answers = {path("meso.pcx")};
    // Ctrl+Shift+S saves the image; the window title keeps the scenario's name and the window is
    // not marked changed.
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    PcxImage back;
    ASSERT_EQ(PcxImage::read(toPath(path("meso.pcx")), back), companion::PcxResult::Ok);
    EXPECT_EQ(back.pixels(), w->mapImage().pixels());
    EXPECT_TRUE(w->windowTitle().contains("5 Mesoamerica.biq")) << w->windowTitle().toStdString();
    EXPECT_FALSE(w->isWindowModified());
    // One resource or terrain a line.
    const QStringList lines = w->summaryLabel()->plainText().split('\n');
    // Each name must start exactly one line, of the form "Name: count".
    for (const char* name : {"Rubber", "Guinea Pigs", "Tundra", "Rain Forest", "Sea"})
        EXPECT_EQ(lines.filter(QRegularExpression(QString("^%1: \\d+$").arg(name))).size(), 1)
            << name << "\n"
            << w->summaryLabel()->plainText().toStdString();

    // The saved image reads back as the same map, but for painted water next to land, which becomes
    // coast: the summary says how many tiles of which colour, counted here against the map before.
    std::vector<int> before;
    // Real terrains of the map shown before the image is loaded.
    for (const auto& t : w->scenario()->model().TILES().items()) before.push_back(t.ConquestsTerrain >> 4);
    EXPECT_TRUE(w->loadImage(path("meso.pcx")));
    const BIC_Tile& after = w->scenario()->model().TILES();
    // The saved image has even height, so it is read in the normal layout, half of its pixels
    // being tiles.
    ASSERT_EQ(after.Count(), width * height / 2);
    std::map<std::pair<int, int>, int> changed;
    for (int i = 0; i < after.Count(); ++i)
        if (before[size_t(i)] != after.Item(i).ConquestsTerrain >> 4)
            ++changed[{before[size_t(i)], after.Item(i).ConquestsTerrain >> 4}];
    ASSERT_FALSE(changed.empty());
    const QString summary = w->summaryLabel()->plainText();
    // Indexed by terrain number, as the first 14 entries are the real terrains in order.
    const auto terrainName = [&](int t) {
        return QString::fromStdString(w->palette()->entries[size_t(t)].name);
    };
    // One summary line for each pair of painted terrain and new terrain, with its tile count.
    for (const auto& [what, tiles] : changed)
        EXPECT_TRUE(summary.split('\n').contains(
            QString("%1 tiles painted %2 became %3: water next to land is always coast.")
                .arg(tiles)
                .arg(terrainName(what.first), terrainName(what.second))))
            << summary.toStdString();
    EXPECT_TRUE(w->windowTitle().contains("meso.pcx")) << w->windowTitle().toStdString();
    // The map now comes from the image and is unsaved.
    EXPECT_TRUE(w->isWindowModified());
}

TEST_F(ImageMapWindowTest, ANewImageOfTheChosenSizeIsAnOceanToPaintOn) {
    // The size prompt is stubbed to answer 60 x 40, giving 1200 tiles.
    w->askImageSize = [] { return std::optional<QSize>(QSize(60, 40)); };
    QTest::keyClick(w.get(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_NE(w->scenario(), nullptr);
    EXPECT_EQ(w->scenario()->model().TILES().Count(), 60 * 40 / 2);
    EXPECT_EQ(w->mapImage().width(), 60);
    EXPECT_EQ(w->mapImage().height(), 40);
    EXPECT_TRUE(w->windowTitle().contains("New Image 60 x 40")) << w->windowTitle().toStdString();
    EXPECT_TRUE(w->isWindowModified());

    // Saved as an image it is one to paint on: it reads back as the same map.
    answers = {path("blank.pcx")};
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // The new map is still unsaved, so loading asks first; Yes lets it go on.
    diag.answers = {Answer::Yes};
    EXPECT_TRUE(w->loadImage(path("blank.pcx")));
    EXPECT_EQ(w->scenario()->model().TILES().Count(), 60 * 40 / 2);
    for (const auto& t : w->scenario()->model().TILES().items()) EXPECT_EQ(t.ConquestsTerrain >> 4, 13);

    // A size no map can have is refused with the reason, and the map shown stays.
    EXPECT_FALSE(w->newImage(61, 40));
    ASSERT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 1);
    EXPECT_NE(diag.entries.back().text.find("even width"), std::string::npos) << diag.entries.back().text;
    EXPECT_EQ(w->mapImage().width(), 60);
}

TEST_F(ImageMapWindowTest, ThePaletteEditorChangesAColourAndSavesAPaletteToPaintWith) {
    QTest::keyClick(w.get(), Qt::Key_P, Qt::ControlModifier);
    auto* editor = w->findChild<imagemap::PaletteEditor*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(w->palette());
    EXPECT_EQ(w->palette()->size(), 20);
    // The colour chooser is stubbed to answer (10, 20, 30).
    editor->chooseColour = [](const QColor&) { return std::optional<QColor>(QColor(10, 20, 30)); };
    auto* swatch = editor->findChild<QToolButton*>("swatch3");
    ASSERT_NE(swatch, nullptr);
    QTest::mouseClick(swatch, Qt::LeftButton);
    EXPECT_EQ(w->palette()->entries[3].colour, (imagemap::Rgb{10, 20, 30}));

    answers = {path("palette.pcx")};
    QTest::mouseClick(editor->findChild<QPushButton*>("cmdSave"), Qt::LeftButton);
    PcxImage saved;
    ASSERT_EQ(PcxImage::read(toPath(path("palette.pcx")), saved), companion::PcxResult::Ok);
    imagemap::TerrainPalette fresh = *w->palette();
    // Clearing entry 3 proves that takeColours reads its colour from the saved file.
    fresh.entries[3].colour = {};
    std::string error;
    ASSERT_TRUE(imagemap::takeColours(fresh, saved, error)) << error;
    EXPECT_EQ(fresh.entries[3].colour, (imagemap::Rgb{10, 20, 30}));
    EXPECT_TRUE(diag.logged("IMAGE2MAP: Palette Saved"));

    // Reset builds the default colours again.
    QTest::mouseClick(editor->findChild<QPushButton*>("cmdReset"), Qt::LeftButton);
    EXPECT_NE(w->palette()->entries[3].colour, (imagemap::Rgb{10, 20, 30}));

    // Loaded again, the saved palette gives its colours back, also to the map shown; it is no map
    // and nothing is refused.
    ASSERT_TRUE(w->newImage(40, 40));
    const edit::ScenarioDocument* shown = w->scenario();
    answers = {path("palette.pcx")};
    QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(w->palette()->entries[3].colour, (imagemap::Rgb{10, 20, 30}));
    // The same document is still shown, and no question is asked, even though the map is unsaved.
    EXPECT_EQ(w->scenario(), shown);
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Question), 0) << "nothing of the map is lost";
    // Entry 3 takes colour table bytes 3 * 3 = 9 to 11: red 10 at byte 9, blue 30 at byte 11.
    EXPECT_EQ(w->mapImage().palette()[9], 10);
    EXPECT_EQ(w->mapImage().palette()[11], 30);
    EXPECT_EQ(diag.count(RecordingDiagnostics::Entry::Message), 0);
    EXPECT_EQ(diag.findPopup(popup::kPaletteDamaged), nullptr);
    EXPECT_TRUE(diag.logged("IMAGE2MAP: Palette Loaded"));
    // The swatch icon is drawn in the loaded colour too.
    EXPECT_TRUE(editor->findChild<QToolButton*>("swatch3")->icon().pixmap(24, 16).toImage().pixelColor(
                    5, 5) == QColor(10, 20, 30));
}

TEST_F(ImageMapWindowTest, IsTheToolOfItsMainMenuButton) {
    const auto tools = toolList();
    // The tool list has an entry for this window; its factory must make an ImageMapWindow.
    const auto it = std::find_if(tools.begin(), tools.end(), [](const ToolWindowType& t) { return t.id == ToolId::ImageToMap; });
    ASSERT_NE(it, tools.end());
    ASSERT_TRUE(it->create);
    std::unique_ptr<QWidget> made(it->create(context));
    EXPECT_NE(qobject_cast<ImageMapWindow*>(made.get()), nullptr);
    EXPECT_EQ(it->screenshotName, "image_to_map");
}

}  // namespace
}  // namespace vorn::test
