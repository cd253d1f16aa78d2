// Damaged packets that the decoder conceals: counted once each, also with frame threading and
// while other files decode in the same process.
#include "hilfen/clip.h"
#include "hilfen/programm.h"
#include "hilfen/speichermangel.h"
#include "rwt/sprache/sprache.h"
#include "rwt/video/bildquelle.h"
#include "rwt/video/video.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace rwt;
using namespace rwt::video;
namespace fs = std::filesystem;

namespace {

std::string pfad(const std::string& name) {
    fs::path ordner = fs::path(testhilfe::testordner()) / "schaeden";
    fs::create_directories(ordner);
    return (ordner / name).string();
}

constexpr int TS_PAKET = 188;

// A 4-second H.264 transport stream with B-frames (100 pictures, every packet spans several
// transport packets), made alike on every run.
std::string sauberer_strom() {
    const std::string p = pfad("sauber.ts");
    if (fs::exists(p)) return p;
    const std::string befehl =
        "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi "
        "-i testsrc2=size=320x240:rate=25:duration=4 -c:v libx264 -threads 1 -preset medium "
        "-g 25 -bf 2 -pix_fmt yuv420p -fflags +bitexact " +
        p;
    if (std::system(befehl.c_str()) != 0) throw std::runtime_error(befehl);
    return p;
}

// The clean stream with bytes inverted in the slice data of the given packets: twelve bytes in
// the fourth transport packet of each, far from the packet and picture headers, so every packet
// still reaches the decoder whole in its framing and only the picture data is wrong.
std::string beschaedigter_strom(const std::string& name, const std::vector<int>& pakete) {
    const std::string quelle = sauberer_strom();
    const std::vector<std::int64_t> stellen = testhilfe::paketstellen(quelle);
    std::ifstream ein(quelle, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(ein), {}};
    for (int k : pakete) {
        const auto tp =
            static_cast<std::size_t>(stellen.at(static_cast<std::size_t>(k))) + 3 * TS_PAKET;
        // A transport packet with payload only: its four header bytes are all there is.
        if (tp + TS_PAKET > bytes.size() || bytes[tp] != 0x47 || ((bytes[tp + 3] >> 4) & 3) != 1)
            throw std::runtime_error("no plain payload packet at packet " + std::to_string(k));
        for (std::size_t i = tp + 60; i < tp + 72; ++i)
            bytes[i] = static_cast<char>(~bytes[i]);
    }
    const std::string p = pfad(name);
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

struct Referenz {
    std::int64_t pakete = 0; // damaged: failed, or with a frame that carries error flags
    std::int64_t frames = 0;
};

// A decode on one thread, where the decoder flags every picture it had to mend.
Referenz einfaedig(const std::string& p) {
    AVFormatContext* roh = nullptr;
    if (avformat_open_input(&roh, p.c_str(), nullptr, nullptr) < 0) throw std::runtime_error(p);
    ff::FormatPtr container(roh);
    avformat_find_stream_info(roh, nullptr);
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(roh, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    ff::CodecPtr dekoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(dekoder.get(), roh->streams[index]->codecpar);
    dekoder->thread_count = 1;
    if (avcodec_open2(dekoder.get(), codec, nullptr) < 0) throw std::runtime_error("open");
    ff::PacketPtr paket(av_packet_alloc());
    ff::FramePtr bild(av_frame_alloc());
    std::set<std::int64_t> schaeden;
    Referenz r;
    std::int64_t nr = 0;
    for (bool ende = false; !ende;) {
        const int gelesen = av_read_frame(roh, paket.get());
        ende = gelesen < 0;
        if (!ende && paket->stream_index != index) {
            av_packet_unref(paket.get());
            continue;
        }
        if (!ende) ++nr;
        // Failures by their packet's number below 0, flagged pictures by their timestamp: one
        // picture per packet.
        if (avcodec_send_packet(dekoder.get(), ende ? nullptr : paket.get()) < 0)
            schaeden.insert(-nr);
        av_packet_unref(paket.get());
        for (int rc; (rc = avcodec_receive_frame(dekoder.get(), bild.get())) != AVERROR(EAGAIN) &&
                     rc != AVERROR_EOF;) {
            if (rc < 0) {
                schaeden.insert(-nr);
                continue;
            }
            ++r.frames;
            if (bild->decode_error_flags) schaeden.insert(bild->pts);
        }
    }
    r.pakete = static_cast<std::int64_t>(schaeden.size());
    return r;
}

struct SchaedenTest : ::testing::Test {
    SchaedenTest() { av_log_set_level(AV_LOG_QUIET); }
};

} // namespace

// Packets whose data the decoder mends count like packets that fail, as many as a decode on one
// thread flags, with no frame lost; a clean stream counts none. The damage falls on B- and
// P-pictures, next to each other and apart; some of the inverted bytes decode without a trace.
TEST_F(SchaedenTest, VerdeckteSchaedenZaehlenWieBeimDekodierenAufEinemFaden) {
    const std::string sauber = sauberer_strom();
    const Messung ohne = messe(sauber);
    EXPECT_EQ(ohne.dekodierfehler, 0);
    EXPECT_EQ(einfaedig(sauber).pakete, 0);

    struct Fall {
        std::string name;
        std::vector<int> pakete;
    };
    const Fall faelle[] = {
        {"einzeln.ts", {6}},
        {"verteilt.ts", {3, 5, 6, 20, 40, 41, 70, 90}},
        {"nachbarn.ts", {40, 41, 42, 43}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const std::string p = beschaedigter_strom(f.name, f.pakete);
        const Referenz ref = einfaedig(p);
        ASSERT_GT(ref.pakete, 0) << "the bytes inverted left no trace";
        const Messung m = messe(p);
        EXPECT_EQ(m.dekodierfehler, ref.pakete);
        EXPECT_EQ(m.anzahl(), ohne.anzahl());
        EXPECT_EQ(static_cast<std::int64_t>(m.anzahl()), ref.frames);
    }
}

// A packet is counted once however many ways it shows its damage, and a failure under frame
// threading goes to a packet that logged within the threads' reach before it counts on its own.
TEST(Schaeden, JedesPaketEinmal) {
    Schaeden s;
    s.melde(0); // while opening: no packet
    s.melde(4);
    s.melde(4);
    EXPECT_EQ(s.anzahl(), 1);
    s.melde_fehlschlag(6, 3); // packet 4 is among the three in flight
    EXPECT_EQ(s.anzahl(), 1);
    s.melde_fehlschlag(7, 3); // 4 is taken and 5..7 logged nothing: the failure counts itself
    EXPECT_EQ(s.anzahl(), 2);
    s.melde(7); // the same packet logs too
    EXPECT_EQ(s.anzahl(), 2);
    s.melde_fehlschlag(20, 1); // on one thread the failure is the packet sent last
    s.melde(20);
    EXPECT_EQ(s.anzahl(), 3);
}

// The library's log callback runs inside the decoder's C code, where an exception would end the
// process: a report it cannot keep for want of memory is counted as lost instead, and the next
// one is kept again.
TEST_F(SchaedenTest, OhneSpeicherGehtEineMeldungVerlorenStattDesProzesses) {
    Schaeden s;
    ff::CodecPtr dekoder(avcodec_alloc_context3(nullptr));
    ASSERT_TRUE(dekoder);
    dekoder->opaque = &s;
    Schaeden::setze_paketnummer(dekoder.get(), 3);
    {
        testhilfe::Speichermangel mangel;
        av_log(dekoder.get(), AV_LOG_ERROR, "kaputt\n");
    }
    EXPECT_EQ(s.anzahl(), 0);
    EXPECT_EQ(s.verloren(), 1);
    Schaeden::setze_paketnummer(dekoder.get(), 4);
    av_log(dekoder.get(), AV_LOG_ERROR, "kaputt\n");
    EXPECT_EQ(s.anzahl(), 1);
    EXPECT_EQ(s.verloren(), 1);
    // A count that began later knows nothing of that loss.
    EXPECT_EQ(Schaeden().verloren(), 0);
}

// Two files decoded at once in one process keep their counts apart: the log messages of the
// damaged file's decoder threads never reach the clean file's count, nor the other way round.
TEST(NebenlaeufigSchaeden, ZweiDateienZugleichBehaltenIhreZaehlung) {
    av_log_set_level(AV_LOG_QUIET);
    const std::string sauber = sauberer_strom();
    const std::string kaputt = beschaedigter_strom("zugleich.ts", {3, 6, 40, 41});
    const std::int64_t erwartet = messe(kaputt).dekodierfehler;
    ASSERT_GT(erwartet, 0);

    constexpr int RUNDEN = 4;
    std::vector<std::int64_t> saubere(RUNDEN, -1), kaputte(RUNDEN, -1);
    std::thread a([&] {
        for (auto& n : saubere)
            n = messe(sauber).dekodierfehler;
    });
    std::thread b([&] {
        for (auto& n : kaputte)
            n = messe(kaputt).dekodierfehler;
    });
    a.join();
    b.join();
    EXPECT_EQ(saubere, std::vector<std::int64_t>(RUNDEN, 0));
    EXPECT_EQ(kaputte, std::vector<std::int64_t>(RUNDEN, erwartet));
}

// The listing tells the user: the hint about damaged packets instead of a plain clean result.
TEST_F(SchaedenTest, DieAuflistungNenntDieBeschaedigtenPakete) {
    const std::string p = beschaedigter_strom("auflistung.ts", {3, 6, 40, 41});
    const std::int64_t n = messe(p).dekodierfehler;
    const testhilfe::Lauf lauf = testhilfe::rwt_starten({p});
    EXPECT_NE(lauf.aus.find(std::to_string(n) +
                            " beschädigte Datenpakete – die Datei ist nicht fehlerfrei lesbar."),
              std::string::npos)
        << lauf.aus;
    const testhilfe::Lauf sauber = testhilfe::rwt_starten({sauberer_strom()});
    EXPECT_EQ(sauber.aus.find("beschädigt"), std::string::npos) << sauber.aus;
}
