/*
 * Converts between a paletted terrain image and a scenario map in both directions. imageToMap
 * checks the palette's mark, the edition, the image size and each tile pixel before touching the
 * rules, then replaces the rules' map with one built from the pixels: the terrain goes through
 * coast fixing, tiles whose terrain changed are tallied by colour, continents are found and the
 * sections are written. mapToImage goes the other way, choosing for each tile the palette entry
 * matching its terrain byte and pine and snow bonuses. Tiles sit where x and y have the same
 * parity; a compact image holds two map rows in each pixel row.
 */
#include "ops/imagemap/image_map.h"

#include <algorithm>
#include <map>

#include "scenario/cont.h"
#include "scenario/terr.h"
#include "scenario/tile.h"
#include "scenario/wchr.h"
#include "scenario/wmap.h"
#include "scenario/game_defaults.h"
#include "scenario/wsiz.h"
#include "savegame/default_rules.h"
#include "ops/mapconvert/map_passes.h"

namespace vorn::imagemap {
namespace {

std::string where(int x, int y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// Format versions from kV12_00 on keep terrain and bonuses in the Conquests fields.
bool conquestsLayout(const BIC2& scenario) {
    return scenario.formatVersion() >= kV12_00;
}

uint8_t tileTerrain(const BIC2& scenario, const BIC_TileStructure& t) {
    return conquestsLayout(scenario) ? t.ConquestsTerrain : t.Terrain;
}
int32_t tileBonuses(const BIC2& scenario, const BIC_TileStructure& t) {
    return conquestsLayout(scenario) ? t.C3CBonuses : t.Bonuses;
}

}  // namespace

companion::PcxImage blankImage(const TerrainPalette& palette, int width, int height) {
    // Every pixel starts as the edition's ocean colour.
    return companion::PcxImage(width, height, pcxPalette(palette),
                               uint8_t(numberingOf(palette.edition).ocean()));
}

Edition imageEdition(const companion::PcxImage& image, Edition fallback) {
    const PaletteMark mark = paletteMark(image.palette());
    return mark.edition.value_or(fallback);
}

ImageToMapResult imageToMap(const companion::PcxImage& image, std::unique_ptr<BIC2> rules,
                            const TerrainPalette& palette, std::string_view imageName,
                            const ImageToMapOptions& options, const Progress& progress) {
    ImageToMapResult r;
    // `r` is moved out, so returning `refuse(...)` ends the conversion with no scenario.
    const auto refuse = [&](Refusal why, std::string message) {
        r.refusal = why;
        r.error = std::move(message);
        r.scenario.reset();
        return std::move(r);
    };
    const PaletteMark mark = paletteMark(image.palette());
    // The check colour at index 251 is tested before anything else; a palette without it is
    // refused as damaged.
    if (!mark.checked) {
        r.log.push_back("Palette damaged. Aborting");
        return refuse(Refusal::PaletteDamaged,
                      "the image was not painted with a terrain palette: its palette lacks the check colour "
                      "(index 251)");
    }
    // A mark naming an edition must agree with the palette in edition and number of colours; a
    // mark naming none passes.
    if (mark.edition && (*mark.edition != palette.edition || mark.entries != palette.size()))
        return refuse(Refusal::OtherEdition,
                      std::string("the image was painted with the terrain palette of ") + editionName(*mark.edition) +
                          " (" + std::to_string(mark.entries) + " colours), the rules are those of " +
                          editionName(palette.edition) + " (" + std::to_string(palette.size()) + " colours)");
    // Missing rules are refused here as well.
    if (!rules || editionOf(rules->formatVersion()) != palette.edition)
        return refuse(Refusal::OtherEdition, std::string("the rules are not those of ") + editionName(palette.edition));

    const int w = image.width(), h = image.height();
    // Each map row holds w / 2 tiles, so the width must be even.
    if (w % 2) {
        r.log.push_back("NonEven width, aborting");
        return refuse(Refusal::OddWidth, "the image is " + std::to_string(w) +
                                             " pixels wide; a map needs an even width");
    }
    // An odd height forces compact mode: a 100 x 51 image gives a map 102 rows high with 5100
    // tiles, a 100 x 50 normal image a map 50 high with 2500.
    r.compact = options.compact || h % 2;
    if (h % 2) r.log.push_back("NonEven height, using compact mode");
    // Counted in 64 bits so a large image cannot wrap before the kMaxTiles test.
    const int64_t tiles = r.compact ? int64_t(w) * h : int64_t(w) * h / 2;
    if (tiles > kMaxTiles)
        return refuse(Refusal::TooManyTiles, "the image would give a map of " + std::to_string(tiles) +
                                                 " tiles, more than the game's " + std::to_string(kMaxTiles));
    if (w < kMinSide || h < kMinSide)
        return refuse(Refusal::TooSmall, "the image is " + std::to_string(w) + " x " + std::to_string(h) +
                                             " pixels; a map image needs at least " + std::to_string(kMinSide) +
                                             " on each side");
    const int mapHeight = r.compact ? 2 * h : h;
    // Every pixel read is checked before anything is made.
    const auto pixelOf = [&](int x, int y) { return r.compact ? image.pixel(x, y / 2) : image.pixel(x, y); };
    // Only pixels where x and y share parity are checked, the positions that hold tiles.
    for (int y = 0; y < mapHeight; ++y)
        for (int x = y % 2; x < w; x += 2)
            if (pixelOf(x, y) >= palette.size())
                return refuse(Refusal::UnknownColour,
                              "the pixel at " + where(x, r.compact ? y / 2 : y) + " has colour " +
                                  std::to_string(pixelOf(x, y)) + ", past the palette's " +
                                  std::to_string(palette.size()) + " terrain colours");

    BIC2& sc = *rules;
    r.log.push_back(std::string("Loding ") + defaultRulesFileName(palette.edition));
    // The rules' own map is dropped; these rules become the result scenario.
    sc.RemoveMap();
    sc.setTitle("VORN - Converted Map");
    sc.setDescription("Converted from " + std::string(imageName));
    const mapconvert::TerrainNumbering n = numberingOf(palette.edition);
    const mapconvert::Grid g{w, mapHeight, true};
    r.log.push_back("Finding best matching map size.");
    // Gives the index of the chosen world size; it is logged only when that index exists.
    const int32_t size = mapconvert::addMapSections(sc, sc, w, mapHeight, true, tiles);
    if (sc.WSIZES().isValid() && size < sc.WSIZES().Count()) {
        const auto& ws = sc.WSIZES().Item(size);
        r.log.push_back("Best matching size is " + ws.Name.StringValue() + " (" + std::to_string(ws.Width) + "x" +
                        std::to_string(ws.Height) + ") (Map is " + std::to_string(w) + "x" +
                        std::to_string(mapHeight) + ")");
    }

    // Each tile's entry; the real terrain alone decides coasts and continents.
    std::vector<uint8_t> real(size_t(g.count())), bytes(size_t(g.count())), bonus(size_t(g.count()));
    // `real` drives coasts and continents, `bytes` keeps the palette's terrain byte and `bonus`
    // its flags; progress is reported every 4096 tiles.
    for (int32_t i = 0; i < g.count(); ++i) {
        const PaletteEntry& e = palette.entries[pixelOf(g.x(i), g.y(i))];
        real[size_t(i)] = uint8_t(e.real());
        bytes[size_t(i)] = e.terrain;
        bonus[size_t(i)] = e.bonus;
        if (progress && (i & 4095) == 0) progress("Converting", i, tiles);
    }
    r.log.push_back("Fix coasts");
    mapconvert::fixCoasts(g, real, 1, n);
    std::map<std::pair<int, int>, int32_t> changed;
    for (size_t i = 0; i < real.size(); ++i)
        if (real[i] != bytes[i] >> 4) {
            bytes[i] = n.terrainByte(real[i]), bonus[i] = 0;
            // Tallied by original colour and new terrain, so `changes` has one entry per pair, in
            // key order.
            ++changed[{pixelOf(g.x(int32_t(i)), g.y(int32_t(i))), real[i]}];
        }
    for (const auto& [what, count] : changed) r.changes.push_back({what.first, what.second, count});
    r.log.push_back("Calculate Continents");
    const mapconvert::Bodies bodies = mapconvert::findBodies(g, real, n);
    try {
        // Too many bodies refuses the conversion; the partly rebuilt rules are dropped with it.
        mapconvert::checkBodyCount(bodies);
    } catch (const mapconvert::ConversionError& e) {
        return refuse(Refusal::TooManyBodies, e.what());
    }
    mapconvert::writeContinents(sc, bodies);
    mapconvert::writeTerrain(sc, bytes, n, &bonus);
    r.log.push_back("Finding images...");
    // Images are computed after the terrain is written.
    sc.TILES().CalculateImages();
    addStandardSections(sc);
    r.scenario = std::move(rules);
    return r;
}

int paletteIndexOf(const TerrainPalette& palette, uint8_t terrainByte, int32_t bonuses) {
    // Only the pine and snow bits take part; other bonus bits are ignored.
    const int flags = bonuses & (kPineBonus | kSnowBonus);
    int byReal = -1;
    for (int i = 0; i < palette.size(); ++i) {
        const PaletteEntry& e = palette.entries[size_t(i)];
        if (e.terrain == terrainByte && e.bonus == flags) return i;
        // Fallback: the first bonus-free entry whose real terrain equals the byte's high nibble;
        // -1 when neither matches.
        if (byReal < 0 && e.bonus == 0 && e.real() == terrainByte >> 4) byReal = i;
    }
    return byReal;
}

MapToImageResult mapToImage(const BIC2& scenario, const TerrainPalette& palette, bool compact) {
    MapToImageResult r;
    const auto* maps = static_cast<const BIC_WorldMap*>(scenario.section(SectionId::WMAP));
    const auto* tiles = static_cast<const BIC_Tile*>(scenario.section(SectionId::TILE));
    if (!scenario.hasMap() || !maps || maps->Count() == 0 || !tiles) {
        r.refusal = Refusal::NotAMap;
        r.error = "the scenario has no map";
        return r;
    }
    if (editionOf(scenario.formatVersion()) != palette.edition) {
        r.refusal = Refusal::OtherEdition;
        r.error = std::string("the palette is that of ") + editionName(palette.edition) + ", the map is of " +
                  editionName(editionOf(scenario.formatVersion()));
        return r;
    }
    const int w = maps->Item(0).Width, h = maps->Item(0).Height;
    // Compact rows round up: a map 5 high gives 3 rows.
    const int rows = compact ? (h + 1) / 2 : h;
    // One tile stands on every other position, so the tile count must be w * h / 2.
    if (!companion::PcxImage::validSize(w, rows) || int64_t(w) * h / 2 != tiles->Count()) {
        r.refusal = Refusal::NotAMap;
        r.error = "the map's size (" + std::to_string(w) + " x " + std::to_string(h) +
                  ") does not fit its tiles";
        return r;
    }
    r.image = companion::PcxImage(w, rows, pcxPalette(palette));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Between two tiles a normal image shows the tile on the left (across the seam the last).
            const int tx = (x + y) % 2 == 0 ? x : (x + w - 1) % w;
            // Compact images keep only tile positions, so rows y and y + 1 share image row y / 2
            // without clashing.
            if (compact && (x + y) % 2) continue;
            const BIC_TileStructure& t = tiles->Item(tiles->GetTileID(tx, y));
            const int index = paletteIndexOf(palette, tileTerrain(scenario, t), tileBonuses(scenario, t));
            // The first tile with no matching entry refuses; the image is left partly drawn.
            if (index < 0) {
                r.refusal = Refusal::UnknownColour;
                r.error = "the tile at " + where(tx, y) + " has terrain " +
                          std::to_string(tileTerrain(scenario, t) >> 4) + ", which the palette lacks";
                return r;
            }
            r.image.setPixel(x, compact ? y / 2 : y, uint8_t(index));
        }
    return r;
}

}  // namespace vorn::imagemap
