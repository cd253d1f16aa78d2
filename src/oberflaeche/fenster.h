#pragma once
// The main window: its fields, layout, menus and key bindings, and what it remembers.
#include "oberflaeche/einstellungen.h"
#include "oberflaeche/meldungen.h"
#include "oberflaeche/schlange.h"
#include "rwt/analyse/analyse.h"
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
#include <map>
#include <mutex>
#include <optional>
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

    QMainWindow* wurzel;
    Gespeichert gespeichert;
    std::map<ZeilenId, std::string> pfade; // read by the analysis thread: under pfade_sperre
    std::mutex pfade_sperre;
    std::map<ZeilenId, analyse::ErgebnisPtr> ergebnisse;
    Schlange<Meldung> meldungen;
    Schlange<ZeilenId> auftraege;
    Schlange<VorschauAuftrag> vorschau_auftraege;
    std::atomic<bool> abbruch{false};
    std::atomic<bool> beendet{false};
    std::optional<std::thread> arbeiter;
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
    std::map<std::string, QTextEdit*> behebung_texte;
    QTextEdit* lizenzfeld = nullptr;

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

    // Quitting: saves the window state and closes the window.
    void beenden();

    // The operations below come with the analysis, the details and the commands; until they are
    // there, the controls that call them stay without effect.
    void dateien_waehlen();
    void ordner_waehlen();
    void entfernen();
    void leeren();
    void _kontextmenue(const QPoint& punkt);
    void _gewaehlte_zeigen();
    void start_oder_abbruch();
    void datei_gewaehlt();
    void fund_gewaehlt();
    void zeichne_diagramm();
    void _diagramm_zeigen(QMouseEvent* ereignis);
    void _diagramm_klick(QMouseEvent* ereignis);
    void bericht_speichern();
    // Writes the markers of every analysed file in a format chosen in a save dialog.
    void marker_exportieren();
    void behebung_zeigen();
    void info();
    void sprache_gewaehlt(const std::string& code);
    void lizenzen_zeigen();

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
