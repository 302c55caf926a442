#include "tests/support/line_fixture.h"

#include <cmath>

#include "platform/backend.h"
#include "platform/keys.h"

void LineTest::TearDown() {
    SimTest::TearDown();
    ports.reset();
    clock.reset();
}

void LineTest::startLine(const LineSetup& setup, int hour, int minute, int second, bool mouse) {
    SimPlatform::Config config;
    config.start = {2000, 1, 3, hour, minute, second};
    config.mouse = mouse;
    config.conf.machine = machine;
    installPlatform(nullptr);
    ports.reset();
    start(config);
    clock = std::make_unique<VirtualLineClock>(*sim);
    ports = std::make_unique<SimComPorts>(*clock, setup);
    sim->setComFactory([this](int port) { return ports->open(port); });
}

void LineTest::atSeconds(double seconds, std::function<void()> fn) {
    sim->at(std::llround(seconds * 1e6), std::move(fn));
}

void LineTest::keyAt(double seconds) {
    atSeconds(seconds, [this] { sim->typeKey(keys::ENTER, "Enter"); });
}

double LineTest::secondsNow() const { return sim->now() / 1e6; }

LineSetup modemsOn(std::vector<int> modemPorts, std::vector<int> barePorts) {
    LineSetup setup;
    for (int p : modemPorts) setup.modems[p] = ModemSetup{};
    setup.ports = std::move(barePorts);
    return setup;
}
