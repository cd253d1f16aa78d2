#include "rwt/sprache/englisch.h"

namespace rwt::englisch {

// The rows are kept per unit in texte/*.inc so that each unit's texts stand together.
const std::vector<std::pair<std::string_view, std::string_view>>& TEXTE_ZEILEN() {
    static const std::vector<std::pair<std::string_view, std::string_view>> zeilen = {
#include "texte/analyse.inc"
#include "texte/ausgabe.inc"
#include "texte/basis.inc"
#include "texte/behebung.inc"
#include "texte/bericht.inc"
#include "texte/erkennung.inc"
#include "texte/kommandozeile.inc"
#include "texte/lizenzen.inc"
#include "texte/oberflaeche.inc"
#include "texte/timecode.inc"
#include "texte/video.inc"
    };
    return zeilen;
}

const std::unordered_map<std::string_view, std::string_view>& TEXTE() {
    static const std::unordered_map<std::string_view, std::string_view> tabelle(
        TEXTE_ZEILEN().begin(), TEXTE_ZEILEN().end());
    return tabelle;
}

} // namespace rwt::englisch
