#pragma once
// Running the built rwt as a script would, for the benchmarks that time the whole program.
#include <string>
#include <vector>

namespace bench {

// Runs rwt with `argumente`, its output thrown away; returns its exit code, -1 when it could not
// be started or did not end normally.
int rwt_still(const std::vector<std::string>& argumente);

} // namespace bench
