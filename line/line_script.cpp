#include "line/line_script.h"

LineSetup lineSetup(const Scenario& scenario) {
    LineSetup setup;
    for (const auto& [port, silent] : scenario.modems) {
        ModemSetup modem;
        modem.silent = silent;
        if (auto it = scenario.modemLateness.find(port); it != scenario.modemLateness.end()) modem.replyDelay = it->second;
        setup.modems[port] = modem;
    }
    setup.ports = scenario.ports;
    setup.busyNumbers = scenario.busyNumbers;
    return setup;
}

LineSetup lineSetupForPort(const Scenario& scenario, int port) {
    LineSetup setup = lineSetup(scenario);
    if (!scenario.modemsGiven) {
        setup.modems.clear();
        setup.modems[port] = ModemSetup{};
    }
    return setup;
}

void scheduleLineEvents(const Scenario& scenario, LineClock& clock, SimComPorts& ports) {
    SimLine* line = &ports.line();
    for (const auto& ev : scenario.events) {
        if (ev.kind == "call") {
            std::vector<double> cadence = scenario.cadences.at(ev.words[0]);
            int rings = std::stoi(ev.words[1]);
            clock.at(ev.at, [line, cadence, rings] { line->ring(cadence, rings); });
        } else if (ev.kind == "bursts") {
            std::vector<double> onOff;
            for (const auto& w : ev.words) onOff.push_back(std::stod(w));
            clock.at(ev.at, [line, onOff] { line->ring(onOff, 1); });
        } else if (ev.kind == "unplug") {
            if (SimModem* modem = ports.modem(std::stoi(ev.words[0].substr(3)))) {
                clock.at(ev.at, [modem, &clock] {
                    modem->unplug();
                    clock.note("UNPLUG");
                });
            }
        } else if (ev.kind == "dialtone") {
            bool on = ev.words[0] == "on";
            clock.at(ev.at, [line, on] { line->setDialTone(on); });
        }
    }
}
