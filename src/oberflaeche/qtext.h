#pragma once
// The program's texts are UTF-8; the toolkit's are QString.
#include <QString>

#include <string_view>

namespace rwt::oberflaeche {

inline QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace rwt::oberflaeche
