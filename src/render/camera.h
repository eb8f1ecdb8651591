// The look-at camera that owns the modelview matrix, and the two projections.
#pragma once

// Eye point and three unit axes; the camera looks along -back.
struct Camera {
    float eye[3];
    float right[3];
    float up[3];
    float back[3];

    // Places the camera at the eye looking at the target, up roughly up; loads the matrix.
    void look_at(float eye_x, float eye_y, float eye_z, float target_x, float target_y, float target_z, float up_x,
                 float up_y, float up_z);
    // Turns, in degrees, then load the matrix. roll: right and up about back;
    // pitch: back and up about right (positive looks up); yaw: back and right
    // about up (positive looks right).
    void roll(float angle);
    void pitch(float angle);
    void yaw(float angle);
    // Replaces the top of the modelview stack with the camera's matrix.
    void load_view_matrix() const;
};

extern Camera main_camera;

void camera_look_at(float eye_x, float eye_y, float eye_z, float target_x, float target_y, float target_z,
                    float up_x, float up_y, float up_z);
// Perspective of 45 + extra degrees vertically, the client area's aspect ratio, near
// 0.1 and far 20; leaves the modelview stack selected and unchanged.
void set_perspective(float extra);
// The square -1 … 1 on both axes over the whole viewport; leaves the modelview
// stack selected and unchanged.
void set_ortho_2d();

// Viewport (0, 0, w, h) in frame pixels (w × render_scale framebuffer pixels wide)
// and a 45° perspective with near plane 1 and far plane 10; leaves the modelview
// matrix selected.
void resize_viewport(int width, int height);
// The square of size × size frame pixels whose lower-left corner is (x, y) frame
// pixels from the framebuffer's lower left, copied into the bound 2D texture, which
// becomes RGBA8 of size × render_scale texels a side.
void copy_frame_square(int x, int y, int size);
