#pragma once
// Tests that switch the output language give it back afterwards, so that the order of the tests
// never decides what another one sees.
#include "rwt/sprache/sprache.h"

#include <gtest/gtest.h>

#include <string>

namespace testhilfe {

struct SpracheZurueck : ::testing::Test {
    std::string vorher = rwt::sprache::aktuell();
    ~SpracheZurueck() override { rwt::sprache::setze(vorher); }
};

} // namespace testhilfe
