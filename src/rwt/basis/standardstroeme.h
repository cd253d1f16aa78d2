#pragma once
// The standard descriptors 0, 1 and 2 of a process that was started with some of them closed.

namespace rwt {

// A standard stream closed by the caller (rwt <&- >&-) hands its number to the next descriptor
// the process opens: the signal pipe would take the listing for a signal, a report or a video
// would receive the listing. /dev/null takes every closed number instead, for reading as
// standard input and for writing as the two output streams, so that what the caller chose not to
// see goes nowhere and the run ends as it would with the streams open. To be called before
// anything opens a descriptor; open streams are left alone. Does nothing on Windows.
void besetze_standardstroeme();

} // namespace rwt
