#pragma once
#include <mutex>

#include "util/wide_text.h"

// The upload file's path as handed over from the user-interface thread to the
// engine thread: stored before the load-file message is written, copied by the
// engine when the message arrives.
class PathSlot {
  public:
    void store(const WideChar* path);
    // Copies the stored path into buffer (capacity kPathCapacity).
    void copyTo(WideChar* buffer);

  private:
    std::mutex lock_;
    WideChar path_[kPathCapacity] = {};
};
