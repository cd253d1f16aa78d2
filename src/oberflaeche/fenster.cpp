/*
 * Builds the main window and steers everything that happens in it on the user-interface thread.
 * Files from the dialogs, a drop or the system end in fuege_hinzu, which gives each new one a row
 * and queues it; _starte_arbeiter then hands the queue to a detached worker thread. That worker
 * and the preview thread answer only with messages, which a timer polls and passes to the _bei
 * overload for their type. A row is the pair of its line in dateimodell and its state in _zeilen,
 * joined by an id. The token in _lauf marks a run and is cleared by its end message, so files
 * queued meanwhile start after it. Details and chart are redrawn through datei_gewaehlt whenever
 * the selection, the shown result or the settings change.
 */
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
    // from_chars would read "-5" as a number, so signs are turned away first; a width or height
    // consists of digits alone.
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), wert);
    // An overflowing number sets the error code; trailing characters leave `ende` short of the
    // end. Both give nothing, so "820px" is refused instead of being read as 820.
    if (fehler != std::errc() || ende != text.data() + text.size()) return std::nullopt;
    return wert;
}

} // namespace

// Turns a wish such as "1300x900+20+30" into a size that fits the screen. Everything from the
// first "+" on is cut off, so the position has no influence; without a "+" find gives npos and the
// whole text is kept. On a 1920x1080 screen the largest result is 1880x1000, so the example comes
// back as "1300x900".
std::string _fenstergroesse(std::string_view wunsch, QSize bildschirm) {
    const std::string_view groesse = wunsch.substr(0, wunsch.find('+'));
    const std::size_t x = groesse.find('x');
    std::optional<int> breite, hoehe;
    if (x != std::string_view::npos) {
        breite = ganze_zahl(groesse.substr(0, x));
        hoehe = ganze_zahl(groesse.substr(x + 1));
    }
    // The two numbers stand or fall together: "1300x" or "1300" gives 1180x820, never a mix of a
    // read width and a default height.
    int b = breite && hoehe ? *breite : 1180;
    int h = breite && hoehe ? *hoehe : 820;
    // The minimum is applied last and therefore wins over the screen: on a very small screen the
    // window may be larger than the space left, but not smaller than its layout allows.
    b = std::max(std::min(b, bildschirm.width() - 40), BREITE_MIN);
    h = std::max(std::min(h, bildschirm.height() - 80), HOEHE_MIN);
    return std::to_string(b) + "x" + std::to_string(h);
}

// The settings are read in the initialiser list because the window size and the settings row are
// built from them. The order of the calls below matters as well: _drag_and_drop hooks into widgets
// that _baue creates, and the timer starts only once the widgets its handlers write to exist.
Fenster::Fenster(QMainWindow* hauptfenster, std::vector<std::string> dateien)
    : wurzel(hauptfenster), gespeichert(_lies_einstellungen()) {
    dunkel = _dunkelmodus(wurzel);
    wurzel->setWindowTitle(q(NAME));
    const std::string groesse =
        _fenstergroesse(gespeichert.text("fenster").value_or(std::string(GROESSE_STANDARD)));
    // _fenstergroesse writes two numbers with an "x" between them whatever the settings held, so
    // the split and both conversions have something to work on.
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
        // The event is refused and swallowed, so Qt does not close the window itself. beenden
        // needs it alive to read its geometry and schedules its deletion as the last step.
        e->ignore();
        beenden();
        return true;
    }));

    _zeitgeber = new QTimer(wurzel);
    // Single shot: the next poll is armed only when the current one has ended. While a handler is
    // running, even one that opens a dialog with its own event loop, no second poll begins inside
    // it.
    _zeitgeber->setSingleShot(true);
    _zeitgeber->setInterval(50);
    QObject::connect(_zeitgeber, &QTimer::timeout, wurzel, [this] { _verarbeite_meldungen(); });
    // The thread gets a copy of _geteilt and not `this`. It is detached and may outlive the
    // window, so it must not touch any member of it.
    std::thread([g = _geteilt] { vorschau_schleife(*g); }).detach();
    _zeitgeber->start();
    _knoepfe_aktualisieren();
    // Added from the event loop after 100 ms, not inside the constructor, so the window can be
    // shown first. With wurzel as context the call is dropped if the window is gone by then.
    if (!dateien.empty())
        QTimer::singleShot(100, wurzel,
                           [this, dateien = std::move(dateien)] { fuege_hinzu(dateien); });
}

std::string Fenster::_fenstergroesse(std::string_view wunsch) const {
    // The window may have no screen, and the program no primary one; then 1920x1080 is assumed.
    // The call below is qualified because this member hides the free function of the same name.
    const QScreen* schirm = wurzel->screen() ? wurzel->screen() : QGuiApplication::primaryScreen();
    return oberflaeche::_fenstergroesse(wunsch, schirm ? schirm->size() : QSize(1920, 1080));
}

void Fenster::_symbol_setzen() {
    const QPixmap bild(q(als_text(_programmdatei("symbol.png"))));
    // An image that cannot be loaded gives a null pixmap; the icon of the platform then stays.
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
        // By default Qt on macOS guesses a role from an entry's text and may move it into the
        // program menu. NoRole keeps each entry where it is put; the entries for quitting and
        // about get their role explicitly afterwards.
        aktion->setMenuRole(QAction::NoRole);
        if (!taste.isEmpty()) aktion->setShortcut(taste);
        // The shortcut holds while any window of the program is active, not just this one.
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
        // setChecked above emits toggled but not triggered, so ticking the current language while
        // building the menu does not run sprache_gewaehlt.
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
        // Ctrl+Shift+O is a key sequence of its own for Qt, so each of these commands needs a
        // second shortcut beside the one on its menu entry. Quitting has no such twin.
        auto* kurz = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | taste), wurzel);
        kurz->setContext(Qt::ApplicationShortcut);
        QObject::connect(kurz, &QShortcut::activated, wurzel, befehl);
    }
}

void Fenster::_baue() {
    schrift_titel = QApplication::font();
    schrift_titel.setBold(true);
    // A font set in pixels reports a point size of -1; adding 2 to that would be meaningless, so
    // 14 points are used.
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

    aussen->addLayout(_werkzeugleiste(rahmen));
    aussen->addLayout(_einstellungszeile(rahmen));
    // The panes are added in the order list, details, chart. _teilung_aufteilen relies on it,
    // since its stretch factors and heights go by index.
    auto* teilung = new QSplitter(Qt::Vertical, rahmen);
    teilung->setChildrenCollapsible(false);
    aussen->addWidget(teilung, 1);

    _dateibereich_bauen(teilung);
    details = new Detailbereich(teilung, schrift_titel);

    QWidget* diagrammbereich = _diagrammbereich_bauen(teilung);
    _teilung_aufteilen(teilung, diagrammbereich);
    aussen->addLayout(_statuszeile(rahmen));
    _status(t("Bereit."));
    // Only now do all the widgets exist that the connections name: the list and its selection
    // model, the details, the chart and the status row.
    _verbinden();
    _leerzustand();
}

// The buttons above the list.
QHBoxLayout* Fenster::_werkzeugleiste(QWidget* rahmen) {
    auto* werkzeuge = new QHBoxLayout;
    werkzeuge->setSpacing(6);
    auto knopf = [rahmen](std::string_view text, const char* name) {
        auto* k = new QPushButton(q(t(text)), rahmen);
        k->setObjectName(name);
        return k;
    };
    // These two buttons need no member, as they stay enabled at all times. The others are kept
    // because _knoepfe_aktualisieren changes them, and are connected in _verbinden.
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
    QObject::connect(hinzufuegen, &QPushButton::clicked, wurzel, [this] { dateien_waehlen(); });
    QObject::connect(ordner, &QPushButton::clicked, wurzel, [this] { ordner_waehlen(); });
    return werkzeuge;
}

// The settings row; the level's key is the item data, the text only shows it.
QHBoxLayout* Fenster::_einstellungszeile(QWidget* rahmen) {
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
    // findData gives -1 for a key the box does not offer, which would leave it without a current
    // entry; "normal" takes its place.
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
    // Connected after the saved values are set. Filling the box and ticking the check box change
    // their state too, and einstellungen_geaendert would then reach for the file list and the
    // details, which are built later.
    QObject::connect(stufe, &QComboBox::currentIndexChanged, wurzel,
                     [this] { einstellungen_geaendert(); });
    QObject::connect(standbilder, &QCheckBox::toggled, wurzel,
                     [this] { einstellungen_geaendert(); });
    return zeile;
}

// The file pane with the hint that lies over the empty list.
void Fenster::_dateibereich_bauen(QSplitter* teilung) {
    _dateibereich = new QWidget(teilung);
    auto* dateilayout = new QVBoxLayout(_dateibereich);
    dateilayout->setContentsMargins(0, 0, 0, 0);
    dateimodell = new Dateimodell(wurzel);
    dateiliste = liste_mit(_dateibereich, dateimodell, DATEISPALTEN);
    dateiliste->setObjectName("dateiliste");
    dateiliste->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dateilayout->addWidget(dateiliste);
    // The hint is a child of the pane but not part of its layout, so it can lie over the list. The
    // price is that its place must be computed by hand on each resize, which the filter below
    // does; it returns false so that the pane still handles the event.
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
}

QWidget* Fenster::_diagrammbereich_bauen(QSplitter* teilung) {
    auto* diagrammbereich = new QWidget(teilung);
    auto* diagrammlayout = new QVBoxLayout(diagrammbereich);
    diagrammlayout->setContentsMargins(0, 8, 0, 0);
    diagramm = new Diagrammfeld(diagrammbereich);
    diagramm->setObjectName("diagramm");
    // Diagrammfeld::zeige reads the Window colour from the widget's own palette. Set here, it
    // governs both the filled background and the patch behind the axis title, so the two match.
    QPalette farben = diagramm->palette();
    const QColor grund = wurzel->palette().color(QPalette::Window);
    farben.setColor(QPalette::Window, grund.isValid() ? grund : QColor("#ececec"));
    diagramm->setPalette(farben);
    diagrammlayout->addWidget(diagramm);

    return diagrammbereich;
}

void Fenster::_teilung_aufteilen(QSplitter* teilung, QWidget* diagrammbereich) {
    teilung->setStretchFactor(0, 2);
    teilung->setStretchFactor(1, 3);
    teilung->setStretchFactor(2, 1);
    // The first height: the file list 7 rows high, the details as they ask, the chart 150 high;
    // what is left over is shared 2 : 3 : 1, a shortfall taken in proportion.
    teilung->installEventFilter(new Beobachter(teilung, [this, teilung,
                                                         diagrammbereich](QObject*, QEvent* e) {
        // Runs for the first resize only, when the splitter has its real height. The property on
        // the splitter remembers that; later resizes keep what the user has dragged and share the
        // change by the stretch factors.
        if (e->type() != QEvent::Resize || teilung->property("aufgeteilt").toBool()) return false;
        teilung->setProperty("aufgeteilt", true);
        const int zeilenhoehe = QFontMetrics(dateiliste->font()).height() + 4;
        const int wunsch[3] = {dateiliste->header()->sizeHint().height() + 7 * zeilenhoehe +
                                   2 * dateiliste->frameWidth(),
                               details->sizeHint().height(), diagrammbereich->sizeHint().height()};
        const int anteil[3] = {2, 3, 1};
        // Three panes have two handles between them, whose thickness is not available to the
        // panes.
        const int platz = teilung->height() - 2 * teilung->handleWidth();
        const int summe = wunsch[0] + wunsch[1] + wunsch[2];
        QList<int> hoehen;
        // With wishes of 150, 300 and 150 and 900 pixels of room, the 300 left over are split 100,
        // 150 and 50, giving 250, 450 and 200. With only 300 pixels each wish is halved to 75, 150
        // and 75. Integer division may lose a pixel or two, which setSizes hands out.
        for (int i = 0; i < 3; ++i)
            hoehen << (platz >= summe ? wunsch[i] + (platz - summe) * anteil[i] / 6
                                      : wunsch[i] * platz / std::max(summe, 1));
        teilung->setSizes(hoehen);
        return false;
    }));
}

// The status row: the status gives way to the progress, cut short with its text as tooltip.
QHBoxLayout* Fenster::_statuszeile(QWidget* rahmen) {
    auto* statuszeile = new QHBoxLayout;
    statuszeile->setContentsMargins(0, 6, 0, 0);
    statuszeile->setSpacing(0);
    status = new QLabel(rahmen);
    status->setObjectName("status");
    // With the Ignored policy the label's text does not count towards the width of the layout. A
    // long file name would otherwise widen the window or push the progress bar aside.
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status->installEventFilter(new Beobachter(status, [this](QObject*, QEvent* e) {
        // Cut anew from the full text in _statustext: the label itself holds only the shortened
        // form, from which a wider window could not restore the rest.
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
    // The bar counts in thousandths; _fortschritt_zeigen and the report's progress message both
    // scale to this range.
    fortschritt->setRange(0, 1000);
    fortschritt->setValue(0);
    fortschritt->setTextVisible(false);
    statuszeile->addWidget(fortschritt);
    _status(t("Bereit."));

    return statuszeile;
}

// Row commands and the details that follow the selections.
void Fenster::_verbinden() {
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
        // Both keys remove rows, as the key labelled delete on a Mac keyboard arrives as
        // Backspace. Other keys return false and stay with the list for navigation.
        if (taste != Qt::Key_Delete && taste != Qt::Key_Backspace) return false;
        entfernen();
        return true;
    }));
    // Escape cancels a report whose pictures are being loaded.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), wurzel);
    // Unlike the menu's shortcuts this one holds only while the main window is active, so that
    // Escape in another window keeps its meaning there.
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, wurzel, [this] { bericht_abbrechen(); });
}

void Fenster::_drag_and_drop() {
    auto ablage = [this](QObject*, QEvent* e) {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The enter and move events both derive from QDropEvent, so one cast serves them. Both
            // must be accepted, or Qt does not deliver the drop.
            auto* ziehen = static_cast<QDropEvent*>(e);
            if (!ziehen->mimeData()->hasUrls()) return false;
            ziehen->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* ablegen = static_cast<QDropEvent*>(e);
            std::vector<std::string> abgelegt;
            // Addresses that are not local files, such as a link dragged from a browser, are
            // passed over. If nothing else was dropped, fuege_hinzu receives an empty list and
            // changes nothing.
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
    // A scroll area receives drags on its viewport, not on itself. While the list is empty the
    // hint lies over it and would catch them instead, so it is a target too.
    for (QWidget* ziel : {dateiliste->viewport(), static_cast<QWidget*>(leer_hinweis)}) {
        ziel->setAcceptDrops(true);
        ziel->installEventFilter(new Beobachter(ziel, ablage));
    }
}

erkennung::Einstellungen Fenster::einstellungen() const {
    erkennung::Einstellungen e;
    const QString schluessel = stufe->currentData().toString();
    // currentData is empty when the box has no current entry; "normal" then stands in, as in
    // _einstellungszeile.
    e.empfindlichkeit = schluessel.isEmpty() ? "normal" : schluessel.toStdString();
    e.standbilder_zeigen = standbilder->isChecked();
    return e;
}

bool Fenster::beschaeftigt() const {
    // _lauf alone is not enough: messages may still wait after it is cleared. Conversely, a worker
    // that has finished counts as busy until its end message is handled. A preview or report that
    // is loading shows here only once it has queued a message.
    return _lauf || !_geteilt->meldungen.leer();
}

void Fenster::einstellungen_geaendert() {
    const erkennung::Einstellungen e = einstellungen();
    for (const auto& [zeile, z] : _zeilen) {
        // Only results with a measurement can be evaluated again, and that needs no new reading of
        // the file. A row still being analysed has no result yet; _bei for Fertig catches up on
        // the change when it arrives.
        if (!z.ergebnis || !z.ergebnis->messung) continue;
        z.ergebnis->neu_auswerten(e);
        _zeile_aktualisieren(zeile);
    }
    datei_gewaehlt();
    // During a run the status line belongs to its progress; the end message writes the summary
    // then.
    if (!_lauf) _zusammenfassung_melden();
}

void Fenster::_speichern() {
    const QRect lage = wurzel->geometry();
    // Written as width, height and position, such as "1300x900+20+30". A window left of the main
    // screen gives "+-20", which does no harm on reading, since _fenstergroesse cuts at the first
    // "+".
    gespeichert.setze("fenster", std::to_string(lage.width()) + "x" +
                                     std::to_string(lage.height()) + "+" +
                                     std::to_string(lage.x()) + "+" + std::to_string(lage.y()));
    const erkennung::Einstellungen e = einstellungen();
    gespeichert.setze("empfindlichkeit", e.empfindlichkeit);
    gespeichert.setze("standbilder_zeigen", e.standbilder_zeigen);
    _schreibe_einstellungen(gespeichert);
}

Fenster::Zeilenstand* Fenster::_zeile(ZeilenId zeile) {
    const auto da = _zeilen.find(zeile);
    // Callers must expect null: a row can be removed while messages about it are still queued.
    return da == _zeilen.end() ? nullptr : &da->second;
}

std::string Fenster::_name(ZeilenId zeile) const {
    const Dateimodell::Zeile* z = dateimodell->zeile(zeile);
    return z ? z->name : std::string();
}

void Fenster::fuege_hinzu(const std::vector<std::string>& neue) {
    // Paths are compared by their key and not by their text, so that the same file named again
    // finds the row it already has.
    std::map<std::string, ZeilenId> nach_schluessel;
    for (const Dateimodell::Zeile& z : dateimodell->zeilen())
        nach_schluessel.emplace(video::pfad_schluessel(z.pfad), z.id);

    std::vector<std::string> fehlend;
    const std::vector<std::string> videos = video::sammle_videos(neue, &fehlend);
    std::vector<std::string> neu;
    std::vector<ZeilenId> wieder;
    // Each file falls into one of three groups: unknown ones get a row, known ones at rest whose
    // version on disk differs are analysed again, and the rest are left alone. A file added twice
    // without a change thus keeps its result.
    for (const std::string& pfad : videos) {
        const auto da = nach_schluessel.find(video::pfad_schluessel(pfad));
        if (da == nach_schluessel.end()) {
            neu.push_back(pfad);
        } else if (Zeilenstand& z = _zeilen[da->second];
                   z.lage == Zeilenstand::Lage::ruht &&
                   dateisystem::fassung(als_pfad(pfad)) != z.fassung) {
            // Changed on disk since it was queued: its result no longer describes the file. A
            // row still waiting reads the file as it is when its turn comes.
            wieder.push_back(da->second);
        }
    }
    for (ZeilenId zeile : wieder) {
        _zeile_wartet(zeile, t("wartet …"));
        _einreihen(zeile);
    }
    if (!fehlend.empty()) {
        std::string liste;
        for (const std::string& pfad : fehlend)
            liste += (liste.empty() ? "" : ", ") + pfad;
        _status(t("Nicht gefunden: {pfad}", {{"pfad", liste}}));
    }
    // Without new rows there are two things to do: start the changed files, or say that nothing
    // was found. The latter is held back when files were missing, as it would overwrite the
    // message that names them.
    if (neu.empty()) {
        if (!wieder.empty()) {
            _starte_arbeiter();
            // _einreihen has dropped the old results; if one of them is on display, the details
            // must change to the waiting state.
            datei_gewaehlt();
        } else if (!neue.empty() && fehlend.empty()) {
            _status(t("Keine neuen Videodateien gefunden."));
        }
        _knoepfe_aktualisieren();
        return;
    }
    std::optional<ZeilenId> erste;
    for (const std::string& pfad : neu) {
        // Ids count up and are independent of the position in the list. A late message for a
        // removed row therefore cannot hit a row that has moved into its place.
        const ZeilenId zeile = _naechste_zeile++;
        dateimodell->fuege_an(zeile, pfad);
        // The state must exist before _einreihen, which looks the row up and returns silently if
        // it finds none.
        _zeilen[zeile] = {};
        _zeile_wartet(zeile, t("wartet …"));
        _einreihen(zeile);
        if (!erste) erste = zeile;
    }
    _leerzustand();
    // The first new file is selected only when nothing is, so that adding files does not pull the
    // user away from a result being read.
    if (!dateiliste->selectionModel()->hasSelection())
        dateiliste->setCurrentIndex(dateimodell->index(*dateimodell->reihe(*erste), 0));
    _starte_arbeiter();
}

void Fenster::_hinweis_platzieren() {
    leer_hinweis->adjustSize();
    const QSize feld = _dateibereich->size();
    // Centred across, with its middle at 55 percent of the height: in a pane 400 high a hint of 40
    // starts at 220 - 20 = 200.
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
    const Zeilenstand* z = _zeile(zeile);
    if (!z || !z->ergebnis) return;
    // All columns are filled from this one state, so they describe the same evaluation. A result
    // without a measurement leaves duration and format empty and shows just its text.
    const analyse::StandPtr s = z->ergebnis->stand();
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
    // A cancelled run still sums up the results it has, with "Abgebrochen." in front; without any
    // results only that word remains.
    if (text.empty())
        _status(abgebrochen ? t("Abgebrochen.") : t("Bereit."));
    else
        _status(abgebrochen ? t("Abgebrochen.") + " " + text : text);
}

void Fenster::_knoepfe_aktualisieren() {
    const bool zeilen = dateimodell->rowCount() > 0;
    bool ohne_ergebnis = false, mit_ergebnis = false;
    for (const auto& [zeile, z] : _zeilen) {
        ohne_ergebnis = ohne_ergebnis || !z.ergebnis;
        mit_ergebnis = mit_ergebnis || z.ergebnis;
    }
    knopf_start->setText(q(_lauf ? t("Abbrechen") : t("Analysieren")));
    // In a run the button cancels and so must stay enabled. Otherwise it needs at least one row
    // without a result; rows that have one are repeated through the context menu.
    knopf_start->setEnabled(_lauf || ohne_ergebnis);
    knopf_bericht->setEnabled(mit_ergebnis);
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
    // An empty list means the dialog was cancelled; the remembered folder is then left as it was.
    if (gewaehlt.isEmpty()) return;
    std::vector<std::string> dateien;
    for (const QString& datei : gewaehlt)
        dateien.push_back(pfadtext(datei));
    // Kept in memory here; _speichern writes it to the settings file on quitting. All files of one
    // dialog come from the same folder, so the first one is enough.
    gespeichert.setze("ordner", als_text(als_pfad(dateien.front()).parent_path()));
    fuege_hinzu(dateien);
}

void Fenster::ordner_waehlen() {
    const std::string start = gespeichert.text("ordner").value_or("");
    const QString gewaehlt = QFileDialog::getExistingDirectory(
        wurzel, q(t("Ordner mit Videos wählen")), q(start.empty() ? heimordner() : start));
    if (gewaehlt.isEmpty()) return;
    const std::string ordner = pfadtext(gewaehlt);
    // The chosen folder itself is remembered, not its parent as after choosing files, so the next
    // dialog opens inside it.
    gespeichert.setze("ordner", ordner);
    fuege_hinzu({ordner});
}

void Fenster::_gewaehlte_zeigen() {
    const std::vector<ZeilenId> gewaehlt = _gewaehlte_zeilen();
    if (gewaehlt.empty()) return;
    const Dateimodell::Zeile* z = dateimodell->zeile(gewaehlt.front());
    if (!z) return;
    // The callback may run after the window is gone. The guarded pointer becomes null when the
    // label is destroyed with it, and `this` is then not touched.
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
    // selectedRows promises no order. Sorted, the first entry is the topmost selected row and the
    // last the lowest, which entfernen relies on.
    std::sort(reihen.begin(), reihen.end());
    std::vector<ZeilenId> zeilen;
    for (int r : reihen)
        zeilen.push_back(dateimodell->id(r));
    return zeilen;
}

std::pair<std::optional<ZeilenId>, analyse::ErgebnisPtr> Fenster::_gewaehltes_ergebnis() const {
    const std::vector<ZeilenId> gewaehlt = _gewaehlte_zeilen();
    // Three outcomes: no row when none or several are selected, a row with a null result while it
    // waits or runs, and a row with its result. datei_gewaehlt has one display for each.
    if (gewaehlt.size() != 1) return {std::nullopt, nullptr};
    const auto z = _zeilen.find(gewaehlt.front());
    return {gewaehlt.front(), z == _zeilen.end() ? nullptr : z->second.ergebnis};
}

std::vector<analyse::ErgebnisPtr> Fenster::_ergebnisse_in_ordnung() const {
    std::vector<analyse::ErgebnisPtr> liste;
    // Walks the model and not _zeilen, so that the results follow the order of the list on screen.
    for (const Dateimodell::Zeile& zeile : dateimodell->zeilen())
        if (const auto z = _zeilen.find(zeile.id); z != _zeilen.end() && z->second.ergebnis)
            liste.push_back(z->second.ergebnis);
    return liste;
}

void Fenster::entfernen() {
    const std::vector<ZeilenId> weg = _gewaehlte_zeilen();
    if (weg.empty()) return;
    // The row after the last removed one is selected next, else the one before the first.
    const int nach = *dateimodell->reihe(weg.back()) + 1;
    // Held as an id because row numbers shift on removal. With five rows, removing rows 1 and 3
    // selects row 4; removing 3 and 4 selects row 2. If neither neighbour exists, nothing is
    // selected.
    std::optional<ZeilenId> naechste;
    if (nach < dateimodell->rowCount())
        naechste = dateimodell->id(nach);
    else if (const int vor = *dateimodell->reihe(weg.front()) - 1; vor >= 0)
        naechste = dateimodell->id(vor);
    for (ZeilenId zeile : weg) {
        const auto z = _zeilen.find(zeile);
        if (z == _zeilen.end()) continue;
        // Its job is cancelled: a running one stops and the next file follows, a waiting one is
        // skipped. Rows still waiting leave the run; a running or finished one stays counted.
        if (z->second.abbruch) z->second.abbruch->abbrechen();
        if (z->second.lage == Zeilenstand::Lage::vorgemerkt ||
            z->second.lage == Zeilenstand::Lage::wartet)
            --_lauf_gesamt;
        // The id may still stand in _vorgemerkt. That needs no cleaning up, as _starte_arbeiter
        // skips ids without a row.
        _zeilen.erase(z);
    }
    {
        const QSignalBlocker still(dateiliste->selectionModel()); // the details follow below
        dateimodell->entferne(weg);
        if (naechste)
            dateiliste->setCurrentIndex(dateimodell->index(*dateimodell->reihe(*naechste), 0));
    }
    _leerzustand();
    datei_gewaehlt();
    _knoepfe_aktualisieren();
    if (!_lauf) _zusammenfassung_melden();
}

void Fenster::leeren() {
    // _lauf is cancelled but not cleared: the worker still owes its end message. Files added
    // before that arrives are only queued and start when it does.
    if (_lauf) _lauf->abbrechen();
    {
        const QSignalBlocker still(dateiliste->selectionModel()); // the details follow below
        dateimodell->leere();
    }
    _zeilen.clear();
    _vorgemerkt.clear();
    _lauf_gesamt = _lauf_fertig = 0;
    _leerzustand();
    datei_gewaehlt();
    _knoepfe_aktualisieren();
    if (!_lauf) _zusammenfassung_melden();
}

void Fenster::_kontextmenue(const QPoint& punkt) {
    const QModelIndex index = dateiliste->indexAt(punkt);
    if (!index.isValid()) return;
    // A right click outside the selection selects the row under it alone; one inside a selection
    // of several rows keeps it, so that the commands apply to all of them.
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
        // A row in a run is analysed anyway.
        const Zeilenstand* z = _zeile(zeile);
        // Rows with a result are taken here too, unlike in start_oder_abbruch; _einreihen discards
        // the old one.
        if (!z || z->lage != Zeilenstand::Lage::ruht) continue;
        _zeile_wartet(zeile, t("wartet …"));
        _einreihen(zeile);
    }
    _starte_arbeiter();
    datei_gewaehlt();
}

void Fenster::start_oder_abbruch() {
    if (_lauf) {
        for (auto& [zeile, z] : _zeilen) {
            if (z.lage != Zeilenstand::Lage::vorgemerkt && z.lage != Zeilenstand::Lage::wartet)
                continue;
            // Put to rest before the run is cancelled. The worker may still report these jobs as
            // cancelled, and _bei for Abgebrochen ignores rows at rest, so their text stays "nicht
            // analysiert". The running row is left to that message.
            z.lage = Zeilenstand::Lage::ruht;
            _zeile_wartet(zeile, t("nicht analysiert"));
        }
        _vorgemerkt.clear();
        _lauf->abbrechen();
        _status(t("Wird abgebrochen …"));
        return;
    }
    for (const Dateimodell::Zeile& zeile : dateimodell->zeilen()) {
        const Zeilenstand* z = _zeile(zeile.id);
        // Takes up only rows that have no result and are not queued, for instance those left over
        // from a cancelled run.
        if (!z || z->ergebnis || z->lage != Zeilenstand::Lage::ruht) continue;
        _zeile_wartet(zeile.id, t("wartet …"));
        _einreihen(zeile.id);
    }
    _starte_arbeiter();
}

// ---- Background threads and the poll ----

void Fenster::_einreihen(ZeilenId zeile) {
    Zeilenstand* z = _zeile(zeile);
    const Dateimodell::Zeile* daten = dateimodell->zeile(zeile);
    if (!z || !daten) return;
    // What was shown belongs to the file as it was; the new result replaces it.
    z->ergebnis.reset();
    // The file's version at the time of queueing. fuege_hinzu compares it with the one on disk
    // when the file is added again.
    z->fassung = dateisystem::fassung(als_pfad(daten->pfad));
    // A row passes from vorgemerkt (in the queue) through wartet (handed to a worker) and laeuft
    // back to ruht. Removing or cancelling depends on which of these it is in.
    z->lage = Zeilenstand::Lage::vorgemerkt;
    _vorgemerkt.push_back(zeile);
    // Counts even while a run is under way, so the total shown in the progress grows with files
    // added later.
    ++_lauf_gesamt;
}

void Fenster::_starte_arbeiter() {
    std::vector<lauf::Auftrag> auftraege;
    // Only one run at a time: while _lauf is set the queue stays as it is, and the call merely
    // refreshes the buttons. _bei for Ende calls again once _lauf is cleared.
    if (!_lauf) {
        // The tokens form a tree: quitting cancels the run, the run cancels its jobs, and each job
        // can be cancelled alone when its row is removed.
        const lauf::AbbruchPtr neu = _geteilt->beenden->kind();
        for (ZeilenId zeile : _vorgemerkt) {
            Zeilenstand* z = _zeile(zeile);
            // The queue may hold ids whose row has been removed. An id entered twice gives one
            // job, as the first pass has already moved its row to wartet.
            if (!z || z->lage != Zeilenstand::Lage::vorgemerkt) continue;
            z->lage = Zeilenstand::Lage::wartet;
            z->abbruch = neu->kind();
            auftraege.push_back({zeile, dateimodell->zeile(zeile)->pfad, z->abbruch});
        }
        _vorgemerkt.clear();
        // Set only when there is a job. Without one no worker starts, no end message follows, and
        // _lauf would block later runs for good.
        if (!auftraege.empty()) _lauf = neu;
    }
    if (auftraege.empty()) {
        _knoepfe_aktualisieren();
        return;
    }
    // Kept beside the copy for the worker, so that _bei for Fertig can tell whether the settings
    // have changed since.
    _arbeits_einstellungen = einstellungen();
    // Announced here and not by the worker itself, so that quitting right after this call already
    // has work to wait for.
    _geteilt->arbeit_beginnt();
    // Detached, so that it never holds up the end of the process.
    std::thread([g = _geteilt, e = *_arbeits_einstellungen, auftraege = std::move(auftraege),
                 lauf = _lauf]() mutable {
        arbeite(*g, e, std::move(auftraege), *lauf);
    }).detach();
    _knoepfe_aktualisieren();
}

void Fenster::_verarbeite_meldungen() {
    struct Wiederkehr {
        Fenster& f;
        ~Wiederkehr() {
            // The destructor re-arms the timer on every way out of the poll, also after an
            // exception. Once quitting has begun it does not, since a handler may itself have led
            // to beenden, which stopped the timer.
            if (!f._geteilt->beenden->abgebrochen()) f._zeitgeber->start();
        }
    } wiederkehr{*this};
    // At most 500 messages per poll, so that a flood of progress reports cannot starve painting
    // and input; the rest wait for the next one.
    for (int i = 0; i < 500; ++i) {
        std::optional<Meldung> m = _geteilt->meldungen.nimm();
        if (!m) break;
        std::visit([this](const auto& meldung) { _bei(meldung); }, *m);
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

bool Fenster::_allein_gewaehlt(ZeilenId zeile) const {
    const std::vector<ZeilenId> auswahl = _gewaehlte_zeilen();
    return auswahl.size() == 1 && auswahl.front() == zeile;
}

void Fenster::_bei(const lauf::ereignis::Beginn& beginn) {
    Zeilenstand* z = _zeile(beginn.auftrag);
    const auto reihe = dateimodell->reihe(beginn.auftrag);
    // The row may have been removed between the worker's start on it and this poll.
    if (!z || !reihe) return;
    z->lage = Zeilenstand::Lage::laeuft;
    dateimodell->setze(beginn.auftrag, "", "", t("wird analysiert …"), "laeuft");
    // The running row stays in view.
    dateiliste->scrollTo(dateimodell->index(*reihe, 0));
    _status(t("Analysiere {name} …", {{"name", _name(beginn.auftrag)}}));
    _fortschritt_zeigen(0);
}

void Fenster::_bei(const lauf::ereignis::Fortschritt& stand) {
    // A total of 0 gives no share to compute and shows as 0 percent; a position past the total is
    // held at 100. Frame 300 of 1200 shows as 25.
    const double anteil =
        stand.gesamt > 0
            ? std::min(1.0, static_cast<double>(stand.position) / static_cast<double>(stand.gesamt))
            : 0.0;
    _fortschritt_zeigen(anteil);
    dateimodell->setze_ergebnistext(
        stand.auftrag, t("wird analysiert …") + " " +
                           std::to_string(static_cast<int>(std::nearbyint(anteil * 100))) + "%");
}

void Fenster::_bei(const lauf::ereignis::Fertig& fertig) {
    // Counted before looking for the row: a file removed while it ran still belongs to the total.
    ++_lauf_fertig;
    if (Zeilenstand* z = _zeile(fertig.auftrag)) {
        // The worker used the settings from the start of the run, and einstellungen_geaendert
        // reaches only rows that already have a result. A change in between is made up for here,
        // before the result is shown.
        const erkennung::Einstellungen jetzt = einstellungen();
        if (_arbeits_einstellungen && !(jetzt == *_arbeits_einstellungen))
            fertig.ergebnis->neu_auswerten(jetzt);
        z->lage = Zeilenstand::Lage::ruht;
        z->abbruch.reset();
        z->ergebnis = fertig.ergebnis;
        _zeile_aktualisieren(fertig.auftrag);
        if (_allein_gewaehlt(fertig.auftrag)) datei_gewaehlt();
    }
    _knoepfe_aktualisieren();
}

void Fenster::_bei(const lauf::ereignis::Abgebrochen& ab) {
    // A job cancelled before it began was taken out of the run when it was cancelled.
    if (ab.begonnen) ++_lauf_fertig;
    Zeilenstand* z = _zeile(ab.auftrag);
    // A row put to rest by start_oder_abbruch already carries its text; only one cancelled in
    // another way gets "abgebrochen".
    if (!z || z->lage == Zeilenstand::Lage::ruht) return;
    z->lage = Zeilenstand::Lage::ruht;
    z->abbruch.reset();
    _zeile_wartet(ab.auftrag, t("abgebrochen"));
}

void Fenster::_bei(const lauf::ereignis::Ende& ende) {
    // Must come first: _starte_arbeiter does not begin a run while _lauf is set.
    _lauf.reset();
    fortschritt->setValue(0);
    fortschritt_text->clear();
    // Files queued during the run start now and the counters go on, so the progress covers both
    // runs as one. Only when nothing is queued are they reset and the summary written.
    if (!_vorgemerkt.empty()) {
        _starte_arbeiter();
    } else {
        _lauf_gesamt = _lauf_fertig = 0;
        _zusammenfassung_melden(ende.abgebrochen);
    }
    _knoepfe_aktualisieren();
}

void Fenster::_bei(const meldung::Vorschau& bild) {
    // The load for the shown result has ended, whatever became of it.
    if (bild.ergebnis == _vorschau_fuer) {
        _vorschau_abbruch.reset();
        _vorschau_fuer.reset();
    }
    // By now another row, several rows or a newer result may be on display; the pictures of this
    // one then change nothing on screen.
    if (!_allein_gewaehlt(bild.zeile) || details->ergebnis() != bild.ergebnis) return;
    // A load cancelled for this very result was cancelled by quitting; nothing to show.
    if (bild.stand.abgebrochen) return;
    if (!bild.stand.fehler.empty())
        details->setze_vorschau_fehler(bild.stand.fehler);
    else
        details->vorschau_auffrischen();
}

void Fenster::_bei(const meldung::Bericht& b) {
    // Cleared on success and on cancelling alike, since the loading of the pictures is over in
    // both cases. The progress bar is given back before the report is written.
    _bericht_abbruch.reset();
    fortschritt->setValue(0);
    fortschritt_text->clear();
    if (b.abgebrochen) {
        _status(t("Bericht abgebrochen."));
        return;
    }
    _bericht_schreiben(b.pfad, b.ergebnisse, b.einstellungen);
}

void Fenster::_bei(const meldung::Berichtsstand& bs) {
    // A run and a report share one progress bar, and the run has precedence.
    if (_lauf) return;
    // Multiplied before dividing, as integer division would otherwise give 0 until the end: 3 of 7
    // makes 3000 / 7 = 428.
    fortschritt->setValue(static_cast<int>(1000 * bs.fertig / std::max(bs.gesamt, 1)));
    fortschritt_text->setText(q(t("{n} von {gesamt}", {{"n", bs.fertig}, {"gesamt", bs.gesamt}})));
}

void Fenster::_vorschau_anfordern(ZeilenId zeile, const analyse::ErgebnisPtr& ergebnis,
                                  bool still) {
    if (_vorschau_abbruch && ergebnis == _vorschau_fuer) return; // already loading
    // Only the pictures of one result are wanted at a time. The token and _vorschau_fuer are set
    // and cleared together; the pair tells whether a load is under way and for what.
    if (_vorschau_abbruch) _vorschau_abbruch->abbrechen();
    _vorschau_abbruch = _geteilt->beenden->kind();
    _vorschau_fuer = ergebnis;
    _geteilt->vorschau_auftraege.lege({zeile, ergebnis, still, _vorschau_abbruch});
}

// ---- Details ----

void Fenster::datei_gewaehlt() {
    // Called after each change of the selection, of the shown result or of the settings; it
    // rebuilds the details from the current state and may be repeated freely, as
    // _vorschau_anfordern does not ask twice for a load under way.
    const auto [zeile, ergebnis] = _gewaehltes_ergebnis();
    // What is loaded for a result no longer shown is of no use.
    if (_vorschau_abbruch && ergebnis != _vorschau_fuer) {
        _vorschau_abbruch->abbrechen();
        _vorschau_abbruch.reset();
        _vorschau_fuer.reset();
    }
    if (!zeile) {
        details->zeige_nichts();
    } else if (!ergebnis) {
        details->zeige_wartend(_name(*zeile));
    } else {
        const bool still = standbilder->isChecked();
        details->zeige(_name(*zeile), ergebnis, still);
        // A failure to load is shown and not asked again for each click.
        if (details->fehlt_vorschau() && details->vorschau_fehler().empty())
            _vorschau_anfordern(*zeile, ergebnis, still);
    }
    // After the details, because the chart takes the spot to frame from them.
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
        // Without a result the state stays null, and male_diagramm draws its hint text instead of
        // a chart.
        d.stand = ergebnis->stand();
        // Stills are drawn even where the list hides them, so that no dip goes unexplained.
        if (d.stand->auswertung()) d.stellen = d.stand->stellen(true);
    }
    // A change of the spot alone also comes through here by way of fund_gewaehlt, which leaves the
    // details untouched.
    d.gewaehlt = details->gewaehlte_stelle();
    d.farben = diagrammfarben(dunkel);
    d.klein = schrift_klein;
    diagramm->zeige(std::move(d));
}

void Fenster::beenden() {
    // The run, the pictures and a report being prepared all hang below it.
    _geteilt->beenden->abbrechen();
    // The settings first: they are kept even when the wait below is cut short.
    _speichern();
    // A file being measured stops within one packet; a decoder that hangs is not waited for.
    _geteilt->warte_auf_arbeit(std::chrono::seconds(3));
    // Messages still queued (a report whose pictures were loading, too) are not handled.
    _zeitgeber->stop();
    // Deleted only on return to the event loop: this call often comes from the window's own event
    // filter or a menu entry, which must finish first.
    wurzel->deleteLater();
}

Fenster::~Fenster() {
    // Cancelled before the wake-up below, so that the preview thread finds the end already marked
    // when it wakes. The job itself is empty and serves only to end its waiting; repeating the
    // cancel after beenden changes nothing.
    _geteilt->beenden->abbrechen();
    _geteilt->vorschau_auftraege.lege({0, nullptr, false, nullptr}); // wakes the preview thread
}

} // namespace rwt::oberflaeche
