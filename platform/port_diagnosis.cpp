/*
 * Turns a PortOpenFailure into a fixed short name by searching one table from the top.
 */
#include "platform/port_diagnosis.h"

namespace {

struct FailureName {
    PortOpenFailure failure;
    const char* name;
};

constexpr FailureName kFailureNames[] = {
    {PortOpenFailure::None, ""},
    {PortOpenFailure::NotFound, "not-found"},
    {PortOpenFailure::PermissionDenied, "permission-denied"},
    {PortOpenFailure::InUse, "in-use"},
    {PortOpenFailure::NotSerial, "not-serial"},
    {PortOpenFailure::SettingsRefused, "settings-refused"},
    {PortOpenFailure::Other, "other"},
};

}  // namespace

const char* portOpenFailureName(PortOpenFailure failure) {
    for (const FailureName& entry : kFailureNames) {
        if (entry.failure == failure) {
            return entry.name;
        }
    }
    // Reached only for a value with no row in the table, so the result is never null.
    return "other";
}
