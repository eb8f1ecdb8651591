#include "score.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "show/timeline.h"

namespace {

// ---------------------------------------------------------------------------
// Keys and chords
// ---------------------------------------------------------------------------

// Scales as semitones above the tonic.
constexpr int ionian[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int dorian[7] = {0, 2, 3, 5, 7, 9, 10};
constexpr int aeolian[7] = {0, 2, 3, 5, 7, 8, 10};

struct Key {
    int tonic; // pitch class, 0 is C
    const int* scale;
};
constexpr Key a_minor{9, aeolian};
constexpr Key d_minor{2, aeolian};
constexpr Key e_dorian{4, dorian};
constexpr Key a_major{9, ionian};

// ---------------------------------------------------------------------------
// Patterns: one character a sixteenth, sixteen to a bar.
//   drums: X accent, x hit, o soft, . rest
//   bass and arpeggio: 1 root, 3 third, 5 fifth, 8 octave; - held, . rest
//   lead (two bars): the same tones, and p a passing tone: a scale tone between the
//   notes on either side, a sixteenth or an eighth long, never on a beat
// ---------------------------------------------------------------------------

struct DrumPattern {
    const char* kick;
    const char* snare;
    const char* closed_hat;
    const char* open_hat;
    const char* ride;
};
constexpr DrumPattern pulse = {"x.......x.......", "................", "..o...o...o...o.", "................",
                               "................"};
constexpr DrumPattern groove = {"x.......x.x.....", "....x.......x...", "x.o.x.o.x.o.x.o.", "..............o.",
                                "................"};
constexpr DrumPattern drive = {"x...x...x...x...", "....X.......X..o", "xoxoxoxoxoxoxoxo", "..o...o...o...o.",
                               "................"};
constexpr DrumPattern halftime = {"x.........x.....", "........x.......", "................", "................",
                                  "x.o.x.o.x.o.x.o."};
// The last bar before a scene change, where the drums play.
constexpr DrumPattern fill = {"x.......x.......", "....x...x.x.xxXX", "x.o.x.o.........", "................",
                              "................"};

constexpr const char* bass_hold = "1-------------5-";
constexpr const char* bass_pulse = "1--.1--.1--.5--.";
constexpr const char* bass_eighths = "1.1.1.5.1.1.8.5.";
constexpr const char* bass_drive = "1.81.81.1.8.5.8.";

constexpr const char* arp_slow = "1---3---5---8---";
constexpr const char* arp_up = "1358358513583585";
constexpr const char* arp_wave = "1358853113588531";

constexpr const char* lead_calm = "5-----3-1-------3-----5p8-------";
constexpr const char* lead_flow = "1-3-5-3-8---5-3-5-3-1-p-3-------";
constexpr const char* lead_drive = "8.8.5-3-8-5-3p1-3-5-8---5-3-1---";
constexpr const char* lead_hook = "8---5-8-3---5-p-1-3-5-8-5---3---";

// ---------------------------------------------------------------------------
// The score: one row a phrase. A row marked new_scene starts at the next scene
// change of the timeline; the phrases up to the next change (or black, or the end)
// share its length in equal bars, so the tempo of a scene follows from its bars.
// Chords: scale degrees of the key, one every bars_per_chord bars, repeated.
// ---------------------------------------------------------------------------

struct Phrase {
    bool new_scene;
    int bars;
    Key key;
    const char* progression;
    int bars_per_chord;
    double energy; // 0 … 1: velocity of every voice
    const DrumPattern* drums;
    const char* bass;
    const char* arp;
    const char* lead;
    bool pad, strings;
};

constexpr Phrase phrases[] = {
    // scene bars key       chords  bars  energy drums      bass          arpeggio  lead        pad    strings
    // I. A minor, 110 bpm: the intro and a first build
    {true,  8,  a_minor,  "1637", 2,  0.35, nullptr,   nullptr,      arp_slow, nullptr,    true,  false}, // caustic sea
    {true,  4,  a_minor,  "1637", 1,  0.5,  nullptr,   bass_hold,    arp_up,   nullptr,    true,  false}, // cloud tunnel
    {true,  4,  a_minor,  "1637", 1,  0.6,  &pulse,    bass_pulse,   arp_up,   nullptr,    true,  false}, // sculpture
    {true,  4,  a_minor,  "1467", 1,  0.7,  &groove,   bass_eighths, nullptr,  lead_calm,  true,  false},
    {true,  4,  a_minor,  "1467", 1,  0.55, nullptr,   bass_hold,    arp_wave, lead_flow,  true,  false}, // liquid sprites
    {true,  4,  a_minor,  "1637", 1,  0.75, &groove,   bass_eighths, arp_up,   nullptr,    true,  true},  // cloud ripple
    {true,  8,  a_minor,  "1637", 1,  0.9,  &drive,    bass_drive,   arp_up,   lead_drive, true,  true},  // caustic layers
    {true,  4,  a_minor,  "1467", 1,  0.5,  &halftime, bass_hold,    arp_wave, lead_calm,  true,  false}, // cloud spin
    {true,  8,  a_minor,  "1637", 1,  0.85, &drive,    bass_drive,   arp_up,   lead_hook,  true,  true},  // screen object
    // II. D minor, 110 … 116 bpm: from the sea tunnel to the monitor tower's long fade
    {true,  8,  d_minor,  "1764", 2,  0.4,  nullptr,   bass_hold,    arp_slow, nullptr,    true,  false}, // sea tunnel
    {true,  4,  d_minor,  "1764", 1,  0.6,  &pulse,    bass_pulse,   arp_up,   nullptr,    true,  false}, // spark spin
    {true,  8,  d_minor,  "1764", 1,  0.75, &groove,   bass_eighths, arp_up,   lead_flow,  true,  false}, // sea starfield
    {true,  8,  d_minor,  "6714", 1,  0.5,  nullptr,   bass_hold,    arp_wave, lead_calm,  true,  true},  // circle stars
    {true,  8,  d_minor,  "1764", 1,  0.85, &drive,    bass_drive,   arp_up,   lead_drive, true,  true},  // asteroids
    {true,  8,  d_minor,  "1764", 1,  0.8,  &groove,   bass_eighths, arp_wave, lead_hook,  true,  true},  // monitor tower
    // III. E dorian, 119 bpm: the glitches, up to the biggest climax
    {true,  6,  e_dorian, "1414", 2,  0.4,  nullptr,   bass_hold,    arp_slow, nullptr,    true,  false}, // rippling sea
    {true,  12, e_dorian, "1474", 1,  0.75, &groove,   bass_eighths, arp_up,   lead_flow,  true,  false}, // heart swarm
    {true,  6,  e_dorian, "1743", 1,  0.85, &drive,    bass_drive,   arp_up,   lead_drive, true,  true},  // leaf tube
    {true,  12, e_dorian, "1474", 1,  1.0,  &drive,    bass_drive,   arp_up,   lead_hook,  true,  true},  // rippled tunnel
    // IV. A minor again, then A major for the outro
    {true,  10, a_minor,  "1637", 1,  0.8,  &groove,   bass_eighths, arp_up,   lead_flow,  true,  false}, // fog tunnel
    {true,  6,  a_minor,  "1467", 1,  0.85, &drive,    bass_drive,   arp_wave, lead_drive, true,  true},  // gold over pyrite
    {true,  6,  a_minor,  "6736", 1,  0.5,  &halftime, bass_hold,    arp_wave, lead_calm,  true,  false}, // flower tufts
    {true,  6,  a_minor,  "1637", 1,  0.8,  &groove,   bass_eighths, arp_up,   lead_flow,  true,  true},  // azurite clouds
    {true,  5,  a_minor,  "1467", 1,  0.9,  &drive,    bass_drive,   arp_up,   lead_hook,  true,  true},  // text ring
    {true,  6,  a_minor,  "1637", 1,  1.0,  &drive,    bass_drive,   arp_up,   lead_hook,  true,  true},  // pods
    {true,  8,  a_major,  "1564", 1,  0.75, &groove,   bass_eighths, arp_up,   lead_flow,  true,  true},  // amethyst wave
    {false, 9,  a_major,  "4156", 1,  0.4,  nullptr,   bass_hold,    arp_slow, lead_calm,  true,  true},  // the outro
};

// Keys on the hits channel: an orchestra hit on the chord, over a crash and a kick.
constexpr int crash = 49, kick = 36, snare = 38, closed_hat = 42, open_hat = 46, ride = 51;

// Registers: the lowest key of each voice's octave of chord tones.
constexpr int bass_low = 33;    // A1
constexpr int pad_low = 55;     // G3
constexpr int arp_low = 69;     // A4
constexpr int lead_low = 64;    // E4
constexpr int strings_low = 67; // G4
constexpr int hits_low = 60;    // C4

constexpr int steps_per_bar = 16;

// ---------------------------------------------------------------------------

int pitch_class(int key) { return ((key % 12) + 12) % 12; }

// The lowest key at or above low with the pitch class pc.
int key_from(int pc, int low) { return low + pitch_class(pc - low); }

std::array<int, 3> chord_tones(const Key& key, int degree)
{
    const int d = degree - 1;
    return {pitch_class(key.tonic + key.scale[d % 7]), pitch_class(key.tonic + key.scale[(d + 2) % 7]),
            pitch_class(key.tonic + key.scale[(d + 4) % 7])};
}

// A tone symbol of a pattern on a chord: 1, 3, 5 in the octave from low, 8 the root above.
int tone_key(char symbol, const std::array<int, 3>& tones, int low)
{
    const int root = key_from(tones[0], low);
    switch (symbol) {
    case '1': return root;
    case '3': return root + pitch_class(tones[1] - tones[0]);
    case '5': return root + pitch_class(tones[2] - tones[0]);
    case '8': return root + 12;
    }
    throw std::logic_error(std::string("no tone symbol: ") + symbol);
}

bool is_tone(char c) { return c == '1' || c == '3' || c == '5' || c == '8' || c == 'p'; }

// Sixteenths a note at step lasts: its own and the holds after it, within the pattern.
int held_steps(const char* pattern, size_t step)
{
    const size_t length = std::char_traits<char>::length(pattern);
    int n = 1;
    while (step + n < length && pattern[step + n] == '-')
        ++n;
    return n;
}

int velocity(char symbol, double energy)
{
    const double accent = symbol == 'X' ? 1.0 : symbol == 'x' ? 0.8 : 0.55;
    return std::clamp(int(std::lround(127 * accent * (0.55 + 0.45 * energy))), 1, 127);
}

// A phrase laid on the timeline.
struct Placed {
    const Phrase* phrase;
    double start, bar_s;
    bool last_before_change; // its last bar is the last before a scene change
};

double step_time(const Placed& p, int bar, int step) { return p.start + (bar + step / double(steps_per_bar)) * p.bar_s; }

std::array<int, 3> chord_of_bar(const Phrase& phrase, int bar)
{
    const int chords = int(std::char_traits<char>::length(phrase.progression));
    return chord_tones(phrase.key, phrase.progression[(bar / phrase.bars_per_chord) % chords] - '0');
}

void add_chords(const Placed& p, Score& score)
{
    for (int bar = 0; bar < p.phrase->bars; bar += p.phrase->bars_per_chord) {
        const int end_bar = std::min(p.phrase->bars, bar + p.phrase->bars_per_chord);
        score.chords.push_back({step_time(p, bar, 0), step_time(p, end_bar, 0), chord_of_bar(*p.phrase, bar)});
    }
}

// Pad and strings: the chord held for its whole length.
void add_held_chords(const Placed& p, Voice voice, int low, double level, Score& score)
{
    const int v = velocity('x', p.phrase->energy * level);
    for (int bar = 0; bar < p.phrase->bars; bar += p.phrase->bars_per_chord) {
        const auto tones = chord_of_bar(*p.phrase, bar);
        const double end = step_time(p, std::min(p.phrase->bars, bar + p.phrase->bars_per_chord), 0);
        for (int pc : tones)
            score.notes.push_back({voice, step_time(p, bar, 0), end, key_from(pc, low), v});
    }
}

// A one-bar tone pattern (bass, arpeggio) on every bar's chord.
void add_tone_pattern(const Placed& p, Voice voice, const char* pattern, int low, Score& score)
{
    for (int bar = 0; bar < p.phrase->bars; ++bar) {
        const auto tones = chord_of_bar(*p.phrase, bar);
        for (int step = 0; step < steps_per_bar; ++step)
            if (is_tone(pattern[step]))
                score.notes.push_back({voice, step_time(p, bar, step),
                                       step_time(p, bar, step + held_steps(pattern, size_t(step))),
                                       tone_key(pattern[step], tones, low),
                                       velocity(step % 4 == 0 ? 'x' : 'o', p.phrase->energy)});
    }
}

void add_drums(const Placed& p, bool crash_first, Score& score)
{
    // Each drum's row of the pattern and its level under the kick and snare.
    const struct {
        int key;
        const char* DrumPattern::*row;
        double level;
    } rows[] = {
        {kick, &DrumPattern::kick, 1.0},           {snare, &DrumPattern::snare, 0.9},
        {closed_hat, &DrumPattern::closed_hat, 0.6}, {open_hat, &DrumPattern::open_hat, 0.5},
        {ride, &DrumPattern::ride, 0.6},
    };
    for (int bar = 0; bar < p.phrase->bars; ++bar) {
        const bool filling = p.last_before_change && bar == p.phrase->bars - 1 && p.phrase->bars >= 4;
        const DrumPattern& pattern = filling ? fill : *p.phrase->drums;
        for (const auto& [key, row, level] : rows)
            for (int step = 0; step < steps_per_bar; ++step)
                if ((pattern.*row)[step] != '.')
                    score.notes.push_back({Voice::drums, step_time(p, bar, step), step_time(p, bar, step + 2), key,
                                           int(level * velocity((pattern.*row)[step], p.phrase->energy))});
    }
    if (crash_first)
        score.notes.push_back({Voice::drums, p.start, p.start + p.bar_s, crash, velocity('x', p.phrase->energy)});
}

// A scale tone strictly between the two neighbours (or a step beside them when they
// are the same), none a semitone from a tone of the chord sounding with it; the
// nearer neighbour when no scale tone fits.
int passing_key(int before, int after, const Key& key, const std::array<int, 3>& chord)
{
    auto in_scale = [&](int k) {
        for (int d = 0; d < 7; ++d)
            if (pitch_class(key.tonic + key.scale[d]) == pitch_class(k))
                return true;
        return false;
    };
    auto clashes = [&](int k) {
        for (int t : chord) {
            const int interval = pitch_class(k - t);
            if (interval == 1 || interval == 11)
                return true;
        }
        return false;
    };
    const int low = before == after ? before - 2 : std::min(before, after) + 1;
    const int high = before == after ? before + 2 : std::max(before, after) - 1;
    const double middle = (before + after) / 2.0;
    int best = before;
    for (int k = low; k <= high; ++k)
        if (k != before && in_scale(k) && !clashes(k) && (best == before || std::abs(k - middle) < std::abs(best - middle)))
            best = k;
    return best;
}

// The lead: a two-bar motif repeated, its tones taken from each bar's chord; a
// passing tone is chosen once both its neighbours are known.
void add_lead(const Placed& p, Score& score)
{
    std::vector<Note> lead;
    std::vector<int> bar_of;
    for (int bar = 0; bar < p.phrase->bars; ++bar) {
        const auto tones = chord_of_bar(*p.phrase, bar);
        const char* motif = p.phrase->lead + (bar % 2) * steps_per_bar;
        for (int step = 0; step < steps_per_bar; ++step) {
            const char c = motif[step];
            if (!is_tone(c))
                continue;
            const int steps = std::min(held_steps(motif, size_t(step)), steps_per_bar - step);
            if (c == 'p' && (step % 4 == 0 || steps > 2))
                throw std::logic_error("a passing tone on a beat or longer than an eighth");
            lead.push_back({Voice::lead, step_time(p, bar, step), step_time(p, bar, step + steps),
                            c == 'p' ? 0 : tone_key(c, tones, lead_low),
                            velocity(step % 4 == 0 ? 'x' : 'o', p.phrase->energy), c == 'p'});
            bar_of.push_back(bar);
        }
    }
    for (size_t i = 0; i < lead.size(); ++i)
        if (lead[i].passing) {
            const int before = i > 0 ? lead[i - 1].key : lead[i + 1].key;
            const int after = i + 1 < lead.size() ? lead[i + 1].key : before;
            lead[i].key = passing_key(before, after, p.phrase->key, chord_of_bar(*p.phrase, bar_of[i]));
        }
    score.notes.insert(score.notes.end(), lead.begin(), lead.end());
}

std::vector<Span> sounding_spans(const Cues& cues)
{
    std::vector<double> ends;
    for (const Span& b : cues.blacks)
        ends.push_back(b.start);
    ends.insert(ends.end(), cues.scene_changes.begin(), cues.scene_changes.end());
    ends.push_back(cues.end);
    std::sort(ends.begin(), ends.end());
    std::vector<Span> spans;
    for (double start : cues.scene_changes)
        spans.push_back({start, *std::upper_bound(ends.begin(), ends.end(), start)});
    return spans;
}

std::vector<Placed> place_phrases(const Cues& cues)
{
    const std::vector<Span> spans = sounding_spans(cues);
    std::vector<Placed> placed;
    size_t span = 0;
    for (size_t i = 0; i < std::size(phrases);) {
        if (!phrases[i].new_scene || span >= spans.size())
            throw std::logic_error("the score's scenes do not match the timeline's");
        size_t end = i + 1;
        int bars = phrases[i].bars;
        for (; end < std::size(phrases) && !phrases[end].new_scene; ++end)
            bars += phrases[end].bars;
        const double bar_s = (spans[span].end - spans[span].start) / bars;
        double at = spans[span].start;
        for (size_t k = i; k < end; ++k) {
            placed.push_back({&phrases[k], at, bar_s, k + 1 == end});
            at += phrases[k].bars * bar_s;
        }
        i = end;
        ++span;
    }
    if (span != spans.size())
        throw std::logic_error("the score's scenes do not match the timeline's");
    return placed;
}

void add_hits(const Cues& cues, Score& score)
{
    for (double t : cues.hits) {
        const ChordSpan* chord = chord_at(score, t);
        if (!chord)
            continue;
        for (char symbol : {'1', '5', '8'})
            score.notes.push_back({Voice::hits, t, t + 0.6, tone_key(symbol, chord->tones, hits_low), 110});
        score.notes.push_back({Voice::drums, t, t + 1.0, crash, 120});
        score.notes.push_back({Voice::drums, t, t + 0.3, kick, 120});
    }
}

double seconds(uint32_t ms) { return ms / 1000.0; }

} // namespace

Cues timeline_cues()
{
    Cues cues;
    cues.end = seconds(show_end_ms);
    const ScheduleEntry* previous = nullptr;
    for (const ScheduleEntry& e : scene_schedule) {
        const bool same_scene = previous && is_crossfade(*previous) && previous->last + 1 == e.first;
        if (!same_scene)
            cues.scene_changes.push_back(seconds(e.first - 1));
        // A gap of more than the one millisecond between two windows that meet.
        if (previous && e.first > previous->last + 2)
            cues.blacks.push_back({seconds(previous->last), seconds(e.first - 1)});
        previous = &e;
    }
    for (const FadeEntry& f : fade_schedule) {
        if (f.duration >= 1000 && f.shape != FadeShape::black)
            cues.fades.push_back({seconds(f.first - 1), seconds(f.last), seconds(f.origin), f.duration / 1000.0,
                                  f.shape == FadeShape::fade_in});
        else if (f.shape == FadeShape::fade_out)
            cues.hits.push_back(seconds(f.origin)); // a quick blackout
    }
    for (uint32_t start : glitch_line_starts)
        cues.hits.push_back(seconds(start));
    std::erase_if(cues.hits, [&](double t) {
        return std::any_of(cues.blacks.begin(), cues.blacks.end(), [&](const Span& b) { return t >= b.start && t < b.end; });
    });
    std::sort(cues.hits.begin(), cues.hits.end());
    return cues;
}

const ChordSpan* chord_at(const Score& score, double t)
{
    for (const ChordSpan& c : score.chords)
        if (t >= c.start && t < c.end)
            return &c;
    return nullptr;
}

Score compose_score(const Cues& cues)
{
    Score score;
    const std::vector<Placed> placed = place_phrases(cues);
    for (size_t i = 0; i < placed.size(); ++i) {
        const Placed& p = placed[i];
        const Phrase& ph = *p.phrase;
        if (ph.new_scene)
            score.sections.push_back({p.start, p.start + ph.bars * p.bar_s, ph.bars});
        else {
            score.sections.back().end += ph.bars * p.bar_s;
            score.sections.back().bars += ph.bars;
        }
        add_chords(p, score);
        if (ph.pad)
            add_held_chords(p, Voice::pad, pad_low, 1.0, score);
        if (ph.strings)
            add_held_chords(p, Voice::strings, strings_low, 0.9, score);
        if (ph.bass)
            add_tone_pattern(p, Voice::bass, ph.bass, bass_low, score);
        if (ph.arp)
            add_tone_pattern(p, Voice::arp, ph.arp, arp_low, score);
        if (ph.drums) {
            const bool after_drums = i > 0 && placed[i - 1].phrase->drums;
            add_drums(p, ph.new_scene && (i > 0) && (after_drums || ph.energy >= 0.7), score);
        }
        if (ph.lead)
            add_lead(p, score);
    }
    add_hits(cues, score);
    std::stable_sort(score.notes.begin(), score.notes.end(),
                     [](const Note& a, const Note& b) { return a.start < b.start; });
    return score;
}
