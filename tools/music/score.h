// The soundtrack's score: sections, keys, chords and patterns, laid on the show's
// timeline (src/show/timeline.h) so that every scene change falls on a bar line.
// Pure data and arithmetic: no sound is made here (instruments.h makes it, mix.h
// shapes it to the picture).
#pragma once

#include <array>
#include <vector>

// The players of the score, one MIDI channel each (instruments.cpp gives their sounds).
enum class Voice { pad, strings, bass, arp, lead, hits, drums };

// One note: seconds of show time, a MIDI key (60 is middle C) and velocity 1 … 127.
struct Note {
    Voice voice;
    double start, end;
    int key;
    int velocity;
    bool passing = false; // a scale tone between two chord tones, short and off the beat
};

// A chord as it sounds from start to end: its three pitch classes (0 is C), root first.
struct ChordSpan {
    double start, end;
    std::array<int, 3> tones;
};

// A stretch of show time, in seconds.
struct Span {
    double start, end;
};

// A timed fade of the picture to black (or from black), followed by the music: the
// picture's black has the opacity (t − origin) / duration, or (origin − t) / duration
// for a fade in, from first to last.
struct Fade {
    double first, last, origin, duration;
    bool in;
};

// What the score takes from the show's timeline.
struct Cues {
    std::vector<double> scene_changes; // every change of picture, 0 s included
    std::vector<Span> blacks;          // no scene: the music is silent
    std::vector<Fade> fades;           // the slow fades (a second or more), followed by the music
    std::vector<double> hits;          // glitch bursts and quick blackouts, outside the blacks
    double end;                        // the show's end
};
Cues timeline_cues();

// One section of the score as laid on the timeline.
struct TimedSection {
    double start, end;
    int bars;
    double bar_s() const { return (end - start) / bars; }
};

struct Score {
    std::vector<TimedSection> sections;
    std::vector<ChordSpan> chords;
    std::vector<Note> notes; // in order of start
};

// The whole score for the show's 400 s; throws std::logic_error when the section
// table does not match the timeline's scenes.
Score compose_score(const Cues& cues);

// The chord sounding at t, or nothing (between sections).
const ChordSpan* chord_at(const Score& score, double t);
