// halvekin-compose-music: renders the show's own soundtrack, written for its timeline, and
// encodes it as "music.mp3" (44.1 kHz stereo, 192 kbit/s) with libmp3lame.
// Deterministic: no clock, no seeded-from-anywhere noise; the same bytes each run.
//
// The grid: a beat of 546.875 ms (about 109.7 beats a minute), four beats a bar,
// so that four bars last 8 750 ms and bars fall on the scene changes from 17 500
// to 201 250 ms. Each scene of the schedule is its own section; the music falls
// silent where the picture is black, hits the fast blackouts and the glitch
// bursts, and fades with the final fade to black.
#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "output_file.h"

namespace {

constexpr int rate = 44'100;
constexpr double length_s = 400.0;
constexpr double beat_s = 0.546875;
constexpr double bar_s = 4 * beat_s;
constexpr double pi = 3.141592653589793;

// One section of the soundtrack: where it starts (ms of show time), its chord
// progression (one chord a bar, as scale degrees of A minor), and which voices play.
struct Section {
    int start_ms;
    int progression; // row of progressions
    bool bass, drums, lead, arp;
    double energy; // overall level of the section, 0 … 1
};

// Sections follow the scene schedule; the silent stretches are sections of their own.
constexpr Section sections[] = {
    // start       prog  bass   drums  lead   arp    energy
    {0,            0,    false, false, false, true,  0.55}, // caustic sea: pads and a soft arpeggio
    {17'500,       1,    true,  false, false, true,  0.75}, // cloud tunnel
    {26'250,       0,    true,  true,  false, false, 0.85}, // sculpture on rings
    {35'000,       2,    true,  true,  true,  false, 0.9},
    {43'750,       3,    true,  false, true,  true,  0.8},  // liquid sprites
    {52'500,       1,    true,  true,  false, true,  0.9},  // cloud tunnel ripple
    {61'250,       0,    true,  true,  true,  true,  1.0},  // caustic layers
    {70'000,       2,    true,  true,  true,  false, 1.0},
    {78'750,       3,    false, false, true,  true,  0.7},  // cloud spin
    {87'500,       1,    true,  true,  true,  true,  1.0},  // screen object
    {105'000,      0,    false, false, false, false, 0.0},  // black
    {106'500,      2,    true,  false, false, true,  0.7},  // sea tunnel
    {114'625,      2,    true,  true,  false, true,  0.9},
    {122'500,      3,    true,  true,  true,  false, 1.0},  // spark spin
    {131'250,      0,    true,  false, true,  true,  0.8},  // sea starfield
    {140'000,      1,    true,  true,  true,  true,  0.95},
    {148'750,      2,    false, false, true,  true,  0.7},  // circle stars
    {157'500,      2,    true,  true,  true,  true,  1.0},
    {166'250,      3,    true,  true,  false, true,  0.95}, // asteroid field
    {175'000,      1,    true,  true,  true,  true,  1.0},
    {183'750,      0,    true,  false, true,  true,  0.85}, // monitor tower
    {192'500,      2,    false, false, true,  true,  0.6},
    {201'250,      0,    false, false, false, false, 0.0},  // black
    {206'000,      3,    false, false, false, true,  0.6},  // rippling sea
    {218'125,      1,    true,  true,  false, true,  0.9},  // heart swarm
    {230'250,      0,    true,  true,  true,  true,  1.0},
    {242'375,      2,    true,  false, true,  true,  0.8},  // leaf tube
    {254'500,      3,    true,  true,  true,  false, 1.0},  // rippled tunnel and asteroids
    {266'625,      1,    true,  true,  true,  true,  1.0},
    {278'750,      0,    false, false, false, false, 0.0},  // black
    {283'750,      2,    true,  true,  false, true,  0.9},  // fog tunnel
    {303'000,      0,    true,  false, true,  true,  0.8},  // gold over pyrite
    {315'125,      3,    false, false, true,  true,  0.7},  // flower and tufts
    {327'250,      1,    true,  true,  true,  false, 0.95}, // azurite clouds
    {339'375,      2,    true,  true,  true,  true,  1.0},  // text ring
    {350'500,      0,    true,  false, true,  true,  0.85}, // pods
    {363'625,      3,    true,  true,  true,  true,  1.0},  // amethyst wave
    {381'000,      1,    false, false, true,  true,  0.7},
};

// Silent where the show is black; ramps of 60 ms keep the edges from clicking.
constexpr std::array<std::pair<int, int>, 3> silences = {{{105'000, 106'500}, {201'250, 206'000}, {278'750, 283'750}}};
// Hits: the fast blackouts and the glitch bursts.
constexpr int hits_ms[] = {233'500, 239'000, 244'500, 250'000, 256'000, 261'000, 267'000, 272'500, 283'500, 289'000,
                           295'000, 299'000, 300'000, 306'000, 311'500, 317'000, 319'000, 321'000, 322'000, 348'500,
                           351'000, 355'500, 361'500, 367'500};
constexpr int final_fade_ms = 398'000;

// Four progressions of four chords, as roots in semitones above A with minor (0)
// or major (1) quality.
struct Chord {
    int root, major;
};
constexpr Chord progressions[4][4] = {
    {{0, 0}, {8, 1}, {3, 1}, {10, 1}},  // Am F C G
    {{0, 0}, {5, 0}, {8, 1}, {7, 1}},   // Am Dm F E
    {{5, 0}, {10, 1}, {3, 1}, {8, 1}},  // Dm G C F
    {{8, 1}, {3, 1}, {10, 1}, {0, 0}},  // F C G Am
};

double note_hz(double semitones_above_a2) { return 110.0 * std::pow(2.0, semitones_above_a2 / 12.0); }

const Section& section_at(double t)
{
    const Section* current = &sections[0];
    for (const Section& s : sections)
        if (t * 1000 >= s.start_ms)
            current = &s;
    return *current;
}

// Deterministic noise: a linear congruential generator, one value a sample.
struct Noise {
    uint32_t state = 12345;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / 8388608.0 - 1.0;
    }
};

double saw(double phase) { return 2 * (phase - std::floor(phase + 0.5)); }
double triangle(double phase) { return 1 - 4 * std::abs(phase - std::floor(phase + 0.5)); }

// A one-pole low-pass filter.
struct LowPass {
    double y = 0;
    double run(double x, double cutoff_hz)
    {
        const double a = 1 - std::exp(-2 * pi * cutoff_hz / rate);
        y += a * (x - y);
        return y;
    }
};

double master_gain(double t)
{
    double g = 1;
    for (auto [a, b] : silences) {
        const double s = a / 1000.0, e = b / 1000.0, ramp = 0.06;
        if (t > s - ramp && t < e + ramp) {
            const double in = std::clamp((s - t) / ramp, 0.0, 1.0), out = std::clamp((t - e) / ramp, 0.0, 1.0);
            g = std::min(g, std::max(in, out));
        }
    }
    if (t * 1000 > final_fade_ms)
        g *= std::clamp((length_s - t) / ((length_s * 1000 - final_fade_ms) / 1000.0), 0.0, 1.0);
    g *= std::clamp(t / 0.05, 0.0, 1.0); // from silence at the loop's start
    return g;
}

// The first seconds of the track (all of it for length_s), interleaved left /
// right, in −1 … 1.
std::vector<float> render(double seconds)
{
    const size_t frames = size_t(seconds * rate);
    std::vector<float> out(frames * 2);
    Noise noise;
    LowPass pad_filter[2], hat_filter, bass_filter;
    double pad_phase[3][3] = {}, bass_phase = 0, lead_phase = 0, kick_phase = 0, arp_phase = 0;
    const size_t delay_len = size_t(0.75 * beat_s * rate);
    std::vector<float> delay_l(delay_len), delay_r(delay_len);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const Section& sec = section_at(t);
        const double beat = t / beat_s, in_beat = beat - std::floor(beat);
        const long bar = long(t / bar_s);
        const Chord chord = progressions[sec.progression][bar % 4];
        const int third = chord.major ? 4 : 3;
        const int tones[3] = {chord.root, chord.root + third, chord.root + 7};
        // Pads: three detuned saws a chord tone, filtered, swelling with the section.
        double pad[2] = {0, 0};
        for (int n = 0; n < 3; ++n)
            for (int d = 0; d < 3; ++d) {
                const double hz = note_hz(tones[n] + 12) * (1 + (d - 1) * 0.004);
                pad_phase[n][d] += hz / rate;
                pad_phase[n][d] -= std::floor(pad_phase[n][d]);
                const double v = saw(pad_phase[n][d]);
                pad[d % 2] += v;
                pad[(d + 1) % 2] += 0.5 * v;
            }
        const double cutoff = 900 + 700 * sec.energy + 400 * std::sin(2 * pi * t / (8 * bar_s));
        double l = pad_filter[0].run(pad[0], cutoff) * 0.045, r = pad_filter[1].run(pad[1], cutoff) * 0.045;
        // Bass: the chord's root on eighths, a sine with a little edge.
        if (sec.bass) {
            const double eighth = beat * 2 - std::floor(beat * 2);
            bass_phase += note_hz(chord.root - 12) / rate;
            const double env = std::exp(-eighth * 3.0);
            const double v = bass_filter.run(std::sin(2 * pi * bass_phase) + 0.3 * saw(bass_phase), 600) * env * 0.28;
            l += v;
            r += v;
        }
        // Drums: kick on every beat, clap on two and four, hats on the eighths.
        if (sec.drums) {
            const double kt = in_beat * beat_s;
            kick_phase += (45 + 90 * std::exp(-kt * 30)) / rate;
            const double kick = std::sin(2 * pi * kick_phase) * std::exp(-kt * 9) * 0.55;
            const long beat_no = long(beat);
            const double clap = (beat_no % 2 == 1) ? noise.next() * std::exp(-kt * 22) * 0.22 : 0;
            const double half = beat * 2 - std::floor(beat * 2);
            const double hat_env = std::exp(-half * beat_s * 0.5 * 60);
            const double white = noise.next();
            const double hat = (white - hat_filter.run(white, 6000)) * hat_env * 0.12;
            l += kick + clap + hat * 0.8;
            r += kick + clap * 0.9 + hat;
        }
        // Arpeggio: chord tones climbing in sixteenths, triangle waves.
        if (sec.arp) {
            const long step = long(beat * 4);
            const double in_step = beat * 4 - double(step);
            const int tone = tones[step % 3] + 24 + (step % 6 >= 3 ? 12 : 0);
            arp_phase += note_hz(tone) / rate;
            const double v = triangle(arp_phase) * std::exp(-in_step * 4) * 0.09 * (0.6 + 0.4 * sec.energy);
            l += v * 0.7;
            r += v;
        }
        // Lead: a melody on the pentatonic scale, a note a beat, chosen from the bar
        // and beat so that it repeats with the progression.
        double lead = 0;
        if (sec.lead) {
            static constexpr int scale[] = {0, 3, 5, 7, 10, 12, 15};
            const long beat_no = long(beat);
            const int degree = int((beat_no * 5 + bar * 3 + sec.progression) % 7);
            lead_phase += note_hz(scale[degree] + 24 + chord.root % 3) / rate;
            const double env = std::min(1.0, in_beat * 40) * std::exp(-in_beat * 2.5);
            lead = (0.6 * std::sin(2 * pi * lead_phase) + 0.4 * saw(lead_phase) * 0.5) * env * 0.11;
        }
        // Ping-pong delay of the lead, a dotted eighth.
        const size_t k = i % delay_len;
        const float dl = delay_l[k], dr = delay_r[k];
        delay_l[k] = float(lead + dr * 0.45);
        delay_r[k] = float(dl * 0.45);
        l += lead + dl * 0.5;
        r += lead + dr * 0.5;
        // Hits.
        for (int h : hits_ms) {
            const double ht = t - h / 1000.0;
            if (ht >= 0 && ht < 0.8) {
                const double boom = std::sin(2 * pi * 50 * ht) * std::exp(-ht * 6) * 0.5;
                const double crash = noise.next() * std::exp(-ht * 5) * 0.18;
                l += boom + crash;
                r += boom - crash * 0.8;
            }
        }
        const double g = master_gain(t) * (0.55 + 0.45 * sec.energy);
        out[2 * i] = float(l * g);
        out[2 * i + 1] = float(r * g);
    }
    return out;
}

// To a loudness near −14 LUFS (measured on the sounding parts), then a soft limit
// that keeps every sample below −2 dBFS, so the true peak after encoding stays below −1.
void master(std::vector<float>& pcm)
{
    double sum = 0;
    size_t n = 0;
    for (float v : pcm)
        if (std::abs(v) > 1e-4) {
            sum += double(v) * v;
            ++n;
        }
    const double rms = std::sqrt(sum / double(std::max<size_t>(1, n)));
    const double gain = std::pow(10.0, -13.6 / 20) / rms;
    const double ceiling = std::pow(10.0, -2.0 / 20);
    for (float& v : pcm)
        v = float(ceiling * std::tanh(double(v) * gain / ceiling));
}

bool encode(const std::vector<float>& pcm, const std::string& path)
{
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 192);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_quality(lame, 2);
    lame_set_bWriteVbrTag(lame, 1); // the header frame carries the gapless length
    if (lame_init_params(lame) < 0) {
        std::fprintf(stderr, "halvekin-compose-music: libmp3lame refuses the settings\n");
        return false;
    }
    const size_t frames = pcm.size() / 2;
    std::vector<short> samples(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i)
        samples[i] = short(std::lround(std::clamp(double(pcm[i]), -1.0, 1.0) * 32767));
    std::vector<unsigned char> mp3;
    std::vector<unsigned char> chunk(1 << 20);
    constexpr size_t block = 8192;
    for (size_t at = 0; at < frames; at += block) {
        const int count = int(std::min(block, frames - at));
        const int n = lame_encode_buffer_interleaved(lame, &samples[2 * at], count, chunk.data(), int(chunk.size()));
        if (n < 0)
            return false;
        mp3.insert(mp3.end(), chunk.begin(), chunk.begin() + n);
    }
    const int n = lame_encode_flush(lame, chunk.data(), int(chunk.size()));
    mp3.insert(mp3.end(), chunk.begin(), chunk.begin() + std::max(0, n));
    const size_t tag = lame_get_lametag_frame(lame, chunk.data(), chunk.size());
    if (tag > 0 && tag <= mp3.size())
        std::copy_n(chunk.begin(), tag, mp3.begin());
    lame_close(lame);

    if (auto e = write_whole_output(path, mp3)) {
        std::fprintf(stderr, "halvekin-compose-music: %s\n", e->c_str());
        return false;
    }
    return true;
}

constexpr command_line::Option options[] = {
    {"seconds", "N", "render only the first N seconds, 1 to 400 (default 400): a quick check of the synthesiser"},
};

const command_line::Program program = {
    "halvekin-compose-music", "OUT.mp3",
    "Renders the show's own 400 s soundtrack and encodes it as an MP3 (44.1 kHz stereo, 192 kbit/s).",
    options, 1, 1,
    "The output is the same bytes on every run. OUT.mp3 may be - for the standard output.\n"};

int compose(int argc, char** argv)
{
    const command_line::Parsed parsed = command_line::parse(program, argc, argv);
    if (parsed.exit_status)
        return *parsed.exit_status;
    const auto seconds_given = command_line::integer_option(program, parsed, "seconds", 1, long(length_s), long(length_s));
    if (!seconds_given)
        return command_line::usage_status;
    const double seconds = double(*seconds_given);
    const std::string out = parsed.operands[0];
    if (auto e = probe_output(out))
        return command_line::failure(program, *e);
    std::fprintf(stderr, "halvekin-compose-music: rendering %.0f s of music into %s\n", seconds, out.c_str());
    const auto start = std::chrono::steady_clock::now();
    std::vector<float> pcm = render(seconds);
    master(pcm);
    const double rendered = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!encode(pcm, out))
        return 1;
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "halvekin-compose-music: %.0f s of music rendered in %.1f s, encoded in %.1f s\n", seconds, rendered,
                total - rendered);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return command_line::guarded_main(program, compose, argc, argv);
}
