// kelvra-audio-check MIX.wav SETTINGS.json: checks the sound a game mixed (--audio-out)
// against the "audio" list of its test settings. Each check names a window of time in
// seconds ("from", "to") and one property of the mix in it, with its tolerance:
//   "silent": true or false   nothing (or something) is heard: RMS below 0.001 of full scale
//   "left"/"right": [lo, hi]  the RMS level of one channel, full scale being 1
//   "balance": [lo, hi]       the left channel's RMS over the right's
//   "frequency": F, "within": Hz  the strongest frequency (both channels mixed) is F ± Hz
//   "ratio": [lo, hi], "of": [from, to]  the window's RMS over that of another window
// Every failed check is printed; the exit status is 1 when any failed, 2 for a mistake.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

struct RMix {
    int32_t rate = 0;
    std::vector<double> left, right;
};

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A 16-bit stereo WAV file as written by the runner.
bool ReadMix(const std::string& path, RMix& mix) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF") return false;
    size_t at = 12;
    uint16_t channels = 0, bits = 0;
    while (at + 8 <= b.size()) {
        const std::string id(b.begin() + at, b.begin() + at + 4);
        const uint32_t size = U32(b, at + 4);
        if (id == "fmt " && at + 24 <= b.size()) {
            channels = uint16_t(b[at + 10] | b[at + 11] << 8);
            mix.rate = static_cast<int32_t>(U32(b, at + 12));
            bits = uint16_t(b[at + 22] | b[at + 23] << 8);
        } else if (id == "data") {
            if (channels != 2 || bits != 16) return false;
            const size_t frames = std::min<size_t>(size, b.size() - at - 8) / 4;
            for (size_t f = 0; f < frames; ++f) {
                const size_t p = at + 8 + 4 * f;
                mix.left.push_back(int16_t(b[p] | b[p + 1] << 8) / 32768.0);
                mix.right.push_back(int16_t(b[p + 2] | b[p + 3] << 8) / 32768.0);
            }
            return mix.rate > 0;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

struct RWindow {
    size_t a = 0, b = 0;
};

RWindow Window(const RMix& mix, double from, double to) {
    const size_t n = mix.left.size();
    return {std::min(n, static_cast<size_t>(std::max(0.0, from) * mix.rate)),
            std::min(n, static_cast<size_t>(std::max(0.0, to) * mix.rate))};
}

double Rms(const std::vector<double>& v, RWindow w) {
    if (w.b <= w.a) return 0;
    double sum = 0;
    for (size_t i = w.a; i < w.b; ++i) sum += v[i] * v[i];
    return std::sqrt(sum / double(w.b - w.a));
}

double BothRms(const RMix& mix, RWindow w) { return std::sqrt((std::pow(Rms(mix.left, w), 2) + std::pow(Rms(mix.right, w), 2)) / 2); }

// The frequency from 20 Hz to 5 kHz, in steps of 1 Hz, with the most energy (Goertzel).
double Strongest(const RMix& mix, RWindow w) {
    const size_t n = std::min<size_t>(w.b - w.a, static_cast<size_t>(mix.rate / 5));
    double best = 0, bestPower = -1;
    for (int f = 20; f <= 5000; ++f) {
        const double coeff = 2 * std::cos(2 * M_PI * f / mix.rate);
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < n; ++i) {
            const double x = mix.left[w.a + i] + mix.right[w.a + i];
            const double s = x + coeff * s1 - s2;
            s2 = s1, s1 = s;
        }
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        if (power > bestPower) bestPower = power, best = f;
    }
    return best;
}

bool Within(double v, const json& range) { return v >= range.at(0).get<double>() && v <= range.at(1).get<double>(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: kelvra-audio-check MIX.wav SETTINGS.json\n", stderr);
        return 2;
    }
    RMix mix;
    if (!ReadMix(argv[1], mix)) {
        std::fprintf(stderr, "kelvra-audio-check: '%s' is no 16-bit stereo WAV file\n", argv[1]);
        return 2;
    }
    int failed = 0;
    try {
        std::ifstream in(argv[2]);
        const json checks = json::parse(in).at("audio");
        for (const json& c : checks) {
            const double from = c.at("from").get<double>(), to = c.at("to").get<double>();
            const RWindow w = Window(mix, from, to);
            std::string what;
            char got[160] = "";
            bool ok = true;
            if (w.b <= w.a) {
                ok = false;
                std::snprintf(got, sizeof got, "the mix is only %.3f s long", double(mix.left.size()) / mix.rate);
            } else if (c.contains("silent")) {
                const double rms = BothRms(mix, w);
                ok = (rms < 0.001) == c["silent"].get<bool>();
                what = c["silent"].get<bool>() ? "silence" : "sound";
                std::snprintf(got, sizeof got, "RMS %.5f", rms);
            } else if (c.contains("left") || c.contains("right")) {
                const double l = Rms(mix.left, w), r = Rms(mix.right, w);
                if (c.contains("left")) ok = ok && Within(l, c["left"]);
                if (c.contains("right")) ok = ok && Within(r, c["right"]);
                what = "channel levels";
                std::snprintf(got, sizeof got, "left %.4f, right %.4f", l, r);
            } else if (c.contains("balance")) {
                const double l = Rms(mix.left, w), r = Rms(mix.right, w), b = r > 0 ? l / r : 1e9;
                ok = Within(b, c["balance"]);
                what = "left over right";
                std::snprintf(got, sizeof got, "%.4f (left %.4f, right %.4f)", b, l, r);
            } else if (c.contains("frequency")) {
                const double f = Strongest(mix, w), want = c["frequency"].get<double>();
                ok = std::fabs(f - want) <= c.value("within", 5.0);
                what = "strongest frequency";
                std::snprintf(got, sizeof got, "%.0f Hz", f);
            } else if (c.contains("ratio")) {
                const RWindow o = Window(mix, c.at("of").at(0).get<double>(), c.at("of").at(1).get<double>());
                const double a = BothRms(mix, w), b = BothRms(mix, o), q = b > 0 ? a / b : 1e9;
                ok = Within(q, c["ratio"]);
                what = "level ratio";
                std::snprintf(got, sizeof got, "%.4f (%.5f over %.5f)", q, a, b);
            } else {
                std::fprintf(stderr, "kelvra-audio-check: a check without a property: %s\n", c.dump().c_str());
                return 2;
            }
            if (!ok) {
                ++failed;
                std::fprintf(stderr, "kelvra-audio-check: %.3f-%.3f s: %s %s expected; got %s\n", from, to,
                             what.c_str(), c.dump().c_str(), got);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvra-audio-check: %s: %s\n", argv[2], e.what());
        return 2;
    }
    return failed ? 1 : 0;
}
