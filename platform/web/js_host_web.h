#pragma once
// The page's host object (Module.host), called from the engine. Each call
// suspends the engine until the page's promise settles.
#include "platform/web/web_host.h"

class JsWebHost : public iWebHost {
  public:
    WebPortOpen openPort(uint32_t baud) override;
    bool setSpeed(uint32_t baud) override;
    bool write(const uint8_t* bytes, size_t count) override;
    void close() override;
    void sleep(int milliseconds) override;
};
