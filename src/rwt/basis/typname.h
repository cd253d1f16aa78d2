#pragma once
// The readable name of a type, as the user may quote it in a support request.
#include <string>
#include <typeinfo>

namespace rwt {

// The name as written in the source where the runtime can tell it, the compiler's name otherwise.
std::string typname(const std::type_info& typ);
// The name of the type of the exception being handled; "?" where there is none or the runtime
// cannot tell it.
std::string typname_des_fehlers();

} // namespace rwt
