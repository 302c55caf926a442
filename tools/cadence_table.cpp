// Prints the table of docs/distinctive-ring.md: for every choice of three
// ring patterns learned as LL, SS and SL on the simulated line, how the
// classifier sorts jittered calls of each.
//   build/korvel-cadence-table [CALLS_EACH [SEED]]
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "scenario/cadence_survey.h"

int main(int argc, char** argv) {
    SurveySettings how;
    if (argc > 1) how.callsEach = std::atoi(argv[1]);
    if (argc > 2) how.seed = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    if (how.callsEach < 1) {
        std::fprintf(stderr, "usage: korvel-cadence-table [CALLS_EACH [SEED]]\n");
        return 2;
    }
    std::cout << "Calls of each pattern: " << how.callsEach << ", jitter up to +/-" << how.jitter * 1000 << " ms, seed "
              << how.seed << ".\n\n"
              << surveyReport(how);
    return 0;
}
