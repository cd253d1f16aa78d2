#include "kommandozeile/kommandozeile.h"

#include "rwt/produkt.h"

#include <iostream>

namespace rwt::kommandozeile {

namespace {
std::vector<std::string> prozessargumente;
}

void setze_prozessargumente(std::vector<std::string> argumente) {
    prozessargumente = std::move(argumente);
}

int main(std::optional<std::vector<std::string>> argumente) {
    std::vector<std::string> liste = argumente ? *argumente : prozessargumente;
    std::cout << NAME << " " << VERSION << "\n";
    return 0;
}

} // namespace rwt::kommandozeile
