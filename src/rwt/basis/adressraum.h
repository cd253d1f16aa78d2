#pragma once
// What the process spends of a limited address space (ulimit -v) without using it.

#include <cstddef>

namespace rwt {

// The stack each new thread reserves where the address space is limited: as much as a thread
// gets on Windows, where the decoders and the measurement run on such stacks too.
inline constexpr std::size_t SPARSAMER_STAPEL = std::size_t{1} << 20;

// Under a limit of the address space, every thread's stack (8 MiB by default) and every malloc
// arena of the C library (64 MiB reserved each, never given back) counts whether it is used or
// not: with several files at once the reservations of their threads alone exhaust a limit that
// one file at a time keeps to, and arenas made then stay reserved after those threads ended, so
// that a file retried alone finds less than it would have found first. Where the limit is set,
// this keeps all allocations in the one main arena and gives new threads smaller stacks; without
// a limit nothing changes. To be called first thing, before any thread starts. True when it
// changed anything.
bool adressraum_sparen();

} // namespace rwt
