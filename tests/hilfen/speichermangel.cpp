// The test binary's operator new and delete over malloc and free, so that a test can make
// allocations fail. Every replaceable form but the aligned ones is defined here, so memory is
// always freed by the family that took it (the sanitizers check that).
#include "hilfen/speichermangel.h"

#include <cstdlib>
#include <new>

namespace {

thread_local int mangel = 0;

void* hole(std::size_t groesse) {
    if (mangel > 0) throw std::bad_alloc();
    if (void* p = std::malloc(groesse == 0 ? 1 : groesse)) return p;
    throw std::bad_alloc();
}

} // namespace

namespace testhilfe {

Speichermangel::Speichermangel() {
    ++mangel;
}

Speichermangel::~Speichermangel() {
    --mangel;
}

} // namespace testhilfe

void* operator new(std::size_t groesse) {
    return hole(groesse);
}

void* operator new[](std::size_t groesse) {
    return hole(groesse);
}

void* operator new(std::size_t groesse, const std::nothrow_t&) noexcept {
    try {
        return hole(groesse);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t groesse, const std::nothrow_t&) noexcept {
    try {
        return hole(groesse);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete[](void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
