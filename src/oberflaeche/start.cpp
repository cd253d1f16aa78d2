#include "oberflaeche/start.h"

#include "oberflaeche/anwendung.h"

#include "oberflaeche/fenster.h"
#include "oberflaeche/plattform.h"
#include "oberflaeche/protokoll.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"
#include "rwt/video/video.h"

#include <QEvent>
#include <QMainWindow>
#include <QMetaEnum>

#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

namespace rwt::oberflaeche {

namespace {

using sprache::t;

// Where an error escaped: the event and the object it was meant for.
std::string ereignis_text(const QObject* empfaenger, const QEvent* ereignis) {
    std::string text = "Ereignis ";
    const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(ereignis->type());
    text += name ? name : std::to_string(static_cast<int>(ereignis->type()));
    if (empfaenger) {
        text += " an ";
        text += empfaenger->metaObject()->className();
        if (!empfaenger->objectName().isEmpty())
            text += " \"" + empfaenger->objectName().toStdString() + "\"";
    }
    return text;
}

#ifdef _WIN32
// The taskbar groups the window under the program's own name; a system without the call starts
// all the same. The toolkit declares the process DPI-aware itself, per monitor.
void windows_start() {
    using Aufruf = HRESULT(WINAPI*)(PCWSTR);
    if (HMODULE shell = LoadLibraryW(L"shell32.dll")) {
        // Through void(*)(), the type GCC accepts between unrelated function pointers.
        if (auto setze = reinterpret_cast<Aufruf>(reinterpret_cast<void (*)()>(
                GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID"))))
            setze(L"Ruckelwacht");
    }
}
#endif

// The toolkit ends the process from inside its constructor when it finds no usable display (a
// stale DISPLAY, a platform name that does not exist). That would be an abort with a core file;
// instead the user reads why, in their language, and the run ends with 2 like any other failure
// to start. Other messages keep going where they went.
QtMessageHandler voriger_empfaenger = nullptr;

void beim_aufbau(QtMsgType art, const QMessageLogContext& ort, const QString& text) {
    if (art != QtFatalMsg) {
        if (voriger_empfaenger) voriger_empfaenger(art, ort, text);
        return;
    }
    // The toolkit's own closing text advises reinstalling, which would not help; its warnings
    // just before already name the display or platform it could not use.
    const std::string meldung = t("Kein Bildschirm gefunden: Das Fenster braucht eine grafische "
                                  "Sitzung (DISPLAY oder WAYLAND_DISPLAY). Für die "
                                  "Kommandozeile: rwt --help") +
                                "\n";
    std::fwrite(meldung.data(), 1, meldung.size(), stderr);
    std::fflush(stderr);
    std::_Exit(2);
}

void melde(const std::exception_ptr& fehler, const std::string& wo, QWidget* eltern) {
    const Fehlerangabe angabe = beschreibe(fehler);
    _fehler_melden(angabe.art, angabe.meldung, {wo}, eltern);
}

} // namespace

Anwendung::Anwendung(int& argc, char** argv) : QApplication(argc, argv) {}

bool Anwendung::notify(QObject* empfaenger, QEvent* ereignis) {
    try {
        return QApplication::notify(empfaenger, ereignis);
    } catch (...) {
        const Fehlerangabe angabe = beschreibe(std::current_exception());
        _fehler_melden(angabe.art, angabe.meldung,
                       {"Ereignisschleife", ereignis_text(empfaenger, ereignis)}, hauptfenster_);
        return false;
    }
}

void starte(const std::vector<std::string>& dateien) {
    try {
        if (!sprache::gewaehlt()) sprache::waehle();
#ifdef _WIN32
        windows_start();
#endif
        // The libraries would write to a console the window does not have; every failure of a
        // file reaches the user through its result instead.
        video::schweige_bibliotheken();

        std::unique_ptr<Anwendung> eigene;
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "ruckelwacht";
            static char* argv[] = {name, nullptr};
            voriger_empfaenger = qInstallMessageHandler(beim_aufbau);
            eigene = std::make_unique<Anwendung>(argc, argv);
            qInstallMessageHandler(voriger_empfaenger);
        }
        _qt_texte_laden();
        QApplication::setApplicationName(QString::fromUtf8(NAME.data(), NAME.size()));
        QApplication::setApplicationVersion(QString::fromUtf8(VERSION.data(), VERSION.size()));
        QGuiApplication::setDesktopFileName("ruckelwacht");

        // The toolkit's own drop support is always there.
        QPointer<QMainWindow> wurzel = new QMainWindow;
        if (auto* anwendung = dynamic_cast<Anwendung*>(QCoreApplication::instance()))
            anwendung->setze_hauptfenster(wurzel);
        std::unique_ptr<Fenster> fenster;
        try {
            fenster = std::make_unique<Fenster>(wurzel, dateien);
        } catch (...) {
            wurzel->hide();
            melde(std::current_exception(), "Aufbau des Fensters", nullptr);
            delete wurzel;
            return;
        }
        QObject::connect(wurzel, &QObject::destroyed, QCoreApplication::instance(),
                         &QCoreApplication::quit);
        wurzel->show();
        QApplication::exec();
        // Widgets first: the window's fields point into them.
        delete wurzel;
        fenster.reset();
    } catch (...) {
        melde(std::current_exception(), "Start des Fensters", nullptr);
    }
}

} // namespace rwt::oberflaeche
