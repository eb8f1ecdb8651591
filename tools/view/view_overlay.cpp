/*
 * Builds the text the viewer shows over the presented frame and draws it, along with the progress
 * bar, using fixed-function OpenGL. The text comes from the clock, the schedule and effect queries
 * at the show time, and from RateMeter, which keeps a second of frame ticks. view_screen bundles
 * everything that decides whether the window must be presented again. Both drawing functions push
 * every attribute and client attribute, set their own state through set_overlay_state, and pop
 * everything afterwards, so the show's OpenGL state survives them.
 */
#include "view/view_overlay.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include <stb/stb_easy_font.h>

#include "show/timeline.h"
#include "show/transitions.h"
#include "state/frame_state.h"
#include "state/gl_entry_points.h"

namespace {

constexpr int margin = 8;         // window pixels around the text
constexpr int line_height = 12;   // font pixels
// set_overlay_state turns texturing off on this many units.
constexpr int texture_units = 2;  // the units the scenes use

std::string format(const char* pattern, auto... values)
{
    char text[160];
    // snprintf truncates to 159 characters plus the terminator, so longer text is cut rather than
    // overflowing.
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

std::string clock_state(const ViewClock& clock, const char* separator)
{
    // The separator lets the same text serve the overlay (", ") and the title (" | "), e.g. "1200
    // ms, paused, loop 1000-2000".
    std::string text = format("%u ms%s%s", clock.show_ms, separator, clock.paused ? "paused" : "playing");
    if (clock.loop)
        text += format("%sloop %u-%u", separator, clock.loop->first, clock.loop->last);
    if (clock.loop_a)
        text += format("%sA %u", separator, *clock.loop_a);
    // The comparison is exact, so any speed other than exactly 1.0 is shown.
    if (clock.speed != 1.0)
        text += format("%sspeed %.2f", separator, clock.speed);
    return text;
}

std::string sound_state(const ViewSound& sound, const char* separator)
{
    if (sound.muted)
        return separator + std::string("muted");
    // Unmuted at volume 100 gives an empty string, so the title says nothing of sound.
    return sound.volume == 100 ? "" : format("%svolume %d", separator, sound.volume);
}

// The schedule entry, then the incoming scene's time (and a crossfade's progress).
std::vector<std::string> schedule_lines(uint32_t ms)
{
    const ScheduleEntry* entry = schedule_entry_at(ms);
    if (!entry)
        return {"no scene"};
    std::string times = format("scene time %d ms", scene_time(entry->incoming, ms));
    if (is_crossfade(*entry))
        times += format(", crossfade %d ms in", crossfade_elapsed(*entry, ms));
    return {schedule_label(ms), times};
}

// Fades, glitch lines and shake: what is at work at ms, or nothing.
std::vector<std::string> effect_lines(uint32_t ms)
{
    std::vector<std::string> lines;
    // Every fade whose window holds ms adds its own line, so overlapping fades give several lines.
    for (const FadeEntry& fade : fade_schedule)
        if (in_window(fade.first, fade.last, ms))
            lines.push_back(format("fade to black, opacity %d/255", blackout_alpha(fade_elapsed(fade, ms), fade.duration)));
    if (const auto elapsed = glitch_burst_elapsed(ms))
        lines.push_back(format("glitch lines, %d ms into the burst", *elapsed));
    // A factor of exactly 1 adds no line.
    if (const float shake = shake_factor_at(ms); shake != 1.0f)
        lines.push_back(format("shake factor %.3f", double(shake)));
    return lines;
}

// Every state the overlay's flat, untextured quads depend on, set for them.
void set_overlay_state(int window_w, int window_h)
{
    // The loop counts down so that unit 0 is left active for the calls that follow.
    for (int unit = texture_units - 1; unit >= 0; --unit) {
        active_texture_arb(GL_TEXTURE0_ARB + unsigned(unit));
        glDisable(GL_TEXTURE_2D);
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    // Both matrices are pushed here, and restore_matrices pops them; every call must be paired
    // with it.
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, window_w, window_h, 0, -1, 1); // y from the top, in window pixels
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void restore_matrices()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace

void RateMeter::drew(uint32_t tick, double ms)
{
    // Only appends; old ticks are dropped in at().
    ticks.push_back(tick);
    frame_ms = ms;
}

FrameRate RateMeter::at(uint32_t tick)
{
    // The unsigned difference keeps ages right when the tick counter wraps. At tick 1200 with
    // ticks 100, 600 and 1200, the 100 is 1100 ms old and is dropped, so fps is 2.
    while (!ticks.empty() && uint32_t(tick - ticks.front()) > 1000)
        ticks.pop_front();
    return {frame_ms, double(ticks.size())};
}

ViewScreen view_screen(const ViewClock& clock, bool overlay, const FrameRate& rate, int window_w, int window_h)
{
    // A hidden overlay gives no lines, so toggling it changes the screen. render_scale is set to 1
    // here.
    return {clock.show_ms, clock.paused, overlay ? overlay_lines(clock, rate) : std::vector<std::string>{}, window_w,
            window_h, 1, clock.loop, clock.loop_a};
}

std::vector<std::string> key_lines()
{
    std::vector<std::string> lines = {"keys (? to hide)"};
    // The tab splits each line into draw_overlay's two columns.
    for (const KeyBinding& b : key_bindings())
        lines.push_back(format("%s \t%s", b.keys, b.what));
    lines.push_back(format("%s \t%s", "click, drag", "on the bar: seek (on a mark: the scene's start)"));
    return lines;
}

std::vector<std::string> overlay_lines(const ViewClock& clock, const FrameRate& rate)
{
    std::vector<std::string> lines = {"show " + clock_state(clock, ", ")};
    // Schedule lines come first, then effect lines.
    for (auto&& more : {schedule_lines(clock.show_ms), effect_lines(clock.show_ms)})
        lines.insert(lines.end(), more.begin(), more.end());
    lines.push_back(format("frame %.1f ms, %.1f fps", rate.frame_ms, rate.fps));
    return lines;
}

std::string view_title(const ViewClock& clock, const ViewSound& sound)
{
    return "halvekin-view | " + clock_state(clock, " | ") + sound_state(sound, " | ") + " | " +
           schedule_label(clock.show_ms);
}

namespace {

// The font is proportional: a tab starts a second column, at the same place in
// every line (the widest first column and a gap), so that a table lines up.
constexpr int column_gap = 8;

// The text as the font's functions take it: writable, zero-terminated.
std::vector<char> font_text(const std::string& text)
{
    // stb_easy_font takes a non-const char pointer, hence a writable copy.
    std::vector<char> z(text.begin(), text.end());
    z.push_back(0);
    return z;
}

int text_width(const std::string& text)
{
    return stb_easy_font_width(font_text(text).data());
}

int second_column_at(const std::vector<std::string>& lines)
{
    int at = 0;
    for (const std::string& line : lines)
        if (const size_t tab = line.find('\t'); tab != std::string::npos)
            at = std::max(at, text_width(line.substr(0, tab)) + column_gap);
    return at;
}

} // namespace

void draw_overlay(const std::vector<std::string>& lines, int window_w, int window_h)
{
    // The buffer is allocated once and reused. At 64 bytes a quad it holds 4096 quads, and
    // printing stops when the remaining space is full.
    static std::vector<char> vertices(size_t(1) << 18); // 16 bytes a vertex, 4 a quad
    int quads = 0, width = 0;
    const int column = second_column_at(lines);
    const auto print = [&](const std::string& text, int x, int y) {
        std::vector<char> z = font_text(text);
        // width tracks the rightmost text end, in font pixels, for the background box.
        width = std::max(width, x + stb_easy_font_width(z.data()));
        // The offset appends this text's quads after those already printed, and the space passed
        // is what remains.
        quads += stb_easy_font_print(float(x), float(y), z.data(), nullptr, vertices.data() + quads * 64,
                                     int(vertices.size()) - quads * 64);
    };
    for (size_t k = 0; k < lines.size(); ++k) {
        const int y = int(k) * line_height;
        const size_t tab = lines[k].find('\t');
        // With no tab, substr(0, npos) is the whole line.
        print(lines[k].substr(0, tab), 0, y);
        if (tab != std::string::npos)
            print(lines[k].substr(tab + 1), column, y);
    }
    // Window pixels per font pixel: 2 where every line fits so, else 1.
    const bool fits_twice = 2 * (width + 3) + 2 * margin <= window_w &&
                            2 * int(lines.size()) * line_height + 2 * margin <= window_h;
    const float scale = fits_twice ? 2.0f : 1.0f;
    // Everything set below is undone by the pops at the end, in reverse order.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    set_overlay_state(window_w, window_h);
    // The margin is applied in window pixels before scaling, so it does not grow with the text.
    glTranslatef(float(margin), float(margin), 0);
    glScalef(scale, scale, 1);
    glColor4ub(0, 0, 0, 160);
    // The box reaches 3 font pixels beyond the text on the left and top and 3 past the widest
    // line.
    glRectf(-3, -3, float(width + 3), float(int(lines.size()) * line_height));
    glColor4ub(255, 255, 255, 255);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    // stb_easy_font writes 16-byte vertices (x, y, z, colour); a stride of 16 with two components
    // reads only x and y, and the colour comes from glColor4ub.
    glVertexPointer(2, GL_FLOAT, 16, vertices.data());
    glDrawArrays(GL_QUADS, 0, quads * 4);
    restore_matrices();
    glPopClientAttrib();
    glPopAttrib();
}

std::string render_scale_line()
{
    // At render scale 2 this reads show_width × 2 and show_height × 2.
    return format("render scale %d: %d x %d", render_scale, show_width * render_scale, show_height * render_scale);
}

namespace {

struct Colour {
    uint8_t r, g, b, a;
};
constexpr Colour track_colour{70, 70, 70, 200};
constexpr Colour played_colour{225, 225, 225, 230};
constexpr Colour loop_colour{255, 170, 0, 200};
constexpr Colour mark_colour{255, 255, 255, 255};
constexpr Colour head_colour{255, 60, 60, 255};
constexpr int mark_rise = 4; // window pixels a scene mark stands above and below the bar

void fill(Colour c, int x, int y, int w, int h)
{
    glColor4ub(c.r, c.g, c.b, c.a);
    glRectf(float(x), float(y), float(x + w), float(y + h));
}

} // namespace

void draw_progress_bar(const ViewScreen& screen)
{
    const int w = screen.window_w, h = screen.window_h;
    const PixelRect bar = progress_bar(w, h);
    // A bar of width 0 draws nothing and leaves the OpenGL state untouched.
    if (bar.w == 0)
        return;
    const auto x_of = [&](uint32_t ms) { return progress_bar_x(ms, w, h); };
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    set_overlay_state(w, h);
    fill(track_colour, bar.x, bar.y, bar.w, bar.h);
    // The played part is inset 3 pixels top and bottom and runs from the bar's start to the play
    // head.
    fill(played_colour, bar.x, bar.y + 3, x_of(screen.frame_ms) - bar.x, bar.h - 6);
    if (screen.loop)
        fill(loop_colour, x_of(screen.loop->first), bar.y, x_of(screen.loop->last) - x_of(screen.loop->first) + 1, 3);
    if (screen.loop_a)
        fill(loop_colour, x_of(*screen.loop_a), bar.y - mark_rise, 2, bar.h + 2 * mark_rise);
    for (uint32_t start : scene_starts())
        fill(mark_colour, x_of(start), bar.y - mark_rise, 1, mark_rise + 3);
    // Drawn last so it sits on top: 3 pixels wide, centred on the frame's x and reaching past the
    // bar on both sides.
    fill(head_colour, x_of(screen.frame_ms) - 1, bar.y - mark_rise, 3, bar.h + 2 * mark_rise);
    restore_matrices();
    glPopClientAttrib();
    glPopAttrib();
}
