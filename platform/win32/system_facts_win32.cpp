#include <windows.h>

#include <cstdlib>

#include "platform/system_facts.h"
#include "util/utf.h"

namespace {

std::string environment(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value != nullptr ? toUtf8(reinterpret_cast<const WideChar*>(value)) : "";
}

// GetVersionEx answers as the manifest allows; ntdll's RtlGetVersion tells the
// version as it is.
std::string windowsVersion() {
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) {
        return "Windows";
    }
    const auto getVersion = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (getVersion == nullptr || getVersion(&version) != 0) {
        return "Windows";
    }
    return "Windows " + std::to_string(version.dwMajorVersion) + "." +
           std::to_string(version.dwMinorVersion) + " build " +
           std::to_string(version.dwBuildNumber);
}

}  // namespace

SystemFacts systemFacts() {
    SystemFacts facts;
    facts.description = windowsVersion();
    facts.homeFolder = environment(L"USERPROFILE");
    facts.userName = environment(L"USERNAME");
    return facts;
}
