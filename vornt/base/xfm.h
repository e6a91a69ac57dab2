// Transform records, the transform stack and 4x4 affine matrices.
//
// Transform records carrying both directions (xfm), the 32-slot transform stack whose top is the current
// model-to-camera transform, and 4x4 affine matrices from animation data (mtx4).
#pragma once

#include "vornt/base/xmath.h"

// Type codes: what is non-trivial in a transform record.
#define XFM_TYPE_GENERAL 0 // rotation/scale and translation
#define XFM_TYPE_XLAT 1    // translation only (3x3 parts identity)
#define XFM_TYPE_NOXLAT 2  // 3x3 parts only (translations zero)
#define XFM_TYPE_SCALE 3   // uniform scale only (diagonals s and 1/s)

#define XFM_STACK_SIZE 32

// One transform record (108 bytes). Rows 0..2 of each part are the local axes in the other frame (scale
// included), row 3 the translation: a point p maps to p.x row0 + p.y row1 + p.z row2 + row3.
typedef struct Xfm_s
{
    float fwd[4][3]; // model to parent
    float inv[4][3]; // parent to model
    float fScale;    // uniform scale of the forward part
    float fInvScale; // its reciprocal
    uint32_t type;   // XFM_TYPE_*
} Xfm_t;
static_assert(sizeof(Xfm_t) == 108, "transform record is 27 words");

// Camera look record: the view transform followed by the eye, the target, the up vector and a flag word.
typedef struct XfmCamera_s
{
    Xfm_t Xfm;
    Vec3_t Eye;
    Vec3_t Target;
    Vec3_t Up;
    uint32_t nFlags;
} XfmCamera_t;

// 4x4 affine matrix, row-major with row vectors: rows 0..2 the axes, row 3 the translation, column 3
// (0,0,0,1).
typedef struct Mtx4_s
{
    float m[4][4];
} Mtx4_t;

typedef Xfm_t* (*XfmMultFcn_t)(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b);

// Products by type pair, slot a.type * 4 + b.type; slot 0 is the general product.
extern const XfmMultFcn_t xfm_MultTable[16];

extern Xfm_t Xfm_aStack[XFM_STACK_SIZE]; // slot 0 holds the camera (world to camera)
extern Xfm_t* Xfm_pStackTop;             // the current model-to-camera transform; NULL before a camera
extern int Xfm_nStackElements;           // depth, 1 after xfm_InitStack
extern uint32_t Xfm_nStackKey;           // changes on every push, pop and stack initialisation
extern uint32_t Xfm_nCameraKey;          // changes on every stack initialisation
extern XfmCamera_t* Xfm_pStackCam;       // the camera the stack was initialised from

// What the transforms call in the 3D engine above them; the viewport fills it when it is set up, and a null
// member does nothing.
typedef struct
{
    // A camera was put on the stack: the viewport's frustum follows it into world space.
    void (*pfnCameraSet)(void);
} XfmHooks_t;

extern XfmHooks_t Xfm_Hooks;

// Resets the stack; returns 1.
int xfm_ModuleInit(void);
// Keys to 1, no camera, empty stack.
void xfm_Reset(void);

// dst = src, both directions and the type; returns dst.
Xfm_t* xfm_Copy(Xfm_t* dst, const Xfm_t* src);
// Both parts identity with zero translation; type translation-only.
Xfm_t* xfm_Identity(Xfm_t* x);
// Sets only the 3x3 parts of both directions to identity.
Xfm_t* xfm_Identity3x3(Xfm_t* x);
// dst = the opposite direction of src (parts and scales swapped, type kept); dst may be src.
Xfm_t* xfm_CalcInverse(Xfm_t* dst, const Xfm_t* src);
// Translation by v.
Xfm_t* xfm_BuildXlatFromVec(Xfm_t* x, const Vec3_t* v);
// Identity with the Y axis negated.
Xfm_t* xfm_BuildFlipY(Xfm_t* x);
// Uniform scale s; for |s| < 1e-20 the inverse is +-1e20.
Xfm_t* xfm_BuildScale1(Xfm_t* x, float s);
// Rotation about X.
Xfm_t* xfm_BuildRotX(Xfm_t* x, int angle);
// Rotation about Y.
Xfm_t* xfm_BuildRotY(Xfm_t* x, int angle);
// Rotation about Y, then translation to (px, py, pz).
Xfm_t* xfm_BuildRotY_XlatFromPoint(Xfm_t* x, int angle, float px, float py, float pz);
// The combined yaw, pitch, roll rotation.
Xfm_t* xfm_BuildRotYXZ(Xfm_t* x, int yAngle, int xAngle, int zAngle);
// The combined rotation, then translation by v.
Xfm_t* xfm_BuildRotYXZ_XlatFromVec(Xfm_t* x, int yAngle, int xAngle, int zAngle, const Vec3_t* v);
// View transform (world to view) from eye toward target with the given up direction.
Xfm_t* xfm_BuildLookat(Xfm_t* x, const Vec3_t* eye, const Vec3_t* target, const Vec3_t* up);
// From a 4x4 matrix whose 3x3 part is a pure rotation.
Xfm_t* xfm_BuildFrom4x4(Xfm_t* x, const Mtx4_t* m);
// A turn about Y pointing the model's Z axis at the viewer of the current stack top.
Xfm_t* xfm_PosterAboutY(Xfm_t* x);
// Stores eye and target behind the camera's transform, up = (0, 1, 0), flags cleared; returns cam.
XfmCamera_t* xfm_InitCameraLook(XfmCamera_t* cam, float ex, float ey, float ez, float tx, float ty, float tz);

// dst = b then a (a point goes through b first); dst must differ from a and b.
Xfm_t* xfm_Mult(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b);

// Starts the frame's stack from the camera (depth 1) and brings the view frustum into world space.
void xfm_InitStack(XfmCamera_t* cam);
// Pushes x applied first, then the current top; returns the new top.
Xfm_t* xfm_Push(const Xfm_t* x);
// Pushes a copy of x itself.
void xfm_PushNoMult(const Xfm_t* x);
// Pushes the inverse of x applied first, then the current top.
void xfm_PushInverse(const Xfm_t* x);
// Drops the top record.
void xfm_Pop(void);
// Drops n records; returns the new top.
Xfm_t* xfm_PopN(int n);

// m = identity.
Mtx4_t* mtx4_Identity(Mtx4_t* m);
// Transposes src's 3x3 part into dst; dst's row 3 and column 3 untouched; dst may be src.
Mtx4_t* mtx4_CopyTranspose(Mtx4_t* dst, const Mtx4_t* src);
// out 3x3 = B3 * A3, out row 3 = A.t * B3 + B.t (A's translation through B), column 3 = (0, 0, 0, 1).
Mtx4_t* mtx4_MultAffine(Mtx4_t* out, const Mtx4_t* a, const Mtx4_t* b);
// out = p.x row0 + p.y row1 + p.z row2 + row3.
Vec3_t* mtx4_CalcPointTimesMatrix(Vec3_t* out, const Mtx4_t* m, const Vec3_t* p);
// out = v.x row0 + v.y row1 + v.z row2.
Vec3_t* mtx4_CalcVecTimesMatrix(Vec3_t* out, const Mtx4_t* m, const Vec3_t* v);
// p = p * m in place, with translation.
Vec3_t* mtx4_PointTimesMatrix(Vec3_t* p, const Mtx4_t* m);
// v = v * m in place, without translation.
Vec3_t* mtx4_VecTimesMatrix(Vec3_t* v, const Mtx4_t* m);
// Turns m about its own X axis (premultiplies the rotation); row 3 and column 3 untouched.
Mtx4_t* mtx4_AppendRotationX(Mtx4_t* m, int angle);
// Turns m about its own Y axis.
Mtx4_t* mtx4_AppendRotationY(Mtx4_t* m, int angle);
// Turns m about its own Z axis.
Mtx4_t* mtx4_AppendRotationZ(Mtx4_t* m, int angle);
