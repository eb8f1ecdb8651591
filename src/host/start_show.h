// The start-up sequence: the loading picture, the textures and meshes, the random
// fields, the extension entry points, the saved texture state, the rehearsal, the
// frames' memory made ready, and the music.
#pragma once

// Whether start-up also draws every state combination once behind the loading
// picture (rehearse_every_state) and makes the frames' memory ready
// (platform_ready_frame_memory, its pages written while the rehearsal draws), so
// that no frame of the show waits for the driver to build one or for the system
// to map memory; tools that draw single frames skip it.
enum class Rehearsal { skip, every_state };

// Runs once, on the first loop pass after the context exists: load_show, then
// start_music.
void start_show(Rehearsal rehearsal);
// Everything but the music.
void load_show(Rehearsal rehearsal);
// Opens music.mp3 (the working directory first, then beside the program) and plays
// it looped. A missing, unreadable or corrupt track, or no sound device, leaves
// the show silent with one line saying why.
void start_music();
