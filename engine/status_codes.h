#pragma once
#include <cstdint>

#include "util/wide_text.h"

// Every outcome the user sees is one of these codes; the message texts are fixed.
enum StatusCode : uint32_t {
    kStatusNotConnected = 0,
    kStatusOpeningPort = 1,
    kStatusConnecting = 2,
    kStatusConnectionEstablished = 3,
    kStatusConnectionClosed = 4,
    kStatusTestingWithoutPort = 5,
    kStatusCannotOpenPort = 6,
    kStatusCannotConnectSafeMode = 7,
    kStatusUnknownDevice = 8,
    kStatusIncompatibleDevice = 9,
    kStatusCommunicationError = 10,
    kStatusAlreadyConnected = 11,
    kStatusNotConnectedYet = 12,
    kStatusInvalidParameters = 13,
    kStatusBootloaderNotPresent = 14,
    kStatusReadyToUpload = 15,
    kStatusReadyToUploadSafeMode = 16,
    kStatusReadyForDataFile = 17,
    kStatusFirmwareNotCompatible = 18,
    kStatusUploadFinished = 19,
    kStatusBadDestinationAddress = 20,
    kStatusSyncError = 21,
    kStatusDestinationReported = 22,
};

constexpr uint32_t kStatusCount = 23;
constexpr uint32_t kHighestStatus = kStatusCount - 1;

// The message of a status code, or nullptr for a code above 22 (receivers ignore those).
const WideChar* statusMessage(uint32_t code);
