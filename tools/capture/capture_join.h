// Joining the parts of a split capture (capture_parts.h) into one video without
// encoding the picture again: every part of one N checked against the others and
// against its own manifest, then ffmpeg's concat demuxer copies their streams in
// order, and the music is laid under the whole once, cut to the stretch, as a
// whole capture lays it (music muxed into each part would leave the encoder's
// priming and padding at every seam).
#pragma once

#include <atomic>
#include <optional>
#include <string>

struct Container;

// Joins the parts in dir into out (of container c), with music.mp3 found as a
// whole capture finds it, printing what was checked and what was written; notes go
// to standard error after program's name. The error line, or nothing; on any error
// nothing is written. stop ends the join early.
std::optional<std::string> join_parts(const char* program, const std::string& dir, const std::string& out,
                                      const Container& c, const std::atomic<bool>& stop);
