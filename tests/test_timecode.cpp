/*
 * Checks the conversions between frame counts and timecode text, and the display texts for seconds
 * and frame rates, mostly as tables of input and expected result. nominal_fps turns a fraction
 * into a whole rate, which frames_zu_tc and tc_zu_frames count with, and _drop_anzahl gives the
 * frame numbers that drop frame skips. The round-trip test ties these last three together against
 * the day lengths below. The active language is state shared between tests, so the tests that set
 * it run on the TimecodeText fixture.
 */
#include "rwt/sprache/sprache.h"
#include "rwt/timecode/timecode.h"

#include "hilfen/sprache_zurueck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace rwt;
using namespace rwt::timecode;

namespace {

constexpr std::int64_t GROESSTE = std::numeric_limits<std::int64_t>::max();
// Has no positive counterpart in 64 bits, so wrapping a count into the day must not negate it.
constexpr std::int64_t KLEINSTE = std::numeric_limits<std::int64_t>::min();

struct TimecodeText : testhilfe::SpracheZurueck {};

// Frames in one day of drop-frame counting at a nominal rate of 30 and 60.
constexpr std::int64_t TAG_DF30 = 17982 * 6 * 24;
// Nine of every ten minutes skip numbers: ten minutes at 60 hold 36000 - 9 * 4 = 35964 frames, at
// 30 they hold 18000 - 9 * 2 = 17982. A day has 6 * 24 such blocks.
constexpr std::int64_t TAG_DF60 = 35964 * 6 * 24;

} // namespace

// Halves show the rounding: 12.5 gives 12 but 13.5 gives 14. A rate of 0.4 would round to 0, which
// could not divide a count, so 1 is the floor, also for negative and unset rates.
TEST(Timecode, NominaleRateRundetHalbeZurGeradenUndIstMindestensEins) {
    const struct {
        Bruch fps;
        std::int64_t nominal;
    } faelle[] = {
        {{25}, 25},
        {{30000, 1001}, 30},
        {{24000, 1001}, 24},
        {{60000, 1001}, 60},
        {{25, 2}, 12},
        {{27, 2}, 14},
        {{2, 5}, 1},
        {{0}, 1},
        {{-25}, 1},
        {{0, 0}, 1}, // an unset rate (NaN)
        {{119880, 1000}, 120},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(nominal_fps(f.fps), f.nominal) << f.fps.zaehler << "/" << f.fps.nenner;
    // Absurd rates stay usable for the day arithmetic instead of overflowing.
    std::int64_t riesig = nominal_fps(Bruch(GROESSTE));
    EXPECT_GT(riesig, 1'000'000);
    // Frame -1 wraps to the last frame of the day, whose frame field is one below the rate.
    // Without a third argument the text is non-drop, with a colon before the frames.
    EXPECT_EQ(frames_zu_tc(-1, riesig), "23:59:59:" + std::to_string(riesig - 1));
}

// The match is by distance, not by equal fractions: 29.97 lies about 0.00003 from 30000/1001 and
// passes, 29.96 no longer does.
TEST(Timecode, NurDieBeidenNtscRatenZaehlenInDropFrame) {
    EXPECT_TRUE(ist_ntsc_rate({30000, 1001}));
    EXPECT_TRUE(ist_ntsc_rate({60000, 1001}));
    EXPECT_TRUE(ist_ntsc_rate({2997, 100})); // rounded tag value
    EXPECT_TRUE(ist_ntsc_rate({5994, 100}));
    EXPECT_FALSE(ist_ntsc_rate({2996, 100})); // 0.01003 away
    EXPECT_FALSE(ist_ntsc_rate({24000, 1001}));
    EXPECT_FALSE(ist_ntsc_rate({120000, 1001}));
    EXPECT_FALSE(ist_ntsc_rate({30}));
    EXPECT_FALSE(ist_ntsc_rate({25}));
    EXPECT_FALSE(ist_ntsc_rate({0, 0}));
}

// A fifteenth never ends in exactly one half, so no tie rule is needed: 7/15 is 0.47 and gives 0,
// 8/15 is 0.53 and gives 1.
TEST(Timecode, DropAnzahlIstRateDurch15Gerundet) {
    const std::pair<std::int64_t, std::int64_t> faelle[] = {
        {30, 2}, {60, 4}, {24, 2}, {25, 2}, {50, 3}, {120, 8}, {7, 0}, {8, 1}, {1, 0}};
    for (auto [fps, d] : faelle)
        EXPECT_EQ(_drop_anzahl(fps), d) << fps;
}

// Drop frame subtracts the drop count for each minute except every tenth. 00:01:00;02 at 30 is
// 1802 - 2 = 1800; one hour has 60 - 6 = 54 such minutes, hence 2 * 54. Fields may exceed their
// usual range, as 75 minutes and 99 seconds show.
TEST(Timecode, LiestNonDropUndDropFrame) {
    const struct {
        const char* tc;
        std::int64_t fps;
        Zaehlung erwartet;
    } faelle[] = {
        {"00:01:00:00", 30, {1800, false}},
        {"00:01:00;02", 30, {1800, true}},
        {"00:01:00.02", 30, {1800, true}},
        {" \t00:00:01:05 \n", 30, {35, false}},
        {"00:10:00;00", 30, {17982, true}},
        {"01.00.00.00", 30, {108000 - 2 * 54, true}},
        {"01.00:00:00", 30, {108000, false}}, // full stop not among the last four characters
        {"01:00:00.5", 30, {108005 - 2 * 54, true}},
        {"1:2:3:4", 25, {3723 * 25 + 4, false}},
        {"00:75:99:99", 30, {(75 * 60 + 99) * 30 + 99, false}},
        // The drop flag belongs to the text, not to the rate: drop count 2 at 25.
        {"10:00:00;00", 25, {900000 - 1080, true}},
        {"00:01:00;04", 60, {3600, true}},
        {"00:00:00:119", 120, {119, false}},
        {"0000:00:00:00", 30, {0, false}},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(tc_zu_frames(f.tc, f.fps), f.erwartet) << f.tc;
}

TEST_F(TimecodeText, UngueltigerTimecodeNenntDenTextUnuebersetzt) {
    // With English active, a translated message would fail the comparison with the German text
    // below.
    sprache::setze("en");
    const char* faelle[] = {
        "01:00:00",
        "01:00:00:00:00",
        "01::00:00",
        "-1:00:00:00",
        "01:00:00:0a",
        "",
        "   ",
        "+1:00:00:00",
        "01:00:00:",
        "01:00 :00:00",
        ":01:00:00:00",
        "01;00;00;00;",
        "\xef\xbc\x91:00:00:00",         // full-width digit one
        "99999999999999999999:00:00:00", // beyond 64 bits
        "999999999999999:00:00:00",      // so is its frame count
    };
    for (const char* tc : faelle) {
        try {
            // Only std::invalid_argument is caught, so overflow has to be reported as that type
            // too: 999999999999999 hours at 30 are about 1.08e20 frames, above the 64-bit limit of
            // about 9.2e18.
            tc_zu_frames(tc, 30);
            ADD_FAILURE() << "accepted: '" << tc << "'";
        } catch (const std::invalid_argument& e) {
            // The input is quoted as given, so a text of three blanks appears untrimmed.
            EXPECT_EQ(e.what(), "Kein gültiger Timecode: '" + std::string(tc) + "'");
        }
    }
}

// Counts wrap at midnight in both directions: -25 * 86400 - 25 at 25 is one second before the end
// of a day, 23:59:59:00. In drop frame, 1799 and 1800 are neighbours although their texts jump
// from ;29 to ;02.
TEST(Timecode, SchreibtNonDropUndDropFrame) {
    const struct {
        std::int64_t frames;
        std::int64_t fps;
        bool drop;
        const char* tc;
    } faelle[] = {
        {0, 25, false, "00:00:00:00"},
        {1800, 30, false, "00:01:00:00"},
        {1800, 30, true, "00:01:00;02"},
        {1799, 30, true, "00:00:59;29"},
        {17981, 30, true, "00:09:59;29"},
        {17982, 30, true, "00:10:00;00"},
        {3600, 60, true, "00:01:00;04"},
        {-1, 30, false, "23:59:59:29"},
        {-1, 30, true, "23:59:59;29"},
        {TAG_DF30 - 1, 30, true, "23:59:59;29"},
        {TAG_DF30, 30, true, "00:00:00;00"},
        {30 * 86400, 30, false, "00:00:00:00"},
        {30 * 86400 + 1, 30, false, "00:00:00:01"},
        {-25 * 86400 - 25, 25, false, "23:59:59:00"},
        {250, 25, false, "00:00:10:00"},
        {119, 120, false, "00:00:00:119"},
        {5, 0, false, "00:00:05:00"}, // a rate below 1 counts as 1
        {KLEINSTE, 30, false, "07:28:59:22"},
        {GROESSTE, 30, false, "16:31:00:07"},
        {KLEINSTE, 30, true, "01:37:44;00"},
        {GROESSTE, 60, true, "23:11:07;59"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(frames_zu_tc(f.frames, f.fps, f.drop), f.tc) << f.frames << " @ " << f.fps;
}

// Every count comes back from its drop-frame text, and no text uses a frame number that drop
// frame skips (frames below the drop count at the start of a minute but every tenth). The
// numbering repeats every ten minutes, so every frame of the first block, of the block that
// crosses into the second hour and of the day's last block covers it.
TEST(Timecode, DropFrameHinUndZurueckInJederArtZehnMinuten) {
    for (auto [fps, tag] : {std::pair{std::int64_t{30}, TAG_DF30}, {60, TAG_DF60}}) {
        const std::int64_t d = _drop_anzahl(fps);
        const std::int64_t block = tag / 144; // ten minutes: 144 of them in a day
        // Counts over all three starting points of one rate; after five failures the rest of that
        // rate is skipped, which keeps a broken conversion from flooding the output.
        std::int64_t fehler = 0;
        for (std::int64_t anfang : {std::int64_t{0}, 5 * block, tag - block}) {
            // Two blocks from each start, so the start at 50 minutes runs on past the full hour;
            // the last start stops at the day's end after one.
            for (std::int64_t n = anfang; n < anfang + 2 * block && n < tag && fehler < 5; ++n) {
                std::string tc = frames_zu_tc(n, fps, true);
                Zaehlung z = tc_zu_frames(tc, fps);
                int mm = std::stoi(tc.substr(3, 2));
                int ss = std::stoi(tc.substr(6, 2));
                // Reads to the end of the text, while minutes and seconds sit at fixed positions
                // behind a two-digit hour.
                int ff = std::stoi(tc.substr(9));
                // At 30, 00:01:00;00 and 00:01:00;01 must not occur, but 00:10:00;00 may.
                bool uebersprungen = ss == 0 && ff < d && mm % 10 != 0;
                if (z.frames != n || !z.drop_frame || uebersprungen) {
                    ADD_FAILURE() << n << " @ " << fps << " -> " << tc << " -> " << z.frames;
                    ++fehler;
                }
            }
        }
        EXPECT_EQ(frames_zu_tc(tag - 1, fps, true), fps == 30 ? "23:59:59;29" : "23:59:59;59");
    }
}

// The unrounded value picks the form: 0.999 keeps two decimals and reads 1.00 s, 59.96 stays in
// seconds as 60.0 s. From 60 on, whole seconds are rounded with halves to even (90.5 gives 1:30,
// 91.5 gives 1:32), and minutes run past 59 without an hour field.
TEST_F(TimecodeText, SekundenTextInBeidenSprachen) {
    const struct {
        double sekunden;
        const char* de;
        const char* en;
    } faelle[] = {
        {0.0, "0,00 s", "0.00 s"},
        {0.04, "0,04 s", "0.04 s"},
        {0.999, "1,00 s", "1.00 s"},
        {1.0, "1,0 s", "1.0 s"},
        {1.5, "1,5 s", "1.5 s"},
        {59.96, "60,0 s", "60.0 s"},
        {59.999, "60,0 s", "60.0 s"},
        {60.0, "1:00 min", "1:00 min"},
        {60.4, "1:00 min", "1:00 min"},
        {90.5, "1:30 min", "1:30 min"},
        {91.5, "1:32 min", "1:32 min"},
        {725.2, "12:05 min", "12:05 min"},
        {3725.0, "62:05 min", "62:05 min"},
        {119.5, "2:00 min", "2:00 min"},
        {-0.5, "-0,50 s", "-0.50 s"},
        {INFINITY, "inf s", "inf s"},
    };
    for (const auto& f : faelle) {
        sprache::setze("de");
        EXPECT_EQ(sekunden_text(f.sekunden), f.de) << f.sekunden;
        sprache::setze("en");
        EXPECT_EQ(sekunden_text(f.sekunden), f.en) << f.sekunden;
    }
    // Absurd values give a text, not undefined behaviour.
    EXPECT_EQ(sekunden_text(6e20), "10000000000000000000:00 min");
}

// Up to three decimals, without trailing zeros: 29.970 becomes 29.97. The whole-number rule comes
// first, or 24.0009 would read 24.001.
TEST_F(TimecodeText, FpsTextInBeidenSprachen) {
    const struct {
        Bruch fps;
        const char* de;
        const char* en;
    } faelle[] = {
        {{25}, "25", "25"},
        {{30}, "30", "30"},
        {{30000, 1001}, "29,97", "29.97"},
        {{24000, 1001}, "23,976", "23.976"},
        {{60000, 1001}, "59,94", "59.94"},
        {{25, 2}, "12,5", "12.5"},
        {{240012, 10000}, "24,001", "24.001"},
        {{240009, 10000}, "24", "24"}, // within 0.001 of a whole number
        {{11988011988, 100000000}, "119,88", "119.88"},
        {{47952047952, 1000000000}, "47,952", "47.952"},
        {{1, 3}, "0,333", "0.333"},
        {{0}, "0", "0"},
    };
    // Both languages are set within each case, since only the decimal sign may differ between
    // them.
    for (const auto& f : faelle) {
        sprache::setze("de");
        EXPECT_EQ(fps_text(f.fps), f.de) << f.en;
        sprache::setze("en");
        EXPECT_EQ(fps_text(f.fps), f.en) << f.en;
    }
}
