#include "app/port_advice_texts.h"

#include <cstdio>

#include "util/text_pattern.h"
#include "util/translatable.h"

namespace {

std::string programList(const std::vector<PortUser>& users) {
    std::string list;
    for (const PortUser& user : users) {
        if (!list.empty()) {
            list += ", ";
        }
        list += fillIn(N_("{1} (process {2})"), {user.program, std::to_string(user.processId)});
    }
    return list;
}

std::string portsPresent(const std::vector<SerialPortInfo>& ports) {
    if (ports.empty()) {
        return N_(
            "No serial port is present: check that the device is plugged in and switched on.");
    }
    std::string list;
    for (const SerialPortInfo& port : ports) {
        list += list.empty() ? "" : ", ";
        list += port.name;
        if (!port.description.empty()) {
            list += " (" + port.description + ")";
        }
    }
    return fillIn(N_("Ports present: {1}."), {list});
}

std::string permissionAdvice(const std::string& deviceName, const PermissionFacts& permission) {
    const std::string& group = permission.group;
    switch (permission.cause) {
        case PermissionCause::NoUserGroup:
            return fillIn(N_("You may not open {1} (permission denied), and it belongs to no group "
                             "that users join.\n"
                             "Ask whoever administers this computer to give it to the group "
                             "dialout."),
                          {deviceName});
        case PermissionCause::GroupMayNotReadWrite:
            return fillIn(N_("You may not open {1}, although you are in its group \"{2}\": its "
                             "permissions do not let the group read and write it.\n"
                             "To fix it: sudo chmod g+rw {1}"),
                          {deviceName, group});
        case PermissionCause::JoinedAfterLogin:
            return fillIn(N_("You may not open {1}: it belongs to the group \"{2}\", and you were "
                             "added to it after this session started.\n"
                             "To fix it: log out and in again."),
                          {deviceName, group});
        case PermissionCause::NotInGroup:
            return fillIn(N_("You may not open {1}: it belongs to the group \"{2}\", and you are "
                             "not in it.\n"
                             "To fix it: {3}."),
                          {deviceName, group, joinGroupFix(group)});
        case PermissionCause::NotTold:
            break;
    }
    return fillIn(N_("You may not open {1}.\nAsk whoever administers this computer for access to "
                     "the port."),
                  {deviceName});
}

std::string unnamedHolderAdvice(const std::string& deviceName, HolderVisibility visibility) {
    if (visibility == HolderVisibility::NeverTold) {
        return N_(
            "Windows lets one program at a time use a port: close the program that uses it (a "
            "telescope-control server, a terminal program), then try again.");
    }
    return fillIn(N_("Its holder could not be named (it may belong to another user: sudo fuser -v "
                     "{1} names it). That program must let the port go first, then try again."),
                  {deviceName});
}

std::string explainInUse(const std::string& deviceName, const PortOpenFacts& facts) {
    if (facts.holders.empty()) {
        return fillIn(N_("{1} is held by another program."), {deviceName}) + "\n" +
               unnamedHolderAdvice(deviceName, facts.holderVisibility);
    }
    return fillIn(N_("{1} is held by another program: {2}."),
                  {deviceName, programList(facts.holders)}) +
           "\n" +
           N_("That program must let the port go first: disconnect it from the device or close it, "
              "then try again.");
}

}  // namespace

std::string joinGroupFix(const std::string& group) {
    return fillIn(N_("sudo usermod -aG {1} $USER, then log out and in again"), {group});
}

std::string explainPortOpenFailure(const std::string& deviceName, const PortOpenFacts& facts) {
    switch (facts.failure) {
        case PortOpenFailure::NotFound:
            return fillIn(N_("There is no port {1} on this computer."), {deviceName}) + "\n" +
                   portsPresent(facts.portsPresent);
        case PortOpenFailure::PermissionDenied:
            return permissionAdvice(deviceName, facts.permission);
        case PortOpenFailure::InUse:
            return explainInUse(deviceName, facts);
        case PortOpenFailure::NotSerial:
            return facts.error + "\n" + portsPresent(facts.portsPresent);
        case PortOpenFailure::None:
        case PortOpenFailure::SettingsRefused:
        case PortOpenFailure::Other:
            break;
    }
    if (facts.error.empty()) {
        return fillIn(N_("{1}: the port could not be opened."), {deviceName});
    }
    return facts.error;
}

std::string sharedPortWarning(const std::string& deviceName, const std::vector<PortUser>& holders) {
    if (holders.empty()) {
        return {};
    }
    return fillIn(N_("Warning: other programs have {1} open without a lock: {2}. The upload goes "
                     "ahead, but two programs reading one line take each other's bytes: close them "
                     "if the upload fails."),
                  {deviceName, programList(holders)});
}

std::string otherReadersAdvice(const std::string& deviceName,
                               const std::vector<PortUser>& readers) {
    if (readers.empty()) {
        return {};
    }
    std::string text =
        fillIn(readers.size() == 1 ? N_("Another program has {1} open and may be taking the "
                                        "device's answers: {2}. Stop it, then try again.")
                                   : N_("Other programs have {1} open and may be taking the "
                                        "device's answers: {2}. Stop them, then try again."),
               {deviceName, programList(readers)});
    for (const PortUser& reader : readers) {
        if (reader.program == "ModemManager") {
            const std::string kernelName = deviceName.substr(deviceName.find_last_of('/') + 1);
            const std::string rule =
                "KERNEL==\"" + kernelName + "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
            text += "\n" + fillIn(N_("ModemManager probes new serial adapters. To make it leave "
                                     "this one alone, put the line {1} in the file "
                                     "/etc/udev/rules.d/99-solvane-uploader.rules, run sudo "
                                     "udevadm control --reload, then plug the adapter in again."),
                                  {rule});
            break;
        }
    }
    return text;
}

std::string echoMismatchAdvice(const ExchangeFacts& facts) {
    std::string sent;
    char hex[4];
    for (const uint8_t byte : facts.lastSent) {
        std::snprintf(hex, sizeof hex, "%s%02X", sent.empty() ? "" : " ", byte);
        sent += hex;
    }
    std::string text = fillIn(N_("The device answered the last frame sent ({1}) at {2} baud with "
                                 "an echo other than the one the file holds: bytes were lost or "
                                 "changed on the line, or another program took some of them."),
                              {sent, std::to_string(facts.baud)});
    text += "\n";
    text +=
        N_("Check that the cable is plugged in firmly at both ends and that no other program "
           "uses the port, then connect and upload again.");
    return text;
}
