/*
 * Wraps what the window needs from the desktop: revealing a file in its folder, opening one in the
 * browser, translating the toolkit's own texts, and reading the dark appearance. The platform is
 * chosen partly by the preprocessor and partly by the constants MAC and WINDOWS. Starting the file
 * manager is asynchronous, so its failures arrive through a callback, while the browser and
 * translation functions report by return value. Translations need an existing application object,
 * which also owns the loaded translators.
 */
#include "oberflaeche/plattform.h"

#include "rwt/basis/pfad.h"
#include "rwt/produkt/ressourcen.h"
#include "rwt/sprache/sprache.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPalette>
#include <QProcess>
#include <QString>
#include <QTranslator>
#include <QUrl>
#include <QWidget>

#include <system_error>

namespace rwt::oberflaeche {

std::string _befehl_text() {
    if constexpr (MAC) return "\u2318";
    return sprache::t("Strg+");
}

void _im_ordner_zeigen(const std::string& pfad, std::function<void()> misslungen) {
    const QString datei = QString::fromStdString(pfad);
    // Owned by the application, because the process must outlive this call; the two handlers below
    // delete it once it has ended.
    auto* prozess = new QProcess(QCoreApplication::instance());
#if defined(__APPLE__)
    prozess->setProgram("open");
    prozess->setArguments({"-R", datei});
#elif defined(_WIN32)
    prozess->setProgram("explorer");
    // Explorer parses its command line itself, so the switch and the quoted path are passed
    // verbatim, with backslashes.
    prozess->setNativeArguments("/select,\"" + QDir::toNativeSeparators(datei) + "\"");
#else
    prozess->setProgram("xdg-open");
    // Handing over the file itself would open it in its own program, so the folder is passed.
    prozess->setArguments({QFileInfo(datei).absolutePath()});
#endif
    // The file manager runs on by itself; only the opener's own end is waited for, without
    // blocking. Explorer reports 1 even when it opened the folder, so only a start counts there.
    QObject::connect(prozess, &QProcess::errorOccurred, prozess,
                     [prozess, misslungen](QProcess::ProcessError fehler) {
                         // A process that never started emits no finished signal, so this case
                         // must report and clean up here; after a crash finished still follows and
                         // does both.
                         if (fehler == QProcess::FailedToStart) {
                             if (misslungen) misslungen();
                             prozess->deleteLater();
                         }
                     });
    QObject::connect(prozess, &QProcess::finished, prozess,
                     [prozess, misslungen](int code, QProcess::ExitStatus art) {
                         if (!WINDOWS && (art != QProcess::NormalExit || code != 0) && misslungen)
                             misslungen();
                         prozess->deleteLater();
                     });
    prozess->start();
}

bool _im_browser_oeffnen(const std::string& pfad) {
    std::error_code fehler;
    std::filesystem::path ziel = std::filesystem::canonical(als_pfad(pfad), fehler);
    // canonical() fails for a path that does not exist; absolute() needs no existing file.
    if (fehler) ziel = std::filesystem::absolute(als_pfad(pfad), fehler);
    const QString datei = QFile::decodeName(QByteArray::fromStdString(als_text(ziel)));
    return QDesktopServices::openUrl(QUrl::fromLocalFile(datei));
}

bool _qt_texte_laden() {
    auto* anwendung = QCoreApplication::instance();
    if (!anwendung) return false;
    const QString code = QString::fromStdString(std::string(sprache::aktuell()));
    if (code == "en") return true; // the toolkit's own language
    // Remembers the language loaded last, so a repeated call installs no second translator. It is
    // set on success alone, so a failed search is repeated by the next call.
    static QString geladen;
    if (geladen == code) return true;
    const QStringList orte = {
        QCoreApplication::applicationDirPath() + "/translations",
        QString::fromStdString(als_text(ressourcenordner() / "translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
    };
    for (const QString& ort : orte) {
        auto* uebersetzer = new QTranslator(anwendung);
        if (uebersetzer->load("qtbase_" + code, ort)) {
            QCoreApplication::installTranslator(uebersetzer);
            geladen = code;
            return true;
        }
        delete uebersetzer;
    }
    return false;
}

bool _dunkelmodus(const QWidget* wurzel) {
    if constexpr (!MAC) return false;
    // The toolkit of this build has no appearance query of its own; the palette it derives from
    // the system's appearance tells the same.
    const QPalette farben = wurzel ? wurzel->palette() : QPalette();
    // Light text on a darker ground means dark appearance: lightness 240 over 30 gives true, 20
    // over 236 false.
    return farben.color(QPalette::WindowText).lightness() >
           farben.color(QPalette::Window).lightness();
}

std::filesystem::path _programmdatei(std::string_view name) {
    return ressourcenordner() / als_pfad(name);
}

} // namespace rwt::oberflaeche
