#include "SimConfig.h"

#include "clsersim.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

SimCameraConfig SimClass2Camera()
{
    SimCameraConfig camera;
    camera.cameraNumber = 200001;
    camera.sensorType = 3;
    camera.hardwareRevision = 0;
    camera.firmwareVersion = 20;
    camera.modelCode = 2;
    camera.configCode = 0x0201;
    camera.portIdentifier = "Simulated port 0";
    return camera;
}

SimCameraConfig SimClass1Camera()
{
    SimCameraConfig camera;
    camera.cameraNumber = 100001;
    camera.sensorType = 5;
    camera.hardwareRevision = 1;
    camera.firmwareVersion = 8;
    camera.modelCode = 1;
    camera.configCode = 0x0101;
    camera.class1Timing[0] = 12;
    camera.class1Timing[1] = 34;
    camera.class1Timing[2] = 56;
    camera.portIdentifier = "Simulated port 1";
    return camera;
}

std::string Trim(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return "";
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The value of a "key = value" line: an unquoted value ends at the first ';' (the rest of the
// line is a comment) and loses the blanks around it; a value in double quotes is taken as it
// stands between them, ';' and blanks included, and only a comment may follow the closing quote.
// There is no escape: a value cannot hold '"'. False, with the reason, for a quote left open or
// text after the closing quote.
bool SplitValue(const std::string& text, std::string* value, std::string* problem)
{
    std::string rest = Trim(text);
    if (rest.empty() || rest[0] != '"') {
        *value = Trim(rest.substr(0, rest.find(';')));
        return true;
    }
    size_t close = rest.find('"', 1);
    if (close == std::string::npos) {
        *problem = "a quoted value must end with \" on its line";
        return false;
    }
    std::string after = Trim(rest.substr(close + 1));
    if (!after.empty() && after[0] != ';') {
        *problem = "only a ; comment may follow a quoted value";
        return false;
    }
    *value = rest.substr(1, close - 1);
    return true;
}

// A section line's text without an end-of-line comment ("[port2]   ; the bench camera").
std::string WithoutComment(const std::string& text)
{
    return Trim(text.substr(0, text.find(';')));
}

// A number in decimal or 0x hexadecimal within [0, max].
bool ParseNumber(const std::string& text, uint32_t max, uint32_t* out)
{
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || end == text.c_str() || *end != '\0' || value > max)
        return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

bool ParseList(const std::string& text, uint32_t max, std::vector<uint32_t>* out)
{
    std::stringstream stream(text);
    std::string item;
    out->clear();
    while (std::getline(stream, item, ',')) {
        uint32_t value;
        if (!ParseNumber(Trim(item), max, &value))
            return false;
        out->push_back(value);
    }
    return true;
}

struct FaultName {
    const char* name;
    uint32_t bit;
};

const FaultName kFaultNames[] = {
    {"init_fails", SIM_FAULT_INIT_FAILS},     {"null_reference", SIM_FAULT_NULL_REFERENCE},
    {"no_answer", SIM_FAULT_NO_ANSWER},       {"write_timeout", SIM_FAULT_WRITE_TIMEOUT},
    {"read_timeout", SIM_FAULT_READ_TIMEOUT}, {"wrong_signature", SIM_FAULT_WRONG_SIGNATURE},
    {"busy_forever", SIM_FAULT_BUSY_FOREVER}, {"garbage_answer", SIM_FAULT_GARBAGE_ANSWER},
    {"short_answer", SIM_FAULT_SHORT_ANSWER}, {"long_answer", SIM_FAULT_LONG_ANSWER},
};

bool ParseFaults(const std::string& text, uint32_t* out)
{
    std::stringstream stream(text);
    std::string item;
    *out = 0;
    while (std::getline(stream, item, ',')) {
        std::string name = Lower(Trim(item));
        if (name.empty() || name == "none")
            continue;
        bool known = false;
        for (const FaultName& f : kFaultNames) {
            if (name == f.name) {
                *out |= f.bit;
                known = true;
            }
        }
        if (!known)
            return false;
    }
    return true;
}

// Applies one key of a [portN] section; returns an error text or "".
std::string ApplyPortKey(SimCameraConfig& camera, const std::string& key, const std::string& value)
{
    uint32_t n = 0;
    std::vector<uint32_t> list;
    auto number = [&](uint32_t max) { return ParseNumber(value, max, &n); };
    if (key == "camera") {
        std::string kind = Lower(value);
        if (kind == "none") {
            camera.present = false;
        } else if (kind == "class1" || kind == "class2") {
            SimCameraConfig fresh = kind == "class1" ? SimClass1Camera() : SimClass2Camera();
            fresh.portIdentifier = camera.portIdentifier;
            camera = fresh;
        } else {
            return "camera must be none, class1 or class2";
        }
        return "";
    }
    if (key == "camera_number") {
        if (!number(UINT32_MAX))
            return "camera_number must be a number from 0 to 4294967295";
        camera.cameraNumber = n;
    } else if (key == "sensor_type" || key == "hardware_revision" || key == "config_code" || key == "block_length" ||
               key == "clock_10khz" || key == "row_overhead" || key == "row_clocks" || key == "clocks_per_tick") {
        if (!number(0xFFFF))
            return key + " must be a number from 0 to 65535";
        uint16_t v = static_cast<uint16_t>(n);
        if (key == "sensor_type")
            camera.sensorType = v;
        else if (key == "hardware_revision")
            camera.hardwareRevision = v;
        else if (key == "config_code")
            camera.configCode = v;
        else if (key == "block_length")
            camera.blockLength = v;
        else if (key == "clock_10khz")
            camera.clockFreq10k = v;
        else if (key == "row_overhead")
            camera.rowOverhead = v;
        else if (key == "row_clocks")
            camera.rowClocks = v;
        else
            camera.clocksPerTick = v;
    } else if (key == "firmware_version" || key == "model_code" || key == "status_bits") {
        if (!number(key == "status_bits" ? 0x7F : 0xFF))
            return key + (key == "status_bits" ? " must be a number from 0 to 127" : " must be a number from 0 to 255");
        if (key == "firmware_version")
            camera.firmwareVersion = static_cast<uint8_t>(n);
        else if (key == "model_code")
            camera.modelCode = static_cast<uint8_t>(n);
        else
            camera.statusBits = static_cast<uint8_t>(n);
    } else if (key == "class1_timing") {
        if (!ParseList(value, 0xFFFF, &list) || list.size() != 3)
            return "class1_timing must be three numbers from 0 to 65535, separated by commas";
        for (int i = 0; i < 3; ++i)
            camera.class1Timing[i] = static_cast<uint16_t>(list[i]);
    } else if (key.size() == 10 && key.compare(0, 9, "bias_gain") == 0 && key[9] >= '0' && key[9] <= '3') {
        if (!ParseList(value, 0xFFFF, &list) || list.size() != 20)
            return key + " must be twenty millivolt values from 0 to 65535, separated by commas";
        for (int i = 0; i < 20; ++i)
            camera.bias[key[9] - '0'][i] = static_cast<uint16_t>(list[i]);
    } else if (key == "baud_rates") {
        if (!number(0xFF) || n == 0)
            return "baud_rates must be a mask of Camera Link baud-rate codes from 1 to 255";
        camera.baudRates = n;
    } else if (key == "port_id") {
        if (value.size() > 127)
            return "port_id must not exceed 127 characters";
        camera.portIdentifier = value;
    } else if (key == "busy_polls") {
        if (!number(1000000))
            return "busy_polls must be a number from 0 to 1000000";
        camera.busyPolls = n;
    } else if (key == "loss") {
        std::string kind = Lower(value);
        if (kind == "power_cycle")
            camera.lossLink = SIM_LINK_POWER_OFF;
        else if (kind == "cable_pull")
            camera.lossLink = SIM_LINK_UNPLUGGED;
        else if (kind == "none")
            camera.lossLink = SIM_LINK_CONNECTED;
        else
            return "loss must be none, power_cycle or cable_pull";
    } else if (key == "loss_after_frames") {
        if (!number(UINT32_MAX))
            return "loss_after_frames must be a number";
        camera.lossAfterFrames = n;
        camera.lossByFrames = true;
    } else if (key == "loss_at_ms" || key == "loss_for_ms") {
        // A day: longer than any test or demonstration waits for a camera.
        if (!number(86400000))
            return key + " must be a number from 0 to 86400000";
        if (key == "loss_at_ms") {
            camera.lossAtMs = n;
            camera.lossByFrames = false;
        } else {
            camera.lossForMs = n;
        }
    } else if (key == "loss_back_on_port") {
        if (!number(SIM_MAX_PORTS - 1))
            return "loss_back_on_port must be a port number from 0 to 15";
        camera.lossBackOnPort = static_cast<int32_t>(n);
    } else if (key == "faults") {
        if (!ParseFaults(value, &camera.faults))
            return "faults must be a comma list of init_fails, null_reference, no_answer, write_timeout, "
                   "read_timeout, wrong_signature, busy_forever, garbage_answer, short_answer, long_answer";
    } else {
        return "unknown key \"" + key + "\" in a port section";
    }
    return "";
}

} // namespace

SimDeviceConfig SimDefaultConfig()
{
    SimDeviceConfig config;
    config.ports.push_back(SimClass2Camera());
    config.ports.push_back(SimClass1Camera());
    return config;
}

SimConfigResult SimParseConfig(const std::string& text, const std::string& fileName)
{
    SimConfigResult result;
    SimDeviceConfig& config = result.config;
    config.ports.clear();
    std::vector<bool> portSeen(SIM_MAX_PORTS, false);
    std::vector<int> portKeys(SIM_MAX_PORTS, 0);
    uint32_t portCount = 0;
    bool portCountGiven = false;
    std::string error;
    int errorLine = 0;

    std::stringstream stream(text);
    std::string line;
    // The section the following keys belong to; none after a section name that is not valid.
    enum class Section { None, Device, Port } section = Section::None;
    uint32_t sectionPort = 0;
    int lineNumber = 0;
    SimCameraConfig ports[SIM_MAX_PORTS];
    for (uint32_t i = 0; i < SIM_MAX_PORTS; ++i) {
        ports[i].present = false;
        ports[i].portIdentifier = "Simulated port " + std::to_string(i);
    }

    while (std::getline(stream, line)) {
        ++lineNumber;
        std::string content = Trim(line);
        if (content.empty() || content[0] == '#' || content[0] == ';')
            continue;
        std::string problem;
        if (content[0] == '[') {
            content = WithoutComment(content);
            if (content.back() != ']') {
                section = Section::None;
                problem = "a section name must end with ]";
            } else {
                std::string name = Lower(Trim(content.substr(1, content.size() - 2)));
                section = Section::None;
                if (name == "device") {
                    section = Section::Device;
                } else if (name.compare(0, 4, "port") == 0 &&
                           ParseNumber(name.substr(4), SIM_MAX_PORTS - 1, &sectionPort)) {
                    section = Section::Port;
                } else {
                    problem = "unknown section [" + name + "] (use [device] or [port0] to [port15])";
                }
            }
        } else {
            size_t equals = content.find('=');
            if (equals == std::string::npos) {
                problem = "expected key = value";
            } else {
                std::string key = Lower(Trim(content.substr(0, equals)));
                std::string value;
                if (!SplitValue(content.substr(equals + 1), &value, &problem)) {
                    // the line's reason is set; the key is not applied
                } else if (section == Section::Device) {
                    uint32_t n;
                    if (key == "manufacturer") {
                        if (value.size() > 127)
                            problem = "manufacturer must not exceed 127 characters";
                        config.manufacturer = value;
                    } else if (key == "version") {
                        if (ParseNumber(value, UINT32_MAX, &n))
                            config.version = n;
                        else
                            problem = "version must be a number";
                    } else if (key == "ports") {
                        if (ParseNumber(value, SIM_MAX_PORTS, &n)) {
                            portCount = n;
                            portCountGiven = true;
                        } else {
                            problem = "ports must be a number from 0 to 16";
                        }
                    } else if (key == "trace") {
                        config.tracePath = value;
                    } else if (key == "state_dump") {
                        config.stateDumpPath = value;
                    } else if (key == "wire_timing") {
                        std::string flag = Lower(value);
                        if (flag == "on" || flag == "off")
                            config.timing.enabled = flag == "on";
                        else
                            problem = "wire_timing must be on or off";
                    } else if (key == "reply_latency_ms" || key == "reply_chunk_gap_ms") {
                        // Ten seconds: far beyond any time-out a host gives a serial read.
                        if (!ParseNumber(value, 10000, &n))
                            problem = key + " must be a number from 0 to 10000";
                        else if (key == "reply_latency_ms")
                            config.timing.latencyMs = n;
                        else
                            config.timing.chunkGapMs = n;
                    } else if (key == "keep_loaded") {
                        std::string flag = Lower(value);
                        if (flag == "on" || flag == "off")
                            config.keepLoaded = flag == "on";
                        else
                            problem = "keep_loaded must be on or off";
                    } else if (key == "reply_chunk_bytes") {
                        if (ParseNumber(value, 65535, &n))
                            config.timing.chunkBytes = n;
                        else
                            problem = "reply_chunk_bytes must be a number from 0 to 65535";
                    } else {
                        problem = "unknown key \"" + key + "\" in [device]";
                    }
                } else if (section == Section::Port) {
                    uint32_t index = sectionPort;
                    if (!portSeen[index]) {
                        portSeen[index] = true;
                        ports[index] = SimClass2Camera();
                        ports[index].portIdentifier = "Simulated port " + std::to_string(index);
                    }
                    if (key == "camera" && portKeys[index] > 0)
                        problem = "camera must be the first key of its section (it sets the class defaults)";
                    else
                        problem = ApplyPortKey(ports[index], key, value);
                    ++portKeys[index];
                } else {
                    problem = "a key outside any section";
                }
            }
        }
        if (!problem.empty() && error.empty()) {
            error = problem;
            errorLine = lineNumber;
        }
    }

    if (!portCountGiven) {
        for (uint32_t i = 0; i < SIM_MAX_PORTS; ++i)
            if (portSeen[i])
                portCount = i + 1;
    }
    if (error.empty()) {
        for (uint32_t i = 0; i < SIM_MAX_PORTS; ++i) {
            if (portSeen[i] && i >= portCount) {
                error = "[port" + std::to_string(i) + "] lies beyond ports = " + std::to_string(portCount);
                break;
            }
        }
    }
    if (error.empty()) {
        // A camera that comes back on another port needs that port; a camera sitting there when
        // the loss ends keeps it, and the lost camera comes back on its own port instead.
        for (uint32_t i = 0; i < portCount && error.empty(); ++i) {
            const int32_t back = ports[i].lossBackOnPort;
            if (!ports[i].present || ports[i].lossLink == SIM_LINK_CONNECTED || back < 0)
                continue;
            if (static_cast<uint32_t>(back) >= portCount || static_cast<uint32_t>(back) == i)
                error = "[port" + std::to_string(i) + "] loss_back_on_port must name another port of the grabber";
        }
    }
    if (!error.empty()) {
        SimDeviceConfig defaults = SimDefaultConfig();
        defaults.tracePath = config.tracePath;
        defaults.stateDumpPath = config.stateDumpPath;
        result.config = defaults;
        result.message = fileName + " line " + std::to_string(errorLine) + ": " + error +
                         "; the configuration file is ignored and the default cameras are simulated";
        if (errorLine == 0)
            result.message =
                fileName + ": " + error + "; the configuration file is ignored and the default cameras are simulated";
        return result;
    }
    config.ports.assign(ports, ports + portCount);
    return result;
}
