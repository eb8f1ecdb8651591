// The frame driver: draws the frame of one show time. It draws and reports; the
// host presents the frame, ends the show and keeps the title.
#pragma once

#include <cstdint>

// Draws the frame the show presents at ms into the back buffer and finishes it:
// clear, the identity modelview pushed, the clock, the shake factor, the scene
// schedule, the fades to black, the glitch lines, the edge frame. Writes show_ms.
// True once the show has ended (ms after its last millisecond). Whatever the scenes
// change, it leaves every piece of GL state, the matrices and the render layer's
// globals (camera, billboard axes, material textures) as it found them, the saved
// texture state again the one entry of the attribute stack: every frame starts
// from the state start-up left, so that a frame is the same whatever frame was
// drawn before it.
bool draw_frame(uint32_t ms);
// Draws, before the show clock starts, one frame of every schedule window (each
// scene and each crossfade at its first millisecond), a fade and both parts of a
// glitch burst into the back buffer, so that the driver builds every state
// combination the show draws with now and not on the first frame that needs it.
// The back buffer is cleared afterwards (present nothing until the first real
// frame), and every piece of GL state, the matrices, the saved texture state and
// the frame globals are as before the call.
void rehearse_every_state();
