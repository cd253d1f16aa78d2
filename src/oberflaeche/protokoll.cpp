#include "oberflaeche/protokoll.h"

#include "oberflaeche/plattform.h"
#include "rwt/basis/dateisystem.h"
#include "rwt/basis/pfad.h"
#include "rwt/basis/typname.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QSysInfo>
#include <QtGlobal>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <typeinfo>

namespace rwt::oberflaeche {

namespace fs = std::filesystem;

namespace {

std::string plattform() {
    if constexpr (MAC) return "darwin";
    if constexpr (WINDOWS) return "win32";
    return QSysInfo::kernelType().toLower().toStdString();
}

// One writer at a time, so that two threads never mix their entries.
std::mutex& protokoll_sperre() {
    static std::mutex sperre;
    return sperre;
}

// Appends the entry to the log, which must be a regular file: a pipe in its place would hold
// every thread that logs at the lock for as long as nobody reads, and a device is no log.
void haenge_an(const fs::path& pfad, std::string_view eintrag) {
    const int fd = dateisystem::haenge_an(pfad);
    if (fd < 0) return;
    while (!eintrag.empty()) {
        const long long n = dateisystem::schreibe_teil(fd, eintrag.data(), eintrag.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        eintrag.remove_prefix(static_cast<std::size_t>(n));
    }
    dateisystem::schliesse(fd);
}

} // namespace

Fehlerangabe beschreibe(const std::exception_ptr& fehler) {
    try {
        std::rethrow_exception(fehler);
    } catch (const std::exception& e) {
        return {typname(typeid(e)), e.what()};
    } catch (...) {
        return {typname_des_fehlers(), sprache::t("unbekannter Fehler")};
    }
}

fs::path fehlerprotokoll() {
    return als_pfad(datenordner()) / "fehler.log";
}

std::string _eintrag(std::string_view art, std::string_view wert,
                     const std::vector<std::string>& verlauf) {
    const std::string zeit =
        QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
    std::string text = "\n=== " + zeit + " \u00b7 " + std::string(NAME) + " " +
                       std::string(VERSION) + " \u00b7 " + plattform() + " \u00b7 Qt " +
                       qVersion() + "\n";
    if (!verlauf.empty()) {
        text += "Verlauf (außen zuerst):\n";
        for (const std::string& stelle : verlauf)
            text += "  " + stelle + "\n";
    }
    text += std::string(art) + ": " + std::string(wert) + "\n";
    return text;
}

fs::path _protokolliere(std::string_view art, std::string_view wert,
                        const std::vector<std::string>& verlauf) {
    const fs::path pfad = fehlerprotokoll();
    try {
        // The local time is read under the lock too: the C library's time-zone state is shared.
        std::lock_guard sperre(protokoll_sperre());
        const std::string eintrag = _eintrag(art, wert, verlauf);
        std::error_code fehler;
        fs::create_directories(pfad.parent_path(), fehler);
        haenge_an(pfad, eintrag);
    } catch (const std::exception&) {
        // A log that cannot be written must not become a second error; the dialog still names it.
    }
    return pfad;
}

void _fehler_melden(std::string_view art, std::string_view wert,
                    const std::vector<std::string>& verlauf, QWidget* eltern) {
    const fs::path pfad = _protokolliere(art, wert, verlauf);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    const std::string text = sprache::t(
        "Unerwarteter Fehler: {fehler}\n\nEinzelheiten stehen in {pfad}. Bitte diese Datei an "
        "{support} schicken.",
        {{"fehler", std::string(wert)}, {"pfad", als_text(pfad)}, {"support", SUPPORT}});
    try {
        QMessageBox::critical(eltern, QString::fromUtf8(NAME.data(), NAME.size()),
                              QString::fromStdString(text));
    } catch (const std::exception&) {
        // The window may already be gone; the error is in the log.
    }
}

void im_hintergrund(const std::function<void()>& arbeit, std::string_view wo) {
    try {
        arbeit();
    } catch (...) {
        const Fehlerangabe angabe = beschreibe(std::current_exception());
        _protokolliere(angabe.art, angabe.meldung, {std::string(wo)});
    }
}

} // namespace rwt::oberflaeche
