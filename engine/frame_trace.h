#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// Optional hook that sees every request frame written and every reply frame
// assembled, on the engine thread. Off unless a front end asks for it.
enum class TraceDirection { Sent, Received };
using FrameTrace = std::function<void(TraceDirection, const uint8_t* bytes, size_t count)>;
