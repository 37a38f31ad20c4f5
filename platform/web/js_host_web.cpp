#include "platform/web/js_host_web.h"

#include <emscripten.h>

// Module.hostCall (web/engine_api.js) runs one host method with a time limit and
// never rejects: a failure or a time-out comes back as its fallback value.

// 0 opened, 1 not found, 2 in use, 3 permission denied, 4 other.
// clang-format off
EM_ASYNC_JS(int, solvane_host_open_port, (uint32_t baud, char* error, int capacity), {
    const result = await Module.hostCall('openPort', [baud], 10000,
        {ok: false, failure: 'other', error: 'The port did not answer the open request.'});
    const kinds = {'not-found': 1, 'in-use': 2, 'permission-denied': 3};
    const text = result && typeof result.error === 'string' ? result.error : String();
    stringToUTF8(text, error, capacity);
    if (result && result.ok) return 0;
    return (result && kinds[result.failure]) || 4;
});

EM_ASYNC_JS(int, solvane_host_set_speed, (uint32_t baud), {
    return (await Module.hostCall('setSpeed', [baud], 10000, false)) ? 1 : 0;
});

EM_ASYNC_JS(int, solvane_host_write, (const uint8_t* bytes, size_t count), {
    const copy = HEAPU8.slice(bytes, bytes + count);
    return (await Module.hostCall('write', [copy], 10000, false)) ? 1 : 0;
});

EM_ASYNC_JS(void, solvane_host_close, (), {
    await Module.hostCall('close', [], 5000, undefined);
});
// clang-format on

WebPortOpen JsWebHost::openPort(uint32_t baud) {
    char error[256] = {};
    const int code = solvane_host_open_port(baud, error, sizeof error);
    static constexpr PortOpenFailure kFailures[] = {
        PortOpenFailure::None, PortOpenFailure::NotFound, PortOpenFailure::InUse,
        PortOpenFailure::PermissionDenied, PortOpenFailure::Other};
    WebPortOpen result;
    result.failure = code >= 0 && code <= 4 ? kFailures[code] : PortOpenFailure::Other;
    result.error = error;
    return result;
}

bool JsWebHost::setSpeed(uint32_t baud) {
    return solvane_host_set_speed(baud) != 0;
}

bool JsWebHost::write(const uint8_t* bytes, size_t count) {
    return solvane_host_write(bytes, count) != 0;
}

void JsWebHost::close() {
    solvane_host_close();
}

void JsWebHost::sleep(int milliseconds) {
    emscripten_sleep(static_cast<unsigned>(milliseconds));
}
