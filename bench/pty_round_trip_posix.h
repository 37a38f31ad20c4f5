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

}  // namespace bench
