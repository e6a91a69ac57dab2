// The viewport: projection and view frustum, and spheres tested against it.
//
// Viewport: the projection and the view frustum from the screen size, a far distance and a field of view,
// its planes in camera and world space, and spheres tested against it.
#pragma once

#include "vornt/base/xmath.h"

#include <cstdint>

#define VIEWPORT_LEFT 0 // plane indexes; bits 0..3 of frustum masks name the four side planes
#define VIEWPORT_RIGHT 1
#define VIEWPORT_BOTTOM 2
#define VIEWPORT_TOP 3
#define VIEWPORT_NEAR 4
#define VIEWPORT_FAR 5
#define VIEWPORT_OUTSIDE 255 // a sphere wholly outside a side plane

extern int Viewport_hres, Viewport_vres; // screen size in pixels
extern float Viewport_hres_f, Viewport_vres_f;
extern int Viewport_half_hres, Viewport_half_vres; // hres >> 1, vres >> 1
extern float Viewport_half_hres_f, Viewport_half_vres_f;
extern int Viewport_fov; // horizontal field of view, 16-bit angle units
extern float Viewport_oneOverZfar;
extern float Viewport_zclip;            // zfar / 65535: the nearest depth the w-buffer holds
extern float Viewport_oozclip[2];       // 1 / zclip, 1 / zfar
extern float Viewport_zscreen;          // focal length in pixels
extern float Viewport_slope[3];         // horizontal, vertical and diagonal half-screen / zscreen
extern int Viewport_fovy;               // vertical field of view, 16-bit angle units
extern float Viewport_radius[3];        // vres/2, hres/2, half-diagonal
extern float Viewport_radius2[3];       // their squares
extern float Viewport_frustum_limit[6]; // x, x, y, y limits of the projection's centre offset; zclip, zfar
extern float Viewport_screen_limit[6];  // 0, hres - 1, 0, vres - 1, zclip, zfar
extern float Viewport_f3DfxDepthConst1; // oow = const1 / z
extern float Viewport_f3DfxDepthConst3; // screen x = oow const3 x - (1 - hres/2)
extern Vec3_t Viewport_rect_norm[6];    // inward plane normals in camera space, VIEWPORT_* order
extern Vec3_t Viewport_square_norm[6];  // the same with the horizontal half-angle for bottom and top
extern Vec3_t Viewport_aRectNorm_WS[6]; // Viewport_rect_norm rotated into world space

// Computes the projection and the frustum for the open screen (512 x 400 until a screen is open); from then
// on every camera the transform stack takes moves the frustum into world space.
void viewport_InitToFullScreen(float zfar, int fov);
// Rotates the six camera-space frustum planes by the transform stack's camera into world space.
void viewport_TransformFrustumToWorldspace(void);
// The side planes (bits 0..3) a world-space sphere crosses: 0 inside, VIEWPORT_OUTSIDE wholly outside one.
uint8_t viewport_TestSphereVsFrustum(const Vec3_t* centre, float radius);
