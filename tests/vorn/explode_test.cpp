#include <gtest/gtest.h>

#include <random>

#include "core/format_error.h"
#include "core/vorn/explode.h"
#include "core/vorn/implode_tables.h"
#include "tests/support/testdata.h"
#include "tests/vorn/implode_writer.h"

namespace vorn::companion {
namespace {

using test::ImplodeWriter;
using test::readFileBytes;

// Every compressed sample: its path under the test data and the name of its expanded twin.
const char* const kCompressed[] = {
    "scenarios/5 Mesoamerica.biq",
    "scenarios/James's Mod.biq",
    "scenarios/TETurkhan Test of Time (World Map & Cities).bix",
    "saves/COTM162.SAV",
};

std::vector<uint8_t> decodeOk(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out;
    EXPECT_EQ(explode(in, out), DecompressResult::Ok);
    return out;
}

// Text and binary runs of every kind: long zero runs, repeated records, short repeats, noise.
std::vector<uint8_t> mixedData(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> d;
    const std::string text = "The Aztecs build the Pyramid of the Sun in Tenochtitlan. ";
    while (d.size() < size) {
        switch (rng() % 5) {
            case 0:
                d.insert(d.end(), rng() % 700, 0);
                break;
            case 1:
                d.insert(d.end(), text.begin(), text.end());
                break;
            case 2:
                for (int i = int(rng() % 40); i > 0; --i) d.push_back(uint8_t(rng()));
                break;
            case 3:
                if (d.size() > 3000) {
                    const size_t from = d.size() - 1 - rng() % 3000, n = 2 + rng() % 300;
                    for (size_t k = 0; k < n; ++k) d.push_back(d[from + k]);
                }
                break;
            case 4:
                for (int i = 0; i < 30; ++i) d.push_back(uint8_t(0x80 + i % 3));
                break;
        }
    }
    d.resize(size);
    return d;
}

TEST(Explode, SampleFilesExpandToTheirTwins) {
    VORN_REQUIRE_TESTDATA(testdata);
    for (const char* name : kCompressed) {
        SCOPED_TRACE(name);
        const auto in = readFileBytes(testdata / name);
        const auto expected = readFileBytes(testdata / "expanded" / std::filesystem::path(name).filename());
        ASSERT_TRUE(looksImploded(in));
        std::vector<uint8_t> out;
        ASSERT_EQ(explode(in, out), DecompressResult::Ok);
        EXPECT_EQ(out.size(), expected.size());
        EXPECT_TRUE(out == expected);
    }
}

TEST(Explode, FixedCodeTablesAreCompletePrefixCodes) {
    // A complete code leaves no bit pattern undecodable, which is why damaged streams surface as
    // wrong distances or early ends rather than invalid codes.
    using namespace implode;
    auto kraft = [](const auto& lengths) {
        double sum = 0;
        for (uint8_t l : lengths) sum += 1.0 / double(1u << l);
        return sum;
    };
    EXPECT_DOUBLE_EQ(kraft(expandLengths<256>(kLiteralLengths)), 1.0);
    EXPECT_DOUBLE_EQ(kraft(expandLengths<16>(kLengthLengths)), 1.0);
    EXPECT_DOUBLE_EQ(kraft(expandLengths<64>(kDistanceLengths)), 1.0);
    EXPECT_EQ(expandLengths<256>(kLiteralLengths)[' '], 4);  // the blank has the shortest literal code
}

TEST(Explode, EveryLiteralModeAndDictionaryRoundTrips) {
    const auto data = mixedData(60000, 7);
    for (bool coded : {false, true}) {
        for (int dict : {4, 5, 6}) {
            SCOPED_TRACE(testing::Message() << "coded " << coded << " dict " << dict);
            const auto packed = test::implode(data, coded, dict);
            ASSERT_LT(packed.size(), data.size() / 2);  // the encoder really used matches
            EXPECT_TRUE(decodeOk(packed) == data);
        }
    }
}

TEST(Explode, EveryByteValueAsCodedLiteral) {
    ImplodeWriter w(true, 4);
    std::vector<uint8_t> expected;
    for (int b = 0; b < 256; ++b) {
        w.literal(uint8_t(b));
        expected.push_back(uint8_t(b));
    }
    EXPECT_EQ(decodeOk(w.finish()), expected);
}

TEST(Explode, LengthsAndDistancesAtTheirLimits) {
    for (int dict : {4, 5, 6}) {
        SCOPED_TRACE(dict);
        ImplodeWriter w(false, dict);
        std::vector<uint8_t> expected;
        const int window = 64 << dict;
        for (int i = 0; i < window; ++i) {
            w.literal(uint8_t(i * 7 + i / 256));
            expected.push_back(uint8_t(i * 7 + i / 256));
        }
        auto copy = [&](int len, int dist) {
            w.match(len, dist);
            for (int k = 0; k < len; ++k) expected.push_back(expected[expected.size() - size_t(dist)]);
        };
        copy(3, window);  // farthest back for lengths above 2
        copy(2, 256);     // farthest back for length 2
        copy(2, 1);
        copy(518, 1);  // longest match, overlapping itself
        copy(518, window);
        for (int len = 2; len <= 264; len += 13) copy(len, 1 + len % 9);
        EXPECT_EQ(decodeOk(w.finish()), expected);
    }
}

TEST(Explode, DamagedHeadersAreRefused) {
    struct Case {
        std::vector<uint8_t> bytes;
        DecompressResult result;
    };
    const Case cases[] = {
        {{}, DecompressResult::TruncatedInput},
        {{0}, DecompressResult::TruncatedInput},
        {{0, 6}, DecompressResult::TruncatedInput},
        {{2, 6, 0xFF}, DecompressResult::BadLiteralMode},
        {{'C', 'I', 'V', '3'}, DecompressResult::BadLiteralMode},
        {{0, 3, 0xFF}, DecompressResult::BadDictionarySize},
        {{1, 7, 0xFF}, DecompressResult::BadDictionarySize},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(explode(c.bytes, out), c.result) << testing::PrintToString(c.bytes);
    }
}

TEST(Explode, MatchBeforeTheStartIsRefused) {
    ImplodeWriter w(false, 6);
    w.literal('a');
    w.literal('b');
    w.match(4, 3);
    std::vector<uint8_t> out;
    EXPECT_EQ(explode(w.finish(), out), DecompressResult::DistanceTooFar);
}

TEST(Explode, EveryTruncationIsAnError) {
    const auto data = mixedData(3000, 3);
    for (bool coded : {false, true}) {
        const auto packed = test::implode(data, coded, 5);
        // The last byte may hold only padding after the end code, so cut one more.
        for (size_t cut = 0; cut + 1 < packed.size(); ++cut) {
            std::vector<uint8_t> out;
            const std::vector<uint8_t> part(packed.begin(), packed.begin() + ptrdiff_t(cut));
            ASSERT_EQ(explode(part, out), DecompressResult::TruncatedInput) << "cut at " << cut;
        }
    }
}

TEST(Explode, DamagedSampleStreams) {
    VORN_REQUIRE_TESTDATA(testdata);
    const auto good = readFileBytes(testdata / kCompressed[0]);
    const auto expected =
        readFileBytes(testdata / "expanded" / std::filesystem::path(kCompressed[0]).filename());

    std::vector<uint8_t> out;
    auto half = good;
    half.resize(good.size() / 2);
    EXPECT_EQ(explode(half, out), DecompressResult::TruncatedInput);

    // A smaller dictionary reads fewer low distance bits and loses step with the stream.
    for (uint8_t dict : {4, 5}) {
        auto bad = good;
        bad[1] = dict;
        EXPECT_NE(explode(bad, out), DecompressResult::Ok) << int(dict);
    }

    // The end code sits in the last 16 bits (some of them padding): a flip there loses it.
    int lost = 0;
    for (size_t bit = good.size() * 8 - 16; bit < good.size() * 8; ++bit) {
        auto bad = good;
        bad[bit / 8] ^= uint8_t(1u << (bit % 8));
        const DecompressResult r = explode(bad, out);
        if (r == DecompressResult::TruncatedInput)
            ++lost;
        else
            EXPECT_TRUE(r == DecompressResult::Ok && out == expected) << "bit " << bit;
    }
    EXPECT_GE(lost, 12);

    // Elsewhere the format has no check: a flip may still decode. It must never read or write out
    // of bounds (the sanitizer build watches) nor run past the limit.
    std::mt19937 rng(11);
    for (int i = 0; i < 200; ++i) {
        auto bad = good;
        bad[2 + rng() % (good.size() - 2)] ^= uint8_t(1u << (rng() % 8));
        const DecompressResult r = explode(bad, out, {.maxOutput = expected.size() * 2});
        EXPECT_TRUE(r == DecompressResult::Ok || r == DecompressResult::TruncatedInput ||
                    r == DecompressResult::DistanceTooFar || r == DecompressResult::OutputTooLarge)
            << int(r);
        EXPECT_LE(out.size(), expected.size() * 2 + 1024);
    }
}

TEST(Explode, OutputLimitIsEnforced) {
    const auto data = mixedData(20000, 5);
    const auto packed = test::implode(data, false, 6);
    std::vector<uint8_t> out;
    EXPECT_EQ(explode(packed, out, {.maxOutput = data.size() - 1}), DecompressResult::OutputTooLarge);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(explode(packed, out, {.maxOutput = data.size()}), DecompressResult::Ok);
    EXPECT_EQ(out, data);

    // A few bytes of long matches ask for far more than they hold.
    ImplodeWriter w(false, 6);
    w.literal(0);
    for (int i = 0; i < 20000; ++i) w.match(518, 1);
    EXPECT_EQ(explode(w.finish(), out, {.maxOutput = 1 << 20}), DecompressResult::OutputTooLarge);

    // Without options no more than a game file can be: 64 MiB. 300 KB of matches ask for 67 MB.
    ImplodeWriter huge(false, 6);
    huge.literal(0);
    for (int i = 0; i < 130000; ++i) huge.match(518, 1);
    EXPECT_EQ(explode(huge.finish(), out), DecompressResult::OutputTooLarge);
    EXPECT_TRUE(out.empty());
    EXPECT_NE(std::string(describe(DecompressResult::OutputTooLarge)).find("64 MiB"), std::string::npos);
}

TEST(Explode, ThrowingFormReportsTheReason) {
    const std::vector<uint8_t> bad{0, 9, 1, 2};
    try {
        explodeOrThrow(bad);
        FAIL() << "no error";
    } catch (const FormatError& e) {
        EXPECT_NE(e.reason().find("bad dictionary size"), std::string::npos) << e.reason();
    }
}

TEST(ExplodeFile, WritesTheTargetOnlyOnSuccess) {
    VORN_REQUIRE_TESTDATA(testdata);
    test::TempDir dir;
    const auto target = dir / "out.sav";
    ASSERT_EQ(explodeFile(testdata / "saves/COTM162.SAV", target), DecompressResult::Ok);
    EXPECT_TRUE(readFileBytes(target) == readFileBytes(testdata / "expanded/COTM162.SAV"));

    test::writeFileBytes(dir / "bad.sav", {0, 6, 0x01});
    EXPECT_EQ(explodeFile(dir / "bad.sav", target), DecompressResult::TruncatedInput);

    // A source too long to stay within the limit is not even read.
    std::vector<uint8_t> longSource(2000, 0);
    longSource[1] = 6;
    test::writeFileBytes(dir / "long.sav", longSource);
    EXPECT_EQ(explodeFile(dir / "long.sav", target, {.maxOutput = 1024}), DecompressResult::OutputTooLarge);
    EXPECT_TRUE(readFileBytes(target) == readFileBytes(testdata / "expanded/COTM162.SAV"));

    EXPECT_EQ(explodeFile(dir / "missing.sav", target), DecompressResult::CannotReadSource);
    EXPECT_EQ(explodeFile(testdata / "saves/COTM162.SAV", dir / "no/such/folder/out.sav"),
              DecompressResult::CannotWriteTarget);
    // Nothing but the result is left in the folder: no temporary files.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 3);  // the target and the two sources
}

}  // namespace
}  // namespace vorn::companion
