/*
 * Lays out the pane for one file and keeps its list of spots, preview and cause line in step with
 * the selection. The three display methods each store or drop the result first and then refill the
 * model. A model reset or a changed selection leads to stelle_gewaehlt(), which redraws the
 * preview and then tells the outside by signal. That redraw reads the stored result, so the result
 * must be set before the model is filled. Pictures that arrive later change nothing by themselves:
 * vorschau_auffrischen() has to be called again.
 */
#include "oberflaeche/detailbereich.h"
#include "oberflaeche/qtext.h"

#include "oberflaeche/liste.h"
#include "oberflaeche/plattform.h"
#include "rwt/analyse/anzeige.h"
#include "rwt/sprache/sprache.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace rwt::oberflaeche {

using sprache::t;

namespace {

constexpr Spalte FUNDSPALTEN[] = {
    {"Nr", 40, false, "00"},
    {"Art", 130, true, "Doppelter Frame"},
    {"Start-TC", 105, false, "00:00:00:00"},
    {"Ende-TC", 105, false, "00:00:00:00"},
    {"Frames", 60, false, "00000"},
    {"Dauer", 70, false, "00:00 min"},
    {"Abweichung", 90, false, "0,00 ="},
};

} // namespace

// The model is created before the body runs because the list is built on it. Widgets and model
// have Qt parents, which delete them, so the raw pointers need no cleanup here.
Detailbereich::Detailbereich(QWidget* eltern, const QFont& titelschrift)
    : QWidget(eltern), modell_(new Fundmodell(this)) {
    setObjectName("details");
    auto* aussen = new QVBoxLayout(this);
    aussen->setContentsMargins(0, 8, 0, 0);
    aussen->setSpacing(0);
    titel_ = new QLabel(this);
    titel_->setObjectName("titel");
    titel_->setFont(titelschrift);
    // The title gives way to the window; what it cuts off is in its tooltip.
    titel_->setMinimumWidth(100);
    titel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titel_->installEventFilter(this);
    aussen->addWidget(titel_);
    aussen->addSpacing(2);
    hinweise_ = new QLabel(this);
    hinweise_->setObjectName("hinweise");
    hinweise_->setWordWrap(true);
    hinweise_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    aussen->addWidget(hinweise_);
    aussen->addSpacing(6);
    auto* innen = new QSplitter(Qt::Horizontal, this);
    // Dragging the splitter can narrow either side but not hide it.
    innen->setChildrenCollapsible(false);
    aussen->addWidget(innen, 1);

    auto* stellen = new QWidget(innen);
    auto* stellenlayout = new QVBoxLayout(stellen);
    stellenlayout->setContentsMargins(0, 0, 0, 0);
    stellenlayout->setSpacing(0);
    liste_ = liste_mit(stellen, modell_, FUNDSPALTEN);
    liste_->setObjectName("fundliste");
    liste_->setSelectionMode(QAbstractItemView::SingleSelection);
    liste_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The list is watched for the Return key, the two labels for resizing; eventFilter() tells
    // them apart by the object.
    liste_->installEventFilter(this);
    stellenlayout->addWidget(liste_, 1);
    auto* leiste = new QHBoxLayout;
    leiste->setContentsMargins(0, 6, 0, 0);
    leiste->setSpacing(0);
    ursache_ = new QLabel(stellen);
    ursache_->setObjectName("ursache_text");
    ursache_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The width the text asks for is ignored, so a long cause is cut to the room left instead of
    // widening the pane or pushing the button out.
    ursache_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ursache_->installEventFilter(this);
    leiste->addWidget(ursache_, 1);
    leiste->addSpacing(8);
    beheben_ = new QPushButton(q(t("In Premiere Pro / After Effects beheben …")), stellen);
    beheben_->setObjectName("knopf_beheben");
    // Stays off until vorschau_auffrischen() finds a selected spot that has a cause.
    beheben_->setEnabled(false);
    leiste->addWidget(beheben_);
    stellenlayout->addLayout(leiste);

    auto* bildbereich = new QWidget(innen);
    auto* bildlayout = new QVBoxLayout(bildbereich);
    bildlayout->setContentsMargins(12, 0, 0, 0);
    bildlayout->setSpacing(0);
    // A transparent picture of the full preview size stands for "no picture", so emptying the
    // preview does not shift the layout.
    leerbild_ = QPixmap(VORSCHAU_BREITE, VORSCHAU_HOEHE);
    leerbild_.fill(Qt::transparent);
    vorschau_ = leise(new QLabel(bildbereich));
    vorschau_->setObjectName("vorschau");
    vorschau_->setAlignment(Qt::AlignCenter);
    vorschau_->setWordWrap(true);
    vorschau_->setPixmap(leerbild_);
    vorschau_->setMinimumSize(leerbild_.size()); // keeps its place while it shows a text
    vorschau_->setMaximumWidth(leerbild_.width());
    bildlayout->addWidget(vorschau_);
    bildlayout->addSpacing(8);
    vorschau_text_ = new QLabel(bildbereich);
    vorschau_text_->setObjectName("vorschau_text");
    vorschau_text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    bildlayout->addWidget(vorschau_text_);
    bildlayout->addStretch(1);
    // Extra width goes to the list; the picture side does not grow with the window.
    innen->setStretchFactor(0, 1);
    innen->setStretchFactor(1, 0);

    connect(beheben_, &QPushButton::clicked, this, &Detailbereich::behebenGewuenscht);
    // A double click emits the signal whatever the state of the button, so the receiver must cope
    // with a spot that has no cause.
    connect(liste_, &QTreeView::doubleClicked, this, &Detailbereich::behebenGewuenscht);
    // This selection model belongs to the model now set in the view; setting another model there
    // would replace it and leave this connection behind.
    connect(liste_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { stelle_gewaehlt(); });
    // A selection model that is cleared by a model reset emits no selectionChanged, so without
    // this connection an emptied list would keep the old preview.
    connect(modell_, &QAbstractItemModel::modelReset, this, [this] { stelle_gewaehlt(); });
}

bool Detailbereich::eventFilter(QObject* objekt, QEvent* ereignis) {
    if (objekt == liste_ && ereignis->type() == QEvent::KeyPress) {
        const int taste = static_cast<QKeyEvent*>(ereignis)->key();
        // With the button disabled the key passes on to the list; otherwise it is consumed, so
        // that the list does not act on it as well.
        if ((taste == Qt::Key_Return || taste == Qt::Key_Enter) && beheben_->isEnabled()) {
            emit behebenGewuenscht();
            return true;
        }
    }
    // The shortened texts are cut anew for the new width, from the full text kept aside, since the
    // label itself may hold only the cut one. The event is not consumed: the label still has to
    // handle its resize.
    if (ereignis->type() == QEvent::Resize) {
        if (objekt == titel_) titel_setzen(titeltext_);
        if (objekt == ursache_) elidiert(ursache_, ursache_->property("ganz").toString());
    }
    return QWidget::eventFilter(objekt, ereignis);
}

// Keeps the full text for later resizes. eventFilter() passes titeltext_ itself, so the first line
// may be a self-assignment, which leaves a QString as it is.
void Detailbereich::titel_setzen(const QString& text) {
    titeltext_ = text;
    elidiert(titel_, text);
}

// The reason shows only while the selected spot has no picture and the file is unchanged; an empty
// one brings back the loading text.
void Detailbereich::setze_vorschau_fehler(std::string grund) {
    vorschau_fehler_ = std::move(grund);
    vorschau_auffrischen();
}

void Detailbereich::zeige_nichts() {
    ergebnis_.reset();
    vorschau_fehler_.clear();
    titel_setzen({});
    hinweise_->clear();
    modell_->setze(behebung::Stellenanzeige{});
}

void Detailbereich::zeige_wartend(const std::string& name) {
    ergebnis_.reset();
    vorschau_fehler_.clear();
    titel_setzen(q(name));
    hinweise_->setText(q(t("Noch nicht analysiert.")));
    modell_->setze(behebung::Stellenanzeige{});
}

void Detailbereich::zeige(const std::string& name, const analyse::ErgebnisPtr& ergebnis,
                          bool standbilder) {
    // Compared before the assignment: showing the same result again, for instance with stills
    // switched on or off, keeps the known reason, while another result starts without one.
    if (ergebnis_ != ergebnis) vorschau_fehler_.clear();
    ergebnis_ = ergebnis;
    const analyse::StandPtr e = ergebnis->stand();
    titel_setzen(q(name + "  \u2013  " + e->ergebnistext()));
    std::string text;
    if (e->messung()) text = analyse::timecode_quelle(*e);
    for (const std::string& h : e->hinweise(standbilder))
        text += (text.empty() ? "" : "\n") + h;
    hinweise_->setText(q(text));
    {
        const QSignalBlocker still(liste_->selectionModel()); // the details follow once below
        modell_->setze(behebung::stellenanzeige(*e, standbilder));
    }
    // Selecting the first row reaches stelle_gewaehlt() through the selection signal. An empty
    // list has nothing to select, so it is called directly.
    if (modell_->rowCount() > 0)
        liste_->setCurrentIndex(modell_->index(0, 0));
    else
        stelle_gewaehlt();
}

// Hands out a copy of the spot, unlike gewaehlt(), which passes on the pointer from the model.
std::optional<erkennung::Stelle> Detailbereich::gewaehlte_stelle() const {
    const analyse::Anzeigestelle* s = gewaehlt();
    return s ? std::optional(s->gruppe) : std::nullopt;
}

// Single selection of whole rows means at most one entry here.
const analyse::Anzeigestelle* Detailbereich::gewaehlt() const {
    const QModelIndexList zeilen = liste_->selectionModel()->selectedRows();
    return zeilen.isEmpty() ? nullptr : modell_->stelle(zeilen.front().row());
}

// Looks at every listed spot, not just the selected one, and finds pictures by the spot's first
// frame, the same key vorschau_auffrischen() uses.
bool Detailbereich::fehlt_vorschau() const {
    if (!ergebnis_) return false;
    for (const analyse::Anzeigestelle& s : modell_->stellen())
        if (!ergebnis_->hat_vorschau(s.gruppe.start)) return true;
    return false;
}

// When the model names no nearest row, the selection stays as it was.
void Detailbereich::waehle_nahe(std::int64_t position) {
    if (const auto reihe = modell_->naechste(position)) {
        liste_->setCurrentIndex(modell_->index(*reihe, 0));
        liste_->scrollTo(modell_->index(*reihe, 0));
    }
}

void Detailbereich::vorschau_auffrischen() {
    const analyse::Anzeigestelle* s = gewaehlt();
    const analyse::StandPtr e = ergebnis_ ? ergebnis_->stand() : nullptr;
    if (!e || !s) {
        // The text needs a finished evaluation without any group. If groups exist but none is
        // listed, the blank picture appears instead of a claim that nothing was found.
        const bool ohne = e && e->auswertung() && e->auswertung()->gruppen.empty();
        if (ohne)
            vorschau_->setText(q(t("Keine Freeze Frames gefunden.")));
        else
            vorschau_->setPixmap(leerbild_);
        vorschau_text_->clear();
        elidiert(ursache_, {});
        beheben_->setEnabled(false);
        return;
    }
    const erkennung::Stelle& g = s->gruppe;
    QPixmap bild;
    // The order of the cases matters: a picture already held is shown even if the file has changed
    // since, and a changed file outranks a stored reason. Missing data and data that does not
    // decode as PNG both fall through to the texts.
    if (const analyse::Bild png = ergebnis_->vorschau(g.start);
        png && bild.loadFromData(png->data(), static_cast<uint>(png->size()), "PNG")) {
        vorschau_->setPixmap(bild);
    } else if (ergebnis_->datei_veraendert()) {
        vorschau_->setText(q(t("Vorschau nicht verfügbar – die Datei wurde seit der Analyse "
                               "verändert oder entfernt.")));
    } else if (!vorschau_fehler_.empty()) {
        vorschau_->setText(
            q(t("Vorschau nicht verfügbar – {grund}", {{"grund", vorschau_fehler_}})));
    } else {
        vorschau_->setText(q(t("Vorschau wird geladen …")));
    }
    // A deviation measures a repeat; stills and the kinds that repeat nothing say what they are.
    const erkennung::Arteintrag& art = erkennung::eintrag(g.art);
    // The kind's own note wins over any measure. For a kind measured by missing frames, a count of
    // 3 gives "3 Frames fehlen davor"; a kind with neither note nor such a measure leaves the
    // second line empty.
    std::string zweite;
    if (!art.hinweis.empty())
        zweite = t(art.hinweis);
    else if (art.mass == erkennung::Mass::fehlend)
        zweite = sprache::tn(g.fehlend, "{n} Frame fehlt davor – das Bild springt",
                             "{n} Frames fehlen davor – das Bild springt");
    else if (art.mass == erkennung::Mass::abweichung)
        zweite = g.bit_identisch
                     ? t("bit-identisch")
                     : t("größte Abweichung {wert}", {{"wert", analyse::zahl(g.abweichung)}});
    const analyse::Stand& stand = *e;
    const std::string erste =
        g.start == g.ende // a jump, a one-frame flash
            ? t("Stelle {nr}: Frame {frame}",
                {{"nr", s->nummer}, {"frame", stand.frame_nr(g.start)}})
            : t("Stelle {nr}: Frame {von} bis {bis}", {{"nr", s->nummer},
                                                       {"von", stand.frame_nr(g.start)},
                                                       {"bis", stand.frame_nr(g.ende)}});
    vorschau_text_->setText(q(erste + "\n" + zweite));
    elidiert(ursache_, s->ursache.empty()
                           ? QString()
                           : q(t("Ursache (vermutlich): {titel}", {{"titel", s->ursache}})));
    // Without a cause there is no remedy to offer, and the Return key in the list is blocked along
    // with the button.
    beheben_->setEnabled(!s->ursache.empty());
}

// The preview is redrawn before the signal, so receivers find the pane already showing the new
// selection.
void Detailbereich::stelle_gewaehlt() {
    vorschau_auffrischen();
    emit stelleGewaehlt();
}

} // namespace rwt::oberflaeche
