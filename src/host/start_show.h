// The start-up sequence: the loading picture, the textures and meshes, the random
// fields, the extension entry points, the saved texture state and the music.
#pragma once

// Runs once, on the first loop pass after the context exists.
void start_show();
