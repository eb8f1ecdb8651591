// The name of every scene function, as tools label what the show draws.
#include "scenes/scenes.h"

#include <iterator>

namespace {

// Pairs a one-int scene function with its label; lookups compare the function pointer only.
struct SceneName {
    void (*scene)(int);
    const char* name;
};

// scene_name searches this table front to back and returns the first match, so the order does not
// matter, and a function listed twice would only ever return its first name.
constexpr SceneName scene_names[] = {
    {scene_caustic_sea, "caustic_sea"},
    {scene_twisting_cloud_tunnel, "twisting_cloud_tunnel"},
    {scene_liquid_sprites, "liquid_sprites"},
    {scene_cloud_tunnel_ripple, "cloud_tunnel_ripple"},
    {scene_caustic_layers, "caustic_layers"},
    {scene_cloud_spin, "cloud_spin"},
    {scene_screen_object, "screen_object"},
    {scene_sea_tunnel, "sea_tunnel"},
    {scene_spark_spin, "spark_spin"},
    {scene_sea_starfield, "sea_starfield"},
    {scene_circle_stars, "circle_stars"},
    {scene_asteroid_field, "asteroid_field"},
    {scene_monitor_tower, "monitor_tower"},
    {scene_rippling_sea, "rippling_sea"},
    {scene_heart_swarm, "heart_swarm"},
    {scene_leaf_tube, "leaf_tube"},
    {scene_rippled_tunnel_asteroids, "rippled_tunnel_asteroids"},
    {scene_fog_tunnel_twist, "fog_tunnel_twist"},
    {scene_gold_over_pyrite, "gold_over_pyrite"},
    {scene_flower_tufts, "flower_tufts"},
    {scene_azurite_clouds, "azurite_clouds"},
    {scene_text_ring, "text_ring"},
    {scene_pods_text_ring, "pods_text_ring"},
    {scene_amethyst_wave_scroller, "amethyst_wave_scroller"},
};
// Every scene declared in scenes.h but the one that takes a mode.
static_assert(std::size(scene_names) == 24);

} // namespace

// Returns nullptr for any pointer that is not in the table, a null pointer included.
const char* scene_name(void (*scene)(int))
{
    for (const SceneName& n : scene_names)
        if (n.scene == scene)
            return n.name;
    return nullptr;
}

const char* scene_name(void (*scene)(int, int))
{
    // The two-int overload has a single scene, so one comparison takes the place of a table.
    return scene == scene_sculpture_on_rings ? "sculpture_on_rings" : nullptr;
}
