// The joints' 3 x 4 matrix stack: products, turns about the axes and a bounded stack.
#include "gamecore/track/xfmlite.h"

#include "vornt/base/xmath.h"

#include <cstring>

// Composes transforms down a joint hierarchy on one file-wide stack. Each push multiplies the new
// matrix with the top, so the top maps local points straight through all the matrices below it,
// and a pop returns to the parent. Callers share the stack, so their pushes and pops must balance.
static Xfmlite_t Xfmlite_aStack[XFMLITE_STACK_DEPTH];
static int Xfmlite_nDepth;

void xfmlite_Reset(Xfmlite_t* m)
{
    memset(m, 0, sizeof *m);
    m->m[0][0] = m->m[1][1] = m->m[2][2] = 1.0f;
}

void xfmlite_MultMat(Xfmlite_t* dst, const Xfmlite_t* src, const Xfmlite_t* m)
{
    // Row 3 is a point, so it alone also takes src's translation: unrotated shifts of 1 and 5
    // along x give 6.
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 3; c++)
            dst->m[r][c] = m->m[r][0] * src->m[0][c] + m->m[r][1] * src->m[1][c] + m->m[r][2] * src->m[2][c] +
                           (r == 3 ? src->m[3][c] : 0.0f);
}

// m's rotation = the turn about axis (0 x, 1 y, 2 z) applied first.
static void _Turn(Xfmlite_t* m, int axis, int angle)
{
    if (!angle)
        return;
    float s, c;
    xmath_sincos(angle, &s, &c);
    Xfmlite_t r;
    xfmlite_Reset(&r);
    // Axis 2 gives a = 0 and b = 1, so a positive angle turns x towards y.
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    r.m[a][a] = c, r.m[a][b] = s;
    r.m[b][a] = -s, r.m[b][b] = c;
    Xfmlite_t out;
    xfmlite_MultMat(&out, m, &r);
    memcpy(out.m[3], m->m[3], sizeof out.m[3]);
    *m = out;
}

void xfmlite_CreateRandomRotZYXNoT(Xfmlite_t* m, int z, int y, int x)
{
    _Turn(m, 2, z);
    _Turn(m, 1, y);
    _Turn(m, 0, x);
}

void xfmlite_InitStack(void)
{
    Xfmlite_nDepth = 0;
}

int xfmlite_Push(const Xfmlite_t* m)
{
    // A refused push leaves the depth alone, so it must not be matched by a pop.
    if (Xfmlite_nDepth == XFMLITE_STACK_DEPTH)
        return 0;
    if (Xfmlite_nDepth == 0)
        Xfmlite_aStack[0] = *m;
    else
        xfmlite_MultMat(&Xfmlite_aStack[Xfmlite_nDepth], &Xfmlite_aStack[Xfmlite_nDepth - 1], m);
    Xfmlite_nDepth++;
    return 1;
}

void xfmlite_Pop(void)
{
    if (Xfmlite_nDepth > 0)
        Xfmlite_nDepth--;
}

Xfmlite_t* xfmlite_GetStackTop(void)
{
    return Xfmlite_nDepth ? &Xfmlite_aStack[Xfmlite_nDepth - 1] : NULL;
}

int xfmlite_GetDepth(void)
{
    return Xfmlite_nDepth;
}
