#include "oberflaeche/fenster.h"
#include "oberflaeche/qtext.h"

#include "oberflaeche/diagramm.h"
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
#include <QTreeWidget>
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
using sprache::tn;

namespace {

// A path as the program's text: the file system's bytes, which need not be UTF-8.
std::string pfadtext(const QString& pfad) {
    return QFile::encodeName(pfad).toStdString();
}

// Hands the events of the watched objects to a function; true swallows the event.
class Beobachter : public QObject {
public:
    using Behandlung = std::function<bool(QObject*, QEvent*)>;
    Beobachter(QObject* eltern, Behandlung behandlung)
        : QObject(eltern), behandlung_(std::move(behandlung)) {}
    bool eventFilter(QObject* objekt, QEvent* ereignis) override {
        return behandlung_(objekt, ereignis);
    }

private:
    Behandlung behandlung_;
};

// The canvas of the change chart: the frame background, 150 pixels high at first; what it
// shows is painted by the window.
class Leinwand : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {400, 150}; }
    QSize minimumSizeHint() const override { return {100, 60}; }
    std::function<void(QPainter&)> maler;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!maler) return;
        QPainter p(this);
        maler(p);
    }
};

struct Spalte {
    std::string_view schluessel;
    std::string_view titel;
    int breite;
    bool waechst;
    Qt::Alignment ausrichtung = Qt::AlignLeft;
};

constexpr Spalte DATEISPALTEN[] = {
    {"datei", "Datei", 330, true},
    {"dauer", "Dauer", 100, false},
    {"format", "Format", 230, false},
    {"ergebnis", "Ergebnis", 300, true},
};

constexpr Spalte FUNDSPALTEN[] = {
    {"nr", "Nr", 40, false, Qt::AlignRight},
    {"art", "Art", 130, true},
    {"start", "Start-TC", 105, false},
    {"ende", "Ende-TC", 105, false},
    {"frames", "Frames", 60, false, Qt::AlignRight},
    {"dauer", "Dauer", 70, false, Qt::AlignRight},
    {"abweichung", "Abweichung", 90, false, Qt::AlignRight},
};

// Gives the extra width of the view to the growing columns, in proportion to their widths, and
// takes a shortfall from them as far as their smallest width allows, so that a narrow window
// still shows every column.
template <std::size_t N>
void verteile(QTreeWidget* liste, const Spalte (&spalten)[N], int kleinste_breite) {
    int fest = 0;
    int wachsend = 0;
    for (const Spalte& s : spalten)
        (s.waechst ? wachsend : fest) += s.breite;
    int anzahl_wachsend = 0;
    for (const Spalte& s : spalten)
        anzahl_wachsend += s.waechst ? 1 : 0;
    const int frei = std::max(liste->viewport()->width() - fest - wachsend,
                              anzahl_wachsend * kleinste_breite - wachsend);
    int rest = frei;
    int wachsende_uebrig = wachsend;
    for (std::size_t i = 0; i < N; ++i) {
        int breite = spalten[i].breite;
        if (spalten[i].waechst) {
            const int anteil = rest * spalten[i].breite / wachsende_uebrig;
            breite = std::max(breite + anteil, kleinste_breite);
            rest -= anteil;
            wachsende_uebrig -= spalten[i].breite;
        }
        liste->setColumnWidth(static_cast<int>(i), breite);
    }
}

template <std::size_t N>
QTreeWidget* liste_mit(QWidget* eltern, const Spalte (&spalten)[N], int kleinste_breite) {
    auto* liste = new QTreeWidget(eltern);
    liste->setRootIsDecorated(false);
    liste->setUniformRowHeights(true);
    liste->setColumnCount(static_cast<int>(N));
    liste->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    liste->header()->setMinimumSectionSize(kleinste_breite);
    liste->header()->setStretchLastSection(false);
    liste->header()->setSectionsMovable(false);
    auto* kopf = new QTreeWidgetItem;
    for (std::size_t i = 0; i < N; ++i) {
        const int spalte = static_cast<int>(i);
        kopf->setText(spalte, q(t(spalten[i].titel)));
        kopf->setTextAlignment(spalte, spalten[i].ausrichtung | Qt::AlignVCenter);
        liste->setColumnWidth(spalte, spalten[i].breite);
    }
    liste->setHeaderItem(kopf);
    liste->viewport()->installEventFilter(
        new Beobachter(liste, [liste, &spalten, kleinste_breite](QObject*, QEvent* e) {
            if (e->type() == QEvent::Resize) verteile(liste, spalten, kleinste_breite);
            return false;
        }));
    return liste;
}

QLabel* leise(QLabel* etikett) {
    etikett->setStyleSheet("color: " + q(FARBE_LEISE) + ";");
    return etikett;
}

QPushButton* knopf(QWidget* eltern, std::string_view text) {
    return new QPushButton(q(t(text)), eltern);
}

// The first whole number of a text that holds nothing else.
std::optional<int> ganze_zahl(std::string_view text) {
    int wert = 0;
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), wert);
    if (fehler != std::errc() || ende != text.data() + text.size()) return std::nullopt;
    return wert;
}

constexpr int ROLLE_ZEILE = Qt::UserRole;
constexpr int ROLLE_TAG = Qt::UserRole + 1;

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

Fenster::Fenster(QMainWindow* hauptfenster, std::vector<std::string> dateien, bool dnd)
    : wurzel(hauptfenster), gespeichert(_lies_einstellungen()), _dnd(dnd) {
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
    if (_dnd) _drag_and_drop();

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
    auto eintrag = [](QMenu* menue, std::string_view text, char taste = 0) {
        QString beschriftung = q(t(text, {{"programm", NAME}}));
        if (taste) beschriftung += "\t" + q(_befehl_text()) + QChar(taste);
        QAction* aktion = menue->addAction(beschriftung);
        aktion->setMenuRole(QAction::NoRole);
        return aktion;
    };
    QMenu* datei = leiste->addMenu(q(t("Datei")));
    QObject::connect(eintrag(datei, "Dateien hinzufügen …", 'O'), &QAction::triggered, wurzel,
                     [this] { dateien_waehlen(); });
    QObject::connect(eintrag(datei, "Ordner hinzufügen …"), &QAction::triggered, wurzel,
                     [this] { ordner_waehlen(); });
    datei->addSeparator();
    QObject::connect(eintrag(datei, "Bericht speichern …", 'S'), &QAction::triggered, wurzel,
                     [this] { bericht_speichern(); });
    QObject::connect(eintrag(datei, "Marker exportieren …"), &QAction::triggered, wurzel,
                     [this] { marker_exportieren(); });
    if constexpr (!MAC) {
        datei->addSeparator();
        QObject::connect(eintrag(datei, "Beenden"), &QAction::triggered, wurzel,
                         [this] { beenden(); });
    }

    QMenu* hilfe = leiste->addMenu(q(t("Hilfe")));
    QObject::connect(
        eintrag(hilfe, "Gewählte Stelle beheben (Premiere Pro / After Effects) …", 'B'),
        &QAction::triggered, wurzel, [this] { behebung_zeigen(); });
    hilfe->addSeparator();
    QMenu* sprachen = hilfe->addMenu(q(t("Sprache (Language)")));
    sprache_wahl = new QActionGroup(wurzel);
    sprache_wahl->setExclusive(true);
    for (const auto& [code, name] : sprache::SPRACHEN) {
        QAction* wahl = sprachen->addAction(q(name));
        wahl->setCheckable(true);
        wahl->setChecked(code == sprache::aktuell());
        wahl->setData(q(code));
        wahl->setMenuRole(QAction::NoRole);
        sprache_wahl->addAction(wahl);
        QObject::connect(wahl, &QAction::triggered, wurzel,
                         [this, c = std::string(code)] { sprache_gewaehlt(c); });
    }
    hilfe->addSeparator();
    QObject::connect(eintrag(hilfe, "Info und Copyright"), &QAction::triggered, wurzel,
                     [this] { info(); });
    QObject::connect(eintrag(hilfe, "Lizenzvereinbarung und Lizenzen"), &QAction::triggered, wurzel,
                     [this] { lizenzen_zeigen(); });
    if constexpr (MAC) {
        // The system moves an entry with this role into the menu named after the program.
        QAction* ueber = eintrag(hilfe, "Über {programm}");
        ueber->setMenuRole(QAction::AboutRole);
        QObject::connect(ueber, &QAction::triggered, wurzel, [this] { info(); });
    }

    // The key bindings hold in every window of the program, with and without Shift.
    for (const char taste : {'O', 'S', 'B'}) {
        const auto zeichen = static_cast<Qt::Key>(Qt::Key_A + (taste - 'A'));
        for (const Qt::KeyboardModifiers mit : {Qt::KeyboardModifiers(Qt::ControlModifier),
                                                Qt::ControlModifier | Qt::ShiftModifier}) {
            auto* kurz = new QShortcut(QKeySequence(QKeyCombination(mit, zeichen)), wurzel);
            kurz->setContext(Qt::ApplicationShortcut);
            kurz->setObjectName(QString("befehl_") + QChar(taste));
            QObject::connect(kurz, &QShortcut::activated, wurzel, [this, taste] {
                if (taste == 'O') dateien_waehlen();
                if (taste == 'S') bericht_speichern();
                if (taste == 'B') behebung_zeigen();
            });
        }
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
    QPushButton* hinzufuegen = knopf(rahmen, "Dateien hinzufügen …");
    QPushButton* ordner = knopf(rahmen, "Ordner hinzufügen …");
    knopf_entfernen = knopf(rahmen, "Entfernen");
    knopf_leeren = knopf(rahmen, "Liste leeren");
    knopf_start = knopf(rahmen, "Analysieren");
    knopf_bericht = knopf(rahmen, "Bericht speichern …");
    for (QPushButton* k : {hinzufuegen, ordner, knopf_entfernen, knopf_leeren})
        werkzeuge->addWidget(k);
    werkzeuge->addStretch(1);
    werkzeuge->addWidget(knopf_start);
    werkzeuge->addWidget(knopf_bericht);
    aussen->addLayout(werkzeuge);
    QObject::connect(hinzufuegen, &QPushButton::clicked, wurzel, [this] { dateien_waehlen(); });
    QObject::connect(ordner, &QPushButton::clicked, wurzel, [this] { ordner_waehlen(); });

    // Settings row.
    auto* zeile = new QHBoxLayout;
    zeile->setContentsMargins(0, 10, 0, 6);
    zeile->setSpacing(0);
    zeile->addWidget(new QLabel(q(t("Empfindlichkeit:")), rahmen));
    zeile->addSpacing(6);
    stufe = new QComboBox(rahmen);
    stufe->setEditable(false);
    stufe->setMinimumContentsLength(30);
    stufe->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (std::string_view schluessel : STUFEN)
        stufe->addItem(q(t(erkennung::empfindlichkeit(schluessel).titel)));
    const std::string gespeicherte_stufe = gespeichert.text("empfindlichkeit").value_or("normal");
    stufe->setCurrentText(q(t(erkennung::empfindlichkeit(gespeicherte_stufe).titel)));
    zeile->addWidget(stufe);
    zeile->addSpacing(18);
    standbilder =
        new QCheckBox(q(t("Standbilder anzeigen (Fotos, Grafiken, Schwarzblenden)")), rahmen);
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
    dateiliste = liste_mit(_dateibereich, DATEISPALTEN, 60);
    dateiliste->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dateilayout->addWidget(dateiliste);
    leer_hinweis = leise(new QLabel(_dateibereich));
    leer_hinweis->setAlignment(Qt::AlignCenter);
    leer_hinweis->setText(q(_dnd ? t("Videodateien hierher ziehen\noder über „Dateien hinzufügen "
                                     "…“ auswählen.")
                                 : t("Videodateien hinzufügen\noder über „Dateien hinzufügen …“ "
                                     "auswählen.")));
    _dateibereich->installEventFilter(new Beobachter(_dateibereich, [this](QObject*, QEvent* e) {
        if (e->type() == QEvent::Resize) _hinweis_platzieren();
        return false;
    }));
    QObject::connect(dateiliste, &QTreeWidget::itemDoubleClicked, wurzel,
                     [this] { _gewaehlte_zeigen(); });

    // Detail pane: title, hints, spot list with the cause bar, preview.
    auto* details = new QWidget(teilung);
    auto* detaillayout = new QVBoxLayout(details);
    detaillayout->setContentsMargins(0, 8, 0, 0);
    detaillayout->setSpacing(0);
    titel = new QLabel(details);
    titel->setFont(schrift_titel);
    detaillayout->addWidget(titel);
    detaillayout->addSpacing(2);
    hinweise = new QLabel(details);
    hinweise->setWordWrap(true);
    hinweise->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    detaillayout->addWidget(hinweise);
    detaillayout->addSpacing(6);
    auto* innen = new QSplitter(Qt::Horizontal, details);
    innen->setChildrenCollapsible(false);
    detaillayout->addWidget(innen, 1);

    auto* stellen = new QWidget(innen);
    auto* stellenlayout = new QVBoxLayout(stellen);
    stellenlayout->setContentsMargins(0, 0, 0, 0);
    stellenlayout->setSpacing(0);
    fundliste = liste_mit(stellen, FUNDSPALTEN, 36);
    fundliste->setSelectionMode(QAbstractItemView::SingleSelection);
    stellenlayout->addWidget(fundliste, 1);
    auto* leiste = new QHBoxLayout;
    leiste->setContentsMargins(0, 6, 0, 0);
    leiste->setSpacing(0);
    ursache_text = new QLabel(stellen);
    ursache_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    leiste->addWidget(ursache_text, 1);
    leiste->addSpacing(8);
    knopf_beheben = knopf(stellen, "In Premiere Pro / After Effects beheben …");
    knopf_beheben->setEnabled(false);
    leiste->addWidget(knopf_beheben);
    stellenlayout->addLayout(leiste);

    auto* bildbereich = new QWidget(innen);
    auto* bildlayout = new QVBoxLayout(bildbereich);
    bildlayout->setContentsMargins(12, 0, 0, 0);
    bildlayout->setSpacing(0);
    leerbild = QPixmap(VORSCHAU_BREITE, VORSCHAU_HOEHE);
    leerbild.fill(Qt::transparent);
    vorschau = leise(new QLabel(bildbereich));
    vorschau->setAlignment(Qt::AlignCenter);
    vorschau->setPixmap(leerbild);
    vorschau->setMinimumSize(leerbild.size()); // keeps its place while it shows a text
    bildlayout->addWidget(vorschau);
    bildlayout->addSpacing(8);
    vorschau_text = new QLabel(bildbereich);
    vorschau_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    bildlayout->addWidget(vorschau_text);
    bildlayout->addStretch(1);
    innen->setStretchFactor(0, 1);
    innen->setStretchFactor(1, 0);

    // Chart pane.
    auto* diagrammbereich = new QWidget(teilung);
    auto* diagrammlayout = new QVBoxLayout(diagrammbereich);
    diagrammlayout->setContentsMargins(0, 8, 0, 0);
    diagramm = new Leinwand(diagrammbereich);
    diagramm->setFocusPolicy(Qt::NoFocus);
    diagramm->setAutoFillBackground(true);
    QPalette farben = diagramm->palette();
    const QColor grund = wurzel->palette().color(QPalette::Window);
    farben.setColor(QPalette::Window, grund.isValid() ? grund : QColor("#ececec"));
    diagramm->setPalette(farben);
    diagramm->setMouseTracking(true);
    diagrammlayout->addWidget(diagramm);
    static_cast<Leinwand*>(diagramm)->maler = [this](QPainter& p) { _diagramm_malen(p); };
    diagramm->installEventFilter(new Beobachter(diagramm, [this](QObject*, QEvent* e) {
        switch (e->type()) {
        case QEvent::Leave:
            _status_frame("");
            break;
        case QEvent::Resize:
            zeichne_diagramm();
            break;
        case QEvent::MouseMove:
            _diagramm_zeigen(static_cast<QMouseEvent*>(e));
            break;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
                _diagramm_klick(static_cast<QMouseEvent*>(e));
            break;
        default:
            break;
        }
        return false;
    }));

    teilung->setStretchFactor(0, 2);
    teilung->setStretchFactor(1, 3);
    teilung->setStretchFactor(2, 1);
    // The first height: the file list 7 rows high, the details as they ask, the chart 150 high;
    // what is left over is shared 2 : 3 : 1, a shortfall taken in proportion.
    teilung->installEventFilter(new Beobachter(teilung, [this, teilung, details,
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

    // Status row.
    auto* statuszeile = new QHBoxLayout;
    statuszeile->setContentsMargins(0, 6, 0, 0);
    statuszeile->setSpacing(0);
    status = new QLabel(q(t("Bereit.")), rahmen);
    statuszeile->addWidget(status);
    statuszeile->addSpacing(16);
    frame_info = leise(new QLabel(rahmen));
    statuszeile->addWidget(frame_info);
    statuszeile->addStretch(1);
    fortschritt = new QProgressBar(rahmen);
    fortschritt->setFixedWidth(240);
    fortschritt->setRange(0, 1000);
    fortschritt->setValue(0);
    fortschritt->setTextVisible(false);
    statuszeile->addWidget(fortschritt);
    aussen->addLayout(statuszeile);

    // Names for the error log, which names the widget an error escaped from.
    for (auto [widget, name] : std::initializer_list<std::pair<QWidget*, const char*>>{
             {knopf_entfernen, "knopf_entfernen"},
             {knopf_leeren, "knopf_leeren"},
             {knopf_bericht, "knopf_bericht"},
             {knopf_start, "knopf_start"},
             {dateiliste, "dateiliste"},
             {leer_hinweis, "leer_hinweis"},
             {titel, "titel"},
             {hinweise, "hinweise"},
             {knopf_beheben, "knopf_beheben"},
             {ursache_text, "ursache_text"},
             {fundliste, "fundliste"},
             {vorschau, "vorschau"},
             {vorschau_text, "vorschau_text"},
             {diagramm, "diagramm"},
             {status, "status"},
             {frame_info, "frame_info"},
             {fortschritt, "fortschritt"},
             {stufe, "stufe"},
             {standbilder, "standbilder"}})
        widget->setObjectName(name);

    // Row commands and the details that follow the selections.
    QObject::connect(knopf_entfernen, &QPushButton::clicked, wurzel, [this] { entfernen(); });
    QObject::connect(knopf_leeren, &QPushButton::clicked, wurzel, [this] { leeren(); });
    QObject::connect(knopf_start, &QPushButton::clicked, wurzel, [this] { start_oder_abbruch(); });
    QObject::connect(knopf_bericht, &QPushButton::clicked, wurzel, [this] { bericht_speichern(); });
    QObject::connect(knopf_beheben, &QPushButton::clicked, wurzel, [this] { behebung_zeigen(); });
    QObject::connect(fundliste, &QTreeWidget::itemDoubleClicked, wurzel,
                     [this] { behebung_zeigen(); });
    QObject::connect(dateiliste, &QTreeWidget::itemSelectionChanged, wurzel,
                     [this] { datei_gewaehlt(); });
    QObject::connect(fundliste, &QTreeWidget::itemSelectionChanged, wurzel,
                     [this] { fund_gewaehlt(); });
    dateiliste->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(dateiliste, &QTreeWidget::customContextMenuRequested, wurzel,
                     [this](const QPoint& punkt) { _kontextmenue(punkt); });
    dateiliste->installEventFilter(new Beobachter(dateiliste, [this](QObject*, QEvent* e) {
        if (e->type() != QEvent::KeyPress) return false;
        const int taste = static_cast<QKeyEvent*>(e)->key();
        if (taste != Qt::Key_Delete && taste != Qt::Key_Backspace) return false;
        entfernen();
        return true;
    }));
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
    e.empfindlichkeit = "normal";
    const QString gewaehlt = stufe->currentText();
    for (std::string_view schluessel : STUFEN) {
        if (q(t(erkennung::empfindlichkeit(schluessel).titel)) == gewaehlt) {
            e.empfindlichkeit = std::string(schluessel);
            break;
        }
    }
    e.standbilder_zeigen = standbilder->isChecked();
    return e;
}

void Fenster::einstellungen_geaendert() {
    const erkennung::Einstellungen e = einstellungen();
    for (const auto& [zeile, ergebnis] : ergebnisse) {
        if (!ergebnis->messung) continue;
        ergebnis->neu_auswerten(e);
        _zeile_aktualisieren(zeile);
    }
    datei_gewaehlt();
    _zusammenfassung_melden();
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

std::map<std::string, QColor> Fenster::_farben() const {
    struct Farbe {
        const char* schluessel;
        const char* hell;
        const char* dunkel;
    };
    static constexpr Farbe FARBEN[] = {
        {"linie", "#2463b6", "#6aa6ff"},   {"schwelle", "#8a94a3", "#8791a0"},
        {"freeze", "#f5cdc9", "#5b2622"},  {"standbild", "#e3e7ec", "#353c45"},
        {"auswahl", "#d93b30", "#ff6b5f"}, {"gitter", "#d9dee5", "#3a414b"},
        {"text", "#5f6b7a", "#aab4c0"},
    };
    std::map<std::string, QColor> farben;
    for (const Farbe& f : FARBEN)
        farben[f.schluessel] = QColor(dunkel ? f.dunkel : f.hell);
    return farben;
}

QTreeWidgetItem* Fenster::_zeile(ZeilenId zeile) const {
    for (int i = 0; i < dateiliste->topLevelItemCount(); ++i) {
        QTreeWidgetItem* eintrag = dateiliste->topLevelItem(i);
        if (eintrag->data(0, ROLLE_ZEILE).toLongLong() == zeile) return eintrag;
    }
    return nullptr;
}

std::vector<ZeilenId> Fenster::_zeilen_in_ordnung() const {
    std::vector<ZeilenId> zeilen;
    for (int i = 0; i < dateiliste->topLevelItemCount(); ++i)
        zeilen.push_back(dateiliste->topLevelItem(i)->data(0, ROLLE_ZEILE).toLongLong());
    return zeilen;
}

void Fenster::_zeile_setzen(ZeilenId zeile, const std::vector<std::string>& spalten,
                            std::string_view tag) {
    QTreeWidgetItem* eintrag = _zeile(zeile);
    if (!eintrag) return;
    QVariant farbe; // no tag: the default colour
    for (const auto& [name, wert] : ZEILENFARBEN)
        if (name == tag) farbe = QBrush(QColor(q(wert)));
    for (std::size_t i = 0; i < spalten.size(); ++i) {
        eintrag->setText(static_cast<int>(i), q(spalten[i]));
        eintrag->setData(static_cast<int>(i), Qt::ForegroundRole, farbe);
    }
    eintrag->setData(0, ROLLE_TAG, q(tag));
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

void Fenster::fuege_hinzu(const std::vector<std::string>& neue) {
    std::map<std::string, ZeilenId> nach_schluessel;
    for (const auto& [zeile, pfad] : pfade)
        nach_schluessel.emplace(video::pfad_schluessel(pfad), zeile);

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
        dateistand[zeile] = _dateistand(pfade.at(zeile));
        _zeile_wartet(zeile, t("wartet …"));
        auftraege.lege(zeile);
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
        auto* eintrag = new QTreeWidgetItem(dateiliste);
        eintrag->setData(0, ROLLE_ZEILE, static_cast<qlonglong>(zeile));
        {
            std::lock_guard sperre(pfade_sperre);
            pfade[zeile] = pfad;
        }
        dateistand[zeile] = _dateistand(pfad);
        _zeile_wartet(zeile, t("wartet …"));
        auftraege.lege(zeile);
        if (!erste) erste = zeile;
    }
    _leerzustand();
    if (dateiliste->selectedItems().isEmpty()) _zeile(*erste)->setSelected(true);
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
    if (dateiliste->topLevelItemCount() == 0) {
        _hinweis_platzieren();
        leer_hinweis->show();
    } else {
        leer_hinweis->hide();
    }
}

void Fenster::_zeile_wartet(ZeilenId zeile, const std::string& text) {
    const auto pfad = pfade.find(zeile);
    if (pfad == pfade.end()) return;
    _zeile_setzen(zeile, {video::anzeigename(pfad->second), "", "", text}, "");
}

void Fenster::_zeile_aktualisieren(ZeilenId zeile) {
    const auto ergebnis = ergebnisse.find(zeile);
    if (ergebnis == ergebnisse.end()) return;
    const analyse::StandPtr s = ergebnis->second->stand();
    std::vector<std::string> spalten = {s->name(), "", "", s->ergebnistext()};
    if (s->messung()) {
        spalten[1] = timecode::frames_zu_tc(static_cast<std::int64_t>(s->messung()->anzahl()),
                                            s->tc_basis().fps_nominal);
        spalten[2] = bericht::format_text(*s);
    }
    _zeile_setzen(zeile, spalten, analyse::schluessel(s->status()));
}

void Fenster::_zusammenfassung_melden(bool abgebrochen) {
    std::int64_t fertig = 0, freeze = 0, fehler = 0;
    for (const auto& [zeile, ergebnis] : ergebnisse) {
        const analyse::StandPtr s = ergebnis->stand();
        if (!s->auswertung() && s->fehler().empty()) continue;
        ++fertig;
        if (s->status() == analyse::Status::freeze) ++freeze;
        if (s->status() == analyse::Status::fehler) ++fehler;
    }
    if (fertig == 0) {
        _status(abgebrochen ? t("Abgebrochen.") : t("Bereit."));
        return;
    }
    std::string text = tn(fertig, "{n} Datei analysiert", "{n} Dateien analysiert") + " \u00b7 " +
                       t("{n} mit Freeze Frames", {{"n", freeze}});
    if (fehler > 0) text += " \u00b7 " + t("{n} nicht lesbar", {{"n", fehler}});
    if (abgebrochen) text = t("Abgebrochen.") + " " + text;
    _status(text);
}

void Fenster::_knoepfe_aktualisieren() {
    const bool zeilen = dateiliste->topLevelItemCount() > 0;
    bool ohne_ergebnis = false;
    for (ZeilenId zeile : _zeilen_in_ordnung())
        ohne_ergebnis = ohne_ergebnis || !ergebnisse.count(zeile);
    knopf_start->setText(q(arbeiter ? t("Abbrechen") : t("Analysieren")));
    knopf_start->setEnabled(arbeiter.has_value() || ohne_ergebnis);
    knopf_bericht->setEnabled(!ergebnisse.empty());
    knopf_entfernen->setEnabled(zeilen);
    knopf_leeren->setEnabled(zeilen);
}

void Fenster::_status(const std::string& text) {
    status->setText(q(text));
}

void Fenster::_status_frame(const std::string& text) {
    frame_info->setText(q(text));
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
    for (ZeilenId zeile : _zeilen_in_ordnung()) {
        if (!_zeile(zeile)->isSelected()) continue;
        if (const auto pfad = pfade.find(zeile); pfad != pfade.end())
            _im_ordner_zeigen(pfad->second);
        return;
    }
}

// ---- Row commands ----

std::vector<ZeilenId> Fenster::_auftraege_leeren() {
    return auftraege.leere();
}

std::pair<std::optional<ZeilenId>, analyse::ErgebnisPtr> Fenster::_gewaehltes_ergebnis() const {
    const QList<QTreeWidgetItem*> gewaehlt = dateiliste->selectedItems();
    if (gewaehlt.size() != 1) return {std::nullopt, nullptr};
    const ZeilenId zeile = gewaehlt.front()->data(0, ROLLE_ZEILE).toLongLong();
    const auto ergebnis = ergebnisse.find(zeile);
    return {zeile, ergebnis == ergebnisse.end() ? nullptr : ergebnis->second};
}

void Fenster::entfernen() {
    for (ZeilenId zeile : _zeilen_in_ordnung()) {
        QTreeWidgetItem* eintrag = _zeile(zeile);
        if (!eintrag->isSelected() || zeile == laufend) continue;
        delete eintrag;
        {
            std::lock_guard sperre(pfade_sperre);
            pfade.erase(zeile);
        }
        ergebnisse.erase(zeile);
        dateistand.erase(zeile);
    }
    _leerzustand();
    datei_gewaehlt();
    _knoepfe_aktualisieren();
}

void Fenster::leeren() {
    _auftraege_leeren();
    if (arbeiter) abbruch = true;
    {
        const QSignalBlocker still(dateiliste); // the details are refreshed once below
        dateiliste->clear();
    }
    {
        std::lock_guard sperre(pfade_sperre);
        pfade.clear();
    }
    ergebnisse.clear();
    dateistand.clear();
    _leerzustand();
    datei_gewaehlt();
    _knoepfe_aktualisieren();
}

void Fenster::_kontextmenue(const QPoint& punkt) {
    QTreeWidgetItem* eintrag = dateiliste->itemAt(punkt);
    if (!eintrag) return;
    if (!eintrag->isSelected()) {
        dateiliste->clearSelection();
        eintrag->setSelected(true);
    }
    QMenu menue(wurzel);
    QObject::connect(menue.addAction(q(MAC ? t("Im Finder zeigen") : t("Im Explorer zeigen"))),
                     &QAction::triggered, wurzel, [this] { _gewaehlte_zeigen(); });
    QObject::connect(menue.addAction(q(t("Erneut analysieren"))), &QAction::triggered, wurzel,
                     [this] { _erneut(); });
    menue.addSeparator();
    QObject::connect(menue.addAction(q(t("Aus der Liste entfernen"))), &QAction::triggered, wurzel,
                     [this] { entfernen(); });
    menue.exec(dateiliste->viewport()->mapToGlobal(punkt));
}

void Fenster::_erneut() {
    for (ZeilenId zeile : _zeilen_in_ordnung()) {
        if (!_zeile(zeile)->isSelected() || zeile == laufend) continue;
        const auto pfad = pfade.find(zeile);
        if (pfad == pfade.end()) continue;
        ergebnisse.erase(zeile);
        dateistand[zeile] = _dateistand(pfad->second);
        _zeile_wartet(zeile, t("wartet …"));
        auftraege.lege(zeile);
    }
    _starte_arbeiter();
    datei_gewaehlt();
}

void Fenster::start_oder_abbruch() {
    if (arbeiter) {
        for (ZeilenId zeile : _auftraege_leeren())
            if (_zeile(zeile) && !ergebnisse.count(zeile))
                _zeile_wartet(zeile, t("nicht analysiert"));
        abbruch = true;
        _status(t("Wird abgebrochen …"));
        return;
    }
    for (ZeilenId zeile : _zeilen_in_ordnung()) {
        if (ergebnisse.count(zeile)) continue;
        _zeile_wartet(zeile, t("wartet …"));
        auftraege.lege(zeile);
    }
    _starte_arbeiter();
}

// ---- Background threads and the poll ----

void Fenster::_starte_arbeiter() {
    if (arbeiter || auftraege.leer()) {
        _knoepfe_aktualisieren();
        return;
    }
    abbruch = false;
    _arbeits_einstellungen = einstellungen();
    _geteilt->arbeit_beginnt();
    arbeiter.emplace([g = _geteilt, e = *_arbeits_einstellungen] { arbeite(*g, e); });
    // Detached, so that it never holds up the end of the process.
    arbeiter->detach();
    _knoepfe_aktualisieren();
}

void Fenster::_arbeite() {
    arbeite(*_geteilt, _arbeits_einstellungen.value_or(einstellungen()));
}

void Fenster::_vorschau_schleife() {
    vorschau_schleife(*_geteilt);
}

void Fenster::_verarbeite_meldungen() {
    struct Wiederkehr {
        Fenster& f;
        ~Wiederkehr() {
            if (!f.beendet) f._zeitgeber->start();
        }
    } wiederkehr{*this};
    for (int i = 0; i < 500; ++i) {
        std::optional<Meldung> m = meldungen.nimm();
        if (!m) break;
        _meldung(*m);
    }
}

void Fenster::_meldung(const Meldung& meldung) {
    const auto gewaehlt = [this](ZeilenId zeile) {
        const QTreeWidgetItem* eintrag = _zeile(zeile);
        return eintrag && eintrag->isSelected();
    };
    if (const auto* start = std::get_if<meldung::Start>(&meldung)) {
        laufend = start->zeile;
        const auto pfad = pfade.find(start->zeile);
        if (!_zeile(start->zeile) || pfad == pfade.end()) return;
        const std::string name = video::anzeigename(pfad->second);
        _zeile_setzen(start->zeile, {name, "", "", t("wird analysiert …")}, "laeuft");
        _status(t("Analysiere {name} …", {{"name", name}}));
    } else if (const auto* stand = std::get_if<meldung::Fortschritt>(&meldung)) {
        const double anteil = stand->gesamt > 0
                                  ? std::min(1.0, static_cast<double>(stand->position) /
                                                      static_cast<double>(stand->gesamt))
                                  : 0.0;
        fortschritt->setValue(static_cast<int>(std::nearbyint(anteil * 1000)));
        if (QTreeWidgetItem* eintrag = _zeile(stand->zeile))
            eintrag->setText(3, q(t("wird analysiert …") + " " +
                                  std::to_string(static_cast<int>(std::nearbyint(anteil * 100))) +
                                  "%"));
    } else if (const auto* fertig = std::get_if<meldung::Fertig>(&meldung)) {
        laufend.reset();
        if (_zeile(fertig->zeile)) {
            const erkennung::Einstellungen jetzt = einstellungen();
            if (_arbeits_einstellungen && !(jetzt == *_arbeits_einstellungen))
                fertig->ergebnis->neu_auswerten(jetzt);
            ergebnisse[fertig->zeile] = fertig->ergebnis;
            _zeile_aktualisieren(fertig->zeile);
            if (gewaehlt(fertig->zeile)) datei_gewaehlt();
        }
        _knoepfe_aktualisieren();
    } else if (const auto* bild = std::get_if<meldung::Vorschau>(&meldung)) {
        if (gewaehlt(bild->zeile)) fund_gewaehlt();
    } else if (const auto* ab = std::get_if<meldung::Abgebrochen>(&meldung)) {
        laufend.reset();
        if (_zeile(ab->zeile)) _zeile_wartet(ab->zeile, t("abgebrochen"));
    } else if (std::holds_alternative<meldung::Ende>(meldung)) {
        arbeiter.reset();
        laufend.reset();
        fortschritt->setValue(0);
        const bool abgebrochen = abbruch.exchange(false);
        if (!auftraege.leer())
            _starte_arbeiter();
        else
            _zusammenfassung_melden(abgebrochen);
        _knoepfe_aktualisieren();
    } else if (const auto* b = std::get_if<meldung::Bericht>(&meldung)) {
        _bericht_schreiben(b->pfad, b->ergebnisse, b->einstellungen);
    }
}

// ---- Details ----

void Fenster::datei_gewaehlt() {
    const auto [zeile, ergebnis] = _gewaehltes_ergebnis();
    {
        const QSignalBlocker still(fundliste); // the spot details follow once below
        fundliste->clear();
    }
    gruppen_je_zeile.clear();
    if (!zeile) {
        titel->clear();
        hinweise->clear();
    } else if (!ergebnis) {
        const auto pfad = pfade.find(*zeile);
        titel->setText(q(pfad == pfade.end() ? "" : video::anzeigename(pfad->second)));
        hinweise->setText(q(t("Noch nicht analysiert.")));
    } else {
        const analyse::StandPtr e = ergebnis->stand();
        const bool still = standbilder->isChecked();
        titel->setText(q(e->name() + "  \u2013  " + e->ergebnistext()));
        std::vector<std::string> zeilen;
        if (e->messung())
            zeilen.push_back(e->tc_basis().aus_datei
                                 ? t("Timecode aus der Datei (Start {start})",
                                     {{"start", e->messung()->info.start_tc}})
                                 : t("Kein Timecode in der Datei – gezählt ab 00:00:00:00"));
        for (const std::string& h : e->hinweise(still))
            zeilen.push_back(h);
        std::string text;
        for (const std::string& z : zeilen)
            text += (text.empty() ? "" : "\n") + z;
        hinweise->setText(q(text));
        if (e->auswertung()) {
            const QSignalBlocker leise_fuellen(fundliste);
            bool fehlt_bild = false;
            std::int64_t nr = 0;
            for (const erkennung::FreezeGruppe& g : e->stellen(still)) {
                ++nr;
                auto* eintrag = new QTreeWidgetItem(fundliste);
                eintrag->setData(0, ROLLE_ZEILE, static_cast<qlonglong>(nr));
                const std::string spalten[] = {std::to_string(nr),
                                               analyse::art_text(g),
                                               e->tc(g.start),
                                               e->tc(g.ende),
                                               std::to_string(g.frames()),
                                               timecode::sekunden_text(e->dauer_gruppe(g)),
                                               analyse::zahl(g.abweichung) +
                                                   (g.bit_identisch ? " =" : "")};
                for (std::size_t i = 0; i < std::size(spalten); ++i) {
                    eintrag->setText(static_cast<int>(i), q(spalten[i]));
                    eintrag->setTextAlignment(static_cast<int>(i),
                                              FUNDSPALTEN[i].ausrichtung | Qt::AlignVCenter);
                    if (g.standbild())
                        eintrag->setForeground(static_cast<int>(i),
                                               QBrush(QColor(q(FARBE_STANDBILD))));
                }
                gruppen_je_zeile[nr] = g;
                fehlt_bild = fehlt_bild || !ergebnis->hat_vorschau(g.start);
            }
            if (fehlt_bild) vorschau_auftraege.lege({*zeile, ergebnis, still});
            if (fundliste->topLevelItemCount() > 0) {
                fundliste->setCurrentItem(fundliste->topLevelItem(0));
                fundliste->topLevelItem(0)->setSelected(true);
            }
        }
    }
    fund_gewaehlt();
    zeichne_diagramm();
}

void Fenster::fund_gewaehlt() {
    const auto [zeile, ergebnis] = _gewaehltes_ergebnis();
    const analyse::StandPtr e = ergebnis ? ergebnis->stand() : nullptr;
    std::optional<erkennung::FreezeGruppe> g;
    std::int64_t nr = 0;
    const QList<QTreeWidgetItem*> stelle = fundliste->selectedItems();
    if (!stelle.isEmpty()) {
        nr = stelle.front()->data(0, ROLLE_ZEILE).toLongLong();
        if (const auto da = gruppen_je_zeile.find(nr); da != gruppen_je_zeile.end()) g = da->second;
    }
    if (!e || !g) {
        bilder.erase("vorschau");
        const bool ohne = e && e->auswertung() && e->auswertung()->gruppen.empty();
        if (ohne)
            vorschau->setText(q(t("Keine Freeze Frames gefunden.")));
        else
            vorschau->setPixmap(leerbild);
        vorschau_text->clear();
        ursache_text->clear();
        knopf_beheben->setEnabled(false);
        zeichne_diagramm();
        return;
    }
    QPixmap bild;
    if (const analyse::Bild png = ergebnis->vorschau(g->start);
        png && bild.loadFromData(png->data(), static_cast<uint>(png->size()), "PNG")) {
        bilder["vorschau"] = bild;
        vorschau->setPixmap(bild);
    } else {
        bilder.erase("vorschau");
        vorschau->setText(q(t("Vorschau wird geladen …")));
    }
    std::string zweite;
    if (g->standbild())
        zweite = t("Standbild – meist gewollt (Foto, Grafik)");
    else if (g->bit_identisch)
        zweite = t("bit-identisch");
    else
        zweite = t("größte Abweichung {wert}", {{"wert", analyse::zahl(g->abweichung)}});
    vorschau_text->setText(
        q(t("Stelle {nr}: Frame {von} bis {bis}",
            {{"nr", nr}, {"von", e->frame_nr(g->start)}, {"bis", e->frame_nr(g->ende)}}) +
          "\n" + zweite));
    const std::optional<behebung::Behebung> b = _behebung_fuer(*e, nr);
    ursache_text->setText(b ? q(t("Ursache (vermutlich): {titel}", {{"titel", b->titel}}))
                            : QString());
    knopf_beheben->setEnabled(b.has_value());
    zeichne_diagramm();
}

std::optional<behebung::Behebung> Fenster::_behebung_fuer(const analyse::Stand& e,
                                                          std::int64_t nr) const {
    for (behebung::Behebung& b : behebung::fuer_datei(e, e.stellen(standbilder->isChecked())))
        if (std::find(b.stellen.begin(), b.stellen.end(), nr) != b.stellen.end())
            return std::move(b);
    return std::nullopt;
}

// ---- Change chart ----

void Fenster::zeichne_diagramm() {
    diagramm->update();
}

void Fenster::_diagramm_malen(QPainter& maler) {
    Diagramm d;
    const auto [zeile, ergebnis] = _gewaehltes_ergebnis();
    if (ergebnis) {
        d.stand = ergebnis->stand();
        if (d.stand->auswertung()) d.stellen = d.stand->stellen(standbilder->isChecked());
    }
    const QList<QTreeWidgetItem*> stelle = fundliste->selectedItems();
    if (!stelle.isEmpty()) {
        const auto da = gruppen_je_zeile.find(stelle.front()->data(0, ROLLE_ZEILE).toLongLong());
        if (da != gruppen_je_zeile.end()) d.gewaehlt = da->second;
    }
    d.farben = _farben();
    d.klein = schrift_klein;
    male_diagramm(maler, diagramm->size(), d);
}

std::pair<analyse::StandPtr, std::optional<std::int64_t>>
Fenster::_position_aus_x(double px) const {
    const auto [zeile, ergebnis] = _gewaehltes_ergebnis();
    if (!ergebnis) return {nullptr, std::nullopt};
    analyse::StandPtr e = ergebnis->stand();
    if (!e->messung() || e->messung()->anzahl() == 0) return {nullptr, std::nullopt};
    const DiagrammMasse m = _diagramm_masse(diagramm->size());
    const auto n = static_cast<std::int64_t>(e->messung()->anzahl());
    const double roh = (px - m.links) / std::max(m.plotbreite(), 1) *
                       static_cast<double>(std::max<std::int64_t>(n - 1, 1));
    const auto position =
        std::clamp(static_cast<std::int64_t>(std::nearbyint(roh)), std::int64_t{0}, n - 1);
    return {std::move(e), position};
}

void Fenster::_diagramm_zeigen(QMouseEvent* ereignis) {
    const auto [e, position] = _position_aus_x(ereignis->position().x());
    if (!e || !position) return;
    const double wert = e->messung()->aenderung[static_cast<std::size_t>(*position)];
    _status_frame(t("Frame {nr} · {tc} · Änderung {wert}",
                    {{"nr", e->frame_nr(*position)},
                     {"tc", e->tc(*position)},
                     {"wert", std::isfinite(wert) ? analyse::zahl(wert) : std::string("\u2013")}}));
}

void Fenster::_diagramm_klick(QMouseEvent* ereignis) {
    const auto [e, position] = _position_aus_x(ereignis->position().x());
    if (!e || !position || fundliste->topLevelItemCount() == 0) return;
    QTreeWidgetItem* beste = nullptr;
    std::int64_t kleinste = 0;
    for (int i = 0; i < fundliste->topLevelItemCount(); ++i) {
        QTreeWidgetItem* eintrag = fundliste->topLevelItem(i);
        const auto da = gruppen_je_zeile.find(eintrag->data(0, ROLLE_ZEILE).toLongLong());
        if (da == gruppen_je_zeile.end()) continue;
        const erkennung::FreezeGruppe& g = da->second;
        const std::int64_t abstand =
            *position >= g.start && *position <= g.ende
                ? 0
                : std::min(std::abs(*position - g.start), std::abs(*position - g.ende));
        if (!beste || abstand < kleinste) {
            beste = eintrag;
            kleinste = abstand;
        }
    }
    if (!beste) return;
    fundliste->setCurrentItem(beste);
    beste->setSelected(true);
    fundliste->scrollToItem(beste);
}

void Fenster::beenden() {
    abbruch = true;
    beendet = true;
    // The settings first: they are kept even when the wait below is cut short.
    _speichern();
    // A file being measured stops within one packet; a decoder that hangs is not waited for.
    _geteilt->warte_auf_arbeit(std::chrono::seconds(3));
    // Messages still queued (a report whose pictures were loading, too) are not handled.
    _zeitgeber->stop();
    wurzel->deleteLater();
}

Fenster::~Fenster() {
    abbruch = true;
    beendet = true;
    vorschau_auftraege.lege({0, nullptr, false}); // wakes the preview thread so that it ends
}

} // namespace rwt::oberflaeche
