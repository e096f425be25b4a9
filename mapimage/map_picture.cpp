#include "mapimage/map_picture.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "mapimage/terrain_sheets.h"

namespace vorn::mapimage {
namespace {

struct OverlayName {
    const char* name;
    Overlays bits;
};
constexpr OverlayName kOverlayNames[] = {
    {"rivers", kRivers}, {"roads", kRoads}, {"resources", kResources}, {"huts", kHuts},
    {"cities", kCities}, {"units", kUnits}, {"starts", kStarts},       {"grid", kGrid},
};

// The colours of the image-to-map palette, so that a map drawn here and a map painted for the
// converter agree.
constexpr Rgba kTerrainColours[kTerrainCount] = {
    {231, 223, 65, 255}, {206, 166, 74, 255}, {132, 142, 41, 255}, {214, 231, 231, 255}, {239, 239, 181, 255},
    {171, 99, 33, 255},  {82, 48, 16, 255},   {90, 121, 41, 255},  {80, 131, 31, 255},   {36, 164, 122, 255},
    {71, 41, 14, 255},   {24, 158, 156, 255}, {16, 121, 132, 255}, {0, 65, 82, 255},
};
constexpr Rgba kMissingTerrain = {255, 0, 255, 255};
constexpr Rgba kUnknownTile = {0, 0, 0, 255};
constexpr Rgba kNeutral = {235, 235, 235, 255};
constexpr Rgba kRiver = {40, 90, 230, 255};
constexpr Rgba kRoad = {140, 90, 40, 255};
constexpr Rgba kRailroad = {45, 45, 45, 255};
constexpr Rgba kBonusResource = {255, 255, 255, 255};
constexpr Rgba kLuxuryResource = {235, 60, 220, 255};
constexpr Rgba kStrategicResource = {25, 25, 25, 255};
constexpr Rgba kHut = {255, 185, 0, 255};
constexpr Rgba kFrame = {20, 20, 20, 255};

// 32 owner colours that stay apart: hues a golden angle from each other, in two strengths.
std::array<Rgba, 32> makeOwnerColours() {
    std::array<Rgba, 32> table{};
    for (int i = 0; i < 32; ++i) {
        const double hue = std::fmod(i * 137.508, 360.0) / 60.0;
        const double sat = i % 2 ? 0.65 : 0.9;
        const double val = i % 4 < 2 ? 0.95 : 0.72;
        const double c = val * sat;
        const double x = c * (1 - std::fabs(std::fmod(hue, 2.0) - 1));
        double r = 0, g = 0, b = 0;
        switch (int(hue)) {
            case 0:
                r = c, g = x;
                break;
            case 1:
                r = x, g = c;
                break;
            case 2:
                g = c, b = x;
                break;
            case 3:
                g = x, b = c;
                break;
            case 4:
                r = x, b = c;
                break;
            default:
                r = c, b = x;
                break;
        }
        const double m = val - c;
        auto byte = [&](double v) { return uint8_t(std::lround((v + m) * 255)); };
        table[size_t(i)] = {byte(r), byte(g), byte(b), 255};
    }
    return table;
}

// A colour as one 32-bit store whose bytes lie red, green, blue, alpha in memory.
uint32_t pack(const Rgba& c) {
    uint32_t v;
    std::memcpy(&v, c.data(), 4);
    return v;
}

Rgba scaled(Rgba c, int percent) {
    for (int i = 0; i < 3; ++i) c[size_t(i)] = uint8_t(c[size_t(i)] * percent / 100);
    return c;
}

int floorDiv(int a, int b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The area being drawn: target pixels and where they lie in the picture plane.
class Canvas {
public:
    Canvas(PixelView target, int left, int top, int width, int height)
        : t_(target), left_(left), top_(top), w_(width), h_(height) {}

    uint32_t* row(int planeY) const {
        return reinterpret_cast<uint32_t*>(t_.pixels + size_t(planeY - top_) * size_t(t_.stride));
    }
    bool rowInside(int planeY) const { return planeY >= top_ && planeY < top_ + h_; }

    // Plane pixels [x0, x1) of row y, clipped.
    void span(int y, int x0, int x1, uint32_t colour) const {
        if (!rowInside(y)) return;
        x0 = std::max(x0, left_);
        x1 = std::min(x1, left_ + w_);
        if (x0 >= x1) return;
        std::fill_n(row(y) + (x0 - left_), x1 - x0, colour);
    }
    void pixel(int x, int y, uint32_t colour) const {
        if (rowInside(y) && x >= left_ && x < left_ + w_) row(y)[x - left_] = colour;
    }
    void rect(int x, int y, int w, int h, uint32_t colour) const {
        for (int r = y; r < y + h; ++r) span(r, x, x + w, colour);
    }
    void frame(int x, int y, int w, int h, uint32_t colour) const {
        span(y, x, x + w, colour);
        span(y + h - 1, x, x + w, colour);
        for (int r = y + 1; r < y + h - 1; ++r) {
            pixel(x, r, colour);
            pixel(x + w - 1, r, colour);
        }
    }
    void line(int x0, int y0, int x1, int y1, uint32_t colour, int thickness) const {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            rect(x0, y0, thickness, thickness, colour);
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    }
    bool reaches(int x0, int y0, int x1, int y1) const {
        return x1 > left_ && x0 < left_ + w_ && y1 > top_ && y0 < top_ + h_;
    }

private:
    PixelView t_;
    int left_, top_, w_, h_;
};

// Half the row width of a diamond of scale n in its row k (0 to 2n - 1): the row covers the pixels
// [cx - h, cx + h). Pixel centres strictly inside the diamond, so neighbouring tiles share no pixel
// and leave none out.
int halfRow(int n, int k) {
    return k < n ? 2 * k + 1 : 4 * n - 2 * k - 1;
}

// Neighbours in the eight directions, starting north and going clockwise, in map steps.
constexpr int kStepX[8] = {0, 1, 2, 1, 0, -1, -2, -1};
constexpr int kStepY[8] = {-2, -1, 0, 1, 2, 1, 0, -1};

}  // namespace

// The sheets' pictures scaled to tiles of one scale: 4n x 2n packed colours, 0 where the sheet is
// transparent. Each is made the first time a tile needs it, once even when areas are drawn on
// several threads.
struct ScaledSheets {
    ScaledSheets(const TerrainSheets& s, int n) : sheets(s), scale(n), available(s.available()) {}

    const uint32_t* picture(SheetPicture p) {
        const size_t i = size_t(p.sheet) * kSheetPictures + size_t(p.image);
        std::call_once(made[i], [&] { pictures[i] = scaled(*sheets.sheet(p.sheet), p.image); });
        return pictures[i].data();
    }

    // Each pixel the mean of the sheet pixels it covers (the nearest one when enlarging), leaving out
    // the transparent magenta around the diamond.
    std::vector<uint32_t> scaled(const companion::PcxImage& sheet, int image) const {
        const int n = scale, w = 4 * n, h = 2 * n;
        const int left = image % kSheetColumns * kSheetPictureWidth,
                  top = image / kSheetColumns * kSheetPictureHeight;
        // A tile of scale n is 4n pixels wide, a picture 128: 32 / n sheet pixels a tile pixel both ways.
        auto from = [n](int v) { return v * 32 / n; };
        auto to = [n](int v) { return std::max(v * 32 / n + 1, (v + 1) * 32 / n); };
        const auto& pal = sheet.palette();
        std::vector<uint32_t> out(size_t(w) * size_t(h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t r = 0, g = 0, b = 0, count = 0;
                for (int sy = from(y); sy < to(y); ++sy) {
                    const uint8_t* row = sheet.row(top + sy) + left;
                    for (int sx = from(x); sx < to(x); ++sx) {
                        const uint8_t i = row[sx];
                        const uint8_t* c = pal.data() + size_t(i) * 3;
                        if (i == companion::PcxImage::kTransparentIndex ||
                            (c[0] == 255 && c[1] == 0 && c[2] == 255))
                            continue;
                        r += c[0], g += c[1], b += c[2], ++count;
                    }
                }
                if (count)
                    out[size_t(y) * size_t(w) + size_t(x)] =
                        pack({uint8_t(r / count), uint8_t(g / count), uint8_t(b / count), 255});
            }
        return out;
    }

    const TerrainSheets& sheets;
    const int scale;
    const uint16_t available;
    std::array<std::once_flag, size_t(kSheetCount) * kSheetPictures> made;
    std::array<std::vector<uint32_t>, size_t(kSheetCount) * kSheetPictures> pictures;
};

std::optional<Overlays> parseOverlays(std::string_view list, std::string& error) {
    Overlays result = 0;
    size_t at = 0;
    while (at <= list.size()) {
        size_t end = list.find(',', at);
        if (end == std::string_view::npos) end = list.size();
        std::string word(list.substr(at, end - at));
        word.erase(word.begin(),
                   std::find_if(word.begin(), word.end(), [](unsigned char c) { return !std::isspace(c); }));
        while (!word.empty() && std::isspace(static_cast<unsigned char>(word.back()))) word.pop_back();
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        at = end + 1;
        if (word.empty() || word == "none") continue;
        if (word == "all") {
            result |= kAllOverlays;
            continue;
        }
        if (word == "default") {
            result |= kDefaultOverlays;
            continue;
        }
        const auto* hit = std::find_if(std::begin(kOverlayNames), std::end(kOverlayNames),
                                       [&](const OverlayName& o) { return word == o.name; });
        if (hit == std::end(kOverlayNames)) {
            error = "unknown overlay \"" + word + "\" (known: " + overlayNames() + ", all, none, default)";
            return std::nullopt;
        }
        result |= hit->bits;
    }
    return result;
}

std::string overlayNames() {
    std::string s;
    for (const OverlayName& o : kOverlayNames) s += (s.empty() ? "" : ",") + std::string(o.name);
    return s;
}

Rgba terrainColour(uint8_t terrain) {
    return terrain < kTerrainCount ? kTerrainColours[terrain] : kMissingTerrain;
}

Rgba ownerColour(uint8_t owner) {
    static const std::array<Rgba, 32> table = makeOwnerColours();
    return owner < 32 ? table[owner] : kNeutral;
}

Rgba RgbaImage::pixel(int x, int y) const {
    const uint8_t* p = pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

MapPicture::MapPicture(const MapSource& map, int scale, Overlays overlays, const TerrainSheets* sheets)
    : map_(map), scale_(scale), overlays_(overlays) {
    if (scale < 1 || scale > kMaxScale)
        throw std::invalid_argument("scale " + std::to_string(scale) + " is not from 1 to " +
                                    std::to_string(kMaxScale));
    if (sheets && sheets->usable()) sheets_ = std::make_shared<ScaledSheets>(*sheets, scale);
    width_ = (map.width() + (map.wrapsX() ? 0 : 1)) * 2 * scale;
    height_ = (map.height() + (map.wrapsY() ? 0 : 1)) * scale;
}

MapPicture::~MapPicture() = default;

RgbaImage MapPicture::render() const {
    if (int64_t(width_) * height_ > kMaxPixels)
        throw std::invalid_argument("a picture of " + std::to_string(width_) + " x " +
                                    std::to_string(height_) + " pixels is too large; choose a smaller scale");
    RgbaImage image;
    image.width = width_;
    image.height = height_;
    image.pixels.assign(size_t(width_) * size_t(height_) * 4, 0);
    renderArea({0, 0, width_, height_}, image.view());
    return image;
}

void MapPicture::renderArea(PixelRect area, PixelView target) const {
    if (area.width <= 0 || area.height <= 0) return;
    if (target.width < area.width || target.height < area.height || target.stride % 4 != 0 || !target.pixels)
        throw std::invalid_argument("the target is smaller than the area drawn");
    for (int y = 0; y < area.height; ++y)
        std::memset(target.pixels + size_t(y) * size_t(target.stride), 0, size_t(area.width) * 4);

    const int n = scale_;
    const Canvas canvas(target, area.left, area.top, area.width, area.height);
    // Tiles whose box (4n x 2n from (X * 2n, Y * n)) meets the area.
    const int firstX = floorDiv(area.left, 2 * n) - 1;
    const int lastX = floorDiv(area.left + area.width - 1, 2 * n);
    const int firstY = floorDiv(area.top, n) - 1;
    const int lastY = floorDiv(area.top + area.height - 1, n);

    // `margin` more tiles all round: markers and roads may reach a little past their tile's box.
    auto eachTile = [&](int margin, auto&& draw) {
        for (int y = firstY - margin; y <= lastY + margin; ++y)
            for (int x = firstX - margin + ((firstX - margin + y) & 1); x <= lastX + margin; x += 2)
                if (const MapCell* c = map_.cellAt(x, y)) draw(x, y, *c, (x + 1) * 2 * n, (y + 1) * n);
    };

    // The picture centred on the top corner of tile (x, y), from the base terrains around that point.
    auto sheetPicture = [&](int x, int y) -> const uint32_t* {
        auto base = [&](int bx, int by) {
            const MapCell* c = map_.cellAt(bx, by);
            return c ? c->base : kNoTerrain;  // off the map: coast
        };
        const MapCell* own = map_.cellAt(x, y);
        std::optional<SheetPicture> stored;
        if (own) stored = SheetPicture{own->sheet, own->image};
        const auto p = choosePicture({base(x, y - 2), base(x - 1, y - 1), base(x + 1, y - 1), base(x, y)},
                                     sheets_->available, stored);
        return p ? sheets_->picture(*p) : nullptr;
    };

    eachTile(0, [&](int x, int y, const MapCell& c, int cx, int cy) {
        Rgba colour = c.sight == Sight::Unknown ? kUnknownTile : terrainColour(c.terrain);
        if (c.sight == Sight::Known) colour = scaled(colour, 50);
        const uint32_t packed = pack(colour);
        const int top = cy - n;
        if (!sheets_ || c.sight == Sight::Unknown || !canvas.reaches(cx - 2 * n, top, cx + 2 * n, cy + n)) {
            for (int k = 0; k < 2 * n; ++k) {
                const int h = halfRow(n, k);
                canvas.span(top + k, cx - h, cx + h, packed);
            }
            return;
        }
        // Quarters of the four pictures around the tile: above, left, right and below its centre,
        // each with its picture's top-left corner.
        struct Quarter {
            const uint32_t* pixels;
            int left, top;
        };
        const Quarter quarters[4] = {{sheetPicture(x, y), cx - 2 * n, cy - 2 * n},
                                     {sheetPicture(x - 1, y + 1), cx - 4 * n, cy - n},
                                     {sheetPicture(x + 1, y + 1), cx, cy - n},
                                     {sheetPicture(x, y + 2), cx - 2 * n, cy}};
        const bool dim = c.sight == Sight::Known;
        for (int k = 0; k < 2 * n; ++k) {
            const int py = top + k;
            if (!canvas.rowInside(py)) continue;
            const int h = halfRow(n, k);
            // In doubled units from the tile's centre to the pixel's centre: above the two lines
            // through the centre parallel to the tile's edges is the upper quarter, and so on.
            const int dy = 2 * (py - cy) + 1;
            for (int px = cx - h; px < cx + h; ++px) {
                const int dx = 2 * (px - cx) + 1;
                const int q = -2 * dy > std::abs(dx) ? 0 : 2 * dy > std::abs(dx) ? 3 : dx < 0 ? 1 : 2;
                const Quarter& quarter = quarters[q];
                uint32_t v =
                    quarter.pixels
                        ? quarter.pixels[size_t(py - quarter.top) * size_t(4 * n) + size_t(px - quarter.left)]
                        : 0;
                if (!v) {
                    v = packed;  // the sheet has nothing there
                } else if (dim) {
                    Rgba p;
                    std::memcpy(p.data(), &v, 4);
                    v = pack(scaled(p, 50));
                }
                canvas.pixel(px, py, v);
            }
        }
        // The sheets draw only the base terrain.
        if (c.terrain != c.base && c.terrain < kTerrainCount && c.base < kTerrainCount && n >= 2) {
            const int m = n / 2;
            for (int k = 0; k < 2 * m; ++k) {
                const int h = halfRow(m, k);
                canvas.span(cy - m + k, cx - h, cx + h, packed);
            }
        }
    });

    if (!overlays_) return;
    const int riverWidth = std::max(1, n / 4);
    const int roadWidth = n >= 6 ? 2 : 1;
    const int markSize = std::max(1, n / 2);
    eachTile(1, [&](int x, int y, const MapCell& c, int cx, int cy) {
        if (c.sight == Sight::Unknown || !canvas.reaches(cx - 3 * n, cy - 2 * n, cx + 3 * n, cy + 2 * n))
            return;
        const int top = cy - n;
        if (overlays_ & kGrid) {
            const Rgba base =
                c.sight == Sight::Known ? scaled(terrainColour(c.terrain), 50) : terrainColour(c.terrain);
            const uint32_t line = pack(scaled(base, 60));
            // The two upper edges of every tile draw the whole grid once.
            for (int k = 0; k < n; ++k) {
                const int h = halfRow(n, k);
                canvas.pixel(cx - h, top + k, line);
                canvas.pixel(cx + h - 1, top + k, line);
            }
        }
        if ((overlays_ & kRivers) && (c.rivers & 0xAA)) {
            const uint32_t river = pack(kRiver);
            for (int k = 0; k < 2 * n; ++k) {
                const int h = halfRow(n, k);
                const int w = std::min(riverWidth, h);
                const bool upper = k < n;
                if (c.rivers & (upper ? 0x80 : 0x20))
                    canvas.span(top + k, cx - h, cx - h + w, river);  // NW, SW
                if (c.rivers & (upper ? 0x02 : 0x08))
                    canvas.span(top + k, cx + h - w, cx + h, river);  // NE, SE
            }
        }
        if ((overlays_ & kRoads) && (c.marks & (kMarkRoad | kMarkRailroad))) {
            const bool rail = c.marks & kMarkRailroad;
            const uint32_t colour = pack(rail ? kRailroad : kRoad);
            bool joined = false;
            for (int d = 0; d < 8; ++d) {
                const MapCell* other = map_.cellAt(x + kStepX[d], y + kStepY[d]);
                if (!other || !(other->marks & (kMarkRoad | kMarkRailroad))) continue;
                // Half way to the neighbour's centre is the edge between the two tiles.
                canvas.line(cx - 1, cy - 1, cx - 1 + kStepX[d] * n, cy - 1 + kStepY[d] * n / 2, colour,
                            roadWidth);
                joined = true;
            }
            if (!joined) canvas.rect(cx - 1, cy - 1, roadWidth + 1, roadWidth, colour);
        }
        const int half = markSize / 2;
        if ((overlays_ & kResources) && c.resource != ResourceKind::None) {
            const Rgba& colour = c.resource == ResourceKind::Luxury      ? kLuxuryResource
                                 : c.resource == ResourceKind::Strategic ? kStrategicResource
                                                                         : kBonusResource;
            canvas.rect(cx - n - half, cy - half, markSize, markSize, pack(colour));
        }
        if ((overlays_ & kHuts) && (c.marks & kMarkHut))
            canvas.rect(cx + n - 1 - half, cy - half, markSize, markSize, pack(kHut));
        if ((overlays_ & kStarts) && c.start != kNoOwner) {
            const int side = std::max(1, n + 1);
            const uint32_t colour = pack(ownerColour(c.start));
            if (side >= 3) {
                canvas.frame(cx - side / 2, cy - side / 2, side, side, colour);
                canvas.frame(cx - side / 2 + 1, cy - side / 2 + 1, side - 2, side - 2, pack(kFrame));
            } else {
                canvas.pixel(cx - 1, cy - 1, colour);
            }
        }
        const bool showCity = (overlays_ & kCities) && c.city != kNoOwner;
        const int citySide = std::max(2, n + n / 2);
        if (showCity) {
            const int sx = cx - citySide / 2, sy = cy - citySide / 2;
            canvas.rect(sx, sy, citySide, citySide, pack(ownerColour(c.city)));
            if (citySide >= 5) canvas.frame(sx, sy, citySide, citySide, pack(kFrame));
        }
        // Units beside a city where there is room, else on their own in the middle.
        if ((overlays_ & kUnits) && c.unit != kNoOwner && c.sight == Sight::Visible &&
            (!showCity || n >= 4)) {
            const int side = std::max(2, n / 2 + 1);
            const int ux = showCity ? cx + citySide / 2 + 1 : cx - side / 2, uy = cy - side / 2;
            canvas.rect(ux, uy, side, side, pack(ownerColour(c.unit)));
            if (side >= 4) canvas.frame(ux, uy, side, side, pack(kFrame));
        }
    });
}

std::optional<TilePos> MapPicture::tileAt(int px, int py) const {
    // In half pixels the pixel's centre is (2px + 1, 2py + 1); the diamonds are the cells of the
    // grid turned by 45 degrees, with sides 8n long in these units.
    const int n = scale_;
    const int a = 2 * px + 1, b = 2 * py + 1;
    const int s = floorDiv(a + 2 * b - 4 * n, 8 * n);
    const int t = floorDiv(a - 2 * b + 4 * n, 8 * n);
    const TilePos tile{s + t, s - t};
    const MapCell* c = map_.cellAt(tile.x, tile.y);
    if (!c) return std::nullopt;
    auto wrap = [](int v, int m) { return ((v % m) + m) % m; };
    return TilePos{map_.wrapsX() ? wrap(tile.x, map_.width()) : tile.x,
                   map_.wrapsY() ? wrap(tile.y, map_.height()) : tile.y};
}

}  // namespace vorn::mapimage
