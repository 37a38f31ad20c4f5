#include "app/report_program.h"

#include "platform/system_facts.h"
#include "util/version.h"

ReportProgram thisMachineProgram(const std::string& programName) {
    const SystemFacts system = systemFacts();
    ReportProgram program;
    program.name = programName;
    program.version = SOLVANE_VERSION_TEXT;
    program.system = system.description;
    program.homeFolder = system.homeFolder;
    program.userName = system.userName;
    return program;
}
