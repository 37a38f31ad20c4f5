// Another process that tries to get into a command channel, for the Windows
// tests: the channel must stay private to the process that created it.
//
//   pipe_intruder write NAME    open NAME for writing and write into it
//   pipe_intruder serve NAME    create another server instance of NAME
//   pipe_intruder hold NAME     open NAME for writing and stay connected until
//                               killed (at most a minute)
//
// Exit code 0: it got in. 1: refused. 2: opened but the write was refused.
// 3: bad arguments.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

int refused(const char* step) {
    std::printf("%s refused: error %lu\n", step, GetLastError());
    return 1;
}

HANDLE openForWriting(const char* name) {
    return CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return 3;
    }
    const char* mode = argv[1];
    const char* name = argv[2];
    if (std::strcmp(mode, "serve") == 0) {
        HANDLE server = CreateNamedPipeA(name, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                         PIPE_UNLIMITED_INSTANCES, 1024, 1024, 0, nullptr);
        return server == INVALID_HANDLE_VALUE ? refused("CreateNamedPipeA") : 0;
    }
    HANDLE client = openForWriting(name);
    if (client == INVALID_HANDLE_VALUE) {
        return refused("CreateFileA");
    }
    if (std::strcmp(mode, "hold") == 0) {
        Sleep(60000);
        return 0;
    }
    if (std::strcmp(mode, "write") == 0) {
        // Shaped like a channel message, so that a reader would act on it.
        const char message[] = {'\x81', '\x03'};
        DWORD written = 0;
        if (!WriteFile(client, message, sizeof message, &written, nullptr)) {
            std::printf("WriteFile refused: error %lu\n", GetLastError());
            return 2;
        }
        return 0;
    }
    return 3;
}
