#include "scenario/config_directive.h"

#include <map>

#include "line/line_script.h"
#include "scenario/default_config.h"

namespace {

const std::vector<std::string> DAYS = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const std::vector<std::string> CADENCES = {"LL", "SS", "SL"};

// The headings of the file, each followed by its rows.
struct Section {
    int heading;  // 0-based line of the file
    const std::vector<std::string>* labels;
};
const Section SECTIONS[] = {{10, &DAYS}, {18, &DAYS}, {26, &DAYS}, {34, &DAYS}, {42, &DAYS}, {58, &CADENCES}};

std::vector<std::string> defaultLines() {
    std::vector<std::string> lines;
    std::string text = DEFAULT_CONFIGURATION;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : ", ") + w;
    return out;
}

}  // namespace

std::vector<std::string> configurationLines(const std::vector<std::string>& block, int firstLine) {
    std::vector<std::string> lines = defaultLines();
    std::map<std::string, int> keyed;  // key -> line
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        size_t eq = lines[i].find('=');
        if (eq != std::string::npos) keyed[lines[i].substr(0, eq)] = i;
    }
    std::map<int, int> given;  // line of the file -> line of the scenario that set it
    const Section* section = nullptr;
    for (size_t b = 0; b < block.size(); ++b) {
        const std::string& text = block[b];
        int lineNo = firstLine + static_cast<int>(b);
        if (text.empty() || text[0] == '#') continue;
        size_t eq = text.find('=');
        if (eq == std::string::npos) {
            section = nullptr;
            for (const Section& s : SECTIONS)
                if (lines[s.heading] == text) section = &s;
            if (!section) throw ScenarioError(lineNo, "no heading \"" + text + "\" in the configuration file");
            continue;
        }
        std::string name = text.substr(0, eq);
        int target = -1;
        std::string value = text;
        if (auto it = keyed.find(name); it != keyed.end()) {
            target = it->second;
        } else if (section) {
            for (size_t r = 0; r < section->labels->size(); ++r)
                if ((*section->labels)[r] == name) target = section->heading + 1 + static_cast<int>(r);
            value = text.substr(eq + 1);
            if (target < 0)
                throw ScenarioError(lineNo, "no line \"" + name + "=\" in the configuration file, nor a row \"" + name +
                                                "\" under " + lines[section->heading] + " (want " +
                                                joined(*section->labels) + ")");
        } else {
            throw ScenarioError(lineNo, "no line \"" + name + "=\" in the configuration file");
        }
        if (auto [it, fresh] = given.emplace(target, lineNo); !fresh)
            throw ScenarioError(lineNo, "line " + std::to_string(target + 1) +
                                            " of the configuration file is set on line " + std::to_string(it->second) +
                                            " already");
        lines[target] = value;
    }
    return lines;
}
