#pragma once

// The protocol state of the engine: one number for the whole life of the engine.
enum EngineState : int {
    kStateInitial = 0,
    kStateIdle = 2,
    kStateCountdown = 3,
    kStateAwaitIdentity = 4,
    kStateAwaitBootQuery = 5,
    kStateRestarted = 6,
    kStateAwaitBootRequery = 7,
    kStateAwaitDeviceId = 8,
    kStateAwaitBootInfo = 9,
    kStateAwaitSpeedAck = 10,
    kStateSpeedSwitch = 11,
    kStateAwaitTransferParams = 12,
    kStateAwaitBasicAck = 14,
    kStateAwaitBasicEcho = 15,
    kStateAwaitStreamAck = 16,
    kStateAwaitStreamEcho = 17,
    kStateAwaitChunkAck = 18,
    kStateAwaitDataIdentity = 19,
    kStateAwaitDataSpeedAck = 20,
    kStateDataSpeedSwitch = 21,
    kStateAwaitBlockParams = 22,
    kStateAwaitBlockReply = 23,
};
