#pragma once
// The exit codes of solvane-upload. Scripts that drive fleets of mounts branch on
// these, so they never change meaning.
enum ExitCode : int {
    kExitSuccess = 0,       // upload finished (or the subcommand did its job)
    kExitDeviceFailed = 1,  // the device or the protocol failed; its message was printed
    kExitUsage = 2,         // usage error, or a file that cannot be uploaded
    kExitTimedOut = 3,      // no answer from the device within --timeout
    kExitInterrupted = 130  // Ctrl-C, SIGTERM or SIGHUP: the port was closed cleanly first
};
