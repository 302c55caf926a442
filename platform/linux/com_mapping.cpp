#include "platform/linux/com_mapping.h"

#include <fcntl.h>
#include <libserialport.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <tuple>

#include "platform/settings/korvel_conf.h"

namespace {
const char* const FAMILIES[] = {"ttyS", "ttyACM", "ttyUSB"};

std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The family index and number of a device name; false for other names.
bool classify(const std::string& device, int& family, long& number) {
    std::string base = baseName(device);
    for (int f = 0; f < 3; ++f) {
        std::string prefix = FAMILIES[f];
        if (base.rfind(prefix, 0) != 0 || base.size() == prefix.size()) continue;
        std::string digits = base.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) return false;
        family = f;
        number = std::stol(digits);
        return true;
    }
    return false;
}

std::vector<std::string> listedPorts() {
    std::vector<std::string> names;
    sp_port** list = nullptr;
    if (sp_list_ports(&list) != SP_OK) return names;
    for (int i = 0; list[i]; ++i) names.push_back(sp_get_port_name(list[i]));
    sp_free_port_list(list);
    return names;
}
}  // namespace

std::vector<std::string> orderComDevices(const std::vector<std::string>& devices,
                                         const std::function<bool(const std::string&)>& hasUart) {
    std::vector<std::tuple<int, long, std::string>> ranked;
    for (const auto& d : devices) {
        int family;
        long number;
        if (!classify(d, family, number)) continue;
        if (family == 0 && !hasUart(d)) continue;
        ranked.emplace_back(family, number, d);
    }
    std::sort(ranked.begin(), ranked.end());
    ranked.erase(std::unique(ranked.begin(), ranked.end()), ranked.end());
    std::vector<std::string> ordered;
    ordered.reserve(ranked.size());
    for (const auto& r : ranked) ordered.push_back(std::get<2>(r));
    return ordered;
}

bool ttyHasUart(const std::string& device) {
    // The serial core shows the UART type in sysfs, which needs no open
    // (an open would raise DTR on a port another program may be using).
    std::ifstream type("/sys/class/tty/" + baseName(device) + "/type");
    int value;
    if (type >> value) return value != PORT_UNKNOWN;
    // No type in sysfs (a tty driver outside the serial core): only then is
    // the device opened after all, without waiting for carrier, and that
    // open does raise DTR. libserialport does not report the UART type, so
    // the driver is asked; one that refuses the question is taken to have
    // a UART, since only the serial core's placeholders lack one.
    int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    serial_struct info{};
    bool known = ::ioctl(fd, TIOCGSERIAL, &info) != 0 || info.type != PORT_UNKNOWN;
    ::close(fd);
    return known;
}

ComTarget comSetting(int port) {
    std::string com = "COM" + std::to_string(port);
    std::string v, setBy = "KORVEL_" + com;
    if (port >= 1 && port <= 4) {
        const LoadedConf& loaded = installedConf();
        v = loaded.conf.ports[static_cast<size_t>(port - 1)];
        if (SettingOrigin origin = loaded.origin("ports", com); origin.kind == SettingOrigin::FILE)
            setBy = origin.where;
    } else if (const char* value = std::getenv(setBy.c_str())) {
        // A hand-edited configuration may name a port past COM4, which the
        // settings file has no key for; its variable still names its device.
        v = value;
    }
    if (v.empty()) return {};
    if (v.rfind("sim:", 0) == 0) return {ComTarget::SIM, v.substr(4), true, setBy};
    return {ComTarget::DEVICE, v, true, setBy};
}

ComTarget comTarget(int port) {
    if (ComTarget set = comSetting(port); set.kind != ComTarget::NONE) return set;
    std::vector<std::string> devices = orderComDevices(listedPorts(), ttyHasUart);
    if (port >= 1 && static_cast<size_t>(port) <= devices.size())
        return {ComTarget::DEVICE, devices[port - 1], false, ""};
    return {};
}
