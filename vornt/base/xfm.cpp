// Transform record builders and the 32-slot transform stack with its stack and camera keys.
#include "vornt/base/xfm.h"

#include "vornt/base/vecmath.h"

#include <cassert>

// Builds transform records that carry a forward and an inverse mapping side by side, and stacks
// them on top of a camera. Each builder fills both directions and sets a type code, which xfm_Mult
// uses to pick a product that leaves out trivial terms, so contents and type must agree. The stack
// lives in globals: xfm_InitStack must put a camera in slot 0 before anything is pushed, popped or
// turned toward the viewer. Pushes, pops and camera changes advance the stack key, so a holder of
// an old key can tell that the stack has changed.
#define XFM_SCALE_FLOOR 1e-20f
#define XFM_SCALE_CEILING 1e20f

Xfm_t Xfm_aStack[XFM_STACK_SIZE];
Xfm_t* Xfm_pStackTop;
int Xfm_nStackElements;
uint32_t Xfm_nStackKey;
uint32_t Xfm_nCameraKey;
XfmCamera_t* Xfm_pStackCam;
XfmHooks_t Xfm_Hooks;

// Typed as a translation, so a builder that adds only an offset can keep the type; one that
// changes the 3x3 parts must replace it.
static const Xfm_t _XfmIdentity = {
    {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
    {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
    1.0f,
    1.0f,
    XFM_TYPE_XLAT,
};

// A pure rotation: forward rows = rot, inverse = its transpose, no translation.
static Xfm_t* _SetRotation(Xfm_t* x, const Mtx3_t* rot)
{
    *x = _XfmIdentity;
    for (int r = 0; r < 3; r++)
    {
        for (int c = 0; c < 3; c++)
        {
            x->fwd[r][c] = rot->m[r][c];
            x->inv[r][c] = rot->m[c][r];
        }
    }
    // Left as XFM_TYPE_XLAT, the products would treat the 3x3 parts as identity and drop the
    // rotation.
    x->type = XFM_TYPE_NOXLAT;
    return x;
}

int xfm_ModuleInit(void)
{
    xfm_Reset();
    return 1;
}

void xfm_Reset(void)
{
    Xfm_nCameraKey = 1;
    Xfm_nStackKey = 1;
    Xfm_pStackCam = nullptr;
    // The top stays null until xfm_InitStack; xfm_Push and xfm_PosterAboutY read through it.
    Xfm_pStackTop = nullptr;
    Xfm_nStackElements = 0;
}

Xfm_t* xfm_Copy(Xfm_t* dst, const Xfm_t* src)
{
    *dst = *src;
    return dst;
}

Xfm_t* xfm_Identity(Xfm_t* x)
{
    *x = _XfmIdentity;
    return x;
}

Xfm_t* xfm_Identity3x3(Xfm_t* x)
{
    for (int r = 0; r < 3; r++)
    {
        for (int c = 0; c < 3; c++)
        {
            x->fwd[r][c] = _XfmIdentity.fwd[r][c];
            x->inv[r][c] = _XfmIdentity.inv[r][c];
        }
    }
    return x;
}

Xfm_t* xfm_CalcInverse(Xfm_t* dst, const Xfm_t* src)
{
    // The copy lets dst be src; swapping in place would overwrite values still to be read.
    const Xfm_t in = *src;
    for (int r = 0; r < 4; r++)
    {
        for (int c = 0; c < 3; c++)
        {
            dst->fwd[r][c] = in.inv[r][c];
            dst->inv[r][c] = in.fwd[r][c];
        }
    }
    dst->fScale = in.fInvScale;
    dst->fInvScale = in.fScale;
    // The inverse of each kind of transform is of the same kind, so the type carries over.
    dst->type = in.type;
    return dst;
}

Xfm_t* xfm_BuildXlatFromVec(Xfm_t* x, const Vec3_t* v)
{
    *x = _XfmIdentity;
    for (int c = 0; c < 3; c++)
    {
        x->fwd[3][c] = v->p[c];
        x->inv[3][c] = -v->p[c];
    }
    return x;
}

Xfm_t* xfm_BuildFlipY(Xfm_t* x)
{
    *x = _XfmIdentity;
    x->fwd[1][1] = -1.0f;
    x->inv[1][1] = -1.0f;
    x->type = XFM_TYPE_NOXLAT;
    return x;
}

Xfm_t* xfm_BuildScale1(Xfm_t* x, float s)
{
    float r;
    // Avoids dividing by zero or by a tiny scale: s = 0 gives r = 1e20, while s = 4 gives 0.25.
    // The limit joins the normal branch, since 1 / 1e-20 is 1e20.
    if (s > -XFM_SCALE_FLOOR && s < XFM_SCALE_FLOOR)
        r = s >= 0.0f ? XFM_SCALE_CEILING : -XFM_SCALE_CEILING;
    else
        r = 1.0f / s;
    *x = _XfmIdentity;
    for (int i = 0; i < 3; i++)
    {
        x->fwd[i][i] = s;
        x->inv[i][i] = r;
    }
    x->fScale = s;
    x->fInvScale = r;
    x->type = XFM_TYPE_SCALE;
    return x;
}

Xfm_t* xfm_BuildRotX(Xfm_t* x, int angle)
{
    Mtx3_t m;
    return _SetRotation(x, mtx3_SO_BuildRotX(&m, angle));
}

Xfm_t* xfm_BuildRotY(Xfm_t* x, int angle)
{
    Mtx3_t m;
    return _SetRotation(x, mtx3_SO_BuildRotY(&m, angle));
}

Xfm_t* xfm_BuildRotY_XlatFromPoint(Xfm_t* x, int angle, float px, float py, float pz)
{
    xfm_BuildRotY(x, angle);
    float c = x->fwd[0][0];
    float s = x->fwd[2][0];
    x->fwd[3][0] = px;
    x->fwd[3][1] = py;
    x->fwd[3][2] = pz;
    // The inverse translation is the negated point taken through the inverse rotation; with no
    // turn (c = 1, s = 0) it is (-px, -py, -pz).
    x->inv[3][0] = s * pz - c * px;
    x->inv[3][1] = -py;
    x->inv[3][2] = -s * px - c * pz;
    x->type = XFM_TYPE_GENERAL;
    return x;
}

Xfm_t* xfm_BuildRotYXZ(Xfm_t* x, int yAngle, int xAngle, int zAngle)
{
    Mtx3_t m;
    return _SetRotation(x, mtx3_SO_BuildRotYXZ(&m, yAngle, xAngle, zAngle));
}

Xfm_t* xfm_BuildRotYXZ_XlatFromVec(Xfm_t* x, int yAngle, int xAngle, int zAngle, const Vec3_t* v)
{
    Orient_t o;
    o.Pos = *v;
    mtx3_SO_BuildRotYXZ(&o.Rot, yAngle, xAngle, zAngle);
    return orient_BuildXfm(x, &o);
}

Xfm_t* xfm_BuildLookat(Xfm_t* x, const Vec3_t* eye, const Vec3_t* target, const Vec3_t* up)
{
    Vec3_t axis[3]; // the view's x, y and z axes in world space
    Vec3_t d;
    // Each axis needs the one before it: z runs from eye to target, x is square to up and z, and y
    // completes the set. Eye and target must differ, and up must not be parallel to the view
    // direction, or the axes are undefined.
    vec3_CalcUnit(&axis[2], vec3_CalcSub(&d, target, eye));
    vec3_CalcUnitCross(&axis[0], up, &axis[2]);
    vec3_CalcUnitCross(&axis[1], &axis[2], &axis[0]);

    // World to view: the axes go into the columns; view to world: into the rows, translation the eye.
    for (int i = 0; i < 3; i++)
    {
        for (int j = 0; j < 3; j++)
        {
            x->fwd[i][j] = axis[j].p[i];
            x->inv[j][i] = axis[j].p[i];
        }
        const Vec3_t* a = &axis[i];
        // Chosen so that the eye maps to the origin: eye (0, 0, -5) looking along +z gives a z
        // translation of 5, and -5 + 5 = 0.
        x->fwd[3][i] = -(eye->p[0] * a->p[0] + eye->p[1] * a->p[1] + eye->p[2] * a->p[2]);
        x->inv[3][i] = eye->p[i];
    }
    x->fScale = 1.0f;
    x->fInvScale = 1.0f;
    x->type = XFM_TYPE_GENERAL;
    return x;
}

Xfm_t* xfm_BuildFrom4x4(Xfm_t* x, const Mtx4_t* m)
{
    Orient_t o;
    for (int r = 0; r < 3; r++)
    {
        for (int c = 0; c < 3; c++)
            o.Rot.m[r][c] = m->m[r][c];
        // r serves here as the component index of the translation row; column 3 of m is ignored.
        o.Pos.p[r] = m->m[3][r];
    }
    return orient_BuildXfm(x, &o);
}

Xfm_t* xfm_PosterAboutY(Xfm_t* x)
{
    xfm_Identity(x);
    // The inverse translation of the top is the camera's origin in model space, that is, where the
    // viewer stands as the model sees it.
    float vx = Xfm_pStackTop->inv[3][0];
    float vz = Xfm_pStackTop->inv[3][2];
    float d = vx * vx + vz * vz;
    // A viewer exactly on the model's Y axis gives no direction to turn to, so x stays the
    // identity.
    if (d != 0.0f)
    {
        float len = xmath_sqrt(d);
        float c = vz / len;
        // Row 2, the model's Z axis, becomes (s, 0, c): a viewer at vx = 3, vz = 4 has len 5 and
        // gives (0.6, 0, 0.8).
        float s = vx / len;
        x->fwd[0][0] = c;
        x->fwd[0][2] = -s;
        x->fwd[2][0] = s;
        x->fwd[2][2] = c;
        x->inv[0][0] = c;
        x->inv[0][2] = s;
        x->inv[2][0] = -s;
        x->inv[2][2] = c;
        x->type = XFM_TYPE_NOXLAT;
    }
    return x;
}

XfmCamera_t* xfm_InitCameraLook(XfmCamera_t* cam, float ex, float ey, float ez, float tx, float ty, float tz)
{
    vec3_Set(&cam->Eye, ex, ey, ez);
    vec3_Set(&cam->Target, tx, ty, tz);
    vec3_Set(&cam->Up, 0.0f, 1.0f, 0.0f);
    cam->nFlags = 0;
    return cam;
}

Xfm_t* xfm_Mult(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b)
{
    // The products write dst while still reading a and b, so sharing a record would corrupt the
    // result.
    assert(dst != a && dst != b);
    // A scale (3) times a translation (1) picks slot 13, _Mult31.
    return xfm_MultTable[a->type * 4 + b->type](dst, a, b);
}

void xfm_InitStack(XfmCamera_t* cam)
{
    // The camera's transform is copied, so later changes to cam reach the stack only through
    // another call.
    Xfm_aStack[0] = cam->Xfm;
    Xfm_pStackCam = cam;
    Xfm_nCameraKey++;
    Xfm_nStackKey++;
    Xfm_nStackElements = 1;
    Xfm_pStackTop = &Xfm_aStack[0];
    // Called last, so the hook already sees the new top, camera and keys.
    if (Xfm_Hooks.pfnCameraSet)
        Xfm_Hooks.pfnCameraSet();
}

// Opens the next slot above the top; callers keep the depth within the stack.
static Xfm_t* _NextSlot(void)
{
    assert(Xfm_nStackElements >= 1 && Xfm_nStackElements < XFM_STACK_SIZE);
    Xfm_nStackElements++;
    Xfm_nStackKey++;
    // The top itself does not move yet, because xfm_Push still needs the old one as an operand;
    // callers must set Xfm_pStackTop once the slot is filled.
    return Xfm_pStackTop + 1;
}

Xfm_t* xfm_Push(const Xfm_t* x)
{
    Xfm_t* next = _NextSlot();
    xfm_Mult(next, Xfm_pStackTop, x);
    Xfm_pStackTop = next;
    return next;
}

void xfm_PushNoMult(const Xfm_t* x)
{
    Xfm_t* next = _NextSlot();
    *next = *x;
    Xfm_pStackTop = next;
}

void xfm_PushInverse(const Xfm_t* x)
{
    Xfm_t inverse;
    Xfm_nStackKey++;
    xfm_Push(xfm_CalcInverse(&inverse, x));
}

void xfm_Pop(void)
{
    xfm_PopN(1);
}

Xfm_t* xfm_PopN(int n)
{
    // n stays below the depth, so the camera in slot 0 is never popped.
    assert(n >= 0 && n < Xfm_nStackElements);
    // The key moves on, not back, so popping and pushing again at the same depth gives a different
    // key.
    Xfm_nStackKey++;
    Xfm_pStackTop -= n;
    Xfm_nStackElements -= n;
    return Xfm_pStackTop;
}
