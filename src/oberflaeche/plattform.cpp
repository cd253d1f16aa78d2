#include "oberflaeche/plattform.h"

#include "rwt/basis/pfad.h"
#include "rwt/produkt/ressourcen.h"
#include "rwt/sprache/sprache.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QProcess>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <system_error>

namespace rwt::oberflaeche {

std::string _befehl_text() {
    if constexpr (MAC) return "\u2318";
    return sprache::t("Strg+");
}

void _im_ordner_zeigen(const std::string& pfad) {
    const QString datei = QString::fromStdString(pfad);
    // A command that cannot be started leaves startDetached false; there is nothing to tell.
#if defined(__APPLE__)
    QProcess::startDetached("open", {"-R", datei});
#elif defined(_WIN32)
    QProcess prozess;
    prozess.setProgram("explorer");
    prozess.setNativeArguments("/select,\"" + QDir::toNativeSeparators(datei) + "\"");
    prozess.startDetached();
#else
    QProcess::startDetached("xdg-open", {QFileInfo(datei).absolutePath()});
#endif
}

void _im_browser_oeffnen(const std::string& pfad) {
    std::error_code fehler;
    std::filesystem::path ziel = std::filesystem::canonical(als_pfad(pfad), fehler);
    if (fehler) ziel = std::filesystem::absolute(als_pfad(pfad), fehler);
    const QString datei = QFile::decodeName(QByteArray::fromStdString(als_text(ziel)));
    QDesktopServices::openUrl(QUrl::fromLocalFile(datei));
}

bool _dunkelmodus(const QWidget* wurzel) {
    if constexpr (!MAC) return false;
    // The toolkit of this build has no appearance query of its own; the palette it derives from
    // the system's appearance tells the same.
    const QPalette farben = wurzel ? wurzel->palette() : QPalette();
    return farben.color(QPalette::WindowText).lightness() >
           farben.color(QPalette::Window).lightness();
}

std::filesystem::path _programmdatei(std::string_view name) {
    return ressourcenordner() / als_pfad(name);
}

} // namespace rwt::oberflaeche
