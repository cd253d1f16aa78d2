// The window's commands that leave the main view: saving a report, the remedy window with the
// After Effects expression, the information box, the notices window and the language choice.
#include "oberflaeche/fenster.h"

#include "oberflaeche/detailbereich.h"
#include "oberflaeche/liste.h"
#include "oberflaeche/protokoll.h"
#include "oberflaeche/qtext.h"
#include "rwt/analyse/anzeige.h"
#include "rwt/basis/pfad.h"
#include "rwt/basis/text.h"
#include "rwt/bericht/bericht.h"
#include "rwt/bericht/formate.h"
#include "rwt/lizenzen/lizenzen.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QVBoxLayout>

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

namespace rwt::oberflaeche {

namespace fs = std::filesystem;
using sprache::t;

namespace {

using Formate = std::vector<const bericht::Ausgabeformat*>;

QString filter(const bericht::Ausgabeformat& format) {
    return q(t(format.titel)) + " (*" + q(format.endung()) + ")";
}

// The extension of a file type of the dialog, the first type's for one it does not know.
std::string_view endung_von(const Formate& formate, const QString& filtertext) {
    for (const bericht::Ausgabeformat* format : formate)
        if (filter(*format) == filtertext) return format->endung();
    return formate.front()->endung();
}

bool endet_mit(const std::string& pfad, std::string_view endung) {
    return klein_ascii(pfad).ends_with(endung);
}

// A window of the program above the main window, not modal, closed by Escape and gone when closed.
QDialog* nebenfenster(QWidget* eltern, const std::string& titel) {
    auto* fenster = new QDialog(eltern);
    fenster->setAttribute(Qt::WA_DeleteOnClose);
    fenster->setModal(false);
    fenster->setWindowTitle(q(titel));
    return fenster;
}

// A text box without border: words wrap, the scroll bar at its right.
QTextEdit* textfeld(QWidget* eltern, const QFont& schrift) {
    auto* feld = new QTextEdit(eltern);
    feld->setFrameShape(QFrame::NoFrame);
    feld->setLineWrapMode(QTextEdit::WidgetWidth);
    feld->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    feld->setAcceptRichText(false);
    feld->document()->setDefaultFont(schrift);
    return feld;
}

// Once the box is filled: 8 pixels of inner space left and right and 6 above and below, and no
// more typing into it (selecting and copying stay).
void abschliessen(QTextEdit* feld) {
    QTextFrameFormat rand = feld->document()->rootFrame()->frameFormat();
    rand.setLeftMargin(8);
    rand.setRightMargin(8);
    rand.setTopMargin(6);
    rand.setBottomMargin(6);
    feld->document()->rootFrame()->setFrameFormat(rand);
    feld->setReadOnly(true);
}

// The bar at the bottom edge with the buttons at its right; it keeps its room when the window
// shrinks.
QHBoxLayout* knopfleiste(QVBoxLayout* fenster, int rand) {
    auto* leiste = new QHBoxLayout;
    leiste->setContentsMargins(rand, 0, rand, 12);
    leiste->setSpacing(0);
    leiste->addStretch(1);
    fenster->addLayout(leiste);
    return leiste;
}

QPushButton* schliessen_knopf(QDialog* fenster) {
    auto* knopf = new QPushButton(q(t("Schließen")), fenster);
    knopf->setDefault(true);
    QObject::connect(knopf, &QPushButton::clicked, fenster, &QWidget::close);
    return knopf;
}

// Numbered steps, the number in bold; after them, when given, the expression under its bold
// heading in the fixed-width font.
void fuelle_schritte(QTextEdit* feld, const std::vector<std::string>& schritte,
                     const std::optional<std::string>& ausdruck) {
    QTextCursor cursor(feld->document());
    QTextBlockFormat absatz;
    absatz.setTopMargin(2);
    absatz.setBottomMargin(6);
    QTextCharFormat normal;
    QTextCharFormat fett;
    fett.setFontWeight(QFont::Bold);
    cursor.setBlockFormat(absatz);
    for (std::size_t i = 0; i < schritte.size(); ++i) {
        if (i > 0) cursor.insertBlock(absatz, normal);
        cursor.insertText(QString::number(i + 1) + ". ", fett);
        cursor.insertText(q(schritte[i]), normal);
    }
    if (!ausdruck) return;
    cursor.insertBlock(absatz, normal);
    cursor.insertBlock(absatz, fett);
    cursor.insertText(q(t("Ausdruck für die Zeitverzerrung (alle Stellen dieser Datei):")), fett);
    // Code reads best with its lines close together.
    QTextBlockFormat code;
    QTextCharFormat fest;
    fest.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QStringList zeilen = q(*ausdruck).split('\n');
    for (const QString& zeile : zeilen) {
        cursor.insertBlock(code, fest);
        cursor.insertText(zeile, fest);
    }
}

} // namespace

// ---- Reports ----

void Fenster::_bilder_vorhalten(bool an) {
    _geteilt->bilder_vorhalten = an;
}

std::string Fenster::_speicherort(const std::string& dialogtitel, bericht::Gattung gattung) {
    const Formate typen = bericht::ausgabeformate(gattung);
    std::string ordner = gespeichert.text("bericht_ordner").value_or("");
    if (ordner.empty()) ordner = als_text(als_pfad(heimordner()) / "Desktop");
    std::error_code fehler;
    if (!fs::is_directory(als_pfad(ordner), fehler)) ordner = heimordner();

    QFileDialog dialog(wurzel, q(dialogtitel));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filterliste;
    for (const bericht::Ausgabeformat* typ : typen)
        filterliste << filter(*typ);
    dialog.setNameFilters(filterliste);
    dialog.selectNameFilter(filterliste.front());
    // The dialog appends the chosen type's extension to a name without one, so that it asks
    // before it replaces the file that will really be written.
    dialog.setDefaultSuffix(q(typen.front()->endung().substr(1)));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, typen](const QString& typ) {
                         dialog.setDefaultSuffix(q(endung_von(typen, typ).substr(1)));
                     });
    dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(ordner)));
    dialog.selectFile("FreezeFrames_" + QDateTime::currentDateTime().toString("yyyy-MM-dd_HHmm") +
                      q(typen.front()->endung()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};

    std::string pfad = QFile::encodeName(dialog.selectedFiles().front()).toStdString();
    if (!bericht::format_nach_endung(pfad, gattung))
        pfad += endung_von(typen, dialog.selectedNameFilter());
    gespeichert.setze("bericht_ordner", als_text(als_pfad(pfad).parent_path()));
    return pfad;
}

void Fenster::bericht_speichern() {
    std::vector<analyse::ErgebnisPtr> liste = _ergebnisse_in_ordnung();
    if (liste.empty() || _bericht_abbruch) return;

    const std::string pfad = _speicherort(t("Bericht speichern"), bericht::Gattung::bericht);
    if (pfad.empty()) return;
    const erkennung::Einstellungen e = einstellungen();

    // Without pictures the report is written at once; with them it waits for them off this
    // thread.
    const bericht::Ausgabeformat* format =
        bericht::format_nach_endung(pfad, bericht::Gattung::bericht);
    if (format && !format->vorschau) {
        _bericht_schreiben(pfad, liste, e);
        return;
    }
    _status(t("Vorschaubilder für den Bericht werden geladen … (Esc bricht ab)"));
    // The pictures are loaded off the user-interface thread; the report comes back as a message
    // and is written there.
    _bericht_abbruch = _geteilt->beenden->kind();
    std::thread([g = _geteilt, abbruch = _bericht_abbruch,
                 auftrag = meldung::Bericht{pfad, std::move(liste), e, false}]() mutable {
        bericht_vorbereiten(*g, std::move(auftrag), *abbruch);
    }).detach();
}

void Fenster::bericht_abbrechen() {
    if (_bericht_abbruch) _bericht_abbruch->abbrechen();
}

void Fenster::_bericht_schreiben(const std::string& pfad,
                                 const std::vector<analyse::ErgebnisPtr>& liste,
                                 const erkennung::Einstellungen& e) {
    try {
        bericht::speichere(pfad, liste, e);
    } catch (const std::system_error& fehler) {
        _zusammenfassung_melden();
        std::string grund = fehler.code().message();
        if (grund.empty()) grund = fehler.what();
        QMessageBox::critical(wurzel, q(NAME),
                              q(t("Der Bericht konnte nicht gespeichert werden:\n{fehler}",
                                  {{"fehler", grund + ": " + pfad}})));
        return;
    } catch (...) {
        _zusammenfassung_melden();
        const Fehlerangabe angabe = beschreibe(std::current_exception());
        _fehler_melden(angabe.art, angabe.meldung, {"Bericht", pfad}, wurzel);
        return;
    }
    _status(t("Bericht gespeichert: {pfad}", {{"pfad", als_text(als_pfad(pfad).filename())}}));
    // Only ".html": a page saved as ".htm" was asked for by its name and is not opened.
    if (endet_mit(pfad, ".html") && !browser(pfad))
        _status(t("Bericht gespeichert: {pfad} – der Browser konnte nicht geöffnet werden.",
                  {{"pfad", als_text(als_pfad(pfad).filename())}}));
}

// ---- Remedy window ----

void Fenster::behebung_zeigen() {
    const auto [zeile, ergebnis] = _gewaehltes_ergebnis();
    const analyse::Anzeigestelle* stelle = details->gewaehlt();
    if (!ergebnis || !stelle) return;
    // The plan made for the list shown: the same cause the detail pane names.
    const behebung::Behebung* plan = details->fundmodell().behebung(*stelle);
    if (!plan) return;
    const behebung::Behebung* b = plan;
    const std::int64_t nr = stelle->nummer;
    const erkennung::Stelle g = stelle->gruppe;
    const analyse::StandPtr e = ergebnis->stand();
    // The expression repairs repeats; beside a still, a jump or a flash frame it would only
    // suggest a repair it cannot make (their steps say so).
    const bool ohne_ausdruck = g.standbild() || !erkennung::eintrag(g.art).wiederholt;
    const std::optional<std::string> ausdruck =
        ohne_ausdruck ? std::nullopt : behebung::ae_ausdruck(*e);

    std::optional<QRect> lage;
    if (_behebungsfenster) {
        lage = _behebungsfenster->geometry();
        _behebungsfenster->close(); // gone at the next turn of the loop
    }
    QDialog* fenster = nebenfenster(wurzel, t("So beheben – {name}", {{"name", _name(*zeile)}}));
    _behebungsfenster = fenster;
    fenster->setObjectName("behebungsfenster");
    fenster->setMinimumSize(560, 420);
    if (lage)
        fenster->setGeometry(*lage);
    else
        fenster->resize(860, 660);

    auto* aussen = new QVBoxLayout(fenster);
    aussen->setContentsMargins(0, 0, 0, 0);
    aussen->setSpacing(0);
    auto* rahmen = new QVBoxLayout;
    rahmen->setContentsMargins(14, 12, 14, 6);
    rahmen->setSpacing(0);
    aussen->addLayout(rahmen, 1);

    // A spot of one frame (a jump, a single flash frame) names its one timecode.
    const std::string bereich =
        g.start == g.ende ? e->tc(g.start) : e->tc(g.start) + " \u2013 " + e->tc(g.ende);
    auto* kopf = new QLabel(q(t("Stelle {nr}", {{"nr", nr}}) + " \u00b7 " + bereich + " \u00b7 " +
                              analyse::art_text(g)),
                            fenster);
    kopf->setFont(schrift_titel);
    kopf->setWordWrap(true); // a long spot kind still fits the narrowest window
    rahmen->addWidget(kopf);
    std::string stellen = behebung::stellen_text(b->stellen);
    // Mid-sentence the English noun takes no capital: "Applies to spots 1–2."
    if (sprache::englisch() && !stellen.empty())
        stellen[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(stellen[0])));
    for (const auto& [text, leise] : std::initializer_list<std::pair<std::string, bool>>{
             {t("Ursache (vermutlich): {titel}", {{"titel", b->titel}}), false},
             {b->ursache, false},
             {t("Betrifft {stellen}.", {{"stellen", stellen}}) + " " + behebung::hinweis_timecode(),
              true}}) {
        rahmen->addSpacing(6);
        auto* etikett = new QLabel(q(text), fenster);
        etikett->setWordWrap(true);
        etikett->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        etikett->setTextFormat(Qt::PlainText);
        if (leise) etikett->setStyleSheet("color: " + q(FARBE_LEISE) + ";");
        rahmen->addWidget(etikett);
    }
    rahmen->addSpacing(10);
    auto* reiter = new QTabWidget(fenster);
    rahmen->addWidget(reiter, 1);
    for (const auto& [schluessel, name, schritte] : std::initializer_list<
             std::tuple<const char*, const char*, const std::vector<std::string>*>>{
             {"premiere", "Premiere Pro", &b->premiere},
             {"after_effects", "After Effects", &b->after_effects}}) {
        auto* seite = new QWidget(reiter);
        auto* innen = new QVBoxLayout(seite);
        innen->setContentsMargins(6, 6, 6, 6);
        QTextEdit* feld = textfeld(seite, QApplication::font());
        fuelle_schritte(feld, *schritte,
                        std::string_view(schluessel) == "after_effects" ? ausdruck : std::nullopt);
        abschliessen(feld);
        innen->addWidget(feld);
        reiter->addTab(seite, name);
        feld->setObjectName(schluessel);
    }

    QHBoxLayout* leiste = knopfleiste(aussen, 14);
    if (ausdruck) {
        auto* kopieren = new QPushButton(q(t("After-Effects-Ausdruck kopieren")), fenster);
        kopieren->setObjectName("kopieren");
        QObject::connect(kopieren, &QPushButton::clicked, fenster, [this, text = *ausdruck] {
            _kopieren(text, t("After-Effects-Ausdruck kopiert."));
        });
        leiste->addWidget(kopieren);
        leiste->addSpacing(8);
    }
    leiste->addWidget(schliessen_knopf(fenster));
    fenster->show();
}

void Fenster::_kopieren(const std::string& text, const std::string& meldung) {
    QClipboard* ablage = QGuiApplication::clipboard();
    ablage->clear();
    ablage->setText(q(text));
    _status(meldung);
}

// ---- Information, notices, language ----

void Fenster::info() {
    const std::string seite(PRODUKTSEITE);
    const std::size_t schema = seite.rfind("//");
    QMessageBox box(QMessageBox::Information, q(t("Über {programm}", {{"programm", NAME}})),
                    q(std::string(NAME) + " " + std::string(VERSION)), QMessageBox::Ok, wurzel);
    box.setInformativeText(
        q(t("Findet Freeze Frames in Videos.\n\n{copyright}\n\n{seite}\n"
            "Support: {support}\n\nLizenzvereinbarung und Open-Source-Hinweise: Hilfe → "
            "Lizenzvereinbarung und Lizenzen.",
            {{"copyright", COPYRIGHT},
             {"seite", schema == std::string::npos ? seite : seite.substr(schema + 2)},
             {"support", SUPPORT}})));
    box.exec();
}

void Fenster::lizenzen_zeigen() {
    if (_lizenzfenster) {
        _lizenzfenster->show();
        _lizenzfenster->raise();
        _lizenzfenster->activateWindow();
        return;
    }
    QDialog* fenster = nebenfenster(wurzel, t("Lizenzen – {programm}", {{"programm", NAME}}));
    _lizenzfenster = fenster;
    fenster->setObjectName("lizenzfenster");
    fenster->resize(780, 600);
    fenster->setMinimumSize(480, 300);
    auto* aussen = new QVBoxLayout(fenster);
    aussen->setContentsMargins(0, 0, 0, 0);
    aussen->setSpacing(0);
    auto* rahmen = new QVBoxLayout;
    rahmen->setContentsMargins(12, 12, 12, 6);
    aussen->addLayout(rahmen, 1);
    QTextEdit* lizenzfeld = textfeld(fenster, QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lizenzfeld->setObjectName("lizenzfeld");
    lizenzfeld->setPlainText(q(lizenzen::text()));
    abschliessen(lizenzfeld);
    rahmen->addWidget(lizenzfeld);
    knopfleiste(aussen, 12)->addWidget(schliessen_knopf(fenster));
    fenster->show();
}

void Fenster::sprache_gewaehlt(const std::string& code) {
    gespeichert.setze("sprache", code);
    _speichern();
    // The environment decides before the settings file: say so rather than promise a change.
    if (const char* umgebung = std::getenv("RWT_SPRACHE"); umgebung && *umgebung) {
        QMessageBox::information(
            wurzel, q(NAME),
            q(t("Die Sprache legt die Umgebungsvariable RWT_SPRACHE fest ({wert}); die Wahl gilt, "
                "sobald sie nicht mehr gesetzt ist.",
                {{"wert", std::string(umgebung)}})));
        return;
    }
    if (code == sprache::aktuell()) return;
    std::string text(SPRACHWECHSEL);
    const std::string platzhalter = "{programm}";
    text.replace(text.find(platzhalter), platzhalter.size(), NAME);
    QMessageBox::information(wurzel, q(NAME), q(text));
}

} // namespace rwt::oberflaeche
