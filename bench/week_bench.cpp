// The wall time of a simulated week with every action on, with no calls and
// with 500: the cost of a dry run, and of every long scenario, in real time.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "scenario/runner.h"

namespace {
// The week's configuration, then a call every 20 minutes: cadences and ring
// counts in turn, so that some calls notify, some are answered and hung up,
// and some ring while forwarding is on.
Scenario weekWithCalls(int calls) {
    std::ifstream in(KORVEL_BENCH_DIR "/week_all_actions.scn");
    std::ostringstream text;
    text << in.rdbuf();
    const char* cadences[] = {"LL", "SS", "SL"};
    for (int i = 0; i < calls; ++i)
        text << "at " << (i == 0 ? "+600" : "+1200") << " call " << cadences[i % 3] << " " << 1 + i % 5 << "\n";
    return parseScenario(text.str());
}
}  // namespace

// The week with no calls and with 500: the difference over 500 is what one
// call costs.
static void WeekWithCalls(benchmark::State& state) {
    Scenario scenario = weekWithCalls(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::ostringstream transcript;
        int code = runScenario(scenario, KORVEL_BENCH_SCRATCH "/week_all_actions", transcript);
        if (code != -1) state.SkipWithError("the week did not run to its end");
        benchmark::DoNotOptimize(transcript);
    }
}
BENCHMARK(WeekWithCalls)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);
