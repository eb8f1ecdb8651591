// What both Linux backends check before a track is opened: that its name holds a
// regular file they may read, found out without waiting. Opening a FIFO for
// reading waits for a writer, for good if none comes; a directory or a device is
// never a track.
#pragma once

#include <string>

// True when path is a regular file this process can open for reading; otherwise
// false, and why says so in a few words ("is a directory", "is not a regular
// file", "cannot be read from the working directory (REASON)").
bool music_file_readable(const char* path, std::string& why);
