// The wall time of a simulated day of monitoring: what every long scenario
// and every test of the monitoring loop pays for virtual time.
#include <benchmark/benchmark.h>

#include <sstream>

#include "scenario/runner.h"

static void MonitorOneDay(benchmark::State& state) {
    Scenario scenario = loadScenario(KORVEL_BENCH_DIR "/monitor_day.scn");
    for (auto _ : state) {
        std::ostringstream transcript;
        int code = runScenario(scenario, KORVEL_BENCH_SCRATCH "/monitor_day", transcript);
        if (code != 0) state.SkipWithError("the day did not end with Return to DOS");
        benchmark::DoNotOptimize(transcript);
    }
}
BENCHMARK(MonitorOneDay)->Unit(benchmark::kMillisecond)->Iterations(3);
