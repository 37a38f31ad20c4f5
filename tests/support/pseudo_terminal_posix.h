#pragma once
// A new pseudo-terminal for tests that play the device: the master side for the
// test, the slave side's path for the port code to open.
#include <fcntl.h>
#include <stdlib.h>

#include <string>

// The master's descriptor (the caller closes it), or -1; slavePath is set then.
inline int openPseudoTerminal(std::string& slavePath) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        return -1;
    }
    slavePath = name;
    return master;
}
