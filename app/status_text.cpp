#include "app/status_text.h"

#include "engine/status_codes.h"
#include "util/utf.h"

std::string statusMessageText(uint32_t status) {
    const WideChar* message = statusMessage(status);
    return message != nullptr ? toUtf8(message) : std::string();
}
