#pragma once
// The cost of one exchange over a pseudo-terminal with nothing else in the way: a
// few bytes written on one side, read on the other by a second thread, answered,
// and read back. Every exchange of an upload pays at least this.
#include <cstdint>
#include <vector>

namespace bench {

// Round trips of `bytes` bytes each way; an empty result when the terminal could
// not be set up.
std::vector<int64_t> ptyRoundTrips(int count, int bytes);

// The turnaround of a host that does nothing but answer, as the paced device
// sees it: the device (at real-time priority, like the paced device) waits
// `idleUs` with the line quiet, writes `bytes` bytes, and times until the first
// byte of the answer arrives. The host thread reads and writes back at once.
// This is what every exchange of a paced upload pays before the uploader's own
// work: two hops over the terminal and the wake-up of a thread that was asleep.
std::vector<int64_t> echoTurnaroundsAfterIdle(int count, int bytes, int idleUs);

}  // namespace bench
