#pragma once
// A notification listener for the fuzz targets: every status must be one of the
// fixed messages, and the last ones are kept for the targets' own checks.
#include <cstdint>

#include "engine/engine_contracts.h"
#include "engine/status_codes.h"
#include "fuzz/fuzz_input.h"

namespace fuzz {

class CheckingListener : public iNotificationListener {
  public:
    void onFileStatus(uint32_t status) override { note(status); }
    void onConnectionStatus(uint32_t status) override {
        note(status);
        lastConnectionStatus = status;
        if (endsConnection(status)) {
            ++endingStatuses;
        }
    }
    void onBootInfo(uint32_t status, const BootInfo&) override {
        note(status);
        ++bootInfos;
    }
    void onUploadStatus(uint32_t status) override {
        note(status);
        lastUploadStatus = status;
    }
    void onProgress(uint32_t, uint32_t) override { ++progressReports; }

    // Statuses reported since construction; a target compares counts around a step.
    uint64_t statuses = 0;
    uint64_t bootInfos = 0;
    uint64_t progressReports = 0;
    uint32_t lastConnectionStatus = kStatusCount;
    uint32_t lastUploadStatus = kStatusCount;
    // Statuses after which the connection is over: no answer to the bootloader
    // query, an unknown or an unsuitable device.
    uint64_t endingStatuses = 0;

    static bool endsConnection(uint32_t status) {
        return status == kStatusCannotConnectSafeMode || status == kStatusUnknownDevice ||
               status == kStatusIncompatibleDevice;
    }

  private:
    void note(uint32_t status) {
        FUZZ_CHECK(status <= kHighestStatus, "status code outside the fixed messages");
        ++statuses;
    }
};

}  // namespace fuzz
