// The show's scene functions. Each draws one fixed composition, animated by its
// scene time t: show_ms minus the scene's offset in the schedule, in milliseconds.
#pragma once

void scene_caustic_sea(int t); // a sky picture behind a low sea whose surface is a rippling height field lit by the animated caustics, with three captions
void scene_twisting_cloud_tunnel(int t); // a tunnel of additive cloud sheets rushing at the viewer, twisting as it goes
void scene_sculpture_on_rings(int t, int mode); // a sculpture (mesh 18) turning above additive cloud and ring discs over a rippling backdrop; mode 1 tilts the group one way, any other mode the other
void scene_liquid_sprites(int t); // the liquid sculpture (mesh 12) under caustics, 399 glowing sprites rising round it
void scene_cloud_tunnel_ripple(int t); // a tunnel of additive cloud sheets seen through a full-screen rippling copy of itself
void scene_caustic_layers(int t); // five stacked pairs of animated caustic floors and ceilings under a swaying camera, in fog
void scene_cloud_spin(int t); // eighteen additive cloud sheets fanned around a diagonal axis, turning
void scene_screen_object(int t); // the picture "D_SCREEN.BMP" as a backdrop with mesh 7 turning in front of it
void scene_sea_tunnel(int t); // a six-lobed tunnel seen through a very wide lens, its wall carrying the sea picture
void scene_spark_spin(int t); // eighteen additive sheets of sparks fanned around a diagonal axis, turning
void scene_sea_starfield(int t); // a sea backdrop tinted by the caustics, stars falling towards the viewer, mesh 0 turning in a ring of glows
void scene_circle_stars(int t); // the ring (mesh 9) on a mineral floor, 399 stars rising round it, eight pulsing glows
void scene_asteroid_field(int t); // 200 glowing asteroids (mesh 15) and 400 sparks flying at the viewer through a wide lens
void scene_monitor_tower(int t); // a tower of eight monitors (mesh 8) spelling letters, in a fur tube the camera circles
void scene_rippling_sea(int t); // the sea picture with caustics rippling on a grid, a rippling pyrite sheet added behind
void scene_heart_swarm(int t); // 2 000 spinning hearts (mesh 6) drifting at the viewer over pyrite, lines of text in turn
void scene_leaf_tube(int t); // inside a tube of leaves, the vertical object (mesh 2) and its mirror image, falling stars
void scene_rippled_tunnel_asteroids(int t); // a fur and caustic tunnel copied onto a swaying grid, glowing asteroids in front
void scene_fog_tunnel_twist(int t); // a fogged, tinted tube round the matches (mesh 1), tumbling and twisted
void scene_gold_over_pyrite(int t); // the gold nugget (mesh 13) before a waving pyrite wall, a stream of sprites flowing past
void scene_flower_tufts(int t); // the flower (mesh 3) spinning before a pink wall, six-bladed tufts rising round it
void scene_azurite_clouds(int t); // an azurite wall, mesh 4 with a scrolling detail and mesh 5 added over it, drifting clouds
void scene_text_ring(int t); // the junk heap (mesh 19), a column of asteroids, rising stars, a ring of text turning round it
void scene_pods_text_ring(int t); // the pods (meshes 16 and 17) over a glowing disc, rising sprites and asteroids, a ring of text
void scene_amethyst_wave_scroller(int t); // a rippling amethyst sheet, the crown (mesh 20), a column of text scrolling up

// The scene's function name without its "scene_", as tools label it; null for a
// function that is not a scene.
const char* scene_name(void (*scene)(int t));
const char* scene_name(void (*scene)(int t, int mode));

// A point turned by angle (radians) about y, then z, then x: the twist of the fog
// tunnel's matches.
struct Point3 {
    float x, y, z;
};
Point3 rotate_point_yzx(float x, float y, float z, float angle);
