// The show's scene functions. Each draws one fixed composition, animated by its
// scene time t: show_ms minus the scene's offset in the schedule, in milliseconds.
#pragma once

void scene_caustic_sea(int t); // a sky picture behind a low sea whose surface is a rippling height field lit by the animated caustics, with three captions
void scene_twisting_cloud_tunnel(int t); // a tunnel of additive cloud sheets rushing at the viewer, twisting as it goes
void scene_sculpture_on_rings(int t, int mode); // a sculpture (mesh 18) turning over glowing rings; the mode flips the tilt of the group
void scene_liquid_sprites(int t); // a liquid sculpture (mesh 12) with sprites rising past it
void scene_cloud_tunnel_ripple(int t); // a tunnel of additive cloud sheets seen through a full-screen rippling copy of itself
void scene_caustic_layers(int t); // five stacked pairs of animated caustic floors and ceilings under a swaying camera, in fog
void scene_cloud_spin(int t); // eighteen additive cloud sheets fanned around a diagonal axis, turning
void scene_screen_object(int t); // the picture "D_SCREEN.BMP" as a backdrop with mesh 7 turning in front of it
void scene_sea_tunnel(int t); // a six-lobed tunnel seen through a very wide lens, its wall carrying the sea picture
void scene_spark_spin(int t); // eighteen additive sheets of sparks fanned around a diagonal axis, turning, with an object
void scene_sea_starfield(int t); // a sea backdrop tinted by the caustics with star sprites and a turning object
void scene_circle_stars(int t); // star sprites around a turning ring (mesh 9)
void scene_asteroid_field(int t); // a field of tumbling asteroids (mesh 15)
void scene_monitor_tower(int t); // a tower of monitors (mesh 8) whose screens show animated letters
void scene_rippling_sea(int t); // a rippling sea
void scene_heart_swarm(int t); // a swarm of hearts (mesh 6)
void scene_leaf_tube(int t); // a tube of leaves around a turning object (mesh 2)
void scene_rippled_tunnel_asteroids(int t); // a rippled tunnel with asteroids flying through it
void scene_fog_tunnel_twist(int t); // a tunnel in fog with a twisting copy of mesh 1
void scene_gold_over_pyrite(int t); // a gold nugget (mesh 13) over pyrite
void scene_flower_tufts(int t); // a flower (mesh 3) with tufts rising around it
void scene_azurite_clouds(int t); // azurite clouds around a turning object
void scene_text_ring(int t); // a ring of text turning
void scene_pods_text_ring(int t); // pods (meshes 16 and 17) with a ring of text
void scene_amethyst_wave_scroller(int t); // an amethyst wave with a scroll text

// A point turned by angle (radians) about y, then z, then x: the twist of the fog
// tunnel's matches.
struct Point3 {
    float x, y, z;
};
Point3 rotate_point_yzx(float x, float y, float z, float angle);
