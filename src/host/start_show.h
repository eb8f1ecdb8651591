// The start-up sequence: the loading picture, the textures and meshes, the random
// fields, the extension entry points, the saved texture state and the music.
#pragma once

// Runs once, on the first loop pass after the context exists: load_show, then
// start_music.
void start_show();
// Everything but the music.
void load_show();
// Opens music.mp3 from the working directory and plays it looped. A missing,
// unreadable or corrupt track, or no sound device, leaves the show silent with one
// line saying why.
void start_music();
