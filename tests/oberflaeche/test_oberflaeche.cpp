// The desktop window under the offscreen platform, reached as a user reaches it: widgets by their
// names, the lists through their models, commands through buttons, menus and keys. Size rules,
// menus and key bindings, the settings file, dropping files, the error log with its dialog, and
// the analysis of generated clips with its details and change chart.
#include "hilfen/clip.h"
#include "hilfen/ergebnisse.h"
#include "hilfen/szenen.h"
#include "oberflaeche/anwendung.h"
#include "oberflaeche/detailbereich.h"
#include "oberflaeche/diagramm.h"
#include "oberflaeche/einstellungen.h"
#include "oberflaeche/fenster.h"
#include "oberflaeche/modelle.h"
#include "oberflaeche/plattform.h"
#include "oberflaeche/protokoll.h"
#include "oberflaeche/start.h"
#include "rwt/behebung/behebung.h"
#include "rwt/sprache/sprache.h"

#include <nlohmann/json.hpp>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

using namespace rwt::oberflaeche;
namespace fs = std::filesystem;

namespace {

// A child of `wurzel` by its object name; a missing one is a fault of the fixture, not a result.
template <typename T = QWidget> T* teil(const QObject* wurzel, const char* name) {
    // The lookup needs both the type and the name to match, so a widget of another class under
    // this name counts as absent. qFatal ends the whole run, which lets callers use the result
    // without a null check.
    T* gefunden = wurzel->findChild<T*>(QString::fromLatin1(name));
    if (!gefunden) qFatal("Kein Element \"%s\"", name);
    return gefunden;
}

// The whole text of a label that cuts its text short.
QString ganz(const QLabel* etikett) {
    return etikett->property("ganz").toString();
}

// A window on its own main window, with both lists' models checked on every change.
struct Aufbau {
    QPointer<QMainWindow> wurzel = new QMainWindow;
    std::unique_ptr<Fenster> fenster;
    Aufbau() {
        fenster = std::make_unique<Fenster>(wurzel, std::vector<std::string>{});
        // The model is the tester's parent, so the tester lives as long as the model and follows
        // later inserts, removals and changes; a broken model rule then fails the running test.
        for (QAbstractItemModel* modell : {dateien(), funde()})
            new QAbstractItemModelTester(
                modell, QAbstractItemModelTester::FailureReportingMode::QtTest, modell);
    }
    // The main window goes first, while Fenster still exists; the unique_ptr member is destroyed
    // after this body. If a test closed the window already and it was deleted, data() is null and
    // delete does nothing.
    ~Aufbau() { delete wurzel.data(); }

    template <typename T = QWidget> T* t(const char* name) const { return teil<T>(wurzel, name); }
    QTreeView* dateiliste() const { return t<QTreeView>("dateiliste"); }
    QTreeView* fundliste() const { return t<QTreeView>("fundliste"); }
    QAbstractItemModel* dateien() const { return dateiliste()->model(); }
    QAbstractItemModel* funde() const { return fundliste()->model(); }
    QPushButton* knopf(const char* name) const { return t<QPushButton>(name); }
    QLabel* etikett(const char* name) const { return t<QLabel>(name); }
    QString status() const { return ganz(etikett("status")); }
    QWidget* diagramm() const { return t("diagramm"); }
    QCheckBox* standbilder() const { return t<QCheckBox>("standbilder"); }
    QComboBox* stufe() const { return t<QComboBox>("stufe"); }
    // The entry of a menu by its text.
    QAction* aktion(const char* menue, const QString& text) const {
        // Texts are compared with their access-key ampersand and ellipsis, in the language the
        // menu was built with. After a later switch to English the German text still finds the
        // entry, which the remedy window test uses.
        for (QAction* a : t<QMenu>(menue)->actions())
            if (a->text() == text) return a;
        qFatal("Kein Eintrag \"%s\"", qPrintable(text));
    }
};

// Binary mode keeps line ends and a byte order mark as they are on disk, which the exact
// comparisons rely on. A file that cannot be opened yields an empty string.
std::string lies(const fs::path& datei) {
    std::ifstream ein(datei, std::ios::binary);
    std::ostringstream inhalt;
    inhalt << ein.rdbuf();
    return inhalt.str();
}

void schreibe(const fs::path& datei, const std::string& inhalt) {
    fs::create_directories(datei.parent_path());
    std::ofstream(datei, std::ios::binary) << inhalt;
}

// The texts of a menu's entries; a separator is "-", a submenu "<title>>".
QStringList eintraege(const QMenu* menue) {
    QStringList texte;
    for (const QAction* a : menue->actions())
        texte << (a->isSeparator() ? "-" : a->menu() ? a->text() + ">" : a->text());
    return texte;
}

// Once a modal window is open, hands it to `pruefen` and closes it.
void bei_dialog(std::function<void(QWidget*)> pruefen) {
    // A modal dialog keeps the call that opens it from returning, so this must be armed before the
    // click or trigger. The timer is on the heap because it outlives this function; it polls every
    // 20 ms inside the dialog's own event loop. If no dialog opens, it keeps waiting and takes the
    // next one, whoever opens it.
    auto* zeitgeber = new QTimer;
    zeitgeber->setInterval(20);
    QObject::connect(zeitgeber, &QTimer::timeout, [zeitgeber, pruefen] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        // Stopped before the callback runs: the callback may spin the event loop or arm a second
        // helper, and a further tick would handle the same dialog again.
        zeitgeber->stop();
        zeitgeber->deleteLater();
        pruefen(dialog);
        dialog->close();
    });
    zeitgeber->start();
}

// Opens the context menu at a point of the file list as a right click does, hands the menu to
// `waehlen` (which may trigger an entry) and closes it. False when no menu opened.
bool kontextmenue(const Aufbau& a, QPoint punkt, std::function<void(QMenu*)> waehlen) {
    // Both the timer and the flag live on the stack, so this counts on the menu running its own
    // event loop inside the event handler: sendEvent comes back after the menu is closed. If no
    // menu opens, it comes back at once and the flag is still false.
    bool geoeffnet = false;
    QTimer zeitgeber;
    zeitgeber.setInterval(20);
    QObject::connect(&zeitgeber, &QTimer::timeout, [&] {
        auto* menue = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menue) return;
        zeitgeber.stop();
        geoeffnet = true;
        waehlen(menue);
        menue->close();
    });
    zeitgeber.start();
    QWidget* feld = a.dateiliste()->viewport();
    QContextMenuEvent rechts(QContextMenuEvent::Mouse, punkt, feld->mapToGlobal(punkt));
    QCoreApplication::sendEvent(feld, &rechts);
    return geoeffnet;
}

// The same on a row, which must be in view.
bool kontextmenue(const Aufbau& a, int reihe, std::function<void(QMenu*)> waehlen) {
    const QPoint punkt = a.dateiliste()->visualRect(a.dateien()->index(reihe, 0)).center();
    // A row outside the visible area would send the click to another row or to empty space, so
    // this stops the run instead of testing the wrong thing. Callers show the window first.
    if (a.dateiliste()->indexAt(punkt).row() != reihe) qFatal("Zeile %d nicht sichtbar", reihe);
    return kontextmenue(a, punkt, std::move(waehlen));
}

void ablegen(QWidget* ziel, const QList<QUrl>& adressen, bool* angenommen) {
    // The mime data must outlive both events, which point to it. In Qt a drop follows an accepted
    // drag-enter, so the pair is sent in that order, and the result is true when both were
    // accepted.
    QMimeData daten;
    daten.setUrls(adressen);
    const QPoint punkt = ziel->rect().center();
    QDragEnterEvent hinein(punkt, Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ziel, &hinein);
    QDropEvent ab(punkt, Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ziel, &ab);
    *angenommen = hinein.isAccepted() && ab.isAccepted();
}

QString text(const QAbstractItemModel* m, int reihe, int spalte, int rolle = Qt::DisplayRole) {
    return m->data(m->index(reihe, spalte), rolle).toString();
}

// The texts of one column of a list, top to bottom.
QStringList spalte(const QAbstractItemModel* m, int spalte = 0, int rolle = Qt::DisplayRole) {
    QStringList texte;
    for (int r = 0; r < m->rowCount(); ++r)
        texte << text(m, r, spalte, rolle);
    return texte;
}

// The texts of one row of a list, left to right.
QStringList zeile(const QAbstractItemModel* m, int reihe) {
    QStringList texte;
    for (int s = 0; s < m->columnCount(); ++s)
        texte << text(m, reihe, s);
    return texte;
}

QColor farbe(const QAbstractItemModel* m, int reihe, int spalte) {
    // A cell without a colour of its own gives the black of a default brush, which counts as a
    // valid colour. Whether a colour is set at all has to be asked of the role's data.
    return m->data(m->index(reihe, spalte), Qt::ForegroundRole).value<QBrush>().color();
}

// Selects exactly the given rows of a list, as clicks with Ctrl do.
void waehle(QTreeView* liste, std::initializer_list<int> reihen) {
    // Starting from an empty selection, the rows are added one by one. With {1, 2} the window
    // therefore sees row 1 alone for a moment before both; with an empty list the selection stays
    // cleared.
    QItemSelectionModel* auswahl = liste->selectionModel();
    auswahl->clearSelection();
    for (int r : reihen)
        auswahl->select(liste->model()->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QList<int> gewaehlte_reihen(const QTreeView* liste) {
    QList<int> reihen;
    for (const QModelIndex& i : liste->selectionModel()->selectedRows())
        reihen << i.row();
    std::sort(reihen.begin(), reihen.end());
    return reihen;
}

// The files of the list whose analysis started (their row turned "laeuft") since the call.
std::shared_ptr<QStringList> gestartete(const Aufbau& a) {
    // The list is owned by the caller and the connection together, so it lasts as long as either
    // needs it. A row that reports its share repeatedly is noted repeatedly; callers remove
    // duplicates or check for emptiness. The model as context ends the connection when it is
    // destroyed.
    auto liste = std::make_shared<QStringList>();
    QAbstractItemModel* m = a.dateien();
    QObject::connect(m, &QAbstractItemModel::dataChanged, m,
                     [m, liste](const QModelIndex& von, const QModelIndex& bis) {
                         for (int r = von.row(); r <= bis.row(); ++r)
                             if (text(m, r, 0, ROLLE_STATUS) == "laeuft") *liste << text(m, r, 0);
                     });
    return liste;
}

// A camera pan of `frames` frames (ffv1, bit-exact) in which the frames at `wiederholt` repeat
// the picture before them, and the frames from `halt` on hold one picture for `halt_frames`.
void kamerafahrt(const fs::path& pfad, int frames, std::vector<int> wiederholt, int halt = -1,
                 int halt_frames = 0) {
    fs::create_directories(pfad.parent_path());
    // Maps each clip frame to the source picture it shows. For 100 frames with repeats at 40 and
    // 70 and a hold of 15 from 80: frames 39 and 40 both show picture 39, frames 69 and 70 picture
    // 68, frame 79 picture 77, frames 80 to 94 the held one, and frame 95 goes on with 78.
    std::vector<int> quelle;
    int bild = 0;
    for (int i = 0; i < frames; ++i) {
        const bool gehalten = halt >= 0 && i >= halt && i < halt + halt_frames;
        // The counter stands still on repeats, during a hold and on frame 0, so the first frame
        // shows picture 0 and the pan resumes after a hold with the next number.
        if (i > 0 && !gehalten &&
            std::find(wiederholt.begin(), wiederholt.end(), i) == wiederholt.end())
            ++bild;
        quelle.push_back(gehalten ? 100000 : bild);
    }
    testhilfe::ClipOptionen o;
    o.breite = 160;
    o.hoehe = 90;
    testhilfe::schreibe_clip(pfad.string(), o, frames, [&quelle](int i, AVFrame* b) {
        testhilfe::male_kamerafahrt(quelle[static_cast<std::size_t>(i)], b);
    });
}

// A clip whose analysis takes a while (about a second), made once per run.
fs::path langer_clip() {
    const fs::path pfad = fs::path(testhilfe::testordner()) / "lang.mkv";
    if (!fs::exists(pfad))
        testhilfe::schreibe_clip(pfad.string(), {}, 20000, testhilfe::male_bewegung);
    return pfad;
}

// Waits until no analysis runs and every message has been handled.
bool ruhig(const Aufbau& a, int ms = 60000) {
    // Waiting comes before the first check, so messages already posted are handled before the
    // state is read. The caller must check the result: false means the time ran out while work was
    // still going on.
    QElapsedTimer uhr;
    uhr.start();
    while (uhr.elapsed() < ms) {
        QTest::qWait(20);
        if (!a.fenster->beschaeftigt()) return true;
    }
    return false;
}

// Once the save dialog is open: chooses the file type as a user does (by the keyboard, from the
// first one), types the name and saves; `pruefen` sees the dialog first.
void speichern_als(
    const QString& name, int typ, std::function<void(QFileDialog*)> pruefen = [](QFileDialog*) {}) {
    bei_dialog([=](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        pruefen(dialog);
        // "fileTypeCombo" and "fileNameEdit" are names inside Qt's own file dialog; a native
        // dialog would not have these children.
        auto* typen = dialog->findChild<QComboBox*>("fileTypeCombo");
        // From the first entry, two presses reach index 2. Real key presses make the combo box
        // send the signals a user's choice sends, which a plain setCurrentIndex would skip in
        // part.
        for (int i = 0; i < typ; ++i)
            QTest::keyClick(typen, Qt::Key_Down);
        QCOMPARE(typen->currentIndex(), typ);
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(name);
        // accept is not public in QFileDialog, so it is called by name through the meta-object. It
        // runs at once, and the close that follows in bei_dialog normally finds the dialog already
        // done.
        QMetaObject::invokeMethod(dialog, "accept"); // the save button
    });
}

// The window with the file with two repeats and a hold (a still), stills shown, analysed.
struct MitStellen {
    // Declared in the order of use: the path needs the folder, the clip path needs the path, and
    // `f` needs the window. Destruction runs the other way round, so the window is gone before its
    // videos are deleted.
    QTemporaryDir videos;
    fs::path ort = videos.path().toStdString();
    fs::path datei = ort / "a_stellen.mkv";
    Aufbau a;
    Fenster& f = *a.fenster;
    std::vector<std::string> geoeffnet; // what went to the browser
    MitStellen() {
        kamerafahrt(datei, 100, {40, 70}, 80, 15);
        // Replaces the browser, so the tests record the opened path and no program starts. The
        // callback holds `this`, so the object must stay where it was built.
        f.browser = [this](const std::string& pfad) {
            geoeffnet.push_back(pfad);
            return true;
        };
        a.standbilder()->setChecked(true);
        // Adding the file starts the analysis but does not wait for it: tests call ruhig first,
        // except where they check the window before a result exists.
        f.fuege_hinzu({datei.string()});
    }
};

QPoint punkt_bei(const Aufbau& a, double position, std::int64_t n) {
    // The position counts in frames and may lie between two, such as 39.5 for the middle of frames
    // 39 and 40. Using the chart's own measures keeps the point right at whatever size the widget
    // has.
    const DiagrammMasse m = _diagramm_masse(a.diagramm()->size());
    return {static_cast<int>(std::lround(diagramm_x(m, position, n))), m.hoehe / 2};
}

// Whether a colour appears in the column `x` of a picture.
bool spalte_hat(const QImage& bild, int x, const QColor& gesucht) {
    // Exact comparison: a pixel blended by smoothing does not count, so the colour must appear
    // unmixed at least once. The column is an image pixel, while callers pass widget coordinates;
    // the two agree at a scale factor of 1.
    for (int y = 0; y < bild.height(); ++y)
        if (bild.pixelColor(x, y) == gesucht) return true;
    return false;
}

// Whether a text box's font is the system's fixed-width font and its glyphs are equally wide.
void pruefe_feste_breite(const QFont& schrift) {
    QCOMPARE(schrift.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    const QFontMetrics metrik(schrift);
    QCOMPARE(metrik.horizontalAdvance("iiiii"), metrik.horizontalAdvance("MMMMM"));
}

// Whether the whole text of a cell fits its column, as the view draws it.
bool passt(const QTreeView* liste, int reihe, int spalte) {
    // An item view keeps this margin on both sides of the text. With a style margin of 2, 3 pixels
    // go off each side, and a 105 pixel column holds 99 pixels of text.
    const int rand = liste->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, liste) + 1;
    const QString inhalt = text(liste->model(), reihe, spalte);
    return QFontMetrics(liste->font()).horizontalAdvance(inhalt) <=
           liste->columnWidth(spalte) - 2 * rand;
}

} // namespace

// Runs the window against a fresh data folder per test: init sets folder and language, a test
// writes settings or clips, builds an Aufbau, acts on its widgets and reads back labels, models
// and files. Analysis runs in the background, so results are read after ruhig or a QTRY macro, and
// modal dialogs are answered by a timer armed beforehand. Slots run in the order of declaration,
// and a `_data` slot feeds the test of the same name row by row.
class FensterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> ordner;
    fs::path daten;

private slots:
    void init() {
        // QTest calls this before each test function and each of its data rows. Assigning the new
        // folder deletes the previous one with its settings and log, so nothing carries over.
        ordner = std::make_unique<QTemporaryDir>();
        daten = fs::path(ordner->path().toStdString()) / "daten";
        // Set before a window is built, because the window reads its settings on construction. The
        // language is put back as well, since an earlier test may have left it at English.
        qputenv("RWT_DATENORDNER", QByteArray::fromStdString(daten.string()));
        qunsetenv("RWT_SPRACHE");
        rwt::sprache::setze("de");
    }

    void fenstergroesse_data() {
        QTest::addColumn<QString>("wunsch");
        QTest::addColumn<QSize>("bildschirm");
        QTest::addColumn<QString>("ergebnis");
        // The expected sizes follow from three steps: a text that is not a plain size becomes
        // 1180x820, the size is cut to the screen less 40 in width and 80 in height, and it is
        // then raised to at least 900x620.
        const QSize gross(1920, 1080);
        QTest::newRow("saved size kept") << "1180x820+5+5" << gross << "1180x820";
        QTest::newRow("too small") << "800x500+10+10" << gross << "900x620";
        QTest::newRow("larger than screen") << "3000x2000" << gross << "1880x1000";
        QTest::newRow("not a size") << "gross" << gross << "1180x820";
        QTest::newRow("one number") << "1200x" << gross << "1180x820";
        QTest::newRow("three numbers") << "1x2x3" << gross << "1180x820";
        QTest::newRow("sign") << "-1000x700" << gross << "1180x820";
        QTest::newRow("not a size, small screen") << "" << QSize(1100, 800) << "1060x720";
        // The screen would allow 1024 - 40 = 984 by 600 - 80 = 520; 520 is below the smallest
        // height, so 620 stands although it exceeds the screen.
        QTest::newRow("minimum wins over screen") << "1180x820" << QSize(1024, 600) << "984x620";
    }
    void fenstergroesse() {
        QFETCH(QString, wunsch);
        QFETCH(QSize, bildschirm);
        QFETCH(QString, ergebnis);
        QCOMPARE(QString::fromStdString(_fenstergroesse(wunsch.toStdString(), bildschirm)),
                 ergebnis);
    }

    void fenster_oeffnet_mit_gespeicherter_groesse_und_kleinster_groesse() {
        // Written before the window exists, as it reads the file while being built. 800x500 is
        // below the smallest size both ways, so 900x620 comes out on whatever screen the platform
        // offers.
        schreibe(daten / "einstellungen.json", R"({"fenster": "800x500+10+10"})");
        Aufbau a;
        QCOMPARE(a.wurzel->size(), QSize(900, 620));
        QCOMPARE(a.wurzel->minimumSize(), QSize(900, 620));
        QCOMPARE(a.wurzel->windowTitle(), QString("Ruckelwacht"));
        QVERIFY(fs::exists(_programmdatei("symbol.png")));
        QVERIFY(!a.wurzel->windowIcon().isNull());
    }

    void einstellungen_hin_und_zurueck() {
        Gespeichert g;
        g.setze("sprache", std::string("de"));
        g.setze("ordner", std::string("/Videos/Überspielung"));
        g.setze("standbilder_zeigen", true);
        g.setze("sprache", std::string("en")); // keeps its first place
        _schreibe_einstellungen(g);            // creates the missing data folder
        // Compared as bytes: order of first setting, two-space indent, umlauts unescaped and no
        // line end after the closing brace.
        QCOMPARE(QString::fromStdString(lies(daten / "einstellungen.json")),
                 QString("{\n  \"sprache\": \"en\",\n  \"ordner\": \"/Videos/Überspielung\",\n"
                         "  \"standbilder_zeigen\": true\n}"));
        QVERIFY(_lies_einstellungen() == g);
    }

    void kaputte_einstellungen_data() {
        // `bleibt` lists what survives reading as "key=value", joined by spaces, flags as 0 or 1;
        // empty means that nothing did.
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<QString>("bleibt");
        QTest::newRow("array") << QByteArray(R"([{"sprache": "de"}])") << "";
        QTest::newRow("not JSON") << QByteArray(R"({"sprache": "de")") << "";
        QTest::newRow("not UTF-8") << QByteArray("{\"ordner\": \"a\xff\"}") << "";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("number for a flag") << QByteArray(R"({"standbilder_zeigen": 1})") << "";
        QTest::newRow("unknown level") << QByteArray(R"({"empfindlichkeit": "extrem"})") << "";
        QTest::newRow("unknown language") << QByteArray(R"({"sprache": "fr"})") << "";
        QTest::newRow("flag as text") << QByteArray(R"({"standbilder_zeigen": "true"})") << "";
        // Entries are judged one by one: the unknown "farbe" and the number for "fenster" drop
        // out, and the two good ones stay in file order.
        QTest::newRow("order and unknown key")
            << QByteArray(R"({"ordner": "o", "farbe": "rot", "sprache": "en", "fenster": 3})")
            << "ordner=o sprache=en";
        QTest::newRow("valid entries")
            << QByteArray(R"({"empfindlichkeit": "hoch", "standbilder_zeigen": false})")
            << "empfindlichkeit=hoch standbilder_zeigen=0";
    }
    void kaputte_einstellungen() {
        QFETCH(QByteArray, inhalt);
        QFETCH(QString, bleibt);
        schreibe(daten / "einstellungen.json", inhalt.toStdString());
        QStringList gelesen;
        const Gespeichert g = _lies_einstellungen();
        for (const auto& [schluessel, wert] : g.eintraege()) {
            const bool* wahr = std::get_if<bool>(&wert);
            gelesen << QString::fromStdString(schluessel) + "=" +
                           (wahr ? QString::number(*wahr)
                                 : QString::fromStdString(std::get<std::string>(wert)));
        }
        QCOMPARE(gelesen.join(' '), bleibt);
    }

    void einstellungen_ohne_schreibbaren_ordner_gehen_verloren() {
        // A plain file where the folder belongs makes both creating the folder and opening a file
        // in it fail, on whatever account the tests run; taking away write permission would not
        // stop an administrator.
        schreibe(daten, "eine Datei, kein Ordner");
        Gespeichert g;
        g.setze("sprache", std::string("de"));
        _schreibe_einstellungen(g); // must not throw
        QCOMPARE(QString::fromStdString(lies(daten)), QString("eine Datei, kein Ordner"));
        QVERIFY(_lies_einstellungen().leer());
    }

    void fenster_nimmt_einstellungen_und_speichert_beim_schliessen() {
        schreibe(daten / "einstellungen.json",
                 R"({"unbekannt": 3, "sprache": "de", "empfindlichkeit": "hoch",)"
                 R"( "standbilder_zeigen": true})");
        Aufbau a;
        QCOMPARE(a.stufe()->currentText(), QString("Hoch – auch fragliche Stellen"));
        QVERIFY(a.standbilder()->isChecked());
        QCOMPARE(a.fenster->einstellungen().empfindlichkeit, std::string("hoch"));
        // Index 0 is "gering". The change has to reach the saved file while the language and the
        // still flag keep their loaded values, and the unknown key must be gone.
        a.stufe()->setCurrentIndex(0);
        // No size was saved, so the window starts from 1180x820 fitted to this platform's screen.
        // The expected text is computed by the same function because screen sizes differ between
        // platforms.
        const QString groesse = QString::fromStdString(
            _fenstergroesse("1180x820", QGuiApplication::primaryScreen()->size()));
        a.wurzel->close(); // the window manager's close request
        // Closing posts the deletion of the window. A deferred delete is not carried out until
        // control returns to an event loop, and the test has none running here, so it is delivered
        // by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(a.wurzel.isNull());
        const QString text = QString::fromStdString(lies(daten / "einstellungen.json"));
        // "fenster" was not in the file and so comes last. Its position can be negative, as in
        // "+-5+10", hence the optional minus after each plus.
        QVERIFY2(QRegularExpression("^\\{\n  \"sprache\": \"de\",\n  \"empfindlichkeit\": "
                                    "\"gering\",\n  \"standbilder_zeigen\": true,\n  \"fenster\": "
                                    "\"" +
                                    groesse + "\\+-?\\d+\\+-?\\d+\"\n\\}$")
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
    }

    // The settings hold the same key in both languages while the list shows translated names:
    // "gering" has to find "Low", and choosing the third entry has to give "hoch" back.
    void englische_stufen_finden_ihren_schluessel() {
        rwt::sprache::setze("en");
        schreibe(daten / "einstellungen.json", R"({"empfindlichkeit": "gering"})");
        Aufbau a;
        QCOMPARE(a.stufe()->currentText(), QString("Low – clear cases only"));
        QCOMPARE(a.stufe()->itemText(2), QString("High – including doubtful spots"));
        a.stufe()->setCurrentIndex(2);
        QCOMPARE(a.fenster->einstellungen().empfindlichkeit, std::string("hoch"));
        QCOMPARE(a.status(), QString("Ready."));
    }

    void menues_und_tastenkuerzel_data() {
        QTest::addColumn<QString>("sprache");
        QTest::addColumn<QStringList>("datei");
        QTest::addColumn<QStringList>("hilfe");
        QTest::newRow("de") << "de"
                            << QStringList{"&Datei",
                                           "Dateien &hinzufügen …",
                                           "&Ordner hinzufügen …",
                                           "-",
                                           "Bericht &speichern …",
                                           "&Marker exportieren …",
                                           "-",
                                           "&Beenden"}
                            << QStringList{
                                   "&Hilfe",
                                   "Gewählte Stelle &beheben (Premiere Pro / After Effects) …",
                                   "-",
                                   "&Sprache (Language)>",
                                   "-",
                                   "&Info und Copyright",
                                   "&Lizenzvereinbarung und Lizenzen"};
        QTest::newRow("en") << "en" << QStringList{"&File", "&Add files …",   "Add &folder …",
                                                   "-",     "&Save report …", "Export &markers …",
                                                   "-",     "E&xit"}
                            << QStringList{"&Help",
                                           "&Fix selected spot (Premiere Pro / After Effects) …",
                                           "-",
                                           "&Language (Sprache)>",
                                           "-",
                                           "&About and copyright",
                                           "L&icense Agreement and Licenses"};
    }
    void menues_und_tastenkuerzel() {
        QFETCH(QString, sprache);
        QFETCH(QStringList, datei);
        QFETCH(QStringList, hilfe);
        rwt::sprache::setze(sprache.toStdString());
        Aufbau a;
        auto* dateimenue = a.t<QMenu>("menue_datei");
        auto* hilfemenue = a.t<QMenu>("menue_hilfe");
        QCOMPARE(dateimenue->title(), datei.takeFirst());
        QCOMPARE(hilfemenue->title(), hilfe.takeFirst());
        QCOMPARE(eintraege(dateimenue), datei);
        QCOMPARE(eintraege(hilfemenue), hilfe);
        QVERIFY(!dateimenue->isTearOffEnabled() && !hilfemenue->isTearOffEnabled());

        // Position 2 follows the remedy entry and the separator; the comparison above has already
        // confirmed this order, so the submenu pointer can be used.
        const QMenu* sprachen = hilfemenue->actions().at(2)->menu();
        QCOMPARE(eintraege(sprachen), (QStringList{"&Deutsch", "&English"}));
        QStringList gewaehlt;
        for (const QAction* wahl : sprachen->actions())
            if (wahl->isChecked()) gewaehlt << wahl->text();
        QCOMPARE(gewaehlt, QStringList{sprache == "de" ? "&Deutsch" : "&English"});

        // The letters stand beside their entries; they also hold with Shift, in every window of
        // the program. Escape belongs to the main window alone.
        QStringList gebunden;
        // Shortcuts come from two places: those shown beside menu entries and separate QShortcut
        // objects without an entry. Both go into one list, so a key bound twice or not at all
        // shows up in the comparison.
        for (const QMenu* menue : {dateimenue, hilfemenue})
            for (const QAction* aktion : menue->actions()) {
                if (aktion->shortcut().isEmpty()) continue;
                QCOMPARE(aktion->shortcutContext(), Qt::ApplicationShortcut);
                gebunden << aktion->shortcut().toString(QKeySequence::PortableText);
            }
        for (const QShortcut* kurz : a.wurzel->findChildren<QShortcut*>()) {
            const QString taste = kurz->key().toString(QKeySequence::PortableText);
            QCOMPARE(kurz->context(),
                     taste == "Esc" ? Qt::WindowShortcut : Qt::ApplicationShortcut);
            gebunden << taste;
        }
        gebunden.sort();
        QCOMPARE(gebunden, (QStringList{"Ctrl+B", "Ctrl+O", "Ctrl+Q", "Ctrl+S", "Ctrl+Shift+B",
                                        "Ctrl+Shift+O", "Ctrl+Shift+S", "Esc"}));
    }

    // Every menu and every entry can be reached from the keyboard: one access key each, and no
    // two alike in one menu (Qt would only move between them and open neither).
    void zugriffstasten_data() {
        QTest::addColumn<QString>("sprache");
        QTest::newRow("de") << "de";
        QTest::newRow("en") << "en";
    }
    void zugriffstasten() {
        QFETCH(QString, sprache);
        rwt::sprache::setze(sprache.toStdString());
        Aufbau a;
        // Finds the letter after a single ampersand: "Dateien &hinzufügen …" gives "h". A doubled
        // ampersand stands for a literal one and is passed over by the lookbehind and the excluded
        // "&".
        const QRegularExpression taste("(?<!&)&([^&\\s])");
        // A std::function, because the lambda calls itself for submenus. Every call has its own
        // set of letters, so a submenu may use one that its parent menu uses too.
        std::function<void(const QList<QAction*>&)> pruefe = [&](const QList<QAction*>& aktionen) {
            std::set<QString> vergeben;
            for (const QAction* aktion : aktionen) {
                if (aktion->isSeparator()) continue;
                const QRegularExpressionMatch treffer = taste.match(aktion->text());
                QVERIFY2(treffer.hasMatch(), qPrintable(aktion->text()));
                QVERIFY2(vergeben.insert(treffer.captured(1).toLower()).second,
                         qPrintable(aktion->text()));
                if (aktion->menu()) pruefe(aktion->menu()->actions());
            }
        };
        pruefe(a.wurzel->menuBar()->actions());
    }

    void befehl_mit_umschalttaste_oeffnet_die_dateiauswahl() {
        Aufbau a;
        a.wurzel->show();
        a.wurzel->activateWindow();
        // Shortcuts are matched for the active window, so the test waits until the window is
        // active; a key sent earlier could go unanswered.
        QVERIFY(QTest::qWaitForWindowActive(a.wurzel));
        QString titel;
        bei_dialog([&](QWidget* dialog) { titel = dialog->windowTitle(); });
        QTest::keyClick(a.wurzel, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(titel, QString("Videodateien wählen"));
    }

    void strg_q_beendet_und_speichert() {
        Aufbau a;
        a.wurzel->show();
        a.wurzel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(a.wurzel));
        QTest::keyClick(a.wurzel, Qt::Key_Q, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(a.wurzel.isNull());
        QVERIFY(_lies_einstellungen().text("fenster").has_value());
    }

    void aufbau_im_leerzustand() {
        Aufbau a;
        a.wurzel->show();
        QVERIFY(QTest::qWaitForWindowExposed(a.wurzel));
        QLabel* hinweis = a.etikett("leer_hinweis");
        QCOMPARE(
            hinweis->text(),
            QString("Videodateien hierher ziehen\noder über „Dateien hinzufügen …“ auswählen."));
        QVERIFY(hinweis->isVisible());
        // Centred in the file pane, at 55 % of its height.
        const QWidget* bereich = hinweis->parentWidget();
        const QRect h = hinweis->geometry();
        // One pixel of tolerance for rounding. Multiplying before dividing matters in whole
        // numbers: a height of 401 gives 22055 / 100 = 220, while 55 / 100 alone would be 0.
        QVERIFY(qAbs(h.center().x() - bereich->width() / 2) <= 1);
        QVERIFY(qAbs(h.center().y() - bereich->height() * 55 / 100) <= 1);
        // The hint is a widget of its own: a drop on it goes to the hint, not to the list, so both
        // must accept drops.
        QVERIFY(a.dateiliste()->viewport()->acceptDrops() && hinweis->acceptDrops());

        QCOMPARE(a.dateien()->headerData(3, Qt::Horizontal).toString(), QString("Ergebnis"));
        QCOMPARE(a.funde()->columnCount(), 7);
        QVERIFY(!a.knopf("knopf_beheben")->isEnabled());
        for (const char* name : {"knopf_start", "knopf_bericht", "knopf_entfernen", "knopf_leeren"})
            QVERIFY2(!a.knopf(name)->isEnabled(), name);
        QCOMPARE(a.knopf("knopf_start")->text(), QString("Analysieren"));
        QCOMPARE(a.status(), QString("Bereit."));
        // Progress counts in thousandths of the whole run: with two files each fills 500, with
        // five 200. Later tests derive their bounds from this.
        QCOMPARE(a.t<QProgressBar>("fortschritt")->maximum(), 1000);
        QCOMPARE(a.etikett("vorschau")->pixmap().size(), QSize(VORSCHAU_BREITE, VORSCHAU_HOEHE));
        // The growing columns take the extra width; the others keep theirs. A narrow window
        // takes the shortfall from the fixed columns first, and every column stays in view.
        QTreeView* liste = a.dateiliste();
        const auto breiten = [&] {
            QCoreApplication::processEvents();
            QList<int> b;
            for (int i = 0; i < 4; ++i)
                b << liste->columnWidth(i);
            return b;
        };
        a.wurzel->resize(1500, 900);
        QList<int> b = breiten();
        QCOMPARE(b[1], 100);
        QCOMPARE(b[2], 230);
        // The columns fill the viewport but for one pixel of rounding, so with 100 and 230 fixed,
        // the rest goes to the first and last column.
        QVERIFY(qAbs(b[0] + b[1] + b[2] + b[3] - liste->viewport()->width()) <= 1);
        QVERIFY(b[0] > 330 && b[3] > 300);
        a.wurzel->resize(BREITE_MIN, HOEHE_MIN);
        b = breiten();
        QVERIFY(b[0] + b[1] + b[2] + b[3] <= liste->viewport()->width());
        QVERIFY2(b[1] < 100 || b[2] < 230, qPrintable(QString::number(b[1])));
        QVERIFY(b[0] >= 60 && b[3] >= 60);
        int spot_summe = 0;
        for (int i = 0; i < a.funde()->columnCount(); ++i)
            spot_summe += a.fundliste()->columnWidth(i);
        QVERIFY(spot_summe <= a.fundliste()->viewport()->width());
    }

    void abgelegter_ordner_wird_hinzugefuegt() {
        QTemporaryDir videos;
        const fs::path wurzelordner = videos.path().toStdString();
        // One letter is enough content here: a folder is searched by file name, and the hidden
        // file and the text file must stay out. b.mov is written first, yet a.mp4 has to lead the
        // list.
        schreibe(wurzelordner / "Dreh" / "b.mov", "x");
        schreibe(wurzelordner / "Dreh" / "a.mp4", "x");
        schreibe(wurzelordner / "Dreh" / ".versteckt.mp4", "x");
        schreibe(wurzelordner / "Dreh" / "notiz.txt", "x");
        Aufbau a;
        const QUrl dreh =
            QUrl::fromLocalFile(QString::fromStdString((wurzelordner / "Dreh").string()));
        bool angenommen = false;
        ablegen(a.dateiliste()->viewport(), {dreh}, &angenommen);
        QVERIFY(angenommen);
        QCOMPARE(spalte(a.dateien()), (QStringList{"a.mp4", "b.mov"}));
        QCOMPARE(text(a.dateien(), 0, 3), QString("wartet …"));
        QCOMPARE(gewaehlte_reihen(a.dateiliste()), QList<int>{0});
        QVERIFY(a.etikett("leer_hinweis")->isHidden());
        QVERIFY(a.knopf("knopf_leeren")->isEnabled() && a.knopf("knopf_start")->isEnabled());

        // The same folder again, and a missing path dropped onto the hint.
        ablegen(a.dateiliste()->viewport(), {dreh}, &angenommen);
        QCOMPARE(a.status(), QString("Keine neuen Videodateien gefunden."));
        const std::string fehlt = (wurzelordner / "fehlt.mp4").string();
        ablegen(a.etikett("leer_hinweis"), {QUrl::fromLocalFile(QString::fromStdString(fehlt))},
                &angenommen);
        QVERIFY(angenommen);
        QCOMPARE(a.status(), QString::fromStdString("Nicht gefunden: " + fehlt));
        QCOMPARE(a.dateien()->rowCount(), 2);
    }

    void starte_fuegt_die_pfade_hinzu_und_speichert_beim_schliessen() {
        QTemporaryDir videos;
        const fs::path dreh = fs::path(videos.path().toStdString()) / "Dreh";
        schreibe(dreh / "a.mp4", "x");
        int zeilen = -1;
        // starte runs its own event loop and returns after the window is closed, so the closing
        // has to come from a timer. The window is created inside starte and is therefore looked
        // for among the top-level widgets.
        auto* zeitgeber = new QTimer;
        zeitgeber->setInterval(20);
        QObject::connect(zeitgeber, &QTimer::timeout, [&zeilen, zeitgeber] {
            for (QWidget* fenster : QApplication::topLevelWidgets()) {
                auto* haupt = qobject_cast<QMainWindow*>(fenster);
                const auto* liste = haupt ? haupt->findChild<QTreeView*>("dateiliste") : nullptr;
                if (!liste || liste->model()->rowCount() == 0) continue;
                zeilen = liste->model()->rowCount();
                zeitgeber->stop();
                zeitgeber->deleteLater();
                haupt->close();
            }
        });
        zeitgeber->start();
        starte({dreh.string()});
        // The program ends here; the application's own quit request, posted when its last
        // window closed, would end every later dialog of this run at once.
        QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
        QCOMPARE(zeilen, 1);
        QVERIFY(_lies_einstellungen().text("fenster").has_value());
        QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
                !qobject_cast<QMainWindow*>(QApplication::topLevelWidgets().first()));
    }

    // Camera cards repeat names: rows, title and tooltip tell the files apart.
    void gleichnamige_dateien_aus_verschiedenen_ordnern() {
        QTemporaryDir videos;
        const fs::path ort = videos.path().toStdString();
        for (const char* datei : {"Karte1/C0001.MP4", "Karte2/C0001.MP4", "Karte2/C0002.MP4"})
            schreibe(ort / datei, "x");
        Aufbau a;
        // C0001.MP4 occurs twice and gets its folder in front; C0002.MP4 is unique and does not.
        // The files hold one letter and are no videos, which is enough for a test of names.
        a.fenster->fuege_hinzu({(ort / "Karte1").string(), (ort / "Karte2").string()});
        QVERIFY(ruhig(a));
        QCOMPARE(spalte(a.dateien()),
                 (QStringList{"Karte1/C0001.MP4", "Karte2/C0001.MP4", "C0002.MP4"}));
        QCOMPARE(spalte(a.dateien(), 0, Qt::ToolTipRole),
                 (QStringList{QString::fromStdString((ort / "Karte1" / "C0001.MP4").string()),
                              QString::fromStdString((ort / "Karte2" / "C0001.MP4").string()),
                              QString::fromStdString((ort / "Karte2" / "C0002.MP4").string())}));
        waehle(a.dateiliste(), {1});
        QVERIFY2(ganz(a.etikett("titel")).startsWith("Karte2/C0001.MP4  –  "),
                 qPrintable(ganz(a.etikett("titel"))));
        // Alone again, the name needs no folder.
        waehle(a.dateiliste(), {0});
        a.knopf("knopf_entfernen")->click();
        QCOMPARE(spalte(a.dateien()), (QStringList{"C0001.MP4", "C0002.MP4"}));
    }

    // Delete removes the selected rows and selects the row after them (else the one before);
    // the summary follows the list.
    void entfernen_waehlt_die_naechste_zeile_data() {
        QTest::addColumn<QList<int>>("weg");
        QTest::addColumn<QStringList>("bleiben");
        // Row numbers after the removal: taking out 1 and 2 of a, b, c, d leaves d at row 1, which
        // is selected; taking out the last row leaves c at row 2.
        QTest::addColumn<QList<int>>("gewaehlt");
        QTest::addColumn<QString>("status");
        QTest::newRow("first") << QList<int>{0} << QStringList{"b.mp4", "c.mp4", "d.mp4"}
                               << QList<int>{0}
                               << "3 Dateien geprüft · 0 mit Stellen · 3 nicht lesbar";
        QTest::newRow("two in the middle")
            << QList<int>{1, 2} << QStringList{"a.mp4", "d.mp4"} << QList<int>{1}
            << "2 Dateien geprüft · 0 mit Stellen · 2 nicht lesbar";
        QTest::newRow("last") << QList<int>{3} << QStringList{"a.mp4", "b.mp4", "c.mp4"}
                              << QList<int>{2}
                              << "3 Dateien geprüft · 0 mit Stellen · 3 nicht lesbar";
        QTest::newRow("all") << QList<int>{0, 1, 2, 3} << QStringList{} << QList<int>{}
                             << "Bereit.";
    }
    void entfernen_waehlt_die_naechste_zeile() {
        QFETCH(QList<int>, weg);
        QFETCH(QStringList, bleiben);
        QFETCH(QList<int>, gewaehlt);
        QFETCH(QString, status);
        QTemporaryDir videos;
        const fs::path ort = videos.path().toStdString();
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4", "d.mp4"})
            schreibe(ort / name, "x");
        Aufbau a;
        a.fenster->fuege_hinzu({ort.string()});
        QVERIFY(ruhig(a));
        QCOMPARE(a.status(), QString("4 Dateien geprüft · 0 mit Stellen · 4 nicht lesbar"));
        QItemSelectionModel* auswahl = a.dateiliste()->selectionModel();
        // Adding files selected the first row, which would otherwise be removed along with the
        // others. waehle takes a fixed list in braces and cannot be given the rows of a data
        // column.
        auswahl->clearSelection();
        for (int r : weg)
            auswahl->select(a.dateien()->index(r, 0),
                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keyClick(a.dateiliste(), Qt::Key_Delete);
        QCOMPARE(spalte(a.dateien()), bleiben);
        QCOMPARE(gewaehlte_reihen(a.dateiliste()), gewaehlt);
        QCOMPARE(a.status(), status);
        // The details show the selected row.
        const QString titel = ganz(a.etikett("titel"));
        // The title begins with the file name, two spaces and a dash; an empty selection leaves it
        // empty. The conditional is needed because front() on an empty list is not allowed.
        QVERIFY2(gewaehlt.isEmpty() ? titel.isEmpty()
                                    : titel.startsWith(bleiben[gewaehlt.front()] + "  –  "),
                 qPrintable(titel));
        QCOMPARE(a.knopf("knopf_leeren")->isEnabled(), !bleiben.isEmpty());
        QCOMPARE(a.etikett("leer_hinweis")->isHidden(), !bleiben.isEmpty());
    }

    void dateien_und_ordner_werden_analysiert_mit_details_und_diagramm() {
        QTemporaryDir videos;
        const fs::path ort = videos.path().toStdString();
        // At 25 frames per second, repeats at 40 and 70 make the pairs 39–40 and 69–70, and frames
        // 80 to 94 are one held picture. The other two clips move on every frame and must come out
        // without findings.
        kamerafahrt(ort / "Dreh" / "a_stellen.mkv", 100, {40, 70}, 80, 15);
        kamerafahrt(ort / "Dreh" / "b_sauber.mkv", 50, {});
        kamerafahrt(ort / "einzeln.mkv", 50, {});
        Aufbau a;
        Fenster& f = *a.fenster;
        QAbstractItemModel* dateien = a.dateien();
        QAbstractItemModel* funde = a.funde();
        a.wurzel->resize(1300, 900);
        a.wurzel->show();
        QVERIFY(QTest::qWaitForWindowExposed(a.wurzel));
        f.fuege_hinzu({(ort / "einzeln.mkv").string()});
        f.fuege_hinzu({(ort / "Dreh").string()});
        QCOMPARE(spalte(dateien), (QStringList{"einzeln.mkv", "a_stellen.mkv", "b_sauber.mkv"}));
        QVERIFY(f.beschaeftigt());
        QCOMPARE(a.knopf("knopf_start")->text(), QString("Abbrechen"));
        QVERIFY(ruhig(a));
        QCOMPARE(a.status(), QString("3 Dateien geprüft · 1 mit Stellen"));
        QCOMPARE(a.knopf("knopf_start")->text(), QString("Analysieren"));
        QVERIFY(!a.knopf("knopf_start")->isEnabled() && a.knopf("knopf_bericht")->isEnabled());
        const QStringList a_zeile = zeile(dateien, 1);
        // 100 frames at 25 per second are four seconds. The hold is not counted among the two
        // spots, as stills are hidden at this point.
        QCOMPARE(a_zeile.mid(0, 2), (QStringList{"a_stellen.mkv", "00:00:04:00"}));
        QCOMPARE(a_zeile[3], QString("2 Stellen, 2 wiederholte Frames"));
        QCOMPARE(spalte(dateien, 0, ROLLE_STATUS), (QStringList{"ok", "freeze", "ok"}));
        QCOMPARE(farbe(dateien, 1, 3), QColor("#d93b30"));
        QCOMPARE(farbe(dateien, 2, 3), QColor("#1f8a4c"));

        // The same file under another way of writing its path adds nothing.
        f.fuege_hinzu({(ort / "Dreh" / "." / "a_stellen.mkv").string()});
        QCOMPARE(a.status(), QString("Keine neuen Videodateien gefunden."));
        QCOMPARE(dateien->rowCount(), 3);

        // Details of the file with spots: the first spot is selected and its preview arrives.
        waehle(a.dateiliste(), {1});
        QCOMPARE(ganz(a.etikett("titel")),
                 QString("a_stellen.mkv  –  2 Stellen, 2 wiederholte Frames"));
        const QString hinweise = a.etikett("hinweise")->text();
        QVERIFY2(hinweise.startsWith("Kein Timecode in der Datei – gezählt ab 00:00:00:00",
                                     Qt::CaseInsensitive),
                 qPrintable(hinweise));
        QCOMPARE(funde->rowCount(), 2);
        // Frame 39 is one second and 14 frames, frame 40 one second and 15; the second spot starts
        // at 69 = 2 × 25 + 19. Column 1 is compared with itself, as its wording is not the subject
        // here.
        QCOMPARE(zeile(funde, 0).mid(0, 5),
                 (QStringList{"1", text(funde, 0, 1), "00:00:01:14", "00:00:01:15", "2"}));
        // The lossless codec keeps a repeated picture identical to the bit, which the list marks
        // with "=" and the preview text spells out.
        QVERIFY(text(funde, 0, 6).endsWith(" ="));
        QCOMPARE(text(funde, 1, 2), QString("00:00:02:19"));
        QCOMPARE(gewaehlte_reihen(a.fundliste()), QList<int>{0});
        QCOMPARE(a.etikett("vorschau_text")->text(),
                 QString("Stelle 1: Frame 39 bis 40\nbit-identisch"));
        QVERIFY2(ganz(a.etikett("ursache_text")).startsWith("Ursache (vermutlich): "),
                 qPrintable(ganz(a.etikett("ursache_text"))));
        QVERIFY(a.knopf("knopf_beheben")->isEnabled());
        // The picture replaces the empty placeholder, which is transparent throughout.
        QLabel* vorschau = a.etikett("vorschau");
        const auto zeigt_bild = [vorschau] {
            const QImage bild = vorschau->pixmap().toImage();
            return vorschau->text().isEmpty() && !bild.isNull() &&
                   bild.pixelColor(bild.rect().center()).alpha() == 255;
        };
        // The picture is loaded in the background after the selection, hence the polling; the
        // three conditions in zeigt_bild rule out an error text, no picture and the placeholder.
        QTRY_VERIFY_WITH_TIMEOUT(zeigt_bild(), 20000);

        // Stills shown: the held picture joins the list in grey, numbered by its start.
        a.standbilder()->setChecked(true);
        QCOMPARE(funde->rowCount(), 3);
        QCOMPARE(farbe(funde, 2, 1), QColor("#626c7c"));
        QCOMPARE(text(funde, 2, 2), QString("00:00:03:05"));
        QCOMPARE(spalte(funde, 0, ROLLE_STANDBILD), (QStringList{"false", "false", "true"}));
        a.standbilder()->setChecked(false);

        // The chart: the read-out under the pointer, and a click selects the nearest spot.
        QWidget* diagramm = a.diagramm();
        QLabel* frame_info = a.etikett("frame_info");
        QTest::mouseMove(diagramm, punkt_bei(a, 0, 100));
        QCOMPARE(frame_info->text(), QString("Frame 0 · 00:00:00:00 · Bildänderung –"));
        QTest::mouseMove(diagramm, punkt_bei(a, 70, 100));
        QVERIFY2(frame_info->text().startsWith("Frame 70 · 00:00:02:20 · Bildänderung "),
                 qPrintable(frame_info->text()));
        // Frame 62 is in no spot: it is 7 frames before the second one and 22 after the end of the
        // first, so the second is selected.
        QTest::mouseClick(diagramm, Qt::LeftButton, {}, punkt_bei(a, 62, 100));
        QCOMPARE(gewaehlte_reihen(a.fundliste()), QList<int>{1});
        QCOMPARE(a.etikett("vorschau_text")->text().section('\n', 0, 0),
                 QString("Stelle 2: Frame 69 bis 70"));
        // 54 lies 15 frames from both starts, 39 and 69; the earlier spot wins.
        QTest::mouseClick(diagramm, Qt::LeftButton, {}, punkt_bei(a, 54, 100)); // equal: first
        QCOMPARE(gewaehlte_reihen(a.fundliste()), QList<int>{0});
        // The spot's band, and the hidden still's band too, so that its dip is explained.
        const QImage bild = diagramm->grab().toImage();
        const std::map<std::string, QColor> farben = diagrammfarben(false);
        QVERIFY(spalte_hat(bild, punkt_bei(a, 39.5, 100).x(), farben.at("freeze")));
        QVERIFY(spalte_hat(bild, punkt_bei(a, 87, 100).x(), farben.at("standbild")));
        QVERIFY(!spalte_hat(bild, punkt_bei(a, 20, 100).x(), farben.at("standbild")));

        // Two files selected: no details, and the chart's empty text.
        waehle(a.dateiliste(), {1, 2});
        QVERIFY(ganz(a.etikett("titel")).isEmpty() && a.etikett("hinweise")->text().isEmpty());
        QCOMPARE(funde->rowCount(), 0);
        QVERIFY(!a.knopf("knopf_beheben")->isEnabled());

        // A clean file says so in the preview area.
        waehle(a.dateiliste(), {2});
        QCOMPARE(vorschau->text(), QString("Keine Freeze Frames gefunden."));
    }

    // The running row can go: its analysis stops and the next file follows; the progress counts
    // it as done.
    void laufende_zeile_kann_entfernt_werden() {
        QTemporaryDir videos;
        const fs::path kurz = fs::path(videos.path().toStdString()) / "kurz.mkv";
        kamerafahrt(kurz, 200, {});
        const fs::path lang = langer_clip();
        Aufbau a;
        QAbstractItemModel* dateien = a.dateien();
        a.fenster->fuege_hinzu({lang.string(), kurz.string()});
        // Waits until the long clip reports a share, so that the row removed below is running and
        // not waiting. The short file is still queued behind it.
        QTRY_VERIFY_WITH_TIMEOUT(text(dateien, 0, 3).endsWith("%"), 30000);
        QCOMPARE(text(dateien, 0, 0, ROLLE_STATUS), QString("laeuft"));
        QCOMPARE(a.etikett("fortschritt_text")->text(), QString("1 von 2"));
        std::vector<int> werte;
        // Connected after the run has begun: the values up to here are of no interest, and those
        // that follow must show the jump from the first file's share to the second's.
        QObject::connect(a.t<QProgressBar>("fortschritt"), &QProgressBar::valueChanged,
                         [&werte](int wert) { werte.push_back(wert); });
        QCOMPARE(gewaehlte_reihen(a.dateiliste()), QList<int>{0});
        QTest::keyClick(a.dateiliste(), Qt::Key_Delete);
        QCOMPARE(spalte(dateien), QStringList{"kurz.mkv"});
        QVERIFY(ruhig(a));
        QCOMPARE(text(dateien, 0, 0, ROLLE_STATUS), QString("ok"));
        QCOMPARE(a.status(), QString("1 Datei geprüft · 0 mit Stellen"));
        // The long file stopped near where it was (it reports ten times a second): its share,
        // the first half of the bar, went nowhere near its end; the short file ran in the
        // second half.
        QVERIFY(!werte.empty());
        // With two files each has 500 of the 1000 steps. A value between 250 and 500 would mean
        // that the long file ran on; from 500 up it is the short one. 500 itself goes into the
        // second count, because the removed file counts as done.
        const auto lang_weiter =
            std::count_if(werte.begin(), werte.end(), [](int w) { return w > 250 && w < 500; });
        const auto kurz_gezeigt =
            std::count_if(werte.begin(), werte.end(), [](int w) { return w >= 500 && w < 1000; });
        QCOMPARE(lang_weiter, 0);
        QVERIFY(kurz_gezeigt > 0);
        QCOMPARE(werte.back(), 0);
    }

    void abbruch_beim_dritten_von_fuenf() {
        QTemporaryDir videos;
        const fs::path ort = videos.path().toStdString();
        std::vector<std::string> pfade;
        for (const char* name : {"1.mkv", "2.mkv", "3.mkv", "4.mkv", "5.mkv"}) {
            // The link gives the long clip the name 3.mkv without copying it; the other four are
            // short, so the run can be caught in its third file.
            if (std::string(name) == "3.mkv")
                fs::create_symlink(langer_clip(), ort / name);
            else
                kamerafahrt(ort / name, 30, {});
            pfade.push_back((ort / name).string());
        }
        Aufbau a;
        a.wurzel->show(); // for the context menu
        QVERIFY(QTest::qWaitForWindowExposed(a.wurzel));
        QAbstractItemModel* dateien = a.dateien();
        QPushButton* start = a.knopf("knopf_start");
        QProgressBar* fortschritt = a.t<QProgressBar>("fortschritt");
        a.fenster->fuege_hinzu(pfade);
        // The running row shows its share, the bar the share of the whole run.
        const QRegularExpression prozent("^wird analysiert … \\d+%$");
        QTRY_VERIFY_WITH_TIMEOUT(prozent.match(text(dateien, 2, 3)).hasMatch(), 30000);
        QCOMPARE(farbe(dateien, 2, 3), QColor("#2f6fc9"));
        QCOMPARE(a.etikett("fortschritt_text")->text(), QString("3 von 5"));
        // Five files give 200 steps each; two finished make 400, and the third stays below 600.
        QVERIFY2(fortschritt->value() >= 400 && fortschritt->value() < 600,
                 qPrintable(QString::number(fortschritt->value())));
        start->click();
        // Read straight after the click: waiting rows give up at once, while the running one ends
        // later, when its analysis has stopped.
        QCOMPARE(a.status(), QString("Wird abgebrochen …"));
        QCOMPARE(text(dateien, 3, 3), QString("nicht analysiert"));
        QCOMPARE(text(dateien, 4, 3), QString("nicht analysiert"));
        QVERIFY(ruhig(a, 10000));
        QCOMPARE(text(dateien, 2, 3), QString("abgebrochen"));
        QCOMPARE(a.status(), QString("Abgebrochen. 2 Dateien geprüft · 0 mit Stellen"));
        QCOMPARE(fortschritt->value(), 0);
        QVERIFY(a.etikett("fortschritt_text")->text().isEmpty());
        // Cancelled and unreached rows carry an empty status, not an error; they are the three
        // that the next start has to queue.
        QCOMPARE(spalte(dateien, 0, ROLLE_STATUS), (QStringList{"ok", "ok", "", "", ""}));

        // "Analysieren" queues exactly the rows without a result; the short ones finish.
        QVERIFY(start->isEnabled());
        // Connected before the click, so no start can slip through. The text of row 0 is kept to
        // check that finished results stay untouched.
        const std::shared_ptr<QStringList> gestartet = gestartete(a);
        const QString erstes = text(dateien, 0, 3);
        start->click();
        QCOMPARE(text(dateien, 2, 3), QString("wartet …"));
        QCOMPARE(text(dateien, 0, 3), erstes);
        QVERIFY(ruhig(a));
        QCOMPARE(spalte(dateien, 0, ROLLE_STATUS), (QStringList{"ok", "ok", "ok", "ok", "ok"}));
        gestartet->removeDuplicates();
        QCOMPARE(*gestartet, (QStringList{"3.mkv", "4.mkv", "5.mkv"})); // not analysed again
        QVERIFY(!start->isEnabled());

        // Analysed again from the context menu, and quitting while it runs: the analysis has
        // stopped when the window is gone, well within the longest wait.
        QVERIFY(kontextmenue(a, 2, [](QMenu* menue) {
            for (QAction* eintrag : menue->actions())
                if (eintrag->text() == "E&rneut analysieren") eintrag->trigger();
        }));
        QCOMPARE(gewaehlte_reihen(a.dateiliste()), QList<int>{2});
        QCOMPARE(ganz(a.etikett("titel")), QString("3.mkv"));
        QCOMPARE(a.etikett("hinweise")->text(), QString("Noch nicht analysiert."));
        QTRY_VERIFY_WITH_TIMEOUT(text(dateien, 2, 3).startsWith("wird analysiert …"), 30000);
        QElapsedTimer uhr;
        uhr.start();
        a.wurzel->close();
        QVERIFY2(uhr.elapsed() < 2500, qPrintable(QString::number(uhr.elapsed())));
        QVERIFY(_lies_einstellungen().text("fenster").has_value());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(a.wurzel.isNull());
    }

    void geaenderte_datei_wird_neu_analysiert() {
        QTemporaryDir videos;
        const fs::path datei = fs::path(videos.path().toStdString()) / "a.mkv";
        kamerafahrt(datei, 30, {});
        Aufbau a;
        Fenster& f = *a.fenster;
        f.fuege_hinzu({datei.string()});
        QVERIFY(ruhig(a));
        // 30 frames at 25 per second make one second and 5 frames. After rewriting with 50, the
        // row must show two seconds, which proves the result is new.
        QCOMPARE(text(a.dateien(), 0, 1), QString("00:00:01:05"));
        f.fuege_hinzu({datei.string()});
        QCOMPARE(a.status(), QString("Keine neuen Videodateien gefunden."));
        QVERIFY(!f.beschaeftigt());

        kamerafahrt(datei, 50, {}); // written anew: another size
        // Adding a known path again starts an analysis when the file on disk has changed; the row
        // is reused, not doubled. Before the rewrite the same call started nothing.
        f.fuege_hinzu({datei.string()});
        QVERIFY(f.beschaeftigt());
        QCOMPARE(text(a.dateien(), 0, 3), QString("wartet …"));
        QCOMPARE(a.etikett("hinweise")->text(), QString("Noch nicht analysiert."));
        QVERIFY(ruhig(a));
        QCOMPARE(a.dateien()->rowCount(), 1);
        QCOMPARE(text(a.dateien(), 0, 1), QString("00:00:02:00"));
        QCOMPARE(a.status(), QString("1 Datei geprüft · 0 mit Stellen"));
    }

    void empfindlichkeit_wertet_neu_aus_ohne_zu_dekodieren() {
        QTemporaryDir videos;
        const fs::path ort = videos.path().toStdString();
        kamerafahrt(ort / "a.mkv", 100, {40, 70}, 80, 15);
        kamerafahrt(ort / "b.mkv", 40, {});
        Aufbau a;
        a.wurzel->show(); // for the context menu
        QVERIFY(QTest::qWaitForWindowExposed(a.wurzel));
        QAbstractItemModel* dateien = a.dateien();
        a.fenster->fuege_hinzu({ort.string()});
        QVERIFY(ruhig(a));
        // Gone from disk: a new evaluation must not need the files.
        fs::remove_all(ort);
        // Both observers are set up before the level changes: one notes rows that start an
        // analysis, the other counts changes of the model. Together they show that rows were
        // rewritten without an analysis having started.
        const std::shared_ptr<QStringList> gestartet = gestartete(a);
        QSignalSpy geaendert(dateien, &QAbstractItemModel::dataChanged);
        // No waiting follows: the new evaluation comes from the stored measurements within this
        // call, so the results can be read on the next line.
        a.stufe()->setCurrentIndex(2);
        QCOMPARE(spalte(dateien, 0, ROLLE_STATUS), (QStringList{"freeze", "ok"}));
        QCOMPARE(a.status(), QString("2 Dateien geprüft · 1 mit Stellen"));
        QCOMPARE(a.funde()->rowCount(), 2); // the selected first file, rebuilt
        QCOMPARE(a.etikett("vorschau_text")->text().section('\n', 0, 0),
                 QString("Stelle 1: Frame 39 bis 40"));
        // The still the list hid joins it from the stored series.
        QVERIFY(a.etikett("hinweise")->text().contains("1 Standbild"));
        a.standbilder()->setChecked(true);
        QCOMPARE(a.funde()->rowCount(), 3);
        QVERIFY(!a.etikett("hinweise")->text().contains("1 Standbild"));
        QVERIFY(geaendert.size() >= 2);
        QVERIFY(gestartet->isEmpty());

        // The context menu selects the row under the pointer alone and offers its commands.
        waehle(a.dateiliste(), {1});
        QStringList angeboten;
        QVERIFY(kontextmenue(a, 0, [&angeboten](QMenu* menue) { angeboten = eintraege(menue); }));
        const QString zeigen = MAC       ? "Im &Finder zeigen"
                               : WINDOWS ? "Im &Explorer zeigen"
                                         : "Im &Dateimanager zeigen";
        QCOMPARE(angeboten,
                 (QStringList{zeigen, "E&rneut analysieren", "-", "Aus der Liste &entfernen"}));
        QCOMPARE(gewaehlte_reihen(a.dateiliste()), QList<int>{0});
        // Below the rows: no menu.
        const QPoint leer =
            a.dateiliste()->visualRect(dateien->index(1, 0)).bottomLeft() + QPoint(5, 10);
        // The point lies 10 pixels below the last row. Were it outside the viewport, the test
        // would pass without having tried the empty area, so that is ruled out first.
        QVERIFY(a.dateiliste()->viewport()->rect().contains(leer));
        QVERIFY(!kontextmenue(a, leer, [](QMenu*) {}));

        // Removing and clearing.
        QTest::keyClick(a.dateiliste(), Qt::Key_Delete);
        QCOMPARE(spalte(dateien), QStringList{"b.mkv"});
        QCOMPARE(a.status(), QString("1 Datei geprüft · 0 mit Stellen"));
        a.knopf("knopf_leeren")->click();
        QCOMPARE(dateien->rowCount(), 0);
        QCOMPARE(a.status(), QString("Bereit."));
        QVERIFY(a.etikett("leer_hinweis")->isVisibleTo(a.wurzel));
        QVERIFY(!a.knopf("knopf_leeren")->isEnabled() && !a.knopf("knopf_bericht")->isEnabled());
    }

    // A file gone before its preview was asked for: a picture kept while it was analysed still
    // shows (it is the file as analysed); one that has to come from the file says why it cannot.
    void vorschau_einer_verschwundenen_datei() {
        QTemporaryDir videos;
        const fs::path ort = videos.path().toStdString();
        kamerafahrt(ort / "a.mkv", 60, {30});
        kamerafahrt(ort / "b.mkv", 60, {30});
        {
            Aufbau a;
            a.fenster->fuege_hinzu({(ort / "b.mkv").string()});
            QVERIFY(ruhig(a));
            fs::rename(ort / "b.mkv", ort / "b_weg.mkv");
            waehle(a.dateiliste(), {0});
            QCOMPARE(a.funde()->rowCount(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(a.etikett("vorschau")->pixmap().size(),
                                      QSize(VORSCHAU_BREITE, VORSCHAU_HOEHE), 20000);
            fs::rename(ort / "b_weg.mkv", ort / "b.mkv");
        }
        Aufbau a;
        // Turned off before the files are added, since pictures are kept during the analysis; with
        // none kept, the preview has to open the file, which is gone by then.
        a.fenster->_bilder_vorhalten(false);
        a.fenster->fuege_hinzu({ort.string()});
        QVERIFY(ruhig(a));
        fs::remove(ort / "b.mkv");
        waehle(a.dateiliste(), {1});
        QCOMPARE(a.funde()->rowCount(), 1);
        QLabel* vorschau = a.etikett("vorschau");
        QTRY_VERIFY2_WITH_TIMEOUT(vorschau->text().startsWith("Vorschau nicht verfügbar – "),
                                  qPrintable(vorschau->text()), 20000);
        // Selected again, it keeps saying so.
        waehle(a.dateiliste(), {0});
        waehle(a.dateiliste(), {1});
        QTRY_VERIFY_WITH_TIMEOUT(vorschau->text().startsWith("Vorschau nicht verfügbar – "), 5000);
    }

    // Texts cut short keep their whole text as tooltip; texts that fit need none.
    void gekuerzte_texte_haben_ihren_ganzen_text_als_tooltip() {
        QTemporaryDir videos;
        const fs::path ort = videos.path().toStdString();
        // With 120 letters in the middle the name is too long for the labels at the smallest
        // window size, yet below the 255 bytes that common file systems allow.
        const std::string name = "Drehtag_" + std::string(120, 'x') + "_Fassung_7.mp4";
        schreibe(ort / name, "x");
        Aufbau a;
        a.wurzel->resize(BREITE_MIN, HOEHE_MIN);
        a.wurzel->show();
        QVERIFY(QTest::qWaitForWindowExposed(a.wurzel));
        a.fenster->fuege_hinzu({(ort / name).string()});
        QVERIFY(ruhig(a));
        const std::string fehlt = (ort / (std::string(200, 'y') + ".mp4")).string();
        a.fenster->fuege_hinzu({fehlt});
        for (const char* etikett : {"titel", "status"}) {
            QLabel* l = a.etikett(etikett);
            QVERIFY2(l->text() != ganz(l) && l->text().contains("…"), qPrintable(l->text()));
            QCOMPARE(l->toolTip(), ganz(l));
        }
        QVERIFY(ganz(a.etikett("titel")).startsWith(QString::fromStdString(name)));
        QCOMPARE(a.status(), QString::fromStdString("Nicht gefunden: " + fehlt));
        // The file is in the list already, so the status changes to a short text; the tooltip of
        // the long one before must be cleared with it.
        a.fenster->fuege_hinzu({(ort / name).string()});
        QLabel* status = a.etikett("status");
        QCOMPARE(status->text(), QString("Keine neuen Videodateien gefunden."));
        QVERIFY(status->toolTip().isEmpty());
        QCOMPARE(text(a.dateien(), 0, 0, Qt::ToolTipRole),
                 QString::fromStdString((ort / name).string()));
    }

    // At the smallest size the spot kind stays readable; the timecodes give way first.
    void fundliste_bei_kleinster_groesse() {
        MitStellen m;
        m.a.wurzel->resize(BREITE_MIN, HOEHE_MIN);
        m.a.wurzel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.a.wurzel));
        QVERIFY(ruhig(m.a));
        QTreeView* liste = m.a.fundliste();
        QCOMPARE(liste->model()->rowCount(), 3);
        QCoreApplication::processEvents();
        int summe = 0;
        for (int s = 0; s < liste->model()->columnCount(); ++s)
            summe += liste->columnWidth(s);
        QVERIFY(summe <= liste->viewport()->width());
        // The sum alone could be met by squeezing the kind column. A start column below 105 shows
        // that the timecodes gave way, and passt then checks that kind and timecodes are still
        // readable in the three rows.
        QVERIFY2(liste->columnWidth(Fundmodell::START) < 105,
                 qPrintable(QString::number(liste->columnWidth(Fundmodell::START))));
        for (int r = 0; r < 3; ++r)
            for (int s : {int(Fundmodell::ART), int(Fundmodell::START), int(Fundmodell::ENDE)})
                QVERIFY2(passt(liste, r, s), qPrintable(text(liste->model(), r, s)));
    }

    void berichte_ueber_den_dialog() {
        MitStellen m;
        Aufbau& a = m.a;
        // Nothing analysed yet: no dialog (a modal one would not return before it is closed).
        QVERIFY(!a.knopf("knopf_bericht")->isEnabled());
        a.aktion("menue_datei", "Bericht &speichern …")->trigger();
        QVERIFY(ruhig(a));
        QVERIFY(a.knopf("knopf_bericht")->isEnabled());
        const QString ort = QString::fromStdString(m.ort.string());
        // No report folder yet: the Desktop folder, or home where there is none.
        const QString desktop = QDir::homePath() + "/Desktop";
        const QString anfang = QDir(desktop).exists() ? desktop : QDir::homePath();

        // The button opens the dialog: its title, types and suggested name; cancelling writes
        // nothing and keeps the report folder.
        QStringList typen;
        QString vorschlag;
        // The callback reads the dialog and leaves it untouched, so the close in bei_dialog
        // cancels it. `typen` and `vorschlag` are kept outside to be compared after the click has
        // returned.
        bei_dialog([&](QWidget* w) {
            auto* dialog = static_cast<QFileDialog*>(w);
            QCOMPARE(dialog->windowTitle(), QString("Bericht speichern"));
            typen = dialog->nameFilters();
            QCOMPARE(dialog->directory().absolutePath(), anfang);
            vorschlag = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        });
        a.knopf("knopf_bericht")->click();
        QCOMPARE(typen, (QStringList{"HTML-Bericht mit Vorschaubildern (*.html)",
                                     "CSV-Tabelle für Excel (*.csv)", "JSON (*.json)"}));
        QVERIFY2(QRegularExpression("^FreezeFrames_\\d{4}-\\d\\d-\\d\\d_\\d{4}\\.html$")
                     .match(vorschlag)
                     .hasMatch(),
                 qPrintable(vorschlag));

        // Without an extension the chosen type's one is appended; CSV and JSON at once. The
        // folder saved to is offered next time.
        const struct {
            const char* name;
            int typ;
            const char* datei;
        } sofort[] = {{"bericht", 1, "bericht.csv"}, {"daten", 2, "daten.json"}};
        // The first dialog opens in the start folder, the next in the folder just saved to. The
        // lambda reads this variable by reference while the dialog is open, before the loop moves
        // it on.
        QString erwarteter_ordner = anfang;
        for (const auto& fall : sofort) {
            speichern_als(ort + "/" + fall.name, fall.typ, [&](QFileDialog* dialog) {
                QCOMPARE(dialog->directory().absolutePath(), erwarteter_ordner);
            });
            a.knopf("knopf_bericht")->click();
            QCOMPARE(a.status(), QString("Bericht gespeichert: ") + fall.datei);
            QVERIFY(fs::exists(m.ort / fall.datei));
            erwarteter_ordner = ort;
        }
        // The three bytes are the UTF-8 byte order mark, by which Excel recognises the encoding of
        // a CSV file.
        QVERIFY(lies(m.ort / "bericht.csv").starts_with("\xEF\xBB\xBF"));
        QVERIFY(!nlohmann::json::parse(lies(m.ort / "daten.json"), nullptr, false).is_discarded());
        QVERIFY(m.geoeffnet.empty());

        // Markers go through the same dialog, with their own types: EDL by the keyboard, and a
        // name without extension gets ".edl".
        QStringList markertypen;
        speichern_als(ort + "/marken", 2, [&](QFileDialog* dialog) {
            markertypen = dialog->nameFilters();
            QCOMPARE(dialog->directory().absolutePath(), ort);
        });
        // An EDL asks where the timeline starts: the markers of this file without a timecode
        // then count from there.
        QString frage;
        // A timer of its own, because bei_dialog would close the question and so cancel it. The
        // cast passes over the file dialog, which is modal as well and open first; this one enters
        // a start time and accepts.
        auto* zeitleiste = new QTimer;
        zeitleiste->setInterval(20);
        QObject::connect(zeitleiste, &QTimer::timeout, [zeitleiste, &frage] {
            auto* eingabe = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!eingabe) return;
            zeitleiste->stop();
            zeitleiste->deleteLater();
            frage = eingabe->labelText();
            eingabe->setTextValue("01:00:00:00");
            eingabe->accept();
        });
        zeitleiste->start();
        a.aktion("menue_datei", "&Marker exportieren …")->trigger();
        QCOMPARE(markertypen.size(), 4);
        QCOMPARE(markertypen[2], QString("EDL mit Markern für DaVinci Resolve (*.edl)"));
        QCOMPARE(frage, QString("Die Zeitleiste beginnt bei (leer: Timecode der Datei):"));
        QCOMPARE(a.status(), QString("Marker gespeichert: marken.edl"));
        const std::string edl = lies(m.ort / "marken.edl");
        QVERIFY(edl.starts_with("TITLE:"));
        // The first spot is at one second and 14 frames in the file; with the timeline starting at
        // one hour its timecode begins 01:00:01.
        QVERIFY2(edl.find("01:00:01:") != std::string::npos, edl.c_str());

        // HTML after the pictures are loaded; ".HTML" is kept and opened, ".htm" is not opened,
        // a name without extension with the first type becomes ".html".
        const struct {
            const char* name;
            const char* datei;
            bool oeffnen;
        } seiten[] = {{"Bericht.HTML", "Bericht.HTML", true},
                      {"seite.htm", "seite.htm", false},
                      {"ohne", "ohne.html", true}};
        for (const auto& fall : seiten) {
            m.geoeffnet.clear();
            speichern_als(ort + "/" + fall.name, 0, [&](QFileDialog* dialog) {
                QCOMPARE(dialog->directory().absolutePath(), ort); // the report folder now
            });
            a.knopf("knopf_bericht")->click();
            // Unlike CSV and JSON, the page is written later: the click returns while the pictures
            // are being loaded, and this status shows until then.
            QCOMPARE(a.status(),
                     QString("Vorschaubilder für den Bericht werden geladen … (Esc bricht ab)"));
            QTRY_COMPARE_WITH_TIMEOUT(a.status(), QString("Bericht gespeichert: ") + fall.datei,
                                      20000);
            const std::string html = lies(m.ort / fall.datei);
            QVERIFY(html.starts_with("<!DOCTYPE html>"));
            QVERIFY(html.find("data:image/png;base64,") != std::string::npos);
            QCOMPARE(m.geoeffnet.size(), std::size_t{fall.oeffnen ? 1u : 0u});
            if (fall.oeffnen) QCOMPARE(m.geoeffnet.front(), (m.ort / fall.datei).string());
        }
    }

    // A report that cannot be written says why, and the status row shows the summary again.
    void bericht_der_nicht_geschrieben_werden_kann() {
        MitStellen m;
        QVERIFY(ruhig(m.a));
        // The folder "fehlt" is not created, so opening the file for writing fails with the
        // system's own message, which is expected word for word below.
        const std::string pfad = (m.ort / "fehlt" / "x.csv").string();
        QString titel, meldung;
        speichern_als(QString::fromStdString(pfad), 1, [&](QFileDialog*) {
            // Armed from within the file dialog: its first tick comes 20 ms later, after that
            // dialog has been accepted, and finds the error box. Armed before the click, it could
            // have taken the file dialog.
            bei_dialog([&](QWidget* dialog) {
                titel = dialog->windowTitle();
                meldung = static_cast<QMessageBox*>(dialog)->text();
            });
        });
        m.a.knopf("knopf_bericht")->click();
        QCOMPARE(titel, QString("Ruckelwacht"));
        QCOMPARE(meldung, QString::fromStdString("Der Bericht konnte nicht gespeichert werden:\n"
                                                 "No such file or directory: " +
                                                 pfad));
        QCOMPARE(m.a.status(), QString("1 Datei geprüft · 1 mit Stellen"));
    }

    void beenden_waehrend_die_bilder_laden_schreibt_keinen_bericht() {
        MitStellen m;
        QVERIFY(ruhig(m.a));
        speichern_als(QString::fromStdString((m.ort / "nie.html").string()), 0);
        m.a.knopf("knopf_bericht")->click();
        m.a.wurzel->close();
        // The report thread ends and hands its report over; nobody writes it any more.
        QTRY_VERIFY_WITH_TIMEOUT(m.f.beschaeftigt(), 20000);
        QTest::qWait(300);
        QVERIFY(!fs::exists(m.ort / "nie.html"));
        QVERIFY(m.f.beschaeftigt());
    }

    void behebungsfenster_fuer_stelle_und_standbild() {
        MitStellen m;
        Aufbau& a = m.a;
        a.wurzel->show(); // for the double click
        QVERIFY(QTest::qWaitForWindowExposed(a.wurzel));
        QVERIFY(ruhig(a));
        QCOMPARE(gewaehlte_reihen(a.dateiliste()), QList<int>{0});
        QAbstractItemModel* funde = a.funde();
        QCOMPARE(funde->rowCount(), 3);
        // What the core plans for the same file: the window shows that.
        const rwt::analyse::StandPtr e =
            rwt::analyse::analysiere(m.datei.string(), m.f.einstellungen())->stand();
        const rwt::behebung::Stellenanzeige anzeige = rwt::behebung::stellenanzeige(*e, true);
        const rwt::behebung::Behebung* b = anzeige.behebung(anzeige.stellen.at(0));
        QVERIFY(b);
        const std::optional<std::string> ausdruck = rwt::behebung::ae_ausdruck(*e);
        QVERIFY(ausdruck);
        // Labels are returned in the order they became children of the window, which is why the
        // checks may use fixed positions: heading, cause, explanation, then the spots it applies
        // to.
        const auto texte = [](const QWidget* fenster) {
            QStringList t;
            for (const QLabel* l : fenster->findChildren<QLabel*>())
                t << l->text();
            return t;
        };
        const auto knoepfe = [](const QWidget* fenster) {
            QStringList t;
            for (const QPushButton* k : fenster->findChildren<QPushButton*>())
                t << k->text();
            return t;
        };
        const auto behebungsfenster = [&a] {
            // A closed dialog is deleted later, not at once. Delivering those deletions first
            // keeps findChild from returning one that is already closed; null then means that none
            // is open.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return a.wurzel->findChild<QDialog*>("behebungsfenster");
        };

        // The first spot, by its button.
        a.knopf("knopf_beheben")->click();
        QPointer<QDialog> erstes = behebungsfenster();
        QVERIFY(erstes && erstes->isVisible());
        QCOMPARE(erstes->parentWidget(), a.wurzel);
        // The window does not block the main one, so the click returns with it open and no helper
        // timer is needed.
        QVERIFY(!erstes->isModal());
        QCOMPARE(erstes->windowTitle(), QString("So beheben – a_stellen.mkv"));
        QCOMPARE(erstes->size(), QSize(860, 660));
        QCOMPARE(erstes->minimumSize(), QSize(560, 420));
        const QStringList etiketten = texte(erstes);
        QCOMPARE(etiketten.size(), 4);
        QCOMPARE(etiketten[0], "Stelle 1 · 00:00:01:14 – 00:00:01:15 · " + text(funde, 0, 1));
        QCOMPARE(etiketten[1], QString::fromStdString("Ursache (vermutlich): " + b->titel));
        QCOMPARE(etiketten[2], QString::fromStdString(b->ursache));
        // The remedy covers both repeated spots but not the held picture, hence 1–2 of three rows.
        QCOMPARE(etiketten[3], QString::fromStdString("Betrifft Stellen 1–2. " +
                                                      rwt::behebung::hinweis_timecode()));
        auto* reiter = erstes->findChild<QTabWidget*>();
        QCOMPARE(reiter->tabText(0), QString("Premiere Pro"));
        QCOMPARE(reiter->tabText(1), QString("After Effects"));
        // Numbered steps, the numbers bold; the expression under its heading, fixed-width.
        const QTextEdit* premiere = teil<QTextEdit>(erstes, "premiere");
        QVERIFY(premiere->isReadOnly());
        // One text block per step. Number and step text are separate fragments of a block, because
        // the number alone is bold; the iterator is advanced by one to reach the step's own text.
        QCOMPARE(premiere->document()->blockCount(), static_cast<int>(b->premiere.size()));
        const QTextBlock erster = premiere->document()->firstBlock();
        QCOMPARE(erster.text(), QString::fromStdString("1. " + b->premiere.front()));
        QCOMPARE(erster.begin().fragment().text(), QString("1. "));
        QCOMPARE(erster.begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
        QVERIFY((++erster.begin()).fragment().charFormat().fontWeight() != QFont::Bold);
        const QTextEdit* after_effects = teil<QTextEdit>(erstes, "after_effects");
        const QString ae = after_effects->toPlainText();
        const QString kopf = "Ausdruck für die Zeitverzerrung (alle Stellen dieser Datei):";
        QVERIFY(ae.startsWith("1. "));
        QVERIFY(ae.endsWith("\n\n" + kopf + "\n" + QString::fromStdString(*ausdruck)));
        // The expression stands last, as just checked, so the last block belongs to it and its
        // font must be the fixed-width one.
        pruefe_feste_breite(after_effects->document()->lastBlock().charFormat().font());
        QCOMPARE(knoepfe(erstes), (QStringList{"After-Effects-Ausdruck kopieren", "Schließen"}));

        // Copying puts the expression on the clipboard and says so.
        QGuiApplication::clipboard()->setText("vorher");
        teil<QPushButton>(erstes, "kopieren")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(*ausdruck));
        QCOMPARE(a.status(), QString("After-Effects-Ausdruck kopiert."));

        // The second spot by a double click: one window, where the first one was moved to.
        erstes->setGeometry(130, 90, 700, 500);
        const QRect lage = erstes->geometry();
        QTreeView* fundliste = a.fundliste();
        const QPoint mitte = fundliste->visualRect(funde->index(1, 0)).center();
        QTest::mouseClick(fundliste->viewport(), Qt::LeftButton, {}, mitte);
        QTest::mouseDClick(fundliste->viewport(), Qt::LeftButton, {}, mitte);
        QPointer<QDialog> zweites = behebungsfenster();
        QVERIFY(erstes.isNull());
        QVERIFY(zweites);
        QCOMPARE(zweites->geometry(), lage);
        QVERIFY(texte(zweites)[0].startsWith("Stelle 2 · 00:00:02:19"));
        QCOMPARE(a.wurzel->findChildren<QDialog*>().size(), 1);

        // The still, from the Help menu: no expression and no copy button; Escape closes it.
        const QString beheben = "Gewählte Stelle &beheben (Premiere Pro / After Effects) …";
        fundliste->setCurrentIndex(funde->index(2, 0));
        a.aktion("menue_hilfe", beheben)->trigger();
        QPointer<QDialog> standbild = behebungsfenster();
        QVERIFY(texte(standbild)[0].startsWith("Stelle 3 · 00:00:03:05"));
        QCOMPARE(knoepfe(standbild), QStringList{"Schließen"});
        QVERIFY(!teil<QTextEdit>(standbild, "after_effects")->toPlainText().contains(kopf));
        standbild->activateWindow(); // as the user's click on it does
        QTRY_COMPARE(QApplication::activeWindow(), standbild.data());
        QTest::keyClick(standbild, Qt::Key_Escape);
        QVERIFY(!behebungsfenster());
        QVERIFY(standbild.isNull());

        // Enter on a spot opens its window.
        fundliste->setCurrentIndex(funde->index(0, 0));
        QTest::keyClick(fundliste, Qt::Key_Return);
        QPointer<QDialog> eingabe = behebungsfenster();
        QVERIFY(eingabe);
        QVERIFY(texte(eingabe)[0].startsWith("Stelle 1 · "));
        eingabe->close();

        // In English, for a remedy window opened in an English run.
        rwt::sprache::setze("en");
        a.aktion("menue_hilfe", beheben)->trigger();
        QDialog* englisch = behebungsfenster();
        QCOMPARE(englisch->windowTitle(), QString("How to fix – a_stellen.mkv"));
        const QStringList englische = texte(englisch);
        QCOMPARE(englische[0].section(" · ", 0, 0), QString("Spot 1"));
        QVERIFY2(englische[3].startsWith("Applies to spots 1–2. The timecodes "),
                 qPrintable(englische[3]));
        QCOMPARE(knoepfe(englisch), (QStringList{"Copy After Effects expression", "Close"}));
        englisch->close();
        QVERIFY(!behebungsfenster());

        // No spot selected: nothing opens.
        fundliste->clearSelection();
        a.aktion("menue_hilfe", beheben)->trigger();
        QVERIFY(!behebungsfenster());
    }

    void info_und_lizenzen() {
        Aufbau a;
        QString titel, text, einzelheiten;
        bei_dialog([&](QWidget* dialog) {
            auto* box = static_cast<QMessageBox*>(dialog);
            titel = box->windowTitle();
            text = box->text();
            einzelheiten = box->informativeText();
        });
        a.aktion("menue_hilfe", "&Info und Copyright")->trigger();
        QCOMPARE(titel, QString("Über Ruckelwacht"));
        QCOMPARE(text, QString("Ruckelwacht 1.4.1"));
        QCOMPARE(einzelheiten, QString("Findet Freeze Frames in Videos.\n\n© 2026 "
                                       "Ruckelwacht-Entwickler\n\n"
                                       "ruckelwacht.de/\nSupport: support@ruckelwacht.de\n\n"
                                       "Lizenzvereinbarung und Open-Source-Hinweise: Hilfe → "
                                       "Lizenzvereinbarung und Lizenzen."));

        // The notices: one window, brought back to the front when asked again.
        QAction* lizenzen = a.aktion("menue_hilfe", "&Lizenzvereinbarung und Lizenzen");
        lizenzen->trigger();
        QPointer<QDialog> fenster = a.t<QDialog>("lizenzfenster");
        QVERIFY(fenster->isVisible());
        QCOMPARE(fenster->windowTitle(), QString("Lizenzen – Ruckelwacht"));
        QCOMPARE(fenster->size(), QSize(780, 600));
        QCOMPARE(fenster->minimumSize(), QSize(480, 300));
        const QTextEdit* feld = teil<QTextEdit>(fenster, "lizenzfeld");
        QVERIFY(feld->isReadOnly());
        QVERIFY(feld->toPlainText().startsWith("Ruckelwacht 1.4.1\n"));
        QVERIFY(feld->toPlainText().contains("VERWENDETE OPEN-SOURCE-SOFTWARE"));
        pruefe_feste_breite(feld->document()->defaultFont());
        // Hidden, not closed, so the object survives; asking again must show this same one, which
        // the pointer comparison and the count of one check.
        fenster->hide();
        lizenzen->trigger();
        QCOMPARE(a.wurzel->findChild<QDialog*>("lizenzfenster"), fenster.data());
        QVERIFY(fenster->isVisible());
        QCOMPARE(a.wurzel->findChildren<QDialog*>().size(), 1);
        QTest::keyClick(fenster, Qt::Key_Escape);
        // Escape, in contrast, closes it for good: after the pending deletion has been delivered,
        // neither the window nor its text box is left.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(fenster.isNull());
        QVERIFY(!a.wurzel->findChild<QTextEdit*>("lizenzfeld"));
    }

    void diagramm_raender_data() {
        // The last three columns say which parts must be drawn. With 0 frames there is a text
        // alone; a width of 52 leaves no room for the curve but still shows the band; 100 frames
        // are fewer than 400 pixels and 5000 more.
        QTest::addColumn<int>("frames"); // 0: no result
        QTest::addColumn<int>("breite");
        QTest::addColumn<bool>("kurve");
        QTest::addColumn<bool>("schwelle");
        QTest::addColumn<bool>("band");
        QTest::newRow("no result: only the text") << 0 << 400 << false << false << false;
        QTest::newRow("two frames: one stroke, no threshold") << 2 << 400 << true << false << true;
        QTest::newRow("narrow canvas: no curve") << 100 << 52 << false << false << true;
        QTest::newRow("fewer frames than pixels") << 100 << 400 << true << true << true;
        QTest::newRow("more frames than pixels") << 5000 << 400 << true << true << true;
    }
    void diagramm_raender() {
        QFETCH(int, frames);
        QFETCH(int, breite);
        QFETCH(bool, kurve);
        QFETCH(bool, schwelle);
        QFETCH(bool, band);
        // Painted without a widget, from a Diagramm filled by hand, so size and content can be set
        // freely. Without a result `stand` stays null.
        Diagramm d;
        d.farben = diagrammfarben(false);
        d.klein = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
        if (frames > 0) {
            auto m = std::make_shared<rwt::video::Messung>();
            auto aw = std::make_shared<rwt::erkennung::Auswertung>();
            for (int i = 0; i < frames; ++i) {
                // Frame 0 has nothing before it and counts as infinitely different. The others run
                // from 5 to 11, by 5 + i % 7, well above the threshold of 2, so the curve does not
                // lie on the threshold line.
                m->aenderung.push_back(i == 0 ? INFINITY : 5.0 + i % 7);
                m->frame_nr.push_back(i);
                aw->schwelle.push_back(2.0);
            }
            rwt::erkennung::Stelle g;
            // One spot of a single frame in the middle, frame 50 of 100; with two frames it is
            // frame 1, the last.
            g.start = frames / 2;
            g.ende = frames / 2;
            aw->gruppen.push_back(g);
            d.stand = std::make_shared<rwt::analyse::Stand>("x.mp4", "", m, aw);
            d.stellen = d.stand->stellen();
        }
        QImage bild(breite, 150, QImage::Format_RGB32);
        // A fresh QImage holds undefined pixels, which could match a searched colour by chance, so
        // it is filled first.
        bild.fill(Qt::white);
        QPainter maler(&bild);
        male_diagramm(maler, bild.size(), d);
        maler.end();
        const auto hat = [&](const char* farbe) {
            const QRgb gesucht = d.farben.at(farbe).rgb();
            for (int y = 0; y < bild.height(); ++y)
                for (int x = 0; x < bild.width(); ++x)
                    if (bild.pixel(x, y) == gesucht) return true;
            return false;
        };
        QCOMPARE(hat("linie"), kurve);
        QCOMPARE(hat("schwelle"), schwelle);
        QCOMPARE(hat("freeze"), band);
        // Grid lines belong to a result; the labels or the empty text are there in both cases,
        // hence the unconditional check for "text".
        QCOMPARE(hat("gitter"), frames > 0);
        QVERIFY(hat("text"));
    }

    // Jumps and flash frames in the list, the detail text and the chart: each kind in a colour
    // of its own, a jump by the frames it lacks.
    void spruenge_und_flash_frames_in_eigener_farbe() {
        rwt::sprache::setze("de");
        // The result is put together from given findings instead of a decoded video: a repeat at
        // 20–21, a jump of two frames before 80, and foreign pictures at 120–121.
        const rwt::analyse::ErgebnisPtr e = testhilfe::gemessen(
            "/filme/x.mov", 200,
            {testhilfe::stelle(20, 21), testhilfe::sprung(80, 2), testhilfe::blitz(120, 121)});
        Detailbereich details(nullptr, QFont());
        details.zeige("x.mov", e, false);
        auto* liste = details.findChild<QTreeView*>();
        const QAbstractItemModel* funde = liste->model();
        QCOMPARE(spalte(funde, Fundmodell::ART),
                 (QStringList{"Freeze", "Fehlender Frame", "Flash-Frame"}));
        // Three kinds, one number: frames repeated, frames lacking before the jump, and frames of
        // the flash, each 2 here.
        QCOMPARE(spalte(funde, Fundmodell::FRAMES), (QStringList{"2", "2", "2"}));
        // A plain repeat keeps the view's text colour: the role is empty, which farbe alone could
        // not tell from black.
        QVERIFY(!funde->data(funde->index(0, 1), Qt::ForegroundRole).isValid());
        const QColor sprung = farbe(funde, 1, 1), blitz = farbe(funde, 2, 1);
        QVERIFY(sprung.isValid() && blitz.isValid() && sprung != blitz);
        for (const QColor& f : {sprung, blitz})
            QVERIFY(f != QColor("#626c7c"));

        auto* vorschau_text = details.findChild<QLabel*>("vorschau_text");
        liste->setCurrentIndex(funde->index(1, 0));
        QCOMPARE(vorschau_text->text(),
                 QString("Stelle 2: Frame 80\n2 Frames fehlen davor – das Bild springt"));
        liste->setCurrentIndex(funde->index(2, 0));
        QCOMPARE(vorschau_text->text(), QString("Stelle 3: Frame 120 bis 121\ngehört zu keiner "
                                                "der beiden Einstellungen"));

        Diagramm d;
        d.farben = diagrammfarben(false);
        d.klein = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
        d.stand = e->stand();
        d.stellen = d.stand->stellen();
        QImage bild(400, 150, QImage::Format_RGB32);
        bild.fill(Qt::white);
        QPainter maler(&bild);
        male_diagramm(maler, bild.size(), d);
        maler.end();
        std::set<QRgb> farben;
        for (int y = 0; y < bild.height(); ++y)
            for (int x = 0; x < bild.width(); ++x)
                farben.insert(bild.pixel(x, y));
        for (const char* name :
             {"freeze", "freeze_rand", "sprung", "sprung_rand", "blitz", "blitz_rand"})
            QVERIFY2(farben.count(d.farben.at(name).rgb()), name);
        // Fills and edges tell the four kinds apart, in both modes.
        for (bool dunkel : {false, true}) {
            const std::map<std::string, QColor> f = diagrammfarben(dunkel);
            // A set drops equal colours, so four entries mean four different ones; fills and edges
            // are judged apart.
            std::set<QRgb> fuellung, rand;
            for (const std::string art : {"freeze", "standbild", "sprung", "blitz"}) {
                fuellung.insert(f.at(art).rgb());
                rand.insert(f.at(art + "_rand").rgb());
            }
            QCOMPARE(fuellung.size(), 4u);
            QCOMPARE(rand.size(), 4u);
        }
    }

    void diagrammfarben_folgen_dem_dunklen_modus() {
        Aufbau a;
        // On other platforms the answer must be no, whatever the desktop is set to; on macOS it
        // depends on the system and is left open.
        QVERIFY(MAC || !_dunkelmodus(a.wurzel)); // only macOS is asked
        const auto* diagramm = static_cast<const Diagrammfeld*>(a.diagramm());
        QCOMPARE(diagramm->inhalt().farben.at("linie"), QColor("#2463b6"));
        const std::map<std::string, QColor> hell = diagrammfarben(false);
        const std::map<std::string, QColor> dunkel = diagrammfarben(true);
        QCOMPARE(dunkel.at("linie"), QColor("#6aa6ff"));
        QCOMPARE(hell.size(), dunkel.size());
        // Equal sizes plus each light name found in the dark set mean the same names in both, and
        // no colour may be the same in the two modes.
        for (const auto& [name, farbe] : hell)
            QVERIFY2(dunkel.count(name) && dunkel.at(name) != farbe, name.c_str());
    }

    void sprachwahl_speichert_und_sagt_wann_sie_gilt() {
        Aufbau a;
        const QList<QAction*> wahl = a.t<QMenu>("menue_hilfe")->actions().at(2)->menu()->actions();
        QString text;
        bei_dialog([&](QWidget* dialog) { text = static_cast<QMessageBox*>(dialog)->text(); });
        wahl.at(1)->trigger(); // English
        QCOMPARE(text, QString("Die Sprache wechselt beim nächsten Start.\nThe language changes "
                               "the next time you start Ruckelwacht."));
        QCOMPARE(_lies_einstellungen().text("sprache"), std::optional<std::string>("en"));
        // No helper is armed for this choice: a note would be modal and stop the test here.
        wahl.at(0)->trigger(); // the current one: no note
        QCOMPARE(_lies_einstellungen().text("sprache"), std::optional<std::string>("de"));
        QVERIFY(!QApplication::activeModalWidget());

        // Where the environment decides, the note says so instead.
        qputenv("RWT_SPRACHE", "de");
        text.clear();
        bei_dialog([&](QWidget* dialog) { text = static_cast<QMessageBox*>(dialog)->text(); });
        wahl.at(1)->trigger();
        // Removed before the comparisons, because a failed one leaves the function at once.
        qunsetenv("RWT_SPRACHE");
        QCOMPARE(text, QString("Die Sprache legt die Umgebungsvariable RWT_SPRACHE fest (de); die "
                               "Wahl gilt, sobald sie nicht mehr gesetzt ist."));
        QCOMPARE(_lies_einstellungen().text("sprache"), std::optional<std::string>("en"));
    }

    void fehler_im_zeitgeber_zeigt_den_dialog_und_das_fenster_bleibt() {
        Aufbau a;
        // The cast holds because main creates an Anwendung. The main window is made known to it so
        // that the error dialog gets it as its parent.
        static_cast<Anwendung*>(QCoreApplication::instance())->setze_hauptfenster(a.wurzel);
        QString text;
        QWidget* eltern = nullptr;
        bei_dialog([&](QWidget* dialog) {
            text = static_cast<QMessageBox*>(dialog)->text();
            eltern = dialog->parentWidget();
        });
        // The exception leaves a callback run by the event loop, not code called from here, so the
        // test cannot catch it and the application object has to. The callback runs during the
        // wait below.
        QTimer::singleShot(0, a.wurzel, [] { throw std::runtime_error("Probe kaputt"); });
        QTRY_VERIFY(!text.isEmpty());
        const std::string log = (daten / "fehler.log").string();
        QCOMPARE(text, QString::fromStdString("Unerwarteter Fehler: Probe kaputt\n\nEinzelheiten "
                                              "stehen in " +
                                              log +
                                              ". Bitte diese Datei an support@ruckelwacht.de "
                                              "schicken."));
        QCOMPARE(eltern, a.wurzel.data());
        QVERIFY(lies(log).ends_with("\nstd::runtime_error: Probe kaputt\n"));
        // The loop goes on.
        bool weiter = false;
        QTimer::singleShot(0, a.wurzel, [&] { weiter = true; });
        QTRY_VERIFY(weiter);
    }

    void fehler_im_hintergrund_wird_nur_protokolliert() {
        // An exception leaving a thread's function would end the program through std::terminate,
        // so im_hintergrund has to catch it. "Probe" names the work and appears in the log above
        // the exception.
        std::thread arbeit(
            [] { im_hintergrund([] { throw std::logic_error("im Hintergrund"); }, "Probe"); });
        arbeit.join();
        // Gives a dialog that was wrongly posted to the main thread time to open.
        QTest::qWait(50);
        QVERIFY(!QApplication::activeModalWidget());
        const std::string log = lies(daten / "fehler.log");
        QVERIFY2(log.find("  Probe\nstd::logic_error: im Hintergrund\n") != std::string::npos,
                 log.c_str());
    }

    void protokoll_eintraege() {
        // Two entries, without and with a trace: the heading "Verlauf" appears just in the second.
        // A blank line opens each entry, so appended ones stay apart.
        _protokolliere("A", "erste", {});
        _protokolliere("B", "zweite", {"außen", "innen"});
        const QString log = QString::fromStdString(lies(fehlerprotokoll()));
        // Time, platform and toolkit version differ from run to run, so the head line is matched
        // by pattern and used for both entries.
        const QString kopf =
            "=== \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d · Ruckelwacht 1\\.4\\.1 · "
            "[a-z0-9]+ · Qt 6\\.\\d+\\.\\d+\n";
        QVERIFY2(QRegularExpression("^\n" + kopf + "A: erste\n\n" + kopf +
                                    "Verlauf \\(außen zuerst\\):\n  außen\n  innen\nB: zweite\n$")
                     .match(log)
                     .hasMatch(),
                 qPrintable(log));
        QCOMPARE(QString::fromStdString(_befehl_text()), QString(MAC ? "⌘" : "Strg+"));
    }

    // Last: the toolkit's texts stay German for the rest of the run.
    void standarddialoge_sprechen_deutsch() {
        // The translation files are an installation matter: where they are absent the test is
        // skipped instead of failing. Buttons built after loading pick up the German texts.
        if (!_qt_texte_laden()) QSKIP("Die Übersetzungen des Toolkits sind nicht installiert.");
        QDialogButtonBox knoepfe(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
        QCOMPARE(knoepfe.button(QDialogButtonBox::Cancel)->text(), QString("Abbrechen"));
        QCOMPARE(knoepfe.button(QDialogButtonBox::Yes)->text().remove('&'), QString("Ja"));
    }
};

int main(int argc, char** argv) {
    // Must be set before the application object is built, which picks its platform then. A value
    // given from outside wins, so the tests can also be run on a real screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    av_log_set_level(AV_LOG_QUIET); // as the window does: failures reach the user as results
    // The file dialog remembers its folders; in test mode that goes to a test location.
    QStandardPaths::setTestModeEnabled(true);
    // The tests need this class and not a plain QApplication: the error test casts to it and
    // relies on its handling of exceptions.
    Anwendung anwendung(argc, argv);
    FensterTest test;
    // The number of failed tests becomes the exit code, so 0 means that none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "test_oberflaeche.moc"
