// Graphics utilities for depth state, clears, 2D drawing and tests, screen coverage and camera transforms.
//
// Graphics utilities: depth-buffer states and the depth bias, frame-buffer clears, 2D polygons, boxes and
// lines in screen space, point and circle tests against 2D polygons, screen coverage, and transforms
// between world, camera and screen.
#pragma once

#include "platform/glide/glide.h"
#include "vornt/base/xmath.h"

#include <cstdint>

// Depth-buffer states.
#define GUTIL_ZBUFFER_OFF 0        // no test, no writes
#define GUTIL_ZBUFFER_ON 1         // less or equal, writes
#define GUTIL_ZBUFFER_TEST_ONLY 2  // less or equal, no writes
#define GUTIL_ZBUFFER_WRITE_ONLY 3 // no test, writes
#define GUTIL_ZBUFFER_STATES 4

// Clip-mask bits of gutil_DrawClippedConvexPolygon_2D.
#define GUTIL_CLIP_LEFT 0x1   // x >= 0
#define GUTIL_CLIP_RIGHT 0x2  // x <= hres - 1
#define GUTIL_CLIP_BOTTOM 0x4 // y >= 0
#define GUTIL_CLIP_TOP 0x8    // y <= vres - 1
#define GUTIL_MAX_POLYGON 60  // vertices a 2D polygon may have

// Results of gutil_CheckValidGrVertex.
#define GUTIL_VERTEX_VALID 0
#define GUTIL_VERTEX_X_UNSNAPPED 1
#define GUTIL_VERTEX_Y_UNSNAPPED 2
#define GUTIL_VERTEX_OOW_LOW 5
#define GUTIL_VERTEX_OOW_HIGH 6
#define GUTIL_VERTEX_OFF_SCREEN 7

#define GUTIL_OOW_MIN 0.000015260652f // the smallest oow the board takes (its far depth)

// Screen area (pixels) that gutil_ScreenCoverage_DrawTriangleIfUnderLimit allows per frame.
extern float Gutil_fScreenCoverageLimit;

// Depth state 1, depth bias 0, the box vertices' oow 1.0; returns 1.
int gutil_ModuleInit(void);
// Clears the back buffer to the colour (0..255 each), depth to the far end.
void gutil_ClearFrameBuffer3(int red, int green, int blue);
// (a + b + c) / 3.
float gutil_RgbToIntensity(float a, float b, float c);
// Makes a depth state current with only the board calls that differ; the previous state. A state outside
// 0..3 is refused: nothing changes and the current state is returned.
int gutil_ZbufferSetState(int state);
// The current depth state.
int gutil_ZbufferGetState(void);
// Depth bias by level (the board's bias is -level): sets it, returns the previous level.
int gutil_SetDepthBiasLevel(int level);
// The current level: gutil_SetDepthBiasLevel(gutil_GetDepthBiasLevel()) changes nothing.
int gutil_GetDepthBiasLevel(void);
// Raises the level by delta; returns the new level.
int gutil_DeltaDepthBiasLevel(int delta);
// Clips the convex screen-space polygon against the screen edges in mask, gives every vertex the first
// one's oow (held to the board's range) and snaps x and y to 1/16 pixel, then draws it as a fan; s/w and t/w
// of unit tmu are interpolated unless tmu is -1. Polygons of more than GUTIL_MAX_POLYGON vertices are not
// drawn.
void gutil_DrawClippedConvexPolygon_2D(const GrVertex* vertices, int count, int mask, int tmu);
// 1 when the circle's centre lies at most radius outside every edge of the convex polygon, whose inside is
// on the right of each edge (clockwise with x right and y up).
int gutil_DoesCircleIntersectConvexPoly(float radius, const Vec2_t* centre, int count,
                                        const Vec2_t* vertices);
// 1 when (x, y) lies on the same side of every edge of the convex polygon.
int gutil_PointInConvexPoly_2D(int count, const Vec2_t* vertices, float x, float y);
// 1 when (x, z) lies inside the convex quadrilateral.
int gutil_PointInConvexQuad_2D(const Vec2_t* quad, float x, float z);
// 1 when (x, z) lies inside the triangle.
int gutil_PointInTri_2D(const Vec2_t* tri, float x, float z);
// A box (left x0, right x1, bottom y0, top y1) in screen pixels with the current render state; nothing when
// a corner is not a valid board vertex.
void gutil_DrawSolidBox(float x0, float x1, float y0, float y1);
// A line between the centres of two pixels.
void gutil_DrawSolidLine(float x0, float y0, float x1, float y1);
// GUTIL_VERTEX_VALID, or the first fault of the vertex.
int gutil_CheckValidGrVertex(const GrVertex* vertex);
// Screen area of a triangle.
float gutil_CalcGrTriangleArea(const GrVertex* a, const GrVertex* b, const GrVertex* c);
// Starts the screen coverage total again from 0.
void gutil_ScreenCoverage_ResetTotal(void);
// Draws the triangle when the frame's total stays within the limit (and counts it): 1 drawn, 0 refused.
int gutil_ScreenCoverage_DrawTriangleIfUnderLimit(const GrVertex* a, const GrVertex* b, const GrVertex* c);
// out = the world point in in camera space, by the stack's camera; returns out.
Vec3_t* gutil_TransformWorldPointToCamera(Vec3_t* out, const Vec3_t* in);
// out = the camera point in in world space, by the stack's camera; returns out.
Vec3_t* gutil_TransformCameraPointToWorld(Vec3_t* out, const Vec3_t* in);
// Screen x and y of a camera-space point (not snapped); z receives its oow.
Vec3_t* gutil_TransformCameraPointToScreen(Vec3_t* out, const Vec3_t* in);
// Cuts the camera-space segment (two points) to the four side planes: 0 when it lies wholly outside one.
int gutil_ClipLineInCameraSpace(Vec3_t segment[2]);
