#pragma once
// Memory that runs out on request: while a Speichermangel lives, every operator new on its
// thread throws std::bad_alloc, as when the system has no more to give. The test binary's own
// operator new asks for it; otherwise it allocates as usual.
namespace testhilfe {

class Speichermangel {
public:
    Speichermangel();
    ~Speichermangel();
    Speichermangel(const Speichermangel&) = delete;
    Speichermangel& operator=(const Speichermangel&) = delete;
};

} // namespace testhilfe
