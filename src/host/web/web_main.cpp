// The show in a web page, started by the page once its data and program are in.
// The page chooses the render scale (the picture's size on screen in device
// pixels, or its ?scale); after the show's end the page may start main again, in
// the same process: no reload, no second download.
#include <cstdlib>

#include "assets/texture_registry.h"
#include "host/host.h"
#include "platform/web/platform_web.h"
#include "state/frame_state.h"

int main()
{
    web_follow_render_scale([](int scale) { render_scale = scale; });
    next_luminance_slot = 0; // each show loads the 32 caustic frames again
    const int status = host_main();
    // The page keeps its WebGL context, which built every drawing state in the
    // rehearsal: a show played again skips it.
    setenv("HALVEKIN_REHEARSAL", "skip", 1);
    return status;
}
