// The small 3 x 4 matrix stack that poses the joints of kinematic figures.
#pragma once

#include <cstdint>

#define XFMLITE_STACK_DEPTH 34 // a root, the figure's pose and one matrix per joint of the deepest chain

// Rows 0..2 the local axes in the parent frame, row 3 the translation: p maps to p.x row0 + p.y row1 + p.z
// row2 + row3.
typedef struct Xfmlite_s
{
    float m[4][3];
} Xfmlite_t;

// m = identity.
void xfmlite_Reset(Xfmlite_t* m);
// dst = m then src (a point goes through m first); dst may be neither.
void xfmlite_MultMat(Xfmlite_t* dst, const Xfmlite_t* src, const Xfmlite_t* m);
// The rotation part of m turned about Z, then Y, then X (16-bit angles), each turn applied before what m
// held; a zero angle is skipped; the translation is untouched.
void xfmlite_CreateRandomRotZYXNoT(Xfmlite_t* m, int z, int y, int x);
// An empty stack.
void xfmlite_InitStack(void);
// m on an empty stack, else m then the top; 0 when the stack is full (nothing pushed).
int xfmlite_Push(const Xfmlite_t* m);
// Drops the top (nothing on an empty stack).
void xfmlite_Pop(void);
// The top, or NULL on an empty stack.
Xfmlite_t* xfmlite_GetStackTop(void);
// The number of matrices on the stack.
int xfmlite_GetDepth(void);
