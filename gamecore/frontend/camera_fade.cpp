// The camera's full-screen fade and the callbacks drawn above it.
//
// The camera's fade: a full-screen box of one colour at a level moved a step each frame, and the callbacks
// that draw above it.
#include "gamecore/frontend/camera.h"

#include "platform/glide/glide.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/base/linklist.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/viewport.h"

#include <cstddef>

#define CAMERA_FADE_OPAQUE 255.0f

static int _bFade;                 // fading active
static float _fFadeLevel;          // 0 clear .. 255 opaque
static float _fDeltaFade;          // level change per step
static float _fFadeMin, _fFadeMax; // where a step stops
static uint8_t _FadeColor[3];      // blue, green, red

static LinkRoot_t _PostFadeCallbackList;
static LinkRoot_t _CamPostFadeCallbackPool;
static CameraCallbackNode_t _aCallbackNodes[CAMERA_NUM_CALLBACKS];

// No fade, black, and the callback list emptied with every node back in the pool (camera_Reset).
void camera_ResetFade(void)
{
    _bFade = 0;
    _fFadeLevel = 0.0f;
    _fDeltaFade = 0.0f;
    _fFadeMin = 0.0f;
    _fFadeMax = CAMERA_FADE_OPAQUE;
    _FadeColor[0] = _FadeColor[1] = _FadeColor[2] = 0;
    linklist_InitRoot(&_PostFadeCallbackList, offsetof(CameraCallbackNode_t, Link));
    linklist_InitRoot(&_CamPostFadeCallbackPool, offsetof(CameraCallbackNode_t, Link));
    for (CameraCallbackNode_t& node : _aCallbackNodes)
        node = CameraCallbackNode_t{};
    linklist_InitPool(&_CamPostFadeCallbackPool, _aCallbackNodes, sizeof _aCallbackNodes[0],
                      CAMERA_NUM_CALLBACKS);
}

void camera_SetFadeColor(uint8_t out[3], int red, int green, int blue)
{
    if (out)
        for (int k = 0; k < 3; k++)
            out[k] = _FadeColor[k];
    _FadeColor[0] = (uint8_t)blue;
    _FadeColor[1] = (uint8_t)green;
    _FadeColor[2] = (uint8_t)red;
}

int camera_SetFadeLevel(int level)
{
    int previous = (uint8_t)(int)_fFadeLevel;
    _fFadeLevel = (float)(uint8_t)level;
    _bFade = _fFadeLevel != 0.0f;
    _fDeltaFade = 0.0f;
    return previous;
}

int camera_GetFadeLevel(void)
{
    return (int)_fFadeLevel;
}

// A fade of no frames, or fewer, takes one step: a division by zero would leave the level at NaN for good.
static float _Frames(int frames)
{
    return frames < 1 ? 1.0f : (float)frames;
}

void camera_FadeIn(int frames)
{
    _bFade = 1;
    _fFadeMin = 0.0f;
    _fFadeMax = CAMERA_FADE_OPAQUE;
    _fDeltaFade = -_fFadeLevel / _Frames(frames);
}

void camera_FadeOut(int frames)
{
    _bFade = 1;
    _fFadeMin = 0.0f;
    _fFadeMax = CAMERA_FADE_OPAQUE;
    _fDeltaFade = (CAMERA_FADE_OPAQUE - _fFadeLevel) / _Frames(frames);
}

void camera_FadeTo(int level, int frames)
{
    _fDeltaFade = ((float)level - _fFadeLevel) / _Frames(frames);
    if (_fDeltaFade > 0.0f)
    {
        _fFadeMin = 0.0f;
        _fFadeMax = (float)level;
    }
    else
    {
        _fFadeMin = (float)level;
        _fFadeMax = CAMERA_FADE_OPAQUE;
    }
    _bFade = 1;
}

CameraCallbackNode_t* camera_RegisterForPostFadeCallback(CameraCallback_t callback)
{
    CameraCallbackNode_t* node = (CameraCallbackNode_t*)linklist_RemoveHead(&_CamPostFadeCallbackPool);
    if (!node)
        return NULL;
    node->pCallback = callback;
    linklist_AddTail(&_PostFadeCallbackList, node);
    return node;
}

void camera_UnregisterPostFadeCallback(CameraCallbackNode_t* node)
{
    // A node kept by its owner across a reset is in no list any more (or back in the pool): unlinking it
    // again would break both lists.
    for (CameraCallbackNode_t* n = (CameraCallbackNode_t*)linklist_GetHead(&_PostFadeCallbackList); n;
         n = (CameraCallbackNode_t*)linklist_GetNext(&_PostFadeCallbackList, n))
        if (n == node)
        {
            linklist_Remove(&_PostFadeCallbackList, node);
            node->pCallback = NULL;
            linklist_AddTail(&_CamPostFadeCallbackPool, node);
            return;
        }
}

void camera_CallPostFadeCallbacks(void)
{
    for (CameraCallbackNode_t* n = (CameraCallbackNode_t*)linklist_GetHead(&_PostFadeCallbackList); n;
         n = (CameraCallbackNode_t*)linklist_GetNext(&_PostFadeCallbackList, n))
        if (n->pCallback)
            n->pCallback();
}

void camera_DoFade(void)
{
    if (_bFade && _fDeltaFade != 0.0f)
    {
        _fFadeLevel += _fDeltaFade;
        if (_fDeltaFade < 0.0f && _fFadeLevel <= _fFadeMin)
        {
            _fFadeLevel = _fFadeMin;
            _fDeltaFade = 0.0f;
        }
        else if (_fDeltaFade > 0.0f && _fFadeLevel >= _fFadeMax)
        {
            _fFadeLevel = _fFadeMax;
            _fDeltaFade = 0.0f;
        }
    }
    if (_bFade && _fFadeLevel > 0.0f)
    {
        material_PushState();
        material_ColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                              GR_COMBINE_OTHER_CONSTANT, 0);
        material_AlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                              GR_COMBINE_OTHER_CONSTANT, 0);
        material_AlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA);
        uint32_t alpha = (uint32_t)(int)_fFadeLevel & 0xFF;
        material_ConstantColorValue(alpha << 24 | (uint32_t)_FadeColor[2] << 16 |
                                    (uint32_t)_FadeColor[1] << 8 | _FadeColor[0]);
        int depth = gutil_ZbufferSetState(GUTIL_ZBUFFER_OFF);
        // Edge to edge: a box to the last pixel's left edge would leave its column and row uncovered.
        gutil_DrawSolidBox(0.0f, (float)Viewport_hres, 0.0f, (float)Viewport_vres);
        material_PopState(1);
        gutil_ZbufferSetState(depth);
    }
    camera_CallPostFadeCallbacks();
}
