// Where every program looks for music.mp3, and the music started under a program's
// own name: the show, the viewer and a video capture find the same file.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The places, in order: the working directory (the bare name), beside the program,
// and ../share/halvekin beside it, where an installed show keeps it; for a program
// in a build tree's subdirectory (build/tools/), the tree's own. The program's
// directory is unknown where the system does not say (no /proc), and then only the
// working directory is tried.
std::vector<std::string> music_places();

// The first place holding a regular file this process may read, or nothing. Opens
// nothing.
std::optional<std::string> find_music();

// Opens find_music()'s file (the working directory's name when there is none) and
// plays it looped. A missing, unreadable or corrupt
// track, or no sound device, leaves the program silent with one line on stderr,
// "PROGRAM: playing without music: FILE: WHY", naming the other places tried.
void play_music_as(const char* program);
