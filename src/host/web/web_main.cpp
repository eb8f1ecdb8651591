// The show in a web page, started by the page once its data and program are in.
// The page chooses the render scale (the picture's size on screen in device
// pixels, or its ?scale); after the show's end the page may start main again, in
// the same process: no reload, no second download.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/data_check.h"
#include "assets/resources.h"
#include "assets/texture_registry.h"
#include "host/host.h"
#include "platform/platform.h"
#include "platform/web/platform_web.h"
#include "state/frame_state.h"

namespace {

// The show's loading stops the show at the first damage; a download is walked
// first as a dry run of it, whatever checks of its own the page could make (none
// where the browser inflated it on plain http), so that the page names what does
// not fit. "" when the show may read it.
std::string check_downloaded_data()
{
    register_show_textures();
    return check_show_data({resource_span(loading_picture_id), resource_span(texture_archive_id),
                            resource_span(mesh_archive_id)},
                           texture_registry, 0);
}

} // namespace

int main()
{
    static const std::string misfit = check_downloaded_data(); // the data stays for the page's life
    if (!misfit.empty()) {
        // The page shows a line of the show's own as its failure.
        std::fprintf(stderr, "halvekin: The show's data (halvekin.data) is damaged: %s.\n", misfit.c_str());
        return 1;
    }
    web_follow_render_scale([](int scale) { render_scale = scale; });
    next_luminance_slot = 0; // each show loads the 32 caustic frames again
    const int status = host_main();
    // The page keeps its WebGL context, which built every drawing state in the
    // rehearsal: a show played again skips it.
    setenv("HALVEKIN_REHEARSAL", "skip", 1);
    return status;
}
