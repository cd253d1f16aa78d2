#include "oberflaeche/fenster.h"
#include "oberflaeche/qtext.h"

#include "oberflaeche/detailbereich.h"
#include "oberflaeche/diagramm.h"
#include "oberflaeche/liste.h"
#include "oberflaeche/modelle.h"
#include "oberflaeche/plattform.h"
#include "rwt/analyse/anzeige.h"
#include "rwt/basis/pfad.h"
#include "rwt/bericht/bericht.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"
#include "rwt/timecode/timecode.h"
#include "rwt/video/dateien.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileOpenEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <functional>
#include <system_error>

namespace rwt::oberflaeche {

namespace fs = std::filesystem;
using sprache::t;

namespace {

// A path as the program's text: the file system's bytes, which need not be UTF-8.
std::string pfadtext(const QString& pfad) {
    return QFile::encodeName(pfad).toStdString();
}

constexpr Spalte DATEISPALTEN[] = {
    {"Datei", 330, true, "C0001.MP4"},
    {"Dauer", 100, false, "00:00:00:00"},
    {"Format", 230, false, "1920x1080"},
    {"Ergebnis", 300, true, "Freeze Frames"},
};

// The first whole number of a text that holds nothing else.
std::optional<int> ganze_zahl(std::string_view text) {
    int wert = 0;
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), wert);
    if (fehler != std::errc() || ende != text.data() + text.size()) return std::nullopt;
    return wert;
}

} // namespace

std::string _fenstergroesse(std::string_view wunsch, QSize bildschirm) {
    const std::string_view groesse = wunsch.substr(0, wunsch.find('+'));
    const std::size_t x = groesse.find('x');
    std::optional<int> breite, hoehe;
    if (x != std::string_view::npos) {
        breite = ganze_zahl(groesse.substr(0, x));
        hoehe = ganze_zahl(groesse.substr(x + 1));
    }
    int b = breite && hoehe ? *breite : 1180;
    int h = breite && hoehe ? *hoehe : 820;
    b = std::max(std::min(b, bildschirm.width() - 40), BREITE_MIN);
    h = std::max(std::min(h, bildschirm.height() - 80), HOEHE_MIN);
    return std::to_string(b) + "x" + std::to_string(h);
}

Fenster::Fenster(QMainWindow* hauptfenster, std::vector<std::string> dateien)
    : wurzel(hauptfenster), gespeichert(_lies_einstellungen()) {
    dunkel = _dunkelmodus(wurzel);
    wurzel->setWindowTitle(q(NAME));
    const std::string groesse =
        _fenstergroesse(gespeichert.text("fenster").value_or(std::string(GROESSE_STANDARD)));
    const std::size_t x = groesse.find('x');
    wurzel->resize(std::stoi(groesse.substr(0, x)), std::stoi(groesse.substr(x + 1)));
    wurzel->setMinimumSize(BREITE_MIN, HOEHE_MIN);

    _symbol_setzen();
    _menue();
    _baue();
    _drag_and_drop();

    if constexpr (MAC) {
        // Files dropped on the program's icon or opened with it arrive as events of the
        // application.
        QCoreApplication::instance()->installEventFilter(
            new Beobachter(wurzel, [this](QObject*, QEvent* e) {
                if (e->type() != QEvent::FileOpen) return false;
                fuege_hinzu({pfadtext(static_cast<QFileOpenEvent*>(e)->file())});
                return true;
            }));
    }
    // Closing the window is quitting: the state is saved first.
    wurzel->installEventFilter(new Beobachter(wurzel, [this](QObject* o, QEvent* e) {
        if (o != wurzel || e->type() != QEvent::Close) return false;
        e->ignore();
        beenden();
        return true;
    }));

    _zeitgeber = new QTimer(wurzel);
    _zeitgeber->setSingleShot(true);
    _zeitgeber->setInterval(50);
    QObject::connect(_zeitgeber, &QTimer::timeout, wurzel, [this] { _verarbeite_meldungen(); });
    std::thread([g = _geteilt] { vorschau_schleife(*g); }).detach();
    _zeitgeber->start();
    _knoepfe_aktualisieren();
    if (!dateien.empty())
        QTimer::singleShot(100, wurzel,
                           [this, dateien = std::move(dateien)] { fuege_hinzu(dateien); });
}

std::string Fenster::_fenstergroesse(std::string_view wunsch) const {
    const QScreen* schirm = wurzel->screen() ? wurzel->screen() : QGuiApplication::primaryScreen();
    return oberflaeche::_fenstergroesse(wunsch, schirm ? schirm->size() : QSize(1920, 1080));
}

void Fenster::_symbol_setzen() {
    const QPixmap bild(q(als_text(_programmdatei("symbol.png"))));
    if (bild.isNull()) return;
    _symbol = QIcon(bild);
    wurzel->setWindowIcon(_symbol);
    QApplication::setWindowIcon(_symbol);
}

void Fenster::_menue() {
    QMenuBar* leiste = wurzel->menuBar();
    // Every entry has an access key ("&" marks it in the text); the key bindings stand beside
    // their entries.
    auto eintrag = [this](QMenu* menue, std::string_view text, std::function<void()> befehl,
                          QKeySequence taste = {}) {
        QAction* aktion = menue->addAction(q(t(text, {{"programm", NAME}})));
        aktion->setMenuRole(QAction::NoRole);
        if (!taste.isEmpty()) aktion->setShortcut(taste);
        aktion->setShortcutContext(Qt::ApplicationShortcut);
        QObject::connect(aktion, &QAction::triggered, wurzel, std::move(befehl));
        return aktion;
    };
    QMenu* datei = leiste->addMenu(q(t("&Datei")));
    datei->setObjectName("menue_datei");
    eintrag(
        datei, "Dateien &hinzufügen …", [this] { dateien_waehlen(); },
        QKeySequence(Qt::CTRL | Qt::Key_O));
    eintrag(datei, "&Ordner hinzufügen …", [this] { ordner_waehlen(); });
    datei->addSeparator();
    eintrag(
        datei, "Bericht &speichern …", [this] { bericht_speichern(); },
        QKeySequence(Qt::CTRL | Qt::Key_S));
    eintrag(datei, "&Marker exportieren …", [this] { marker_exportieren(); });
    if constexpr (!MAC) datei->addSeparator();
    // On macOS the system moves the entry with this role into the menu named after the program.
    QAction* ende = eintrag(
        datei, "&Beenden", [this] { beenden(); }, QKeySequence(Qt::CTRL | Qt::Key_Q));
    ende->setMenuRole(QAction::QuitRole);

    QMenu* hilfe = leiste->addMenu(q(t("&Hilfe")));
    hilfe->setObjectName("menue_hilfe");
    eintrag(
        hilfe, "Gewählte Stelle &beheben (Premiere Pro / After Effects) …",
        [this] { behebung_zeigen(); }, QKeySequence(Qt::CTRL | Qt::Key_B));
    hilfe->addSeparator();
    QMenu* sprachen = hilfe->addMenu(q(t("&Sprache (Language)")));
    sprache_wahl = new QActionGroup(wurzel);
    sprache_wahl->setExclusive(true);
    for (const auto& [code, name] : sprache::SPRACHEN) {
        QAction* wahl = sprachen->addAction(QStringLiteral("&") + q(name));
        wahl->setCheckable(true);
        wahl->setChecked(code == sprache::aktuell());
        wahl->setData(q(code));
        wahl->setMenuRole(QAction::NoRole);
        sprache_wahl->addAction(wahl);
        QObject::connect(wahl, &QAction::triggered, wurzel,
                         [this, c = std::string(code)] { sprache_gewaehlt(c); });
    }
    hilfe->addSeparator();
    eintrag(hilfe, "&Info und Copyright", [this] { info(); });
    eintrag(hilfe, "&Lizenzvereinbarung und Lizenzen", [this] { lizenzen_zeigen(); });
    if constexpr (MAC) {
        QAction* ueber = eintrag(hilfe, "Über {programm}", [this] { info(); });
        ueber->setMenuRole(QAction::AboutRole);
    }

    // The key bindings also hold with Shift, in every window of the program.
    for (const auto& [taste, befehl] :
         std::initializer_list<std::pair<Qt::Key, std::function<void()>>>{
             {Qt::Key_O, [this] { dateien_waehlen(); }},
             {Qt::Key_S, [this] { bericht_speichern(); }},
             {Qt::Key_B, [this] { behebung_zeigen(); }}}) {
        auto* kurz = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | taste), wurzel);
        kurz->setContext(Qt::ApplicationShortcut);
        QObject::connect(kurz, &QShortcut::activated, wurzel, befehl);
    }
}

void Fenster::_baue() {
    schrift_titel = QApplication::font();
    schrift_titel.setBold(true);
    if (schrift_titel.pointSize() > 0)
        schrift_titel.setPointSize(schrift_titel.pointSize() + 2);
    else
        schrift_titel.setPointSize(14);
    schrift_klein = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);

    auto* rahmen = new QWidget(wurzel);
    wurzel->setCentralWidget(rahmen);
    auto* aussen = new QVBoxLayout(rahmen);
    aussen->setContentsMargins(12, 10, 12, 6);
    aussen->setSpacing(0);

    // Tool bar.
    auto* werkzeuge = new QHBoxLayout;
    werkzeuge->setSpacing(6);
    auto knopf = [rahmen](std::string_view text, const char* name) {
        auto* k = new QPushButton(q(t(text)), rahmen);
        k->setObjectName(name);
        return k;
    };
    QPushButton* hinzufuegen = knopf("Dateien hinzufügen …", "knopf_hinzufuegen");
    QPushButton* ordner = knopf("Ordner hinzufügen …", "knopf_ordner");
    knopf_entfernen = knopf("Entfernen", "knopf_entfernen");
    knopf_leeren = knopf("Liste leeren", "knopf_leeren");
    knopf_start = knopf("Analysieren", "knopf_start");
    knopf_bericht = knopf("Bericht speichern …", "knopf_bericht");
    for (QPushButton* k : {hinzufuegen, ordner, knopf_entfernen, knopf_leeren})
        werkzeuge->addWidget(k);
    werkzeuge->addStretch(1);
    werkzeuge->addWidget(knopf_start);
    werkzeuge->addWidget(knopf_bericht);
    aussen->addLayout(werkzeuge);
    QObject::connect(hinzufuegen, &QPushButton::clicked, wurzel, [this] { dateien_waehlen(); });
    QObject::connect(ordner, &QPushButton::clicked, wurzel, [this] { ordner_waehlen(); });

    // Settings row; the level's key is the item data, the text only shows it.
    auto* zeile = new QHBoxLayout;
    zeile->setContentsMargins(0, 10, 0, 6);
    zeile->setSpacing(0);
    auto* stufe_etikett = new QLabel(q(t("&Empfindlichkeit:")), rahmen);
    zeile->addWidget(stufe_etikett);
    zeile->addSpacing(6);
    stufe = new QComboBox(rahmen);
    stufe->setObjectName("stufe");
    stufe->setEditable(false);
    stufe->setMinimumContentsLength(30);
    stufe->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (std::string_view schluessel : STUFEN)
        stufe->addItem(q(t(erkennung::empfindlichkeit(schluessel).titel)), q(schluessel));
    const std::string gespeicherte_stufe = gespeichert.text("empfindlichkeit").value_or("normal");
    const int gespeicherter_index = stufe->findData(q(gespeicherte_stufe));
    stufe->setCurrentIndex(gespeicherter_index >= 0 ? gespeicherter_index
                                                    : stufe->findData(QString("normal")));
    stufe_etikett->setBuddy(stufe);
    zeile->addWidget(stufe);
    zeile->addSpacing(18);
    standbilder =
        new QCheckBox(q(t("Standbilder &anzeigen (Fotos, Grafiken, Schwarzblenden)")), rahmen);
    standbilder->setObjectName("standbilder");
    standbilder->setChecked(gespeichert.wahr("standbilder_zeigen").value_or(false));
    zeile->addWidget(standbilder);
    zeile->addStretch(1);
    aussen->addLayout(zeile);
    QObject::connect(stufe, &QComboBox::currentIndexChanged, wurzel,
                     [this] { einstellungen_geaendert(); });
    QObject::connect(standbilder, &QCheckBox::toggled, wurzel,
                     [this] { einstellungen_geaendert(); });

    auto* teilung = new QSplitter(Qt::Vertical, rahmen);
    teilung->setChildrenCollapsible(false);
    aussen->addWidget(teilung, 1);

    // File pane with the hint that lies over the empty list.
    _dateibereich = new QWidget(teilung);
    auto* dateilayout = new QVBoxLayout(_dateibereich);
    dateilayout->setContentsMargins(0, 0, 0, 0);
    dateimodell = new Dateimodell(wurzel);
    dateiliste = liste_mit(_dateibereich, dateimodell, DATEISPALTEN);
    dateiliste->setObjectName("dateiliste");
    dateiliste->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dateilayout->addWidget(dateiliste);
    leer_hinweis = leise(new QLabel(_dateibereich));
    leer_hinweis->setObjectName("leer_hinweis");
    leer_hinweis->setAlignment(Qt::AlignCenter);
    leer_hinweis->setText(q(t("Videodateien hierher ziehen\noder über „Dateien hinzufügen "
                              "…“ auswählen.")));
    _dateibereich->installEventFilter(new Beobachter(_dateibereich, [this](QObject*, QEvent* e) {
        if (e->type() == QEvent::Resize) _hinweis_platzieren();
        return false;
    }));
    QObject::connect(dateiliste, &QTreeView::doubleClicked, wurzel,
                     [this] { _gewaehlte_zeigen(); });

    details = new Detailbereich(teilung, schrift_titel);

    // Chart pane.
    auto* diagrammbereich = new QWidget(teilung);
    auto* diagrammlayout = new QVBoxLayout(diagrammbereich);
    diagrammlayout->setContentsMargins(0, 8, 0, 0);
    diagramm = new Diagrammfeld(diagrammbereich);
    diagramm->setObjectName("diagramm");
    QPalette farben = diagramm->palette();
    const QColor grund = wurzel->palette().color(QPalette::Window);
    farben.setColor(QPalette::Window, grund.isValid() ? grund : QColor("#ececec"));
    diagramm->setPalette(farben);
    diagrammlayout->addWidget(diagramm);

    teilung->setStretchFactor(0, 2);
    teilung->setStretchFactor(1, 3);
    teilung->setStretchFactor(2, 1);
    // The first height: the file list 7 rows high, the details as they ask, the chart 150 high;
    // what is left over is shared 2 : 3 : 1, a shortfall taken in proportion.
    teilung->installEventFilter(new Beobachter(teilung, [this, teilung,
                                                         diagrammbereich](QObject*, QEvent* e) {
        if (e->type() != QEvent::Resize || teilung->property("aufgeteilt").toBool()) return false;
        teilung->setProperty("aufgeteilt", true);
        const int zeilenhoehe = QFontMetrics(dateiliste->font()).height() + 4;
        const int wunsch[3] = {dateiliste->header()->sizeHint().height() + 7 * zeilenhoehe +
                                   2 * dateiliste->frameWidth(),
                               details->sizeHint().height(), diagrammbereich->sizeHint().height()};
        const int anteil[3] = {2, 3, 1};
        const int platz = teilung->height() - 2 * teilung->handleWidth();
        const int summe = wunsch[0] + wunsch[1] + wunsch[2];
        QList<int> hoehen;
        for (int i = 0; i < 3; ++i)
            hoehen << (platz >= summe ? wunsch[i] + (platz - summe) * anteil[i] / 6
                                      : wunsch[i] * platz / std::max(summe, 1));
        teilung->setSizes(hoehen);
        return false;
    }));

    // Status row: the status gives way to the progress, cut short with its text as tooltip.
    auto* statuszeile = new QHBoxLayout;
    statuszeile->setContentsMargins(0, 6, 0, 0);
    statuszeile->setSpacing(0);
    status = new QLabel(rahmen);
    status->setObjectName("status");
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status->installEventFilter(new Beobachter(status, [this](QObject*, QEvent* e) {
        if (e->type() == QEvent::Resize) elidiert(status, _statustext);
        return false;
    }));
    statuszeile->addWidget(status, 3);
    statuszeile->addSpacing(16);
    frame_info = leise(new QLabel(rahmen));
    frame_info->setObjectName("frame_info");
    frame_info->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statuszeile->addWidget(frame_info, 2);
    statuszeile->addSpacing(8);
    fortschritt_text = leise(new QLabel(rahmen));
    fortschritt_text->setObjectName("fortschritt_text");
    statuszeile->addWidget(fortschritt_text);
    statuszeile->addSpacing(6);
    fortschritt = new QProgressBar(rahmen);
    fortschritt->setObjectName("fortschritt");
    fortschritt->setFixedWidth(240);
    fortschritt->setRange(0, 1000);
    fortschritt->setValue(0);
    fortschritt->setTextVisible(false);
    statuszeile->addWidget(fortschritt);
    aussen->addLayout(statuszeile);
    _status(t("Bereit."));

    // Row commands and the details that follow the selections.
    QObject::connect(knopf_entfernen, &QPushButton::clicked, wurzel, [this] { entfernen(); });
    QObject::connect(knopf_leeren, &QPushButton::clicked, wurzel, [this] { leeren(); });
    QObject::connect(knopf_start, &QPushButton::clicked, wurzel, [this] { start_oder_abbruch(); });
    QObject::connect(knopf_bericht, &QPushButton::clicked, wurzel, [this] { bericht_speichern(); });
    QObject::connect(details, &Detailbereich::behebenGewuenscht, wurzel,
                     [this] { behebung_zeigen(); });
    QObject::connect(details, &Detailbereich::stelleGewaehlt, wurzel, [this] { fund_gewaehlt(); });
    QObject::connect(dateiliste->selectionModel(), &QItemSelectionModel::selectionChanged, wurzel,
                     [this] { datei_gewaehlt(); });
    QObject::connect(diagramm, &Diagrammfeld::gezeigt, frame_info,
                     [this](const QString& text) { frame_info->setText(text); });
    QObject::connect(diagramm, &Diagrammfeld::geklickt, wurzel,
                     [this](qint64 position) { details->waehle_nahe(position); });
    dateiliste->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(dateiliste, &QTreeView::customContextMenuRequested, wurzel,
                     [this](const QPoint& punkt) { _kontextmenue(punkt); });
    dateiliste->installEventFilter(new Beobachter(dateiliste, [this](QObject*, QEvent* e) {
        if (e->type() != QEvent::KeyPress) return false;
        const int taste = static_cast<QKeyEvent*>(e)->key();
        if (taste != Qt::Key_Delete && taste != Qt::Key_Backspace) return false;
        entfernen();
        return true;
    }));
    // Escape cancels a report whose pictures are being loaded.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), wurzel);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, wurzel, [this] { bericht_abbrechen(); });
    _leerzustand();
}

void Fenster::_drag_and_drop() {
    auto ablage = [this](QObject*, QEvent* e) {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* ziehen = static_cast<QDropEvent*>(e);
            if (!ziehen->mimeData()->hasUrls()) return false;
            ziehen->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* ablegen = static_cast<QDropEvent*>(e);
            std::vector<std::string> abgelegt;
            for (const QUrl& adresse : ablegen->mimeData()->urls())
                if (adresse.isLocalFile()) abgelegt.push_back(pfadtext(adresse.toLocalFile()));
            ablegen->acceptProposedAction();
            fuege_hinzu(abgelegt);
            return true;
        }
        default:
            return false;
        }
    };
    for (QWidget* ziel : {dateiliste->viewport(), static_cast<QWidget*>(leer_hinweis)}) {
        ziel->setAcceptDrops(true);
        ziel->installEventFilter(new Beobachter(ziel, ablage));
    }
}

erkennung::Einstellungen Fenster::einstellungen() const {
    erkennung::Einstellungen e;
    const QString schluessel = stufe->currentData().toString();
    e.empfindlichkeit = schluessel.isEmpty() ? "normal" : schluessel.toStdString();
    e.standbilder_zeigen = standbilder->isChecked();
    return e;
}

bool Fenster::beschaeftigt() const {
    return arbeiter || !_geteilt->meldungen.leer();
}

void Fenster::einstellungen_geaendert() {
    const erkennung::Einstellungen e = einstellungen();
    for (const auto& [zeile, ergebnis] : ergebnisse) {
        if (!ergebnis->messung) continue;
        ergebnis->neu_auswerten(e);
        _zeile_aktualisieren(zeile);
    }
    datei_gewaehlt();
    if (!arbeiter) _zusammenfassung_melden();
}

void Fenster::_speichern() {
    const QRect lage = wurzel->geometry();
    gespeichert.setze("fenster", std::to_string(lage.width()) + "x" +
                                     std::to_string(lage.height()) + "+" +
                                     std::to_string(lage.x()) + "+" + std::to_string(lage.y()));
    const erkennung::Einstellungen e = einstellungen();
    gespeichert.setze("empfindlichkeit", e.empfindlichkeit);
    gespeichert.setze("standbilder_zeigen", e.standbilder_zeigen);
    _schreibe_einstellungen(gespeichert);
}

std::optional<Dateistand> Fenster::_dateistand(const std::string& pfad) const {
    std::error_code fehler;
    const fs::path datei = als_pfad(pfad);
    const auto geaendert = fs::last_write_time(datei, fehler);
    if (fehler) return std::nullopt;
    const auto groesse = fs::file_size(datei, fehler);
    if (fehler) return std::nullopt;
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(geaendert.time_since_epoch());
    return Dateistand{static_cast<std::int64_t>(ns.count()), static_cast<std::int64_t>(groesse)};
}

std::string Fenster::_name(ZeilenId zeile) const {
    const Dateimodell::Zeile* z = dateimodell->zeile(zeile);
    return z ? z->name : std::string();
}

void Fenster::fuege_hinzu(const std::vector<std::string>& neue) {
    std::map<std::string, ZeilenId> nach_schluessel;
    for (const Dateimodell::Zeile& z : dateimodell->zeilen())
        nach_schluessel.emplace(video::pfad_schluessel(z.pfad), z.id);

    std::vector<std::string> fehlend;
    const std::vector<std::string> videos = video::sammle_videos(neue, &fehlend);
    std::vector<std::string> neu;
    std::vector<ZeilenId> wieder;
    for (const std::string& pfad : videos) {
        const auto da = nach_schluessel.find(video::pfad_schluessel(pfad));
        if (da == nach_schluessel.end()) {
            neu.push_back(pfad);
        } else if (da->second != laufend && _dateistand(pfad) != dateistand[da->second]) {
            // Changed on disk since it was queued: its result no longer describes the file.
            wieder.push_back(da->second);
        }
    }
    for (ZeilenId zeile : wieder) {
        ergebnisse.erase(zeile);
        dateistand[zeile] = _dateistand(dateimodell->zeile(zeile)->pfad);
        _zeile_wartet(zeile, t("wartet …"));
        _einreihen(zeile);
    }
    if (!fehlend.empty()) {
        std::string liste;
        for (const std::string& pfad : fehlend)
            liste += (liste.empty() ? "" : ", ") + pfad;
        _status(t("Nicht gefunden: {pfad}", {{"pfad", liste}}));
    }
    if (neu.empty()) {
        if (!wieder.empty()) {
            _starte_arbeiter();
            datei_gewaehlt();
        } else if (!neue.empty() && fehlend.empty()) {
            _status(t("Keine neuen Videodateien gefunden."));
        }
        _knoepfe_aktualisieren();
        return;
    }
    std::optional<ZeilenId> erste;
    for (const std::string& pfad : neu) {
        const ZeilenId zeile = _naechste_zeile++;
        {
            std::lock_guard sperre(_geteilt->pfade_sperre);
            _geteilt->pfade[zeile] = pfad;
        }
        dateimodell->fuege_an(zeile, pfad);
        dateistand[zeile] = _dateistand(pfad);
        _zeile_wartet(zeile, t("wartet …"));
        _einreihen(zeile);
        if (!erste) erste = zeile;
    }
    _leerzustand();
    if (!dateiliste->selectionModel()->hasSelection())
        dateiliste->setCurrentIndex(dateimodell->index(*dateimodell->reihe(*erste), 0));
    _starte_arbeiter();
}

void Fenster::_hinweis_platzieren() {
    leer_hinweis->adjustSize();
    const QSize feld = _dateibereich->size();
    leer_hinweis->move((feld.width() - leer_hinweis->width()) / 2,
                       feld.height() * 55 / 100 - leer_hinweis->height() / 2);
    leer_hinweis->raise();
}

void Fenster::_leerzustand() {
    if (dateimodell->rowCount() == 0) {
        _hinweis_platzieren();
        leer_hinweis->show();
    } else {
        leer_hinweis->hide();
    }
}

void Fenster::_zeile_wartet(ZeilenId zeile, const std::string& text) {
    dateimodell->setze(zeile, "", "", text, "");
}

void Fenster::_zeile_aktualisieren(ZeilenId zeile) {
    const auto ergebnis = ergebnisse.find(zeile);
    if (ergebnis == ergebnisse.end()) return;
    const analyse::StandPtr s = ergebnis->second->stand();
    std::string dauer, format;
    if (s->messung()) {
        dauer = analyse::dauer_text(*s);
        format = bericht::format_text(*s);
    }
    dateimodell->setze(zeile, dauer, format, s->ergebnistext(),
                       std::string(analyse::schluessel(s->status())));
}

void Fenster::_zusammenfassung_melden(bool abgebrochen) {
    std::vector<analyse::StandPtr> staende;
    for (const analyse::ErgebnisPtr& e : _ergebnisse_in_ordnung())
        staende.push_back(e->stand());
    // An empty list has nothing to sum up.
    const std::string text =
        staende.empty() ? std::string() : analyse::lauf_zusammenfassung(staende);
    if (text.empty())
        _status(abgebrochen ? t("Abgebrochen.") : t("Bereit."));
    else
        _status(abgebrochen ? t("Abgebrochen.") + " " + text : text);
}

void Fenster::_knoepfe_aktualisieren() {
    const bool zeilen = dateimodell->rowCount() > 0;
    bool ohne_ergebnis = false;
    for (const Dateimodell::Zeile& z : dateimodell->zeilen())
        ohne_ergebnis = ohne_ergebnis || !ergebnisse.count(z.id);
    knopf_start->setText(q(arbeiter ? t("Abbrechen") : t("Analysieren")));
    knopf_start->setEnabled(arbeiter || ohne_ergebnis);
    knopf_bericht->setEnabled(!ergebnisse.empty());
    knopf_entfernen->setEnabled(zeilen);
    knopf_leeren->setEnabled(zeilen);
}

void Fenster::_status(const std::string& text) {
    _statustext = q(text);
    elidiert(status, _statustext);
}

void Fenster::dateien_waehlen() {
    const std::string start = gespeichert.text("ordner").value_or("");
    QString muster;
    for (std::string_view endung : video::VIDEO_ENDUNGEN)
        muster += (muster.isEmpty() ? "*" : " *") + q(endung);
    const QString filter = q(t("Videos")) + " (" + muster + ");;" + q(t("Alle Dateien")) + " (*)";
    const QStringList gewaehlt = QFileDialog::getOpenFileNames(
        wurzel, q(t("Videodateien wählen")), q(start.empty() ? heimordner() : start), filter);
    if (gewaehlt.isEmpty()) return;
    std::vector<std::string> dateien;
    for (const QString& datei : gewaehlt)
        dateien.push_back(pfadtext(datei));
    gespeichert.setze("ordner", als_text(als_pfad(dateien.front()).parent_path()));
    fuege_hinzu(dateien);
}

void Fenster::ordner_waehlen() {
    const std::string start = gespeichert.text("ordner").value_or("");
    const QString gewaehlt = QFileDialog::getExistingDirectory(
        wurzel, q(t("Ordner mit Videos wählen")), q(start.empty() ? heimordner() : start));
    if (gewaehlt.isEmpty()) return;
    const std::string ordner = pfadtext(gewaehlt);
    gespeichert.setze("ordner", ordner);
    fuege_hinzu({ordner});
}

void Fenster::_gewaehlte_zeigen() {
    const std::vector<ZeilenId> gewaehlt = _gewaehlte_zeilen();
    if (gewaehlt.empty()) return;
    const Dateimodell::Zeile* z = dateimodell->zeile(gewaehlt.front());
    if (!z) return;
    QPointer<QLabel> anzeige = status;
    _im_ordner_zeigen(z->pfad, [this, anzeige] {
        if (anzeige) _status(t("Der Dateimanager konnte nicht geöffnet werden."));
    });
}

// ---- Row commands ----

std::vector<ZeilenId> Fenster::_gewaehlte_zeilen() const {
    std::vector<int> reihen;
    for (const QModelIndex& i : dateiliste->selectionModel()->selectedRows())
        reihen.push_back(i.row());
    std::sort(reihen.begin(), reihen.end());
    std::vector<ZeilenId> zeilen;
    for (int r : reihen)
        zeilen.push_back(dateimodell->id(r));
    return zeilen;
}

std::pair<std::optional<ZeilenId>, analyse::ErgebnisPtr> Fenster::_gewaehltes_ergebnis() const {
    const std::vector<ZeilenId> gewaehlt = _gewaehlte_zeilen();
    if (gewaehlt.size() != 1) return {std::nullopt, nullptr};
    const auto ergebnis = ergebnisse.find(gewaehlt.front());
    return {gewaehlt.front(), ergebnis == ergebnisse.end() ? nullptr : ergebnis->second};
}

std::vector<analyse::ErgebnisPtr> Fenster::_ergebnisse_in_ordnung() const {
    std::vector<analyse::ErgebnisPtr> liste;
    for (const Dateimodell::Zeile& z : dateimodell->zeilen())
        if (const auto e = ergebnisse.find(z.id); e != ergebnisse.end()) liste.push_back(e->second);
    return liste;
}

void Fenster::entfernen() {
    const std::vector<ZeilenId> weg = _gewaehlte_zeilen();
    if (weg.empty()) return;
    // The row after the last removed one is selected next, else the one before the first.
    const int nach = *dateimodell->reihe(weg.back()) + 1;
    std::optional<ZeilenId> naechste;
    if (nach < dateimodell->rowCount())
        naechste = dateimodell->id(nach);
    else if (const int vor = *dateimodell->reihe(weg.front()) - 1; vor >= 0)
        naechste = dateimodell->id(vor);
    // Waiting rows leave the queue as their paths go: the analysis skips a row without one.
    {
        std::lock_guard sperre(_geteilt->pfade_sperre);
        for (ZeilenId zeile : weg)
            _geteilt->pfade.erase(zeile);
    }
    for (ZeilenId zeile : weg) {
        // The row being analysed goes too: its analysis is cancelled and the next file follows.
        if (zeile == laufend) _geteilt->abbruch_zeile = zeile;
        ergebnisse.erase(zeile);
        dateistand.erase(zeile);
    }
    {
        const QSignalBlocker still(dateiliste->selectionModel()); // the details follow below
        dateimodell->entferne(weg);
        if (naechste)
            dateiliste->setCurrentIndex(dateimodell->index(*dateimodell->reihe(*naechste), 0));
    }
    // Rows still waiting leave the run; a running or finished one stays counted as done.
    for (ZeilenId zeile : weg)
        if (_lauf_wartend.erase(zeile)) --_lauf_gesamt;
    _leerzustand();
    datei_gewaehlt();
    _knoepfe_aktualisieren();
    if (!arbeiter) _zusammenfassung_melden();
}

void Fenster::leeren() {
    _geteilt->auftraege.leere();
    if (arbeiter) _geteilt->abbruch = true;
    {
        const QSignalBlocker still(dateiliste->selectionModel()); // the details follow below
        dateimodell->leere();
    }
    {
        std::lock_guard sperre(_geteilt->pfade_sperre);
        _geteilt->pfade.clear();
    }
    ergebnisse.clear();
    dateistand.clear();
    _lauf_gesamt = _lauf_fertig = 0;
    _lauf_wartend.clear();
    _leerzustand();
    datei_gewaehlt();
    _knoepfe_aktualisieren();
    if (!arbeiter) _zusammenfassung_melden();
}

void Fenster::_kontextmenue(const QPoint& punkt) {
    const QModelIndex index = dateiliste->indexAt(punkt);
    if (!index.isValid()) return;
    if (!dateiliste->selectionModel()->isRowSelected(index.row()))
        dateiliste->setCurrentIndex(index);
    QMenu menue(wurzel);
    const std::string zeigen = MAC       ? t("Im &Finder zeigen")
                               : WINDOWS ? t("Im &Explorer zeigen")
                                         : t("Im &Dateimanager zeigen");
    QObject::connect(menue.addAction(q(zeigen)), &QAction::triggered, wurzel,
                     [this] { _gewaehlte_zeigen(); });
    QObject::connect(menue.addAction(q(t("E&rneut analysieren"))), &QAction::triggered, wurzel,
                     [this] { _erneut(); });
    menue.addSeparator();
    QObject::connect(menue.addAction(q(t("Aus der Liste &entfernen"))), &QAction::triggered, wurzel,
                     [this] { entfernen(); });
    menue.exec(dateiliste->viewport()->mapToGlobal(punkt));
}

void Fenster::_erneut() {
    for (ZeilenId zeile : _gewaehlte_zeilen()) {
        if (zeile == laufend) continue;
        const Dateimodell::Zeile* z = dateimodell->zeile(zeile);
        if (!z) continue;
        ergebnisse.erase(zeile);
        dateistand[zeile] = _dateistand(z->pfad);
        _zeile_wartet(zeile, t("wartet …"));
        _einreihen(zeile);
    }
    _starte_arbeiter();
    datei_gewaehlt();
}

void Fenster::start_oder_abbruch() {
    if (arbeiter) {
        _lauf_wartend.clear();
        for (ZeilenId zeile : _geteilt->auftraege.leere())
            if (dateimodell->zeile(zeile) && !ergebnisse.count(zeile))
                _zeile_wartet(zeile, t("nicht analysiert"));
        _geteilt->abbruch = true;
        _status(t("Wird abgebrochen …"));
        return;
    }
    for (const Dateimodell::Zeile& z : dateimodell->zeilen()) {
        if (ergebnisse.count(z.id)) continue;
        _zeile_wartet(z.id, t("wartet …"));
        _einreihen(z.id);
    }
    _starte_arbeiter();
}

// ---- Background threads and the poll ----

void Fenster::_einreihen(ZeilenId zeile) {
    _geteilt->auftraege.lege(zeile);
    _lauf_wartend.insert(zeile);
    ++_lauf_gesamt;
}

void Fenster::_starte_arbeiter() {
    if (arbeiter || _geteilt->auftraege.leer()) {
        _knoepfe_aktualisieren();
        return;
    }
    _geteilt->abbruch = false;
    _arbeits_einstellungen = einstellungen();
    _geteilt->arbeit_beginnt();
    arbeiter = true;
    // Detached, so that it never holds up the end of the process.
    std::thread([g = _geteilt, e = *_arbeits_einstellungen] { arbeite(*g, e); }).detach();
    _knoepfe_aktualisieren();
}

void Fenster::_verarbeite_meldungen() {
    struct Wiederkehr {
        Fenster& f;
        ~Wiederkehr() {
            if (!f._geteilt->beendet) f._zeitgeber->start();
        }
    } wiederkehr{*this};
    for (int i = 0; i < 500; ++i) {
        std::optional<Meldung> m = _geteilt->meldungen.nimm();
        if (!m) break;
        _meldung(*m);
    }
}

void Fenster::_fortschritt_zeigen(double anteil_datei) {
    // The share of the whole run: the files done and the share of the one running.
    const int gesamt = std::max(_lauf_gesamt, 1);
    const double anteil =
        std::clamp((static_cast<double>(_lauf_fertig) + anteil_datei) / gesamt, 0.0, 1.0);
    fortschritt->setValue(static_cast<int>(std::nearbyint(anteil * 1000)));
    fortschritt_text->setText(
        _lauf_gesamt > 1 ? q(t("{n} von {gesamt}", {{"n", std::min(_lauf_fertig + 1, _lauf_gesamt)},
                                                    {"gesamt", _lauf_gesamt}}))
                         : QString());
}

void Fenster::_meldung(const Meldung& meldung) {
    const auto gewaehlt = [this](ZeilenId zeile) {
        const std::vector<ZeilenId> auswahl = _gewaehlte_zeilen();
        return auswahl.size() == 1 && auswahl.front() == zeile;
    };
    if (const auto* start = std::get_if<meldung::Start>(&meldung)) {
        laufend = start->zeile;
        _lauf_wartend.erase(start->zeile);
        const auto reihe = dateimodell->reihe(start->zeile);
        if (!reihe) return;
        dateimodell->setze(start->zeile, "", "", t("wird analysiert …"), "laeuft");
        // The running row stays in view.
        dateiliste->scrollTo(dateimodell->index(*reihe, 0));
        _status(t("Analysiere {name} …", {{"name", _name(start->zeile)}}));
        _fortschritt_zeigen(0);
    } else if (const auto* stand = std::get_if<meldung::Fortschritt>(&meldung)) {
        const double anteil = stand->gesamt > 0
                                  ? std::min(1.0, static_cast<double>(stand->position) /
                                                      static_cast<double>(stand->gesamt))
                                  : 0.0;
        _fortschritt_zeigen(anteil);
        dateimodell->setze_ergebnistext(
            stand->zeile, t("wird analysiert …") + " " +
                              std::to_string(static_cast<int>(std::nearbyint(anteil * 100))) + "%");
    } else if (const auto* fertig = std::get_if<meldung::Fertig>(&meldung)) {
        laufend.reset();
        ++_lauf_fertig;
        if (dateimodell->zeile(fertig->zeile)) {
            const erkennung::Einstellungen jetzt = einstellungen();
            if (_arbeits_einstellungen && !(jetzt == *_arbeits_einstellungen))
                fertig->ergebnis->neu_auswerten(jetzt);
            ergebnisse[fertig->zeile] = fertig->ergebnis;
            _zeile_aktualisieren(fertig->zeile);
            if (gewaehlt(fertig->zeile)) datei_gewaehlt();
        }
        _knoepfe_aktualisieren();
    } else if (const auto* bild = std::get_if<meldung::Vorschau>(&meldung)) {
        if (gewaehlt(bild->zeile) && details->ergebnis() == bild->ergebnis) {
            if (!bild->fehler.empty())
                details->setze_vorschau_fehler(bild->fehler);
            else
                details->vorschau_auffrischen();
        }
    } else if (const auto* ab = std::get_if<meldung::Abgebrochen>(&meldung)) {
        laufend.reset();
        ++_lauf_fertig;
        if (dateimodell->zeile(ab->zeile)) _zeile_wartet(ab->zeile, t("abgebrochen"));
    } else if (std::holds_alternative<meldung::Ende>(meldung)) {
        arbeiter = false;
        laufend.reset();
        fortschritt->setValue(0);
        fortschritt_text->clear();
        const bool abgebrochen = _geteilt->abbruch.exchange(false);
        if (!_geteilt->auftraege.leer()) {
            _starte_arbeiter();
        } else {
            _lauf_gesamt = _lauf_fertig = 0;
            _lauf_wartend.clear();
            _zusammenfassung_melden(abgebrochen);
        }
        _knoepfe_aktualisieren();
    } else if (const auto* b = std::get_if<meldung::Bericht>(&meldung)) {
        _bericht_abbruch.reset();
        fortschritt->setValue(0);
        fortschritt_text->clear();
        if (b->abgebrochen) {
            _status(t("Bericht abgebrochen."));
            return;
        }
        _bericht_schreiben(b->pfad, b->ergebnisse, b->einstellungen);
    } else if (const auto* bs = std::get_if<meldung::Berichtsstand>(&meldung)) {
        if (!arbeiter) {
            fortschritt->setValue(static_cast<int>(1000 * bs->fertig / std::max(bs->gesamt, 1)));
            fortschritt_text->setText(
                q(t("{n} von {gesamt}", {{"n", bs->fertig}, {"gesamt", bs->gesamt}})));
        }
    }
}

// ---- Details ----

void Fenster::datei_gewaehlt() {
    const auto [zeile, ergebnis] = _gewaehltes_ergebnis();
    if (!zeile) {
        details->zeige_nichts();
    } else if (!ergebnis) {
        details->zeige_wartend(_name(*zeile));
    } else {
        const bool still = standbilder->isChecked();
        details->zeige(_name(*zeile), ergebnis, still);
        // A failure to load is shown and not asked again for each click.
        if (details->fehlt_vorschau() && details->vorschau_fehler().empty())
            _geteilt->vorschau_auftraege.lege({*zeile, ergebnis, still});
    }
    zeichne_diagramm();
}

void Fenster::fund_gewaehlt() {
    zeichne_diagramm();
}

// ---- Change chart ----

void Fenster::zeichne_diagramm() {
    Diagramm d;
    const auto [zeile, ergebnis] = _gewaehltes_ergebnis();
    if (ergebnis) {
        d.stand = ergebnis->stand();
        // Stills are drawn even where the list hides them, so that no dip goes unexplained.
        if (d.stand->auswertung()) d.stellen = d.stand->stellen(true);
    }
    d.gewaehlt = details->gewaehlte_stelle();
    d.farben = diagrammfarben(dunkel);
    d.klein = schrift_klein;
    diagramm->zeige(std::move(d));
}

void Fenster::beenden() {
    _geteilt->abbruch = true;
    _geteilt->beendet = true;
    if (_bericht_abbruch) *_bericht_abbruch = true;
    // The settings first: they are kept even when the wait below is cut short.
    _speichern();
    // A file being measured stops within one packet; a decoder that hangs is not waited for.
    _geteilt->warte_auf_arbeit(std::chrono::seconds(3));
    // Messages still queued (a report whose pictures were loading, too) are not handled.
    _zeitgeber->stop();
    wurzel->deleteLater();
}

Fenster::~Fenster() {
    _geteilt->abbruch = true;
    _geteilt->beendet = true;
    if (_bericht_abbruch) *_bericht_abbruch = true;
    _geteilt->vorschau_auftraege.lege({0, nullptr, false}); // wakes the preview thread to end
}

} // namespace rwt::oberflaeche
