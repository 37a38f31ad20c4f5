#include "app/window_state.h"

const char* focusTargetName(FocusTarget target) {
    switch (target) {
        case FocusTarget::OpenFile:
            return "openFile";
        case FocusTarget::Port:
            return "port";
        case FocusTarget::Connect:
            return "connect";
        case FocusTarget::Upload:
            return "upload";
        case FocusTarget::Finish:
            return "finish";
        case FocusTarget::Disconnect:
            return "disconnect";
    }
    return "";
}
