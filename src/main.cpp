// Entry point: the packaged desktop application opens its window, everything else runs the
// command-line driver.
#include "kommandozeile/kommandozeile.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> argumente;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // macOS adds a process serial number when it launches an application bundle.
        if (arg.rfind("-psn_", 0) == 0) continue;
        argumente.push_back(std::move(arg));
    }
    rwt::kommandozeile::setze_prozessargumente(argumente);
    return rwt::kommandozeile::main(argumente);
}
