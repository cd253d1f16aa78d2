// Prints the measured series of a video and the evaluation's repeat flags at a level, one line a
// frame: for looking at what the detection sees on real footage. Usage: rwt_reihen FILE [LEVEL]
#include "rwt/erkennung/erkennung.h"
#include "rwt/video/video.h"

#include <cstdio>
#include <string>

// Measures the file, evaluates the measurement, and merges the groups and stills found into one
// letter per frame. That letter ends each row of a tab-separated table on stdout, whose rows are
// indexed from 0.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rwt_reihen FILE [gering|normal|hoch]\n");
        return 2;
    }
    const rwt::video::Messung m = rwt::video::messe(argv[1]);
    rwt::erkennung::Einstellungen e;
    // Passed on as typed, with no check here; without it the default in Einstellungen applies.
    if (argc > 2) e.empfindlichkeit = argv[2];
    const rwt::erkennung::Auswertung a = rwt::erkennung::werte_aus(m, e);
    std::vector<char> art(m.anzahl(), '.');
    // Covers every group, jumps and flashes included, but leaves out the start frame: a group from
    // 10 to 12 marks 11 and 12.
    for (const auto& g : a.gruppen)
        for (auto k = g.start + 1; k <= g.ende; ++k)
            art[static_cast<std::size_t>(k)] = g.art == rwt::erkennung::Art::teilweise ? 'T' : 'F';
    // Has to run after the loop above, which put F on these groups too. Here the start frame
    // counts, so 10 to 12 marks all three.
    for (const auto& g : a.gruppen)
        if (g.art == rwt::erkennung::Art::sprung || g.art == rwt::erkennung::Art::blitz)
            for (auto k = g.start; k <= g.ende; ++k)
                art[static_cast<std::size_t>(k)] = g.art == rwt::erkennung::Art::sprung ? 'J' : 'B';
    // Runs last, so S replaces whatever letter a frame already had.
    for (const auto& g : a.standbilder)
        for (auto k = g.start; k <= g.ende; ++k)
            art[static_cast<std::size_t>(k)] = 'S';
    std::printf("k\taend\tmittel\tgross\tversch\tvx\tvy\tguete\tkey\tintra\tident\twdh\tschnitt\t"
                "schwelle\tkf\tkq\tke\tkn\thell\ta1\ta2\ta3\tnr\tart\n");
    // The arguments must keep the header's column order; schnitt prints 0 throughout when the
    // evaluation carries no schnitte.
    for (std::size_t k = 0; k < m.anzahl(); ++k)
        std::printf("%zu\t%.2f\t%.3f\t%.3f\t%.3f\t%.2f\t%.2f\t%.3f\t%d\t%d\t%d\t%d\t%d\t%.2f\t"
                    "%.3f\t%.3f\t%.2f\t%.0f\t%.2f\t%.3f\t%.3f\t%.3f\t%lld\t%c\n",
                    k, m.aenderung[k], m.mittel[k], m.grossteil[k], m.verschiebung[k],
                    m.versatz_x[k], m.versatz_y[k], m.versatz_guete[k], int(m.keyframe[k]),
                    int(m.intra[k]), int(m.identisch[k]), int(a.wiederholt[k]),
                    int(a.schnitte && (*a.schnitte)[k]), a.schwelle[k], m.kachel_faktor[k],
                    m.kachel_quer[k], m.kachel_einig[k], m.kachel_zahl[k], m.helligkeit[k],
                    m.abstand_1[k], m.abstand_2[k], m.abstand_3[k],
                    static_cast<long long>(m.frame_nr[k]), art[k]);
}
