#pragma once
// The main window: its fields, layout, menus and key bindings, and what it remembers.
#include "oberflaeche/arbeit.h"
#include "oberflaeche/einstellungen.h"
#include "oberflaeche/meldungen.h"
#include "oberflaeche/plattform.h"
#include "oberflaeche/schlange.h"
#include "rwt/analyse/analyse.h"
#include "rwt/behebung/behebung.h"
#include "rwt/erkennung/erkennung.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

class QActionGroup;
class QCheckBox;
class QComboBox;
class QEvent;
class QLabel;
class QMainWindow;
class QMouseEvent;
class QPainter;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace rwt::oberflaeche {

// Smallest size of the main window and its size without a saved one.
inline constexpr int BREITE_MIN = 900;
inline constexpr int HOEHE_MIN = 620;
inline constexpr std::string_view GROESSE_STANDARD = "1180x820";

// Text colours of the file list's rows by their tag.
inline constexpr std::pair<std::string_view, std::string_view> ZEILENFARBEN[] = {
    {"ok", "#1f8a4c"}, {"freeze", "#d93b30"}, {"fehler", "#b36b00"}, {"laeuft", "#2f6fc9"}};
inline constexpr std::string_view FARBE_STANDBILD = "#8a94a3";
inline constexpr std::string_view FARBE_LEISE = "#7a8594";

// The window size ("<width>x<height>") for a saved geometry on a screen of the given size: the
// saved width and height within the screen (less 40 and 80 for the window frame and the desktop's
// bars), never below the smallest size. A saved text that is not a size gives the default size.
std::string _fenstergroesse(std::string_view wunsch, QSize bildschirm);

class Fenster {
public:
    // Builds the window into `wurzel`; `dateien` are added once it is up; `dnd` tells whether
    // files may be dropped onto it.
    Fenster(QMainWindow* wurzel, std::vector<std::string> dateien, bool dnd);
    Fenster(const Fenster&) = delete;
    Fenster& operator=(const Fenster&) = delete;
    // Tells the background threads that the window is gone; they end on their own.
    ~Fenster();

    QMainWindow* wurzel;
    Gespeichert gespeichert;
    // The queues, flags and paths the background threads use live in `_geteilt`, which they
    // hold too; the fields below name its members.
    std::shared_ptr<Geteilt> _geteilt = std::make_shared<Geteilt>();
    std::map<ZeilenId, std::string>& pfade = _geteilt->pfade; // changed under pfade_sperre
    std::mutex& pfade_sperre = _geteilt->pfade_sperre;
    std::map<ZeilenId, analyse::ErgebnisPtr> ergebnisse;
    Schlange<Meldung>& meldungen = _geteilt->meldungen;
    Schlange<ZeilenId>& auftraege = _geteilt->auftraege;
    Schlange<VorschauAuftrag>& vorschau_auftraege = _geteilt->vorschau_auftraege;
    std::atomic<bool>& abbruch = _geteilt->abbruch;
    std::atomic<bool>& beendet = _geteilt->beendet;
    std::optional<std::thread> arbeiter; // detached; set until its message `ende` arrives
    std::optional<ZeilenId> laufend;
    std::map<std::string, QPixmap> bilder;
    std::map<ZeilenId, erkennung::FreezeGruppe> gruppen_je_zeile;
    std::map<ZeilenId, std::optional<Dateistand>> dateistand;
    std::optional<erkennung::Einstellungen> _arbeits_einstellungen;
    QPointer<QWidget> _lizenzfenster;
    QPointer<QWidget> _behebungsfenster;
    bool dunkel = false;
    QTimer* _zeitgeber = nullptr;
    QIcon _symbol;
    QActionGroup* sprache_wahl = nullptr;
    QComboBox* stufe = nullptr;
    QCheckBox* standbilder = nullptr;
    QFont schrift_titel;
    QFont schrift_klein;

    QPushButton* knopf_entfernen = nullptr;
    QPushButton* knopf_leeren = nullptr;
    QPushButton* knopf_bericht = nullptr;
    QPushButton* knopf_start = nullptr;
    QTreeWidget* dateiliste = nullptr;
    QLabel* leer_hinweis = nullptr;
    QLabel* titel = nullptr;
    QLabel* hinweise = nullptr;
    QPushButton* knopf_beheben = nullptr;
    QLabel* ursache_text = nullptr;
    QTreeWidget* fundliste = nullptr;
    QPixmap leerbild;
    QLabel* vorschau = nullptr;
    QLabel* vorschau_text = nullptr;
    QWidget* diagramm = nullptr;
    QLabel* status = nullptr;
    QLabel* frame_info = nullptr;
    QProgressBar* fortschritt = nullptr;
    // The text boxes of the remedy and notices windows, while those are open.
    std::map<std::string, QPointer<QTextEdit>> behebung_texte;
    QPointer<QTextEdit> lizenzfeld;

    // Window size and settings.
    std::string _fenstergroesse(std::string_view wunsch) const;
    erkennung::Einstellungen einstellungen() const;
    void einstellungen_geaendert();
    void _speichern();
    std::map<std::string, QColor> _farben() const;

    // The file list.
    void fuege_hinzu(const std::vector<std::string>& neue);
    std::optional<Dateistand> _dateistand(const std::string& pfad) const;
    void _leerzustand();
    void _zeile_wartet(ZeilenId zeile, const std::string& text);
    void _zeile_aktualisieren(ZeilenId zeile);
    void _zusammenfassung_melden(bool abgebrochen = false);
    void _knoepfe_aktualisieren();
    void _status(const std::string& text);
    void _status_frame(const std::string& text);
    void dateien_waehlen();
    void ordner_waehlen();
    void entfernen();
    void leeren();
    void _kontextmenue(const QPoint& punkt);
    void _gewaehlte_zeigen();
    void _erneut();
    void start_oder_abbruch();
    std::vector<ZeilenId> _auftraege_leeren();
    // The selected row and its result, when exactly one row is selected.
    std::pair<std::optional<ZeilenId>, analyse::ErgebnisPtr> _gewaehltes_ergebnis() const;

    // The analysis and preview threads and the poll that brings their messages back.
    void _starte_arbeiter();
    void _arbeite();
    void _vorschau_schleife();
    void _verarbeite_meldungen();
    void _meldung(const Meldung& meldung);

    // The details of the selected file and spot, and the change chart.
    void datei_gewaehlt();
    void fund_gewaehlt();
    std::optional<behebung::Behebung> _behebung_fuer(const analyse::Stand& e,
                                                     std::int64_t nr) const;
    void zeichne_diagramm();
    void _diagramm_malen(QPainter& maler);
    // (result, position) under the canvas x coordinate `px`.
    std::pair<analyse::StandPtr, std::optional<std::int64_t>> _position_aus_x(double px) const;
    void _diagramm_zeigen(QMouseEvent* ereignis);
    void _diagramm_klick(QMouseEvent* ereignis);

    // Reports, remedies, information, language and quit.
    void bericht_speichern();
    // Writes a report now, on the user-interface thread, and says how it went.
    void _bericht_schreiben(const std::string& pfad, const std::vector<analyse::ErgebnisPtr>& liste,
                            const erkennung::Einstellungen& einstellungen);
    // Writes the markers of every analysed file in a format chosen in a save dialog.
    void marker_exportieren();
    // A file type of a save dialog: its name (German, shown through t) and its extension.
    struct Dateityp {
        std::string_view name;
        std::string_view endung;
    };
    // Asks where to save: the types with the first chosen, a dated name with the first type's
    // extension, in the folder of the last saved report or markers (else the Desktop, else
    // home). A name without an extension that `bekannt` accepts gets the chosen type's; the
    // folder is remembered. Empty when the user cancels.
    std::string _speicherort(const std::string& dialogtitel, std::span<const Dateityp> typen,
                             const std::function<bool(const std::string&)>& bekannt);
    void behebung_zeigen();
    void _kopieren(const std::string& text, const std::string& meldung);
    void info();
    void sprache_gewaehlt(const std::string& code);
    void lizenzen_zeigen();
    // Quitting: saves the window state, waits a moment for the analysis and closes the window.
    void beenden();

    // Opens a saved HTML report; the tests put a recorder in its place.
    std::function<void(const std::string&)> browser = _im_browser_oeffnen;

private:
    void _symbol_setzen();
    void _menue();
    void _baue();
    void _drag_and_drop();

    QTreeWidgetItem* _zeile(ZeilenId zeile) const;
    std::vector<ZeilenId> _zeilen_in_ordnung() const;
    void _zeile_setzen(ZeilenId zeile, const std::vector<std::string>& spalten,
                       std::string_view tag);
    void _hinweis_platzieren();

    bool _dnd = false;
    ZeilenId _naechste_zeile = 1;
    QWidget* _dateibereich = nullptr;
};

} // namespace rwt::oberflaeche
