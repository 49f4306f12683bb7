// kelvra-game-settings FOLDER: reads FOLDER/test.json, the settings of one end-to-end game,
// checks them and prints them for run-game, one per line:
//   option ARG     a runner option, in order, before the game file
//   arg ARG        a game argument, in order, after the game file
//   status N       the exit status expected
//   roundtrip yes|no, record yes|no, second_run yes|no, stderr TEXT and known_difference
//   TEXT (only when given)
//   screenshot N   a step whose frame is compared with FOLDER/expected-N.png
//   window N       a step whose window picture is compared with FOLDER/expected-window-N.png
//   tolerance N    the largest difference allowed per channel
//   audio yes      the mix is written and held to the "audio" checks (kelvra-audio-check)
// A mistake in the file is written to standard error with status 2.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

struct RSettingError {
    std::string message;
};

void Check(bool ok, const std::string& key, const char* what) {
    if (!ok) throw RSettingError{"'" + key + "' must be " + what};
}

// A value that fits on one line of the output.
std::string Line(const json& v, const std::string& key) {
    Check(v.is_string(), key, "a string");
    const std::string s = v.get<std::string>();
    Check(s.find_first_of("\r\n") == std::string::npos, key, "a string without line breaks");
    return s;
}

std::vector<std::string> Lines(const json& v, const std::string& key) {
    Check(v.is_array(), key, "a list of strings");
    std::vector<std::string> out;
    for (const json& e : v) out.push_back(Line(e, key));
    return out;
}

bool Flag(const json& v, const std::string& key) {
    Check(v.is_boolean(), key, "true or false");
    return v.get<bool>();
}

int64_t Count(const json& v, const std::string& key) {
    Check(v.is_number_integer() && v.get<int64_t>() >= 0, key, "a whole number, 0 or more");
    return v.get<int64_t>();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: kelvra-game-settings FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1], path = folder + "/test.json";
    json settings = json::object();
    std::ifstream file(path);
    std::vector<std::string> options = {"--headless", "--fast"}, args;
    std::vector<int64_t> screenshots, windowShots;
    std::map<std::string, std::string> out = {
        {"status", "0"}, {"roundtrip", "no"}, {"record", "no"}, {"second_run", "no"}, {"tolerance", "2"}};
    try {
        if (file) settings = json::parse(file);
        if (!settings.is_object()) throw RSettingError{"the settings must be a JSON object"};
        std::vector<std::string> extra;
        for (const auto& [key, v] : settings.items()) {
            if (key == "max_steps") options.insert(options.end(), {"--max-steps", std::to_string(Count(v, key))});
            else if (key == "replay") options.insert(options.end(), {"--replay", folder + "/" + Line(v, key)});
            else if (key == "answers") options.insert(options.end(), {"--answers", folder + "/" + Line(v, key)});
            else if (key == "options") extra = Lines(v, key);
            else if (key == "args") args = Lines(v, key);
            else if (key == "status") out[key] = std::to_string(Count(v, key));
            else if (key == "roundtrip" || key == "record" || key == "second_run") out[key] = Flag(v, key) ? "yes" : "no";
            else if (key == "stderr" || key == "known_difference") out[key] = Line(v, key);
            else if (key == "tolerance") out[key] = std::to_string(Count(v, key));
            else if (key == "screenshots" || key == "window_screenshots") {
                Check(v.is_array() && !v.empty(), key, "a list of step numbers");
                for (const json& e : v) {
                    Check(e.is_number_integer() && e.get<int64_t>() >= 1, key, "a list of step numbers, 1 or more");
                    (key == "screenshots" ? screenshots : windowShots).push_back(e.get<int64_t>());
                }
            }
            else if (key == "audio") {
                Check(v.is_array() && !v.empty(), key, "a list of checks of the mix");
                for (const json& c : v)
                    Check(c.is_object() && c.contains("from") && c.contains("to") && c["from"].is_number() &&
                              c["to"].is_number(),
                          key, "a list of checks, each with a window \"from\" - \"to\" in seconds");
                out[key] = "yes";
            }
            else throw RSettingError{"unknown key '" + key + "'"};
        }
        if (settings.contains("replay") && out["record"] == "yes")
            throw RSettingError{"'replay' and 'record' cannot be used together"};
        options.insert(options.end(), extra.begin(), extra.end());
    } catch (const json::exception& e) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
        return 2;
    } catch (const RSettingError& e) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), e.message.c_str());
        return 2;
    }
    for (const std::string& o : options) std::printf("option %s\n", o.c_str());
    for (const std::string& a : args) std::printf("arg %s\n", a.c_str());
    for (int64_t n : screenshots) std::printf("screenshot %lld\n", static_cast<long long>(n));
    for (int64_t n : windowShots) std::printf("window %lld\n", static_cast<long long>(n));
    for (const auto& [key, value] : out) std::printf("%s %s\n", key.c_str(), value.c_str());
    return 0;
}
