#pragma once
// The main window: its layout, menus, key bindings and commands, and what it remembers. The
// lists are models shown by views, the detail pane and the chart are widgets of their own; the
// window wires them together and runs the background threads.
#include "oberflaeche/arbeit.h"
#include "oberflaeche/einstellungen.h"
#include "oberflaeche/meldungen.h"
#include "oberflaeche/plattform.h"
#include "oberflaeche/schlange.h"
#include "rwt/analyse/analyse.h"
#include "rwt/basis/dateisystem.h"
#include "rwt/bericht/formate.h"
#include "rwt/erkennung/erkennung.h"
#include "rwt/lauf/abbruch.h"
#include "rwt/lauf/lauf.h"

#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QSize>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QActionGroup;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QMainWindow;
class QPoint;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTextEdit;
class QTimer;
class QTreeView;
class QWidget;

namespace rwt::oberflaeche {

class Dateimodell;
class Detailbereich;
class Diagrammfeld;

// Smallest size of the main window and its size without a saved one.
inline constexpr int BREITE_MIN = 900;
inline constexpr int HOEHE_MIN = 620;
inline constexpr std::string_view GROESSE_STANDARD = "1180x820";

// The window size ("<width>x<height>") for a saved geometry on a screen of the given size: the
// saved width and height within the screen (less 40 and 80 for the window frame and the desktop's
// bars), never below the smallest size. A saved text that is not a size gives the default size.
std::string _fenstergroesse(std::string_view wunsch, QSize bildschirm);

class Fenster {
public:
    // Builds the window into `wurzel`; `dateien` are added once it is up.
    Fenster(QMainWindow* wurzel, std::vector<std::string> dateien);
    Fenster(const Fenster&) = delete;
    Fenster& operator=(const Fenster&) = delete;
    // Tells the background threads that the window is gone; they end on their own.
    ~Fenster();

    // Adds files and the videos of folders to the list and starts their analysis.
    void fuege_hinzu(const std::vector<std::string>& neue);
    // The settings the window's controls show.
    erkennung::Einstellungen einstellungen() const;
    // Whether an analysis runs or its messages wait to be handled.
    bool beschaeftigt() const;

    // Opens a saved HTML report; false when no browser could be started. The tests put a
    // recorder in its place.
    std::function<bool(const std::string&)> browser = _im_browser_oeffnen;
    // Whether analyses keep the pictures of likely spots as they decode (on unless a test reads
    // every preview from the file).
    void _bilder_vorhalten(bool an);

private:
    void _symbol_setzen();
    void _menue();
    void _baue();
    QHBoxLayout* _werkzeugleiste(QWidget* rahmen);
    QHBoxLayout* _einstellungszeile(QWidget* rahmen);
    void _dateibereich_bauen(QSplitter* teilung);
    QWidget* _diagrammbereich_bauen(QSplitter* teilung);
    void _teilung_aufteilen(QSplitter* teilung, QWidget* diagrammbereich);
    QHBoxLayout* _statuszeile(QWidget* rahmen);
    void _verbinden();
    void _drag_and_drop();

    // Window size and settings.
    std::string _fenstergroesse(std::string_view wunsch) const;
    void einstellungen_geaendert();
    void _speichern();

    // The file list.
    void _leerzustand();
    void _hinweis_platzieren();
    void _zeile_wartet(ZeilenId zeile, const std::string& text);
    void _zeile_aktualisieren(ZeilenId zeile);
    void _zusammenfassung_melden(bool abgebrochen = false);
    void _knoepfe_aktualisieren();
    void _status(const std::string& text);
    void dateien_waehlen();
    void ordner_waehlen();
    void entfernen();
    void leeren();
    void _kontextmenue(const QPoint& punkt);
    void _gewaehlte_zeigen();
    void _erneut();
    void start_oder_abbruch();
    std::vector<ZeilenId> _gewaehlte_zeilen() const;
    // The selected row and its result, when exactly one row is selected.
    std::pair<std::optional<ZeilenId>, analyse::ErgebnisPtr> _gewaehltes_ergebnis() const;
    std::vector<analyse::ErgebnisPtr> _ergebnisse_in_ordnung() const;
    std::string _name(ZeilenId zeile) const;

    // The analysis and preview threads and the poll that brings their messages back.
    // Marks a row for the next run and counts it in the current one.
    void _einreihen(ZeilenId zeile);
    // Starts a run over the marked rows, unless one runs.
    void _starte_arbeiter();
    void _verarbeite_meldungen();
    void _fortschritt_zeigen(double anteil_datei);
    // Whether this row is the one selected row.
    bool _allein_gewaehlt(ZeilenId zeile) const;
    // Each message mapped onto the models.
    void _bei(const lauf::ereignis::Beginn& beginn);
    void _bei(const lauf::ereignis::Fortschritt& stand);
    void _bei(const lauf::ereignis::Fertig& fertig);
    void _bei(const lauf::ereignis::Abgebrochen& abgebrochen);
    void _bei(const lauf::ereignis::Ende& ende);
    void _bei(const meldung::Vorschau& vorschau);
    void _bei(const meldung::Bericht& bericht);
    void _bei(const meldung::Berichtsstand& stand);
    // Asks the preview thread for the pictures of the shown result, cancelling what it loads
    // for a result no longer shown.
    void _vorschau_anfordern(ZeilenId zeile, const analyse::ErgebnisPtr& ergebnis, bool still);

    // The details of the selected file and spot, and the change chart.
    void datei_gewaehlt();
    void fund_gewaehlt();
    void zeichne_diagramm();

    // Reports, remedies, information, language and quit.
    void bericht_speichern();
    // Writes a report now, on the user-interface thread, and says how it went.
    void _bericht_schreiben(const std::string& pfad, const std::vector<analyse::ErgebnisPtr>& liste,
                            const erkennung::Einstellungen& einstellungen);
    void bericht_abbrechen();
    // Writes the markers of every analysed file in a format chosen in a save dialog.
    void marker_exportieren();
    // Asks where to save a file of one kind: its formats as the dialog's types with the first
    // chosen, a dated name with the first type's extension, in the folder of the last saved
    // report or markers (else the Desktop, else home). A name without an extension of that kind
    // gets the chosen type's; the folder is remembered. Empty when the user cancels.
    std::string _speicherort(const std::string& dialogtitel, bericht::Gattung gattung);
    void behebung_zeigen();
    void _kopieren(const std::string& text, const std::string& meldung);
    void info();
    void sprache_gewaehlt(const std::string& code);
    void lizenzen_zeigen();
    // Quitting: saves the window state, waits a moment for the analysis and closes the window.
    void beenden();

    QMainWindow* wurzel;
    Gespeichert gespeichert;
    // What the background threads share with the window.
    std::shared_ptr<Geteilt> _geteilt = std::make_shared<Geteilt>();
    // What the window knows of a row beside the texts of the file model: one record a row.
    struct Zeilenstand {
        enum class Lage {
            ruht,       // analysed, or never asked for
            vorgemerkt, // for the next run
            wartet,     // in the running run, not begun
            laeuft,     // being analysed
        };
        Lage lage = Lage::ruht;
        analyse::ErgebnisPtr ergebnis = {};               // null until analysed
        std::optional<dateisystem::Fassung> fassung = {}; // the file when it was queued
        lauf::AbbruchPtr abbruch = {};                    // its job's, while in a run
    };
    std::map<ZeilenId, Zeilenstand> _zeilen;
    Zeilenstand* _zeile(ZeilenId zeile);
    // The rows marked for the next run, in the order they were marked.
    std::vector<ZeilenId> _vorgemerkt;
    // The run of the analysis thread, until its message `Ende` arrives; null when none runs.
    lauf::AbbruchPtr _lauf;
    std::optional<erkennung::Einstellungen> _arbeits_einstellungen;
    // Files of the current runs: how many were queued and how many are done.
    int _lauf_gesamt = 0;
    int _lauf_fertig = 0;
    // The pictures being loaded for the shown result, and that result.
    lauf::AbbruchPtr _vorschau_abbruch;
    analyse::ErgebnisPtr _vorschau_fuer;
    // A report whose pictures are being loaded; cancelled by Escape.
    lauf::AbbruchPtr _bericht_abbruch;
    ZeilenId _naechste_zeile = 1;

    QPointer<QWidget> _lizenzfenster;
    QPointer<QWidget> _behebungsfenster;
    bool dunkel = false;
    QTimer* _zeitgeber = nullptr;
    QIcon _symbol;
    QFont schrift_titel;
    QFont schrift_klein;

    Dateimodell* dateimodell = nullptr;
    QTreeView* dateiliste = nullptr;
    QWidget* _dateibereich = nullptr;
    QLabel* leer_hinweis = nullptr;
    QActionGroup* sprache_wahl = nullptr;
    QComboBox* stufe = nullptr;
    QCheckBox* standbilder = nullptr;
    QPushButton* knopf_entfernen = nullptr;
    QPushButton* knopf_leeren = nullptr;
    QPushButton* knopf_bericht = nullptr;
    QPushButton* knopf_start = nullptr;
    Detailbereich* details = nullptr;
    Diagrammfeld* diagramm = nullptr;
    QLabel* status = nullptr;
    QLabel* frame_info = nullptr;
    QProgressBar* fortschritt = nullptr;
    QLabel* fortschritt_text = nullptr;
    QString _statustext;
    QString _marker_start; // the timeline start last given for EDL and locator markers
};

} // namespace rwt::oberflaeche
