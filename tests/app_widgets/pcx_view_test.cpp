// The PCX view: an image read through the companion library, zoom, and the palette index of the
// pixel under the mouse; an image of the game's art and a file that is no PCX.
#include <QLabel>
#include <QSignalSpy>

#include "app/widgets/pcx_view.h"
#include "tests/app_widgets/widget_fixture.h"
#include "tests/support/testdata.h"

namespace vorn::test {
namespace {

using companion::PcxImage;
using companion::PcxResult;

class PcxViewTest : public WidgetFixture {
protected:
    PcxViewTest() : view(language) {
        view.resize(400, 300);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    PcxView view;
};

TEST_F(PcxViewTest, ShowsThePaletteIndexUnderTheMouseAtAnyZoom) {
    companion::Palette palette{};
    palette[7 * 3] = 10;
    palette[7 * 3 + 1] = 20;
    palette[7 * 3 + 2] = 30;
    PcxImage image(5, 3, palette, 0);
    image.setPixel(2, 1, 7);
    const std::filesystem::path file = path("small.pcx").toStdString();
    ASSERT_GT(image.write(file), 0);

    ASSERT_EQ(view.load(file), PcxResult::Ok);
    EXPECT_EQ(view.image().size(), QSize(5, 3));
    EXPECT_EQ(view.paletteIndexAt({2, 1}), 7);
    EXPECT_EQ(view.image().pixel(2, 1), qRgb(10, 20, 30));

    QSignalSpy hovered(&view, &PcxView::pixelHovered);
    for (int zoom : {1, 4, 16}) {
        SCOPED_TRACE(zoom);
        view.setZoom(zoom);
        EXPECT_EQ(view.zoom(), zoom);
        // The image stands in the middle; find pixel (2, 1) by asking the view, then hover there.
        QPoint at;
        for (int y = 0; y < view.viewport()->height() && at.isNull(); ++y)
            for (int x = 0; x < view.viewport()->width(); ++x)
                if (view.pixelAt({x, y}) == QPoint(2, 1)) {
                    at = {x, y};
                    break;
                }
        ASSERT_FALSE(at.isNull());
        EXPECT_EQ(view.pixelAt(at + QPoint(zoom - 1, zoom - 1)), QPoint(2, 1)) << "a pixel is zoom x zoom";
        EXPECT_EQ(view.pixelAt(at + QPoint(zoom, 0)), QPoint(3, 1));
        QTest::mouseMove(view.viewport(), at);
        EXPECT_EQ(view.statusLine()->text(), "2, 1: colour 7 (10, 20, 30)");
        // The drawn picture shows the pixel's colour there.
        EXPECT_EQ(view.viewport()->grab().toImage().pixel(at), qRgb(10, 20, 30));
    }
    ASSERT_FALSE(hovered.isEmpty());
    EXPECT_EQ(hovered.last()[2].toInt(), 7);
    // The keys and the wheel step the zoom by halves and doubles.
    QTest::keyClick(&view, Qt::Key_Minus);
    EXPECT_EQ(view.zoom(), 8);
    QTest::keyClick(&view, Qt::Key_Plus);
    EXPECT_EQ(view.zoom(), 16);

    // A file that is no PCX leaves the view empty and says why.
    QFile bad(path("bad.pcx"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(200, 'x'));
    bad.close();
    EXPECT_EQ(view.load(bad.fileName().toStdString()), PcxResult::NotPcx);
    EXPECT_TRUE(view.image().isNull());
    EXPECT_FALSE(view.pixelAt({200, 150}));
}

TEST_F(PcxViewTest, TheGamesArtAsTheCompanionLibraryReadsIt) {
    VORN_REQUIRE_TESTDATA(testdata);
    const auto file = testdata / "mods/jamesmod/Art/Units/units_32.pcx";
    PcxImage image;
    ASSERT_EQ(PcxImage::read(file, image), PcxResult::Ok);
    ASSERT_EQ(view.load(file), PcxResult::Ok);
    ASSERT_EQ(view.image().size(), QSize(image.width(), image.height()));
    for (const QPoint p : {QPoint(0, 0), QPoint(image.width() / 2, image.height() / 3),
                           QPoint(image.width() - 1, image.height() - 1)}) {
        const uint8_t index = image.pixel(p.x(), p.y());
        EXPECT_EQ(view.paletteIndexAt(p), index);
        const uint32_t c = image.color(index);
        EXPECT_EQ(view.image().pixel(p), qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    }
}

}  // namespace
}  // namespace vorn::test
