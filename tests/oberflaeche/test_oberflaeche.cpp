// The desktop window under the offscreen platform: size rules, menus and key bindings, the
// settings file, dropping files, the error log with its dialog, and the analysis of generated
// clips with its details and change chart.
#include "hilfen/clip.h"
#include "hilfen/szenen.h"
#include "oberflaeche/anwendung.h"
#include "oberflaeche/diagramm.h"
#include "oberflaeche/einstellungen.h"
#include "oberflaeche/fenster.h"
#include "oberflaeche/plattform.h"
#include "oberflaeche/protokoll.h"
#include "oberflaeche/start.h"
#include "rwt/behebung/behebung.h"
#include "rwt/sprache/sprache.h"

#include <nlohmann/json.hpp>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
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
#include <QShortcut>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

using namespace rwt::oberflaeche;
namespace fs = std::filesystem;

namespace {

// A window on its own main window; the widgets go before the fields that point into them.
struct Aufbau {
    QPointer<QMainWindow> wurzel = new QMainWindow;
    std::unique_ptr<Fenster> fenster;
    explicit Aufbau(bool dnd = true) {
        fenster = std::make_unique<Fenster>(wurzel, std::vector<std::string>{}, dnd);
    }
    ~Aufbau() { delete wurzel.data(); }
};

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

QMenu* menue(const QMainWindow* wurzel, const QString& titel) {
    for (QAction* a : wurzel->menuBar()->actions())
        if (a->text() == titel) return a->menu();
    return nullptr;
}

// Once a modal window is open, hands it to `pruefen` and closes it.
void bei_dialog(std::function<void(QWidget*)> pruefen) {
    auto* zeitgeber = new QTimer;
    zeitgeber->setInterval(20);
    QObject::connect(zeitgeber, &QTimer::timeout, [zeitgeber, pruefen] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        zeitgeber->stop();
        zeitgeber->deleteLater();
        pruefen(dialog);
        dialog->close();
    });
    zeitgeber->start();
}

void ablegen(QWidget* ziel, const QList<QUrl>& adressen, bool* angenommen) {
    QMimeData daten;
    daten.setUrls(adressen);
    const QPoint punkt = ziel->rect().center();
    QDragEnterEvent hinein(punkt, Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ziel, &hinein);
    QDropEvent ab(punkt, Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ziel, &ab);
    *angenommen = hinein.isAccepted() && ab.isAccepted();
}

QStringList namen(const QTreeWidget* liste) {
    QStringList texte;
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        texte << liste->topLevelItem(i)->text(0);
    return texte;
}

// A camera pan of `frames` frames (ffv1, bit-exact) in which the frames at `wiederholt` repeat
// the picture before them, and the frames from `halt` on hold one picture for `halt_frames`.
void kamerafahrt(const fs::path& pfad, int frames, std::vector<int> wiederholt, int halt = -1,
                 int halt_frames = 0) {
    fs::create_directories(pfad.parent_path());
    std::vector<int> quelle;
    int bild = 0;
    for (int i = 0; i < frames; ++i) {
        const bool gehalten = halt >= 0 && i >= halt && i < halt + halt_frames;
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

QStringList zeile(const QTreeWidgetItem* eintrag) {
    QStringList texte;
    for (int i = 0; i < eintrag->columnCount(); ++i)
        texte << eintrag->text(i);
    return texte;
}

// Waits until no analysis runs and every message has been handled.
bool ruhig(Fenster& f, int ms = 60000) {
    QElapsedTimer uhr;
    uhr.start();
    while (uhr.elapsed() < ms) {
        QTest::qWait(20);
        if (!f.arbeiter && f.meldungen.leer()) return true;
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
        auto* typen = dialog->findChild<QComboBox*>("fileTypeCombo");
        for (int i = 0; i < typ; ++i)
            QTest::keyClick(typen, Qt::Key_Down);
        QCOMPARE(typen->currentIndex(), typ);
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(name);
        QMetaObject::invokeMethod(dialog, "accept"); // the save button
    });
}

// The analysed window of the file with two repeats and a hold (a still), with stills shown.
struct MitStellen {
    QTemporaryDir videos;
    fs::path ort = videos.path().toStdString();
    Aufbau a;
    Fenster& f = *a.fenster;
    std::vector<std::string> geoeffnet; // what went to the browser
    MitStellen() {
        kamerafahrt(ort / "a_stellen.mkv", 100, {40, 70}, 80, 15);
        f.browser = [this](const std::string& pfad) { geoeffnet.push_back(pfad); };
        f.standbilder->setChecked(true);
        f.fuege_hinzu({(ort / "a_stellen.mkv").string()});
    }
};

QPoint punkt_bei(const Fenster& f, double position, std::int64_t n) {
    const DiagrammMasse m = _diagramm_masse(f.diagramm->size());
    return {static_cast<int>(std::lround(diagramm_x(m, position, n))), m.hoehe / 2};
}

} // namespace

class FensterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> ordner;
    fs::path daten;

private slots:
    void init() {
        ordner = std::make_unique<QTemporaryDir>();
        daten = fs::path(ordner->path().toStdString()) / "daten";
        qputenv("RWT_DATENORDNER", QByteArray::fromStdString(daten.string()));
        rwt::sprache::setze("de");
    }

    void fenstergroesse_data() {
        QTest::addColumn<QString>("wunsch");
        QTest::addColumn<QSize>("bildschirm");
        QTest::addColumn<QString>("ergebnis");
        const QSize gross(1920, 1080);
        QTest::newRow("saved size kept") << "1180x820+5+5" << gross << "1180x820";
        QTest::newRow("too small") << "800x500+10+10" << gross << "900x620";
        QTest::newRow("larger than screen") << "3000x2000" << gross << "1880x1000";
        QTest::newRow("not a size") << "gross" << gross << "1180x820";
        QTest::newRow("one number") << "1200x" << gross << "1180x820";
        QTest::newRow("three numbers") << "1x2x3" << gross << "1180x820";
        QTest::newRow("sign") << "-1000x700" << gross << "1180x820";
        QTest::newRow("not a size, small screen") << "" << QSize(1100, 800) << "1060x720";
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
        QCOMPARE(QString::fromStdString(lies(daten / "einstellungen.json")),
                 QString("{\n  \"sprache\": \"en\",\n  \"ordner\": \"/Videos/Überspielung\",\n"
                         "  \"standbilder_zeigen\": true\n}"));
        QVERIFY(_lies_einstellungen() == g);
    }

    void kaputte_einstellungen_data() {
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
        QCOMPARE(a.fenster->stufe->currentText(), QString("Hoch – auch fragliche Stellen"));
        QVERIFY(a.fenster->standbilder->isChecked());
        QCOMPARE(a.fenster->einstellungen().empfindlichkeit, std::string("hoch"));
        a.fenster->stufe->setCurrentIndex(0);
        const QString groesse = QString::fromStdString(a.fenster->_fenstergroesse("1180x820"));
        a.wurzel->close(); // the window manager's close request
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(a.wurzel.isNull());
        QVERIFY(a.fenster->beendet);
        const QString text = QString::fromStdString(lies(daten / "einstellungen.json"));
        QVERIFY2(QRegularExpression("^\\{\n  \"sprache\": \"de\",\n  \"empfindlichkeit\": "
                                    "\"gering\",\n  \"standbilder_zeigen\": true,\n  \"fenster\": "
                                    "\"" +
                                    groesse + "\\+-?\\d+\\+-?\\d+\"\n\\}$")
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
    }

    void englische_stufen_finden_ihren_schluessel() {
        rwt::sprache::setze("en");
        schreibe(daten / "einstellungen.json", R"({"empfindlichkeit": "gering"})");
        Aufbau a;
        QCOMPARE(a.fenster->stufe->currentText(), QString("Low – clear cases only"));
        QCOMPARE(a.fenster->stufe->itemText(2), QString("High – including doubtful spots"));
        a.fenster->stufe->setCurrentIndex(2);
        QCOMPARE(a.fenster->einstellungen().empfindlichkeit, std::string("hoch"));
        QCOMPARE(a.fenster->status->text(), QString("Ready."));
    }

    void menues_und_tastenkuerzel_data() {
        QTest::addColumn<QString>("sprache");
        QTest::addColumn<QStringList>("datei");
        QTest::addColumn<QStringList>("hilfe");
        QTest::newRow("de")
            << "de"
            << QStringList{"Datei",
                           "Dateien hinzufügen …\tStrg+O",
                           "Ordner hinzufügen …",
                           "-",
                           "Bericht speichern …\tStrg+S",
                           "Marker exportieren …",
                           "-",
                           "Beenden"}
            << QStringList{"Hilfe",
                           "Gewählte Stelle beheben (Premiere Pro / After Effects) …\tStrg+B",
                           "-",
                           "Sprache (Language)>",
                           "-",
                           "Info und Copyright",
                           "Lizenzvereinbarung und Lizenzen"};
        QTest::newRow("en") << "en"
                            << QStringList{"File",
                                           "Add files …\tCtrl+O",
                                           "Add folder …",
                                           "-",
                                           "Save report …\tCtrl+S",
                                           "Export markers …",
                                           "-",
                                           "Exit"}
                            << QStringList{
                                   "Help",
                                   "Fix selected spot (Premiere Pro / After Effects) …\tCtrl+B",
                                   "-",
                                   "Language (Sprache)>",
                                   "-",
                                   "About and copyright",
                                   "License Agreement and Licenses"};
    }
    void menues_und_tastenkuerzel() {
        QFETCH(QString, sprache);
        QFETCH(QStringList, datei);
        QFETCH(QStringList, hilfe);
        rwt::sprache::setze(sprache.toStdString());
        Aufbau a;
        QMenu* dateimenue = menue(a.wurzel, datei.takeFirst());
        QMenu* hilfemenue = menue(a.wurzel, hilfe.takeFirst());
        QVERIFY(dateimenue && hilfemenue);
        QCOMPARE(eintraege(dateimenue), datei);
        QCOMPARE(eintraege(hilfemenue), hilfe);
        QVERIFY(!dateimenue->isTearOffEnabled() && !hilfemenue->isTearOffEnabled());

        const QMenu* sprachen = hilfemenue->actions().at(2)->menu();
        QCOMPARE(eintraege(sprachen), (QStringList{"Deutsch", "English"}));
        QCOMPARE(a.fenster->sprache_wahl->checkedAction()->text(),
                 sprache == "de" ? QString("Deutsch") : QString("English"));

        // Each letter is bound with and without Shift, for every window of the program.
        QStringList gebunden;
        for (const QShortcut* kurz : a.wurzel->findChildren<QShortcut*>()) {
            QCOMPARE(kurz->context(), Qt::ApplicationShortcut);
            gebunden << kurz->key().toString(QKeySequence::PortableText);
        }
        gebunden.sort();
        QCOMPARE(gebunden, (QStringList{"Ctrl+B", "Ctrl+O", "Ctrl+S", "Ctrl+Shift+B",
                                        "Ctrl+Shift+O", "Ctrl+Shift+S"}));
    }

    void befehl_mit_umschalttaste_oeffnet_die_dateiauswahl() {
        Aufbau a;
        a.wurzel->show();
        a.wurzel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(a.wurzel));
        QString titel;
        bei_dialog([&](QWidget* dialog) { titel = dialog->windowTitle(); });
        QTest::keyClick(a.wurzel, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(titel, QString("Videodateien wählen"));
    }

    void aufbau_im_leerzustand_data() {
        QTest::addColumn<bool>("dnd");
        QTest::addColumn<QString>("hinweis");
        QTest::newRow("with drop")
            << true << "Videodateien hierher ziehen\noder über „Dateien hinzufügen …“ auswählen.";
        QTest::newRow("without drop")
            << false << "Videodateien hinzufügen\noder über „Dateien hinzufügen …“ auswählen.";
    }
    void aufbau_im_leerzustand() {
        QFETCH(bool, dnd);
        QFETCH(QString, hinweis);
        Aufbau a(dnd);
        Fenster& f = *a.fenster;
        a.wurzel->show();
        QVERIFY(QTest::qWaitForWindowExposed(a.wurzel));
        QCOMPARE(f.leer_hinweis->text(), hinweis);
        QVERIFY(f.leer_hinweis->isVisible());
        // Centred in the file pane, at 55 % of its height.
        const QWidget* bereich = f.leer_hinweis->parentWidget();
        const QRect h = f.leer_hinweis->geometry();
        QVERIFY(qAbs(h.center().x() - bereich->width() / 2) <= 1);
        QVERIFY(qAbs(h.center().y() - bereich->height() * 55 / 100) <= 1);
        QCOMPARE(f.dateiliste->viewport()->acceptDrops(), dnd);

        QCOMPARE(f.dateiliste->headerItem()->text(3), QString("Ergebnis"));
        QCOMPARE(f.fundliste->columnCount(), 7);
        QVERIFY(!f.knopf_beheben->isEnabled());
        for (QPushButton* k : {f.knopf_start, f.knopf_bericht, f.knopf_entfernen, f.knopf_leeren})
            QVERIFY2(!k->isEnabled(), qPrintable(k->text()));
        QCOMPARE(f.knopf_start->text(), QString("Analysieren"));
        QCOMPARE(f.status->text(), QString("Bereit."));
        QCOMPARE(f.fortschritt->maximum(), 1000);
        QCOMPARE(f.vorschau->pixmap().size(), QSize(VORSCHAU_BREITE, VORSCHAU_HOEHE));
        // The growing columns take the extra width; the others keep theirs. A narrow window
        // takes the shortfall from the growing columns, so that every column stays in view.
        const auto breiten = [&] {
            QCoreApplication::processEvents();
            QList<int> b;
            for (int i = 0; i < 4; ++i)
                b << f.dateiliste->columnWidth(i);
            return b;
        };
        a.wurzel->resize(1500, 900);
        QList<int> b = breiten();
        QCOMPARE(b[1], 100);
        QCOMPARE(b[2], 230);
        QVERIFY(qAbs(b[0] + b[1] + b[2] + b[3] - f.dateiliste->viewport()->width()) <= 1);
        QVERIFY(b[0] > 330 && b[3] > 300);
        a.wurzel->resize(BREITE_MIN, HOEHE_MIN);
        b = breiten();
        QCOMPARE(b[1], 100);
        QVERIFY(b[0] + b[1] + b[2] + b[3] <= f.dateiliste->viewport()->width());
        QVERIFY(b[0] >= 60 && b[3] >= 60);
        int spot_summe = 0;
        for (int i = 0; i < f.fundliste->columnCount(); ++i)
            spot_summe += f.fundliste->columnWidth(i);
        QVERIFY(spot_summe <= f.fundliste->viewport()->width());
    }

    void abgelegter_ordner_wird_hinzugefuegt() {
        QTemporaryDir videos;
        const fs::path wurzelordner = videos.path().toStdString();
        schreibe(wurzelordner / "Dreh" / "b.mov", "x");
        schreibe(wurzelordner / "Dreh" / "a.mp4", "x");
        schreibe(wurzelordner / "Dreh" / ".versteckt.mp4", "x");
        schreibe(wurzelordner / "Dreh" / "notiz.txt", "x");
        Aufbau a;
        Fenster& f = *a.fenster;
        const QUrl dreh =
            QUrl::fromLocalFile(QString::fromStdString((wurzelordner / "Dreh").string()));
        bool angenommen = false;
        ablegen(f.dateiliste->viewport(), {dreh}, &angenommen);
        QVERIFY(angenommen);
        QCOMPARE(namen(f.dateiliste), (QStringList{"a.mp4", "b.mov"}));
        QCOMPARE(f.dateiliste->topLevelItem(0)->text(3), QString("wartet …"));
        QVERIFY(f.dateiliste->topLevelItem(0)->isSelected());
        QVERIFY(f.leer_hinweis->isHidden());
        QVERIFY(f.knopf_leeren->isEnabled() && f.knopf_start->isEnabled());
        QCOMPARE(f.pfade.size(), std::size_t{2});

        // The same folder again, and a missing path dropped onto the hint.
        ablegen(f.dateiliste->viewport(), {dreh}, &angenommen);
        QCOMPARE(f.status->text(), QString("Keine neuen Videodateien gefunden."));
        const std::string fehlt = (wurzelordner / "fehlt.mp4").string();
        ablegen(f.leer_hinweis, {QUrl::fromLocalFile(QString::fromStdString(fehlt))}, &angenommen);
        QVERIFY(angenommen);
        QCOMPARE(f.status->text(), QString::fromStdString("Nicht gefunden: " + fehlt));
        QCOMPARE(f.dateiliste->topLevelItemCount(), 2);
    }

    void starte_fuegt_die_pfade_hinzu_und_speichert_beim_schliessen() {
        QTemporaryDir videos;
        const fs::path dreh = fs::path(videos.path().toStdString()) / "Dreh";
        schreibe(dreh / "a.mp4", "x");
        int zeilen = -1;
        auto* zeitgeber = new QTimer;
        zeitgeber->setInterval(20);
        QObject::connect(zeitgeber, &QTimer::timeout, [&zeilen, zeitgeber] {
            for (QWidget* fenster : QApplication::topLevelWidgets()) {
                auto* haupt = qobject_cast<QMainWindow*>(fenster);
                const auto* liste = haupt ? haupt->findChild<QTreeWidget*>("dateiliste") : nullptr;
                if (!liste || liste->topLevelItemCount() == 0) continue;
                zeilen = liste->topLevelItemCount();
                zeitgeber->stop();
                zeitgeber->deleteLater();
                haupt->close();
            }
        });
        zeitgeber->start();
        starte({dreh.string()});
        QCOMPARE(zeilen, 1);
        QVERIFY(_lies_einstellungen().text("fenster").has_value());
        QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
                !qobject_cast<QMainWindow*>(QApplication::topLevelWidgets().first()));
    }

    void zusammenfassung_zaehlt_nicht_lesbare() {
        Aufbau a;
        a.fenster->ergebnisse[7] =
            std::make_shared<rwt::analyse::DateiErgebnis>("kaputt.mp4", nullptr, "Datei ist leer");
        a.fenster->einstellungen_geaendert();
        QCOMPARE(a.fenster->status->text(),
                 QString("1 Datei analysiert · 0 mit Freeze Frames · 1 nicht lesbar"));
    }

    void dateien_und_ordner_werden_analysiert_mit_details_und_diagramm() {
        QTemporaryDir videos;
        const fs::path ort = videos.path().toStdString();
        kamerafahrt(ort / "Dreh" / "a_stellen.mkv", 100, {40, 70}, 80, 15);
        kamerafahrt(ort / "Dreh" / "b_sauber.mkv", 50, {});
        kamerafahrt(ort / "einzeln.mkv", 50, {});
        Aufbau a;
        Fenster& f = *a.fenster;
        a.wurzel->resize(1300, 900);
        a.wurzel->show();
        QVERIFY(QTest::qWaitForWindowExposed(a.wurzel));
        f.fuege_hinzu({(ort / "einzeln.mkv").string()});
        f.fuege_hinzu({(ort / "Dreh").string()});
        QCOMPARE(namen(f.dateiliste),
                 (QStringList{"einzeln.mkv", "a_stellen.mkv", "b_sauber.mkv"}));
        QVERIFY(f.arbeiter.has_value());
        QCOMPARE(f.knopf_start->text(), QString("Abbrechen"));
        QVERIFY(ruhig(f));
        QCOMPARE(f.status->text(), QString("3 Dateien analysiert · 1 mit Freeze Frames"));
        QCOMPARE(f.knopf_start->text(), QString("Analysieren"));
        QVERIFY(!f.knopf_start->isEnabled() && f.knopf_bericht->isEnabled());
        const QStringList a_zeile = zeile(f.dateiliste->topLevelItem(1));
        QCOMPARE(a_zeile.mid(0, 2), (QStringList{"a_stellen.mkv", "00:00:04:00"}));
        QCOMPARE(a_zeile[3], QString("2 Stellen, 2 wiederholte Frames"));
        QCOMPARE(f.dateiliste->topLevelItem(1)->foreground(3).color(), QColor("#d93b30"));
        QCOMPARE(f.dateiliste->topLevelItem(2)->foreground(3).color(), QColor("#1f8a4c"));

        // The same file under another way of writing its path adds nothing.
        f.fuege_hinzu({(ort / "Dreh" / "." / "a_stellen.mkv").string()});
        QCOMPARE(f.status->text(), QString("Keine neuen Videodateien gefunden."));
        QCOMPARE(f.dateiliste->topLevelItemCount(), 3);

        // Details of the file with spots: the first spot is selected and its preview arrives.
        f.dateiliste->clearSelection();
        f.dateiliste->topLevelItem(1)->setSelected(true);
        QCOMPARE(f.titel->text(), QString("a_stellen.mkv  –  2 Stellen, 2 wiederholte Frames"));
        QVERIFY2(f.hinweise->text().startsWith("Kein Timecode in der Datei – gezählt ab "
                                               "00:00:00:00"),
                 qPrintable(f.hinweise->text()));
        QCOMPARE(f.fundliste->topLevelItemCount(), 2);
        QCOMPARE(zeile(f.fundliste->topLevelItem(0)).mid(0, 5),
                 (QStringList{"1", zeile(f.fundliste->topLevelItem(0))[1], "00:00:01:14",
                              "00:00:01:15", "2"}));
        QVERIFY(zeile(f.fundliste->topLevelItem(0))[6].endsWith(" ="));
        QCOMPARE(f.fundliste->topLevelItem(1)->text(2), QString("00:00:02:19"));
        QVERIFY(f.fundliste->topLevelItem(0)->isSelected());
        QCOMPARE(f.vorschau_text->text(), QString("Stelle 1: Frame 39 bis 40\nbit-identisch"));
        QVERIFY2(f.ursache_text->text().startsWith("Ursache (vermutlich): "),
                 qPrintable(f.ursache_text->text()));
        QVERIFY(f.knopf_beheben->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(f.bilder.count("vorschau") == 1, 20000);
        QVERIFY(f.vorschau->text().isEmpty());
        QCOMPARE(f.vorschau->pixmap().cacheKey(), f.bilder.at("vorschau").cacheKey());

        // Stills shown: the held picture joins the list in grey, numbered by its start.
        f.standbilder->setChecked(true);
        QCOMPARE(f.fundliste->topLevelItemCount(), 3);
        QCOMPARE(f.fundliste->topLevelItem(2)->foreground(1).color(), QColor("#8a94a3"));
        QCOMPARE(f.fundliste->topLevelItem(2)->text(2), QString("00:00:03:05"));
        f.standbilder->setChecked(false);

        // The chart: the read-out under the pointer, and a click selects the nearest spot.
        QTest::mouseMove(f.diagramm, punkt_bei(f, 0, 100));
        QCOMPARE(f.frame_info->text(), QString("Frame 0 · 00:00:00:00 · Änderung –"));
        QTest::mouseMove(f.diagramm, punkt_bei(f, 70, 100));
        QVERIFY(f.frame_info->text().startsWith("Frame 70 · 00:00:02:20 · Änderung "));
        QTest::mouseClick(f.diagramm, Qt::LeftButton, {}, punkt_bei(f, 62, 100));
        QVERIFY(f.fundliste->topLevelItem(1)->isSelected());
        QCOMPARE(f.vorschau_text->text().section('\n', 0, 0), QString("Stelle 2: Frame 69 bis 70"));
        QTest::mouseClick(f.diagramm, Qt::LeftButton, {}, punkt_bei(f, 54, 100)); // equal: first
        QVERIFY(f.fundliste->topLevelItem(0)->isSelected());
        const QImage bild = f.diagramm->grab().toImage();
        QCOMPARE(bild.pixelColor(punkt_bei(f, 39.5, 100).x(), DiagrammMasse{}.oben + 1),
                 QColor("#f5cdc9"));

        // Two files selected: no details, and the chart's empty text.
        f.dateiliste->topLevelItem(2)->setSelected(true);
        QVERIFY(f.titel->text().isEmpty() && f.hinweise->text().isEmpty());
        QCOMPARE(f.fundliste->topLevelItemCount(), 0);
        QVERIFY(!f.knopf_beheben->isEnabled());

        // A clean file says so in the preview area.
        f.dateiliste->clearSelection();
        f.dateiliste->topLevelItem(2)->setSelected(true);
        QCOMPARE(f.vorschau->text(), QString("Keine Freeze Frames gefunden."));
    }

    void abbruch_beim_dritten_von_fuenf() {
        QTemporaryDir videos;
        const fs::path ort = videos.path().toStdString();
        std::vector<std::string> pfade;
        for (const char* name : {"1.mkv", "2.mkv", "3.mkv", "4.mkv", "5.mkv"}) {
            if (std::string(name) == "3.mkv")
                testhilfe::schreibe_clip((ort / name).string(), {}, 20000,
                                         testhilfe::male_bewegung);
            else
                kamerafahrt(ort / name, 30, {});
            pfade.push_back((ort / name).string());
        }
        Aufbau a;
        Fenster& f = *a.fenster;
        f.fuege_hinzu(pfade);
        QTRY_VERIFY_WITH_TIMEOUT(
            f.dateiliste->topLevelItem(2)->text(3).startsWith("wird analysiert …"), 30000);
        QVERIFY(f.dateiliste->topLevelItem(2)->foreground(3).color() == QColor("#2f6fc9"));
        f.knopf_start->click();
        QCOMPARE(f.status->text(), QString("Wird abgebrochen …"));
        QCOMPARE(f.dateiliste->topLevelItem(3)->text(3), QString("nicht analysiert"));
        QCOMPARE(f.dateiliste->topLevelItem(4)->text(3), QString("nicht analysiert"));
        QVERIFY(ruhig(f, 10000));
        QCOMPARE(f.dateiliste->topLevelItem(2)->text(3), QString("abgebrochen"));
        QCOMPARE(f.status->text(),
                 QString("Abgebrochen. 2 Dateien analysiert · 0 mit Freeze Frames"));
        QCOMPARE(f.fortschritt->value(), 0);
        QCOMPARE(f.ergebnisse.size(), std::size_t{2});

        // "Analysieren" queues exactly the rows without a result; the short ones finish.
        QVERIFY(f.knopf_start->isEnabled());
        const auto erstes =
            f.ergebnisse.at(f.dateiliste->topLevelItem(0)->data(0, Qt::UserRole).toLongLong());
        f.knopf_start->click();
        QCOMPARE(f.dateiliste->topLevelItem(2)->text(3), QString("wartet …"));
        QCOMPARE(f.dateiliste->topLevelItem(0)->text(3), zeile(f.dateiliste->topLevelItem(0))[3]);
        QVERIFY(ruhig(f));
        QCOMPARE(f.ergebnisse.size(), std::size_t{5});
        QCOMPARE(f.ergebnisse.begin()->second, erstes); // not analysed again
        QVERIFY(!f.knopf_start->isEnabled());

        // Quitting while the long file runs again: the analysis has stopped when it returns.
        f.dateiliste->clearSelection();
        f.dateiliste->topLevelItem(2)->setSelected(true);
        f._erneut();
        QCOMPARE(f.titel->text(), QString("3.mkv"));
        QCOMPARE(f.hinweise->text(), QString("Noch nicht analysiert."));
        QTRY_VERIFY_WITH_TIMEOUT(
            f.dateiliste->topLevelItem(2)->text(3).startsWith("wird analysiert …"), 30000);
        f.beenden();
        QVERIFY(f._geteilt->warte_auf_arbeit(std::chrono::milliseconds(0)));
    }

    void geaenderte_datei_wird_neu_analysiert() {
        QTemporaryDir videos;
        const fs::path datei = fs::path(videos.path().toStdString()) / "a.mkv";
        kamerafahrt(datei, 30, {});
        Aufbau a;
        Fenster& f = *a.fenster;
        f.fuege_hinzu({datei.string()});
        QVERIFY(ruhig(f));
        QCOMPARE(f.dateiliste->topLevelItem(0)->text(1), QString("00:00:01:05"));
        f.fuege_hinzu({datei.string()});
        QCOMPARE(f.status->text(), QString("Keine neuen Videodateien gefunden."));
        QVERIFY(!f.arbeiter);

        kamerafahrt(datei, 50, {}); // written anew: another size
        f.fuege_hinzu({datei.string()});
        QVERIFY(f.arbeiter.has_value());
        QCOMPARE(f.dateiliste->topLevelItem(0)->text(3), QString("wartet …"));
        QCOMPARE(f.hinweise->text(), QString("Noch nicht analysiert."));
        QVERIFY(ruhig(f));
        QCOMPARE(f.dateiliste->topLevelItemCount(), 1);
        QCOMPARE(f.dateiliste->topLevelItem(0)->text(1), QString("00:00:02:00"));
        QCOMPARE(f.status->text(), QString("1 Datei analysiert · 0 mit Freeze Frames"));
    }

    void empfindlichkeit_wertet_neu_aus_ohne_zu_dekodieren() {
        QTemporaryDir videos;
        const fs::path ort = videos.path().toStdString();
        kamerafahrt(ort / "a.mkv", 100, {40, 70});
        kamerafahrt(ort / "b.mkv", 40, {});
        Aufbau a;
        Fenster& f = *a.fenster;
        f.fuege_hinzu({ort.string()});
        QVERIFY(ruhig(f));
        std::map<ZeilenId, rwt::analyse::StandPtr> vorher;
        for (const auto& [z, e] : f.ergebnisse)
            vorher[z] = e->stand();
        // Gone from disk: a new evaluation must not need the files.
        fs::remove_all(ort);
        f.stufe->setCurrentIndex(2);
        QCOMPARE(f.ergebnisse.size(), std::size_t{2});
        for (const auto& [z, e] : f.ergebnisse) {
            const rwt::analyse::StandPtr jetzt = e->stand();
            QVERIFY(jetzt != vorher.at(z));
            QVERIFY(jetzt->messung() == vorher.at(z)->messung());
            QVERIFY(jetzt->fehler().empty());
        }
        QCOMPARE(f.status->text(), QString("2 Dateien analysiert · 1 mit Freeze Frames"));
        QCOMPARE(f.fundliste->topLevelItemCount(), 2); // the selected first file, rebuilt
        QCOMPARE(f.vorschau_text->text().section('\n', 0, 0), QString("Stelle 1: Frame 39 bis 40"));

        // Progress shares: none known, beyond the estimate, and an exact half to the even one.
        const ZeilenId erste = f.dateiliste->topLevelItem(0)->data(0, Qt::UserRole).toLongLong();
        const struct {
            std::int64_t position, gesamt;
            int balken;
            const char* text;
        } anteile[] = {{5, 0, 0, "0%"}, {12, 10, 1000, "100%"}, {1, 8, 125, "12%"}};
        for (const auto& fall : anteile) {
            f._meldung(meldung::Fortschritt{erste, fall.position, fall.gesamt});
            QCOMPARE(f.fortschritt->value(), fall.balken);
            QCOMPARE(f.dateiliste->topLevelItem(0)->text(3),
                     QString("wird analysiert … ") + fall.text);
        }

        // The context menu selects the row under the pointer alone and offers its commands.
        f.dateiliste->clearSelection();
        f.dateiliste->topLevelItem(1)->setSelected(true);
        QStringList angeboten;
        auto* zeitgeber = new QTimer;
        zeitgeber->setInterval(20);
        QObject::connect(zeitgeber, &QTimer::timeout, [&angeboten, zeitgeber] {
            auto* menue = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menue) return;
            zeitgeber->stop();
            zeitgeber->deleteLater();
            angeboten = eintraege(menue);
            menue->close();
        });
        zeitgeber->start();
        f._kontextmenue(f.dateiliste->visualItemRect(f.dateiliste->topLevelItem(0)).center());
        QCOMPARE(angeboten, (QStringList{"Im Explorer zeigen", "Erneut analysieren", "-",
                                         "Aus der Liste entfernen"}));
        QCOMPARE(f.dateiliste->selectedItems().size(), 1);
        QVERIFY(f.dateiliste->topLevelItem(0)->isSelected());
        f._kontextmenue(QPoint(5, f.dateiliste->viewport()->height() - 3)); // no row: nothing

        // Removing and clearing.
        f.dateiliste->topLevelItem(0)->setSelected(true);
        QTest::keyClick(f.dateiliste, Qt::Key_Delete);
        QCOMPARE(namen(f.dateiliste), QStringList{"b.mkv"});
        QCOMPARE(f.pfade.size(), std::size_t{1});
        QCOMPARE(f.ergebnisse.size(), std::size_t{1});
        f.knopf_leeren->click();
        QCOMPARE(f.dateiliste->topLevelItemCount(), 0);
        QVERIFY(f.leer_hinweis->isVisibleTo(a.wurzel));
        QVERIFY(!f.knopf_leeren->isEnabled() && !f.knopf_bericht->isEnabled());
    }

    void berichte_ueber_den_dialog() {
        MitStellen m;
        Fenster& f = m.f;
        // Nothing analysed yet: no dialog (a modal one would not return before it is closed).
        QVERIFY(f.ergebnisse.empty());
        f.bericht_speichern();
        QVERIFY(ruhig(f));
        QCOMPARE(f.ergebnisse.size(), std::size_t{1});
        const QString ort = QString::fromStdString(m.ort.string());

        // The button opens the dialog: its title, types and suggested name; cancelling writes
        // nothing and keeps the report folder.
        QStringList typen;
        QString vorschlag;
        bei_dialog([&](QWidget* w) {
            auto* dialog = static_cast<QFileDialog*>(w);
            QCOMPARE(dialog->windowTitle(), QString("Bericht speichern"));
            typen = dialog->nameFilters();
            // No report folder yet: the Desktop folder, or home where there is none.
            const QString desktop = QDir::homePath() + "/Desktop";
            QCOMPARE(dialog->directory().absolutePath(),
                     QDir(desktop).exists() ? desktop : QDir::homePath());
            vorschlag = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        });
        f.knopf_bericht->click();
        QCOMPARE(typen, (QStringList{"HTML-Bericht mit Vorschaubildern (*.html)",
                                     "CSV-Tabelle für Excel (*.csv)", "JSON (*.json)"}));
        QVERIFY2(QRegularExpression("^FreezeFrames_\\d{4}-\\d\\d-\\d\\d_\\d{4}\\.html$")
                     .match(vorschlag)
                     .hasMatch(),
                 qPrintable(vorschlag));
        QVERIFY(!f.gespeichert.text("bericht_ordner"));

        // Without an extension the chosen type's one is appended; CSV and JSON at once.
        const struct {
            const char* name;
            int typ;
            const char* datei;
        } sofort[] = {{"bericht", 1, "bericht.csv"}, {"daten", 2, "daten.json"}};
        for (const auto& fall : sofort) {
            speichern_als(ort + "/" + fall.name, fall.typ);
            f.bericht_speichern();
            QCOMPARE(f.status->text(), QString("Bericht gespeichert: ") + fall.datei);
            QVERIFY(fs::exists(m.ort / fall.datei));
        }
        QVERIFY(lies(m.ort / "bericht.csv").starts_with("\xEF\xBB\xBF"));
        QVERIFY(!nlohmann::json::parse(lies(m.ort / "daten.json"), nullptr, false).is_discarded());
        QCOMPARE(f.gespeichert.text("bericht_ordner"), std::optional(m.ort.string()));
        QVERIFY(m.geoeffnet.empty());

        // Markers go through the same dialog, with their own types: EDL by the keyboard, and a
        // name without extension gets ".edl".
        QStringList markertypen;
        speichern_als(ort + "/marken", 2, [&](QFileDialog* dialog) {
            markertypen = dialog->nameFilters();
            QCOMPARE(dialog->directory().absolutePath(), ort);
        });
        f.marker_exportieren();
        QCOMPARE(markertypen.size(), 4);
        QCOMPARE(markertypen[2], QString("EDL mit Markern für DaVinci Resolve (*.edl)"));
        QCOMPARE(f.status->text(), QString("Marker gespeichert: marken.edl"));
        QVERIFY(lies(m.ort / "marken.edl").starts_with("TITLE:"));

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
            f.bericht_speichern();
            QCOMPARE(f.status->text(), QString("Vorschaubilder für den Bericht werden geladen …"));
            QTRY_COMPARE_WITH_TIMEOUT(f.status->text(),
                                      QString("Bericht gespeichert: ") + fall.datei, 20000);
            const std::string html = lies(m.ort / fall.datei);
            QVERIFY(html.starts_with("<!DOCTYPE html>"));
            QVERIFY(html.find("data:image/png;base64,") != std::string::npos);
            QCOMPARE(m.geoeffnet.size(), std::size_t{fall.oeffnen ? 1u : 0u});
            if (fall.oeffnen) QCOMPARE(m.geoeffnet.front(), (m.ort / fall.datei).string());
        }
    }

    void bericht_der_nicht_geschrieben_werden_kann() {
        Aufbau a;
        a.fenster->_status("vorher");
        QString titel, text;
        bei_dialog([&](QWidget* dialog) {
            titel = dialog->windowTitle();
            text = static_cast<QMessageBox*>(dialog)->text();
        });
        const std::string pfad = (daten / "fehlt" / "x.csv").string();
        a.fenster->_bericht_schreiben(pfad, {}, {});
        QCOMPARE(titel, QString("Ruckelwacht"));
        QCOMPARE(text, QString::fromStdString("Der Bericht konnte nicht gespeichert werden:\n"
                                              "No such file or directory: " +
                                              pfad));
        QVERIFY(a.fenster->status->text().isEmpty());
    }

    void beenden_waehrend_die_bilder_laden_schreibt_keinen_bericht() {
        MitStellen m;
        QVERIFY(ruhig(m.f));
        speichern_als(QString::fromStdString((m.ort / "nie.html").string()), 0);
        m.f.bericht_speichern();
        m.f.beenden();
        // The report thread ends and hands its report over; nobody writes it any more.
        QTRY_VERIFY_WITH_TIMEOUT(!m.f.meldungen.leer(), 20000);
        QTest::qWait(200);
        QVERIFY(!fs::exists(m.ort / "nie.html"));
        QVERIFY(!m.f.meldungen.leer());
    }

    void behebungsfenster_fuer_stelle_und_standbild() {
        MitStellen m;
        Fenster& f = m.f;
        m.a.wurzel->show(); // for the double click
        QVERIFY(QTest::qWaitForWindowExposed(m.a.wurzel));
        QVERIFY(ruhig(f));
        f.dateiliste->topLevelItem(0)->setSelected(true);
        QCOMPARE(f.fundliste->topLevelItemCount(), 3);
        const rwt::analyse::StandPtr e = f.ergebnisse.begin()->second->stand();
        const std::optional<std::string> ausdruck = rwt::behebung::ae_ausdruck(*e);
        QVERIFY(ausdruck);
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

        // The first spot, by its button.
        f.knopf_beheben->click();
        QPointer<QWidget> erstes = f._behebungsfenster;
        QVERIFY(erstes && erstes->isVisible());
        QCOMPARE(erstes->parentWidget(), f.wurzel);
        QVERIFY(!erstes->isModal());
        QCOMPARE(erstes->windowTitle(), QString("So beheben – a_stellen.mkv"));
        QCOMPARE(erstes->size(), QSize(860, 660));
        QCOMPARE(erstes->minimumSize(), QSize(560, 420));
        const std::optional<rwt::behebung::Behebung> b = f._behebung_fuer(*e, 1);
        QVERIFY(b);
        const QStringList etiketten = texte(erstes);
        QCOMPARE(etiketten.size(), 4);
        QCOMPARE(etiketten[0],
                 "Stelle 1 · 00:00:01:14 – 00:00:01:15 · " + f.fundliste->topLevelItem(0)->text(1));
        QCOMPARE(etiketten[1], QString::fromStdString("Ursache (vermutlich): " + b->titel));
        QCOMPARE(etiketten[2], QString::fromStdString(b->ursache));
        QCOMPARE(etiketten[3], QString::fromStdString("Betrifft Stellen 1–2. " +
                                                      rwt::behebung::hinweis_timecode()));
        auto* reiter = erstes->findChild<QTabWidget*>();
        QCOMPARE(reiter->tabText(0), QString("Premiere Pro"));
        QCOMPARE(reiter->tabText(1), QString("After Effects"));
        // Numbered steps, the numbers bold; the expression under its heading, fixed-width.
        const QTextEdit* premiere = f.behebung_texte.at("premiere");
        QVERIFY(premiere->isReadOnly());
        QCOMPARE(premiere->document()->blockCount(), static_cast<int>(b->premiere.size()));
        const QTextBlock erster = premiere->document()->firstBlock();
        QCOMPARE(erster.text(), QString::fromStdString("1. " + b->premiere.front()));
        QCOMPARE(erster.begin().fragment().text(), QString("1. "));
        QCOMPARE(erster.begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
        QVERIFY((++erster.begin()).fragment().charFormat().fontWeight() != QFont::Bold);
        const QString ae = f.behebung_texte.at("after_effects")->toPlainText();
        const QString kopf = "Ausdruck für die Zeitverzerrung (alle Stellen dieser Datei):";
        QVERIFY(ae.startsWith("1. "));
        QVERIFY(ae.endsWith("\n\n" + kopf + "\n" + QString::fromStdString(*ausdruck)));
        const QTextBlock letzter = f.behebung_texte.at("after_effects")->document()->lastBlock();
        QVERIFY(QFontInfo(letzter.charFormat().font()).fixedPitch());
        QCOMPARE(knoepfe(erstes), (QStringList{"After-Effects-Ausdruck kopieren", "Schließen"}));

        // Copying puts the expression on the clipboard and says so.
        QGuiApplication::clipboard()->setText("vorher");
        erstes->findChild<QPushButton*>("kopieren")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(*ausdruck));
        QCOMPARE(f.status->text(), QString("After-Effects-Ausdruck kopiert."));

        // The second spot by a double click: one window, where the first one was moved to.
        erstes->setGeometry(130, 90, 700, 500);
        const QRect lage = erstes->geometry();
        QTreeWidgetItem* zweite = f.fundliste->topLevelItem(1);
        const QPoint mitte = f.fundliste->visualItemRect(zweite).center();
        QTest::mouseClick(f.fundliste->viewport(), Qt::LeftButton, {}, mitte);
        QTest::mouseDClick(f.fundliste->viewport(), Qt::LeftButton, {}, mitte);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(erstes.isNull());
        QWidget* zweites = f._behebungsfenster;
        QVERIFY(zweites);
        QCOMPARE(zweites->geometry(), lage);
        QVERIFY(texte(zweites)[0].startsWith("Stelle 2 · 00:00:02:19"));
        QCOMPARE(f.wurzel->findChildren<QDialog*>().size(), 1);

        // The still, from the Help menu: no expression and no copy button; Escape closes it.
        f.fundliste->setCurrentItem(f.fundliste->topLevelItem(2));
        menue(f.wurzel, "Hilfe")->actions().at(0)->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QPointer<QWidget> standbild = f._behebungsfenster;
        QVERIFY(texte(standbild)[0].startsWith("Stelle 3 · 00:00:03:05"));
        QCOMPARE(knoepfe(standbild), QStringList{"Schließen"});
        QVERIFY(!f.behebung_texte.at("after_effects")->toPlainText().contains(kopf));
        QTest::keyClick(standbild, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(standbild.isNull() && !f._behebungsfenster);
        QVERIFY(!f.behebung_texte.at("premiere"));

        // In English, for a remedy window opened in an English run.
        rwt::sprache::setze("en");
        f.fundliste->setCurrentItem(f.fundliste->topLevelItem(0));
        f.behebung_zeigen();
        QCOMPARE(f._behebungsfenster->windowTitle(), QString("How to fix – a_stellen.mkv"));
        const QStringList englisch = texte(f._behebungsfenster);
        QCOMPARE(englisch[0].section(" · ", 0, 0), QString("Spot 1"));
        QVERIFY2(englisch[3].startsWith("Applies to spots 1–2. The timecodes "),
                 qPrintable(englisch[3]));
        QCOMPARE(knoepfe(f._behebungsfenster),
                 (QStringList{"Copy After Effects expression", "Close"}));
        f._behebungsfenster->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // No spot selected: nothing opens.
        f.fundliste->clearSelection();
        f.behebung_zeigen();
        QVERIFY(!f._behebungsfenster);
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
        menue(a.wurzel, "Hilfe")->actions().at(4)->trigger();
        QCOMPARE(titel, QString("Über Ruckelwacht"));
        QCOMPARE(text, QString("Ruckelwacht 1.4.1"));
        QCOMPARE(einzelheiten, QString("Findet Freeze Frames in Videos.\n\n© 2026 "
                                       "Ruckelwacht-Entwickler\nAlle Rechte vorbehalten.\n\n"
                                       "ruckelwacht.de/\nSupport: support@ruckelwacht.de\n\n"
                                       "Lizenzvereinbarung und Open-Source-Hinweise: Hilfe → "
                                       "Lizenzvereinbarung und Lizenzen."));

        // The notices: one window, brought back to the front when asked again.
        QAction* lizenzen = menue(a.wurzel, "Hilfe")->actions().at(5);
        lizenzen->trigger();
        QPointer<QWidget> fenster = a.fenster->_lizenzfenster;
        QVERIFY(fenster && fenster->isVisible());
        QCOMPARE(fenster->windowTitle(), QString("Lizenzen – Ruckelwacht"));
        QCOMPARE(fenster->size(), QSize(780, 600));
        QCOMPARE(fenster->minimumSize(), QSize(480, 300));
        QVERIFY(a.fenster->lizenzfeld->isReadOnly());
        QVERIFY(a.fenster->lizenzfeld->toPlainText().startsWith("Ruckelwacht 1.4.1\n"));
        QVERIFY(a.fenster->lizenzfeld->toPlainText().contains("VERWENDETE OPEN-SOURCE-SOFTWARE"));
        QVERIFY(QFontInfo(a.fenster->lizenzfeld->document()->defaultFont()).fixedPitch());
        fenster->hide();
        lizenzen->trigger();
        QCOMPARE(a.fenster->_lizenzfenster.data(), fenster.data());
        QVERIFY(fenster->isVisible());
        QCOMPARE(a.wurzel->findChildren<QDialog*>().size(), 1);
        QTest::keyClick(fenster, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(fenster.isNull() && !a.fenster->lizenzfeld);
    }

    void beenden_speichert_bevor_es_auf_die_analyse_wartet() {
        Aufbau a;
        Fenster& f = *a.fenster;
        // An analysis that ends only once the settings are on disk.
        f._geteilt->arbeit_beginnt();
        std::thread analyse([g = f._geteilt, datei = daten / "einstellungen.json"] {
            while (!fs::exists(datei))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            g->arbeit_endet();
        });
        QElapsedTimer uhr;
        uhr.start();
        f.beenden();
        const qint64 dauer = uhr.elapsed();
        analyse.join();
        QVERIFY(f.abbruch && f.beendet);
        QVERIFY2(dauer < 2500, qPrintable(QString::number(dauer))); // not the whole 3 s
        QVERIFY(!f._zeitgeber->isActive());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(a.wurzel.isNull());
    }

    void diagramm_raender_data() {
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
        Aufbau a;
        Diagramm d;
        d.farben = a.fenster->_farben();
        d.klein = a.fenster->schrift_klein;
        if (frames > 0) {
            auto m = std::make_shared<rwt::video::Messung>();
            auto aw = std::make_shared<rwt::erkennung::Auswertung>();
            for (int i = 0; i < frames; ++i) {
                m->aenderung.push_back(i == 0 ? INFINITY : 5.0 + i % 7);
                m->frame_nr.push_back(i);
                aw->schwelle.push_back(2.0);
            }
            rwt::erkennung::FreezeGruppe g;
            g.start = frames / 2;
            g.ende = frames / 2;
            aw->gruppen.push_back(g);
            d.stand = std::make_shared<rwt::analyse::Stand>("x.mp4", "", m, aw);
            d.stellen = d.stand->stellen();
        }
        QImage bild(breite, 150, QImage::Format_RGB32);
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
        QCOMPARE(hat("gitter"), frames > 0);
        QVERIFY(hat("text"));
    }

    void diagrammfarben_folgen_dem_dunklen_modus() {
        Aufbau a;
        QVERIFY(!a.fenster->dunkel); // only macOS is asked
        QCOMPARE(a.fenster->_farben().at("linie"), QColor("#2463b6"));
        a.fenster->dunkel = true;
        QCOMPARE(a.fenster->_farben().at("linie"), QColor("#6aa6ff"));
        QCOMPARE(a.fenster->_farben().size(), std::size_t{7});
    }

    void sprachwahl_speichert_und_sagt_wann_sie_gilt() {
        Aufbau a;
        QString text;
        bei_dialog([&](QWidget* dialog) { text = static_cast<QMessageBox*>(dialog)->text(); });
        a.fenster->sprache_wahl->actions().at(1)->trigger(); // English
        QCOMPARE(text, QString("Die Sprache wechselt beim nächsten Start.\nThe language changes "
                               "the next time you start Ruckelwacht."));
        QCOMPARE(_lies_einstellungen().text("sprache"), std::optional<std::string>("en"));
        a.fenster->sprache_wahl->actions().at(0)->trigger(); // the current one: no note
        QCOMPARE(_lies_einstellungen().text("sprache"), std::optional<std::string>("de"));
        QVERIFY(!QApplication::activeModalWidget());
    }

    void fehler_im_zeitgeber_zeigt_den_dialog_und_das_fenster_bleibt() {
        Aufbau a;
        static_cast<Anwendung*>(QCoreApplication::instance())->setze_hauptfenster(a.wurzel);
        QString text;
        QWidget* eltern = nullptr;
        bei_dialog([&](QWidget* dialog) {
            text = static_cast<QMessageBox*>(dialog)->text();
            eltern = dialog->parentWidget();
        });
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
        std::thread arbeit(
            [] { im_hintergrund([] { throw std::logic_error("im Hintergrund"); }, "Probe"); });
        arbeit.join();
        QTest::qWait(50);
        QVERIFY(!QApplication::activeModalWidget());
        const std::string log = lies(daten / "fehler.log");
        QVERIFY2(log.find("  Probe\nstd::logic_error: im Hintergrund\n") != std::string::npos,
                 log.c_str());
    }

    void protokoll_eintraege() {
        _protokolliere("A", "erste", {});
        _protokolliere("B", "zweite", {"außen", "innen"});
        const QString log = QString::fromStdString(lies(fehlerprotokoll()));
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
};

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    av_log_set_level(AV_LOG_QUIET); // as the window does: failures reach the user as results
    // The file dialog remembers its folders; in test mode that goes to a test location.
    QStandardPaths::setTestModeEnabled(true);
    Anwendung anwendung(argc, argv);
    FensterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_oberflaeche.moc"
