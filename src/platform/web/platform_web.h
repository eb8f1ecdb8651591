// What the show's entry in a web page (src/host/web/web_main.cpp) asks of the web
// backend beside platform.h.
#pragma once

// Calls follow with the render scale the page asks for (1, 2 or 4): now, and again
// between two frames whenever it changes (the canvas shown larger or on another
// screen, fullscreen); a size_changed event follows each change, with the frame's
// new size in framebuffer pixels.
void web_follow_render_scale(void (*follow)(int scale));
