/*
 * Demangles type names through the C++ ABI where its header exists and falls back to the
 * compiler's own name; the exception lookup passes the current type through the same function.
 */
#include "rwt/basis/typname.h"

#include <cstdlib>
#include <memory>
#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define RWT_CXXABI 1
#endif

namespace rwt {

std::string typname(const std::type_info& typ) {
#ifdef RWT_CXXABI
    int status = 0;
    // The demangler allocates its result with malloc, so std::free must release it.
    const std::unique_ptr<char, void (*)(void*)> lesbar(
        abi::__cxa_demangle(typ.name(), nullptr, nullptr, &status), std::free);
    if (status == 0 && lesbar) return lesbar.get();
#endif
    return typ.name();
}

std::string typname_des_fehlers() {
#ifdef RWT_CXXABI
    if (const std::type_info* typ = abi::__cxa_current_exception_type()) return typname(*typ);
#endif
    return "?";
}

} // namespace rwt
