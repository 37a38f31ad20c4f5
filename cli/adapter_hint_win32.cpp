#include "app/adapter_texts.h"
#include "cli/adapter_hint.h"
#include "cli/upload_output.h"
#include "platform/win32/ftdi_latency_win32.h"

// Windows: the FTDI driver keeps its latency timer per adapter and lets no
// program change it; only the user can, in Device Manager.
bool tellSlowAdapter(const std::string& port, iUploadOutput& output) {
    const int latencyTimerMs = ftdiLatencyTimerMs(port);
    if (latencyTimerSlowsUploads(latencyTimerMs)) {
        output.causedDiagnostic("slow-adapter",
                                windowsLatencyTimerHint(comPortName(port), latencyTimerMs));
        return true;
    }
    return false;
}
