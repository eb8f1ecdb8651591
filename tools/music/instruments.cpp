/*
 * Turns a Score into interleaved stereo samples with FluidSynth. A fixed table gives each Voice a
 * MIDI channel, General MIDI program and mixer settings. play_score builds a synthesiser with
 * fixed settings, loads the SoundFont and sets up every channel. It then turns the notes into
 * frame-sorted note-on and note-off events, and renders audio up to each event's frame before
 * sending it, so each note begins on its exact frame. The result holds two floats per frame, left
 * then right.
 */
#include "instruments.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Each voice's instrument and place in the mix. Programs and drum kit are General
// MIDI numbers (0-based); levels, pan and sends are MIDI controller values 0 … 127.
struct Instrument {
    Voice voice;
    int channel;
    int bank, program;
    int volume, pan, reverb, chorus;
};
constexpr Instrument instruments[] = {
    // voice          channel bank program                 volume pan  reverb chorus
    {Voice::pad,      0,      0,   89,  /* Warm Pad */      80,    64,  70,    40},
    {Voice::strings,  1,      0,   49,  /* Strings 2 */     72,    70,  80,    20},
    {Voice::bass,     2,      0,   38,  /* Synth Bass 1 */  100,   64,  10,    0},
    {Voice::arp,      3,      0,   11,  /* Vibraphone */    82,    40,  60,    10},
    {Voice::lead,     4,      0,   81,  /* Saw Lead */      68,    84,  55,    30},
    {Voice::hits,     5,      0,   55,  /* Orchestra Hit */ 90,    64,  60,    0},
    {Voice::drums,    9,      128, 0,   /* Standard kit */  110,   64,  30,    0},
};

// Searches the seven rows in turn, so every voice a score uses needs a row in instruments.
const Instrument& instrument_of(Voice v)
{
    return *std::find_if(std::begin(instruments), std::end(instruments),
                         [v](const Instrument& i) { return i.voice == v; });
}

// MIDI controllers.
constexpr int cc_volume = 7, cc_pan = 10, cc_reverb = 91, cc_chorus = 93;

// The settings that fix the synthesiser's output: no threads, no audio device.
void fix_settings(fluid_settings_t* s)
{
    fluid_settings_setnum(s, "synth.sample-rate", sample_rate);
    fluid_settings_setint(s, "synth.cpu-cores", 1);
    fluid_settings_setint(s, "synth.polyphony", 128);
    fluid_settings_setnum(s, "synth.gain", 0.4);
    fluid_settings_setint(s, "synth.reverb.active", 1);
    fluid_settings_setint(s, "synth.chorus.active", 0);
    fluid_settings_setint(s, "synth.dynamic-sample-loading", 0);
}

struct Event {
    size_t frame;
    int channel, key, velocity; // velocity 0: the note ends
};

std::vector<Event> events_of(const Score& score, size_t frames)
{
    std::vector<Event> events;
    for (const Note& n : score.notes) {
        // Times in seconds become frame numbers by rounding, e.g. a start of 1.5 s at 44100 Hz is
        // frame 66150.
        const size_t on = size_t(std::lround(n.start * sample_rate));
        // A note starting at or after the last frame is dropped with its end; one that only ends
        // later keeps its note-off, clamped when played.
        if (on >= frames)
            continue;
        const int channel = instrument_of(n.voice).channel;
        events.push_back({on, channel, n.key, n.velocity});
        events.push_back({size_t(std::lround(n.end * sample_rate)), channel, n.key, 0});
    }
    // At one frame, the ends before the starts: a key played again sounds again.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        // Ties are broken only by kind, and the sort is stable, so same-kind events at one frame
        // keep score order; an off and an on of one key at frame 100 stop the old note first.
        return a.frame != b.frame ? a.frame < b.frame : (a.velocity == 0) > (b.velocity == 0);
    });
    return events;
}

} // namespace

Rendered play_score(const Score& score, double seconds, const std::string& soundfont)
{
    // Passing a null function drops FluidSynth's warning, info and debug messages, keeping stderr
    // to this tool's own lines.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)> settings(new_fluid_settings(),
                                                                                 delete_fluid_settings);
    fix_settings(settings.get());
    std::unique_ptr<fluid_synth_t, decltype(&delete_fluid_synth)> synth(new_fluid_synth(settings.get()),
                                                                         delete_fluid_synth);
    // On any failure the samples stay empty and only the error text is set.
    if (!synth)
        return {{}, "FluidSynth cannot start"};
    const int font = fluid_synth_sfload(synth.get(), soundfont.c_str(), 0);
    if (font == FLUID_FAILED)
        return {{}, "cannot load the SoundFont " + soundfont};
    for (const Instrument& i : instruments) {
        // The drum row selects bank 128 on channel 9, the General MIDI percussion channel.
        if (fluid_synth_program_select(synth.get(), i.channel, font, i.bank, i.program) != FLUID_OK)
            return {{}, "the SoundFont " + soundfont + " lacks General MIDI program " + std::to_string(i.program)};
        fluid_synth_cc(synth.get(), i.channel, cc_volume, i.volume);
        fluid_synth_cc(synth.get(), i.channel, cc_pan, i.pan);
        fluid_synth_cc(synth.get(), i.channel, cc_reverb, i.reverb);
        fluid_synth_cc(synth.get(), i.channel, cc_chorus, i.chorus);
    }

    const size_t frames = size_t(std::lround(seconds * sample_rate));
    std::vector<float> left(frames), right(frames);
    size_t done = 0;
    // Advances the synthesiser from done to frame in pieces of at most 4096 frames, writing
    // straight into both buffers at offset done with stride 1; a frame at or before done renders
    // nothing.
    auto render_to = [&](size_t frame) {
        while (done < frame) {
            const int n = int(std::min<size_t>(frame - done, 4096));
            fluid_synth_write_float(synth.get(), n, left.data() + done, 0, 1, right.data() + done, 0, 1);
            done += size_t(n);
        }
    };
    for (const Event& e : events_of(score, frames)) {
        // Clamping keeps note-offs past the end inside the buffers; such events are still sent but
        // add no audio.
        render_to(std::min(e.frame, frames));
        if (e.velocity > 0)
            fluid_synth_noteon(synth.get(), e.channel, e.key, e.velocity);
        else
            fluid_synth_noteoff(synth.get(), e.channel, e.key);
    }
    // Renders the stretch after the last event, where releases and reverb tails fade.
    render_to(frames);

    Rendered out;
    // Interleaves the two channel buffers into the left, right, left, right layout the encoder
    // reads.
    out.pcm.resize(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        out.pcm[2 * i] = left[i];
        out.pcm[2 * i + 1] = right[i];
    }
    return out;
}
