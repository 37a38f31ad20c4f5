#include "engine/path_slot.h"

#include "util/text_helpers.h"

void PathSlot::store(const WideChar* path) {
    std::lock_guard<std::mutex> guard(lock_);
    // A null path stores the empty text; a longer path is cut to 1023 characters.
    if (copyWideText(path, path_, kPathCapacity) == 0) {
        path_[0] = 0;
    }
}

void PathSlot::copyTo(WideChar* buffer) {
    std::lock_guard<std::mutex> guard(lock_);
    copyWideText(path_, buffer, kPathCapacity);
}
