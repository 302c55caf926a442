// korvel: the program on the real Linux platform.
#include <cstdio>
#include <string>

#include "platform/dos.h"
#include "platform/linux/linux_platform.h"
#include "shell/errors.h"
#include "shell/linux_options.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    if (argc > 1 && isLinuxOption(argv[1])) return printLinuxOption(argv[1]);
    // The DOS command tail: the words after the program name.
    std::string tail;
    for (int i = 1; i < argc; ++i) tail += (i > 1 ? " " : "") + std::string(argv[i]);
    LinuxPlatform linuxPlatform;
    installPlatform(&linuxPlatform);
    int code = EXIT_RUNTIME_ERROR;
    try {
        code = programMain(tail);
    } catch (const RuntimeError& error) {
        // An error while the handler itself ran: the run time's own report.
        std::fprintf(stderr, "Error #%d during error handling\n", error.number);
    }
    dos::comClose();
    linuxPlatform.shutdown();
    return code;
}
