/*
 * Summarises the recorded data-file blocks: their bytes joined, and how many were confirmed.
 */
#include "sim/device_content.h"

namespace sim {

// The map iterates by key, so blocks join in number order whatever their arrival order,
// unconfirmed ones included.
std::vector<uint8_t> DeviceContent::dataFile() const {
    std::vector<uint8_t> joined;
    for (const auto& entry : blocks) {
        const std::vector<uint8_t>& bytes = entry.second.bytes;
        joined.insert(joined.end(), bytes.begin(), bytes.end());
    }
    return joined;
}

size_t DeviceContent::confirmedBlocks() const {
    size_t count = 0;
    for (const auto& entry : blocks) {
        if (entry.second.confirmed) {
            ++count;
        }
    }
    return count;
}

}  // namespace sim
