// Computer trucks' smoke and flame emitters.
//
// Computer trucks' smoke and flames: emitters placed on each truck's body by one of sixteen layouts, pulsing
// grey smoke whose length and darkness follow the damage, and a lasting flame lit on the wreck.
#include "gamecore/race/aixplode.h"

#include "gamecore/framework/race.h"
#include "gamecore/race/race.h"
#include "gamecore/physics/physics.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/vecmath.h"
#include "vornt/base/xfm.h"
#include "vornt/base/xmath.h"
#include "vornt/engine3d/motion.h"

#include <cmath>

#define AIXPLODE_CARD_FLAGS 0x10040020u // translucent depth-tested cards with gravity
#define AIXPLODE_EMITTER_FLAGS (PEMIT_FLAG_ALWAYS | PEMIT_FLAG_OWN_FLAGS)
#define AIXPLODE_FLAME_HEIGHT 5.0f
// Compared with a squared distance, so no square root is needed: 1,500 x 1,500 = 2,250,000.
#define AIXPLODE_FAR_SQ 2250000.0f // beyond 1,500 feet a puff is drawn at its largest and faintest
#define AIXPLODE_PULSE_SPAN 243.0f
// Has two unrelated uses: the share of a row's grey that each puff steps by, and the share of the
// truck's or wreck's movement that a new puff inherits. Changing it alters both.
#define AIXPLODE_GREY_STEP 0.333f
#define AIXPLODE_SMOKE_WORK 2 // the particles' smoke work function

// clang-format off
// Emission rows: alpha limit, size limit, speed, spread, size, size rate, alpha, alpha rate, rate, gravity,
// distance limit A and growth B, colour.
const AixplodeStdEmit_t aixplode_stdEmits[AIXPLODE_NUM_STD_EMITS] = {
    {17.0f, 20.0f, 1.6f, 0.05f, 4.2f, 0.23f, 200.0f, -3.5f, 2.0f, 0.007f, 1.0f, 80.0f, {0.5f, 0.5f, 0.5f}},
    {17.0f, 20.0f, 0.8f, 0.4f, 7.0f, 0.25f, 200.0f, -3.5f, 2.0f, -0.1f, 2.0f, 130.0f, {0.5f, 0.5f, 0.5f}},
    {17.0f, 20.0f, 1.6f, 0.15f, 1.9f, 1.1f, 190.0f, -4.5f, 2.0f, -0.05f, 1.5f, 110.0f, {0.0f, 0.0f, 0.0f}},
    {17.0f, 20.0f, 0.6f, 0.3f, 6.5f, 0.25f, 180.0f, -3.5f, 2.0f, 0.01f, 0.0f, 90.0f, {0.5f, 0.5f, 0.5f}},
};

// The layouts, one per truck: engine smoke (distance limit), smoke held over the bonnet (a bounded plane,
// turned to face up), and the wreck's burning cone. The side vectors are filled at set-up.
static AixplodeEmitterRow_t aixplode_EmitterCombo0[] = {
    {0, 1, {{-0.75f, 6.00f, 8.50f}}, {{0.0f, 1.0f, 0.25f}}, {{0.0f, 0.0f, 0.0f}}, 0.05f, 0.7f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {3, 2, {{-1.50f, 5.00f, 3.50f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}}, 0.35f, 1.0f, 49152.0f, 0.0f, 0.0f, {4.0f, -4.0f}, {6.0f, -6.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {2, -3, {{0.75f, 4.00f, -1.00f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, -2.0f, 0.0f}}, 0.6f, 1.0f, 1.0f, 6.0f, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
};
// This layout has no bonnet row, so its wreck row has index 1 rather than 2. Emitters find their
// row by its position in the array, so reordering rows changes which one an emitter id means.
static AixplodeEmitterRow_t aixplode_EmitterCombo1[] = {
    {0, 1, {{-0.75f, 5.70f, 9.35f}}, {{0.0f, 1.0f, 0.25f}}, {{0.0f, 0.0f, 0.0f}}, 0.05f, 0.7f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {2, -3, {{0.75f, 3.80f, -1.10f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, -2.0f, 0.0f}}, 0.6f, 1.0f, 1.0f, 6.0f, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
};
static AixplodeEmitterRow_t aixplode_EmitterCombo2[] = {
    {0, 1, {{-0.75f, 6.30f, 8.07f}}, {{0.0f, 1.0f, 0.25f}}, {{0.0f, 0.0f, 0.0f}}, 0.05f, 0.7f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {3, 2, {{-1.58f, 5.25f, 3.32f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}}, 0.35f, 1.0f, 49152.0f, 0.0f, 0.0f, {4.2f, -4.2f}, {5.7f, -5.7f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {2, -3, {{0.75f, 4.20f, -0.95f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, -2.0f, 0.0f}}, 0.6f, 1.0f, 1.0f, 6.0f, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
};
static AixplodeEmitterRow_t aixplode_EmitterCombo3[] = {
    {0, 1, {{-0.75f, 6.60f, 8.93f}}, {{0.0f, 1.0f, 0.25f}}, {{0.0f, 0.0f, 0.0f}}, 0.05f, 0.7f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {1, 2, {{-1.42f, 5.50f, 3.68f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}}, 0.35f, 1.0f, 49152.0f, 0.0f, 0.0f, {3.8f, -3.8f}, {6.3f, -6.3f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {2, -3, {{0.75f, 4.40f, -1.05f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, -2.0f, 0.0f}}, 0.6f, 1.0f, 1.0f, 6.0f, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
};
// Same as layout 0 but for x: the engine smoke moves from -0.75 to -0.25 and the wreck row from
// 0.75 to 0.25. Layouts 8 and 12 carry the shift on, to 0.25 and 0.75 for the engine and the
// negatives of those for the wreck.
static AixplodeEmitterRow_t aixplode_EmitterCombo4[] = {
    {0, 1, {{-0.25f, 6.00f, 8.50f}}, {{0.0f, 1.0f, 0.25f}}, {{0.0f, 0.0f, 0.0f}}, 0.05f, 0.7f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {3, 2, {{-1.50f, 5.00f, 3.50f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}}, 0.35f, 1.0f, 49152.0f, 0.0f, 0.0f, {4.0f, -4.0f}, {6.0f, -6.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {2, -3, {{0.25f, 4.00f, -1.00f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, -2.0f, 0.0f}}, 0.6f, 1.0f, 1.0f, 6.0f, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
};
// Has the engine and wreck heights and depths of layout 1, but with a bonnet row added; layouts 9
// and 13 differ from this one only in the x of those two rows.
static AixplodeEmitterRow_t aixplode_EmitterCombo5[] = {
    {0, 1, {{-0.25f, 5.70f, 9.35f}}, {{0.0f, 1.0f, 0.25f}}, {{0.0f, 0.0f, 0.0f}}, 0.05f, 0.7f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {1, 2, {{-1.50f, 4.75f, 3.85f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}}, 0.35f, 1.0f, 49152.0f, 0.0f, 0.0f, {4.0f, -4.0f}, {6.6f, -6.6f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {2, -3, {{0.25f, 3.80f, -1.10f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, -2.0f, 0.0f}}, 0.6f, 1.0f, 1.0f, 6.0f, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
};
static AixplodeEmitterRow_t aixplode_EmitterCombo6[] = {
    {0, 1, {{-0.25f, 6.30f, 8.07f}}, {{0.0f, 1.0f, 0.25f}}, {{0.0f, 0.0f, 0.0f}}, 0.05f, 0.7f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {3, 2, {{-1.58f, 5.25f, 3.32f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}}, 0.35f, 1.0f, 49152.0f, 0.0f, 0.0f, {4.2f, -4.2f}, {5.7f, -5.7f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {2, -3, {{0.25f, 4.20f, -0.95f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, -2.0f, 0.0f}}, 0.6f, 1.0f, 1.0f, 6.0f, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
};
static AixplodeEmitterRow_t aixplode_EmitterCombo7[] = {
    {0, 1, {{-0.25f, 6.60f, 8.93f}}, {{0.0f, 1.0f, 0.25f}}, {{0.0f, 0.0f, 0.0f}}, 0.05f, 0.7f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {1, 2, {{-1.42f, 5.50f, 3.68f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}}, 0.35f, 1.0f, 49152.0f, 0.0f, 0.0f, {3.8f, -3.8f}, {6.3f, -6.3f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {2, -3, {{0.25f, 4.40f, -1.05f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, -2.0f, 0.0f}}, 0.6f, 1.0f, 1.0f, 6.0f, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
};
static AixplodeEmitterRow_t aixplode_EmitterCombo8[] = {
    {0, 1, {{0.25f, 6.00f, 8.50f}}, {{0.0f, 1.0f, 0.25f}}, {{0.0f, 0.0f, 0.0f}}, 0.05f, 0.7f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {3, 2, {{-1.50f, 5.00f, 3.50f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}}, 0.35f, 1.0f, 49152.0f, 0.0f, 0.0f, {4.0f, -4.0f}, {6.0f, -6.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {2, -3, {{-0.25f, 4.00f, -1.00f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, -2.0f, 0.0f}}, 0.6f, 1.0f, 1.0f, 6.0f, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
};
static AixplodeEmitterRow_t aixplode_EmitterCombo9[] = {
    {0, 1, {{0.25f, 5.70f, 9.35f}}, {{0.0f, 1.0f, 0.25f}}, {{0.0f, 0.0f, 0.0f}}, 0.05f, 0.7f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {1, 2, {{-1.50f, 4.75f, 3.85f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}}, 0.35f, 1.0f, 49152.0f, 0.0f, 0.0f, {4.0f, -4.0f}, {6.6f, -6.6f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {2, -3, {{-0.25f, 3.80f, -1.10f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, -2.0f, 0.0f}}, 0.6f, 1.0f, 1.0f, 6.0f, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
};
static AixplodeEmitterRow_t aixplode_EmitterCombo10[] = {
    {0, 1, {{0.25f, 6.30f, 8.07f}}, {{0.0f, 1.0f, 0.25f}}, {{0.0f, 0.0f, 0.0f}}, 0.05f, 0.7f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {3, 2, {{-1.58f, 5.25f, 3.32f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}}, 0.35f, 1.0f, 49152.0f, 0.0f, 0.0f, {4.2f, -4.2f}, {5.7f, -5.7f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {2, -3, {{-0.25f, 4.20f, -0.95f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, -2.0f, 0.0f}}, 0.6f, 1.0f, 1.0f, 6.0f, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
};
static AixplodeEmitterRow_t aixplode_EmitterCombo11[] = {
    {0, 1, {{0.25f, 6.60f, 8.93f}}, {{0.0f, 1.0f, 0.25f}}, {{0.0f, 0.0f, 0.0f}}, 0.05f, 0.7f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {1, 2, {{-1.42f, 5.50f, 3.68f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}}, 0.35f, 1.0f, 49152.0f, 0.0f, 0.0f, {3.8f, -3.8f}, {6.3f, -6.3f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {2, -3, {{-0.25f, 4.40f, -1.05f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, -2.0f, 0.0f}}, 0.6f, 1.0f, 1.0f, 6.0f, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
};
static AixplodeEmitterRow_t aixplode_EmitterCombo12[] = {
    {0, 1, {{0.75f, 6.00f, 8.50f}}, {{0.0f, 1.0f, 0.25f}}, {{0.0f, 0.0f, 0.0f}}, 0.05f, 0.7f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {3, 2, {{-1.50f, 5.00f, 3.50f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}}, 0.35f, 1.0f, 49152.0f, 0.0f, 0.0f, {4.0f, -4.0f}, {6.0f, -6.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {2, -3, {{-0.75f, 4.00f, -1.00f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, -2.0f, 0.0f}}, 0.6f, 1.0f, 1.0f, 6.0f, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
};
static AixplodeEmitterRow_t aixplode_EmitterCombo13[] = {
    {0, 1, {{0.75f, 5.70f, 9.35f}}, {{0.0f, 1.0f, 0.25f}}, {{0.0f, 0.0f, 0.0f}}, 0.05f, 0.7f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {1, 2, {{-1.50f, 4.75f, 3.85f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}}, 0.35f, 1.0f, 49152.0f, 0.0f, 0.0f, {4.0f, -4.0f}, {6.6f, -6.6f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {2, -3, {{-0.75f, 3.80f, -1.10f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, -2.0f, 0.0f}}, 0.6f, 1.0f, 1.0f, 6.0f, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
};
static AixplodeEmitterRow_t aixplode_EmitterCombo14[] = {
    {0, 1, {{0.75f, 6.30f, 8.07f}}, {{0.0f, 1.0f, 0.25f}}, {{0.0f, 0.0f, 0.0f}}, 0.05f, 0.7f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {3, 2, {{-1.58f, 5.25f, 3.32f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}}, 0.35f, 1.0f, 49152.0f, 0.0f, 0.0f, {4.2f, -4.2f}, {5.7f, -5.7f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {2, -3, {{-0.75f, 4.20f, -0.95f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, -2.0f, 0.0f}}, 0.6f, 1.0f, 1.0f, 6.0f, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
};
static AixplodeEmitterRow_t aixplode_EmitterCombo15[] = {
    {0, 1, {{0.75f, 6.60f, 8.93f}}, {{0.0f, 1.0f, 0.25f}}, {{0.0f, 0.0f, 0.0f}}, 0.05f, 0.7f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {1, 2, {{-1.42f, 5.50f, 3.68f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}}, 0.35f, 1.0f, 49152.0f, 0.0f, 0.0f, {3.8f, -3.8f}, {6.3f, -6.3f}, 0, {{0.0f, 0.0f, 0.0f}}},
    {2, -3, {{-0.75f, 4.40f, -1.05f}}, {{0.0f, 1.0f, 0.0f}}, {{0.0f, -2.0f, 0.0f}}, 0.6f, 1.0f, 1.0f, 6.0f, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, {{0.0f, 0.0f, 0.0f}}},
};
// clang-format on

#define AIXPLODE_ROWS(t)                                                                                     \
    {                                                                                                        \
        t, (int)(sizeof t / sizeof t[0])                                                                     \
    }
// Row counts come from the array sizes, so a row added to a combo is counted without further
// change. The table is const, but the rows it points to are not.
const AixplodeLayout_t aixplode_posCombos[AIXPLODE_NUM_LAYOUTS] = {
    AIXPLODE_ROWS(aixplode_EmitterCombo0),  AIXPLODE_ROWS(aixplode_EmitterCombo1),
    AIXPLODE_ROWS(aixplode_EmitterCombo2),  AIXPLODE_ROWS(aixplode_EmitterCombo3),
    AIXPLODE_ROWS(aixplode_EmitterCombo4),  AIXPLODE_ROWS(aixplode_EmitterCombo5),
    AIXPLODE_ROWS(aixplode_EmitterCombo6),  AIXPLODE_ROWS(aixplode_EmitterCombo7),
    AIXPLODE_ROWS(aixplode_EmitterCombo8),  AIXPLODE_ROWS(aixplode_EmitterCombo9),
    AIXPLODE_ROWS(aixplode_EmitterCombo10), AIXPLODE_ROWS(aixplode_EmitterCombo11),
    AIXPLODE_ROWS(aixplode_EmitterCombo12), AIXPLODE_ROWS(aixplode_EmitterCombo13),
    AIXPLODE_ROWS(aixplode_EmitterCombo14), AIXPLODE_ROWS(aixplode_EmitterCombo15),
};
#undef AIXPLODE_ROWS
// Holds copies of the pointers and counts only. The rows are shared with aixplode_posCombos, so a
// side vector written through one table shows in the other. Until aixplode_CopyLayouts runs the
// counts are 0 and no emitters are made.
AixplodeLayout_t aixplode_trucksEmmiterInfo[AIXPLODE_NUM_LAYOUTS];

void aixplode_CopyLayouts(void)
{
    for (int i = 0; i < AIXPLODE_NUM_LAYOUTS; i++)
        aixplode_trucksEmmiterInfo[i] = aixplode_posCombos[i];
}

// The row an emitter was made for, or null when its index lies beyond the layout.
static AixplodeEmitterRow_t* _Row(const ParticleEmitter_t* e, const AixplodeEmitterUser_t* u)
{
    // The racer's world object id picks the layout and the top byte of the emitter id picks the
    // row: id 0x02000000 means row 2, which exists in layout 0 but gives null in the two-row
    // layout 1.
    int layout = u->pRacer->nWobId;
    unsigned row = e->nId >> 24;
    if (layout >= AIXPLODE_NUM_LAYOUTS || row >= (unsigned)aixplode_trucksEmmiterInfo[layout].nCount)
        return nullptr;
    return &aixplode_trucksEmmiterInfo[layout].pRows[row];
}

// The frame a row moves with: the wreck's for a negative kind, else the truck body's.
static void _Frame(const Racer_t* racer, const AixplodeEmitterRow_t* row, const Orient_t** orient,
                   const Motion_t** motion)
{
    // The motion may come back null, for a truck without a car for instance, so callers must test
    // it before use; the orientation is the address of a member.
    if (row->nKind < 0)
    {
        *orient = &racer->Ai.Wreck.Orient;
        *motion = racer->Ai.Wreck.pMotion;
    }
    else
    {
        *orient = &racer->pWorldOb->Orient;
        *motion = racer->pCar ? &racer->pCar->Body : nullptr;
    }
}

static void _RowPoint(Vec3_t* out, const Racer_t* racer, const AixplodeEmitterRow_t* row)
{
    const Orient_t* o;
    const Motion_t* m;
    _Frame(racer, row, &o, &m);
    orient_TransformModelPointToWorldspace(out, &row->Pos, o);
}

// nCount serves as the emitter's switch here: 0 stops new puffs, 1 lets them out. The emitter
// itself stays in place, so a later pulse can open it again.
static void _Close(ParticleEmitter_t* e)
{
    e->nCount = 0;
}

// The length of an emitting or pausing phase: r x span + 7 frames.
static int _PhaseFrames(float span)
{
    // A span of 0 gives the shortest phase, 7 frames. With span 1 and a random value of 0.5 the
    // result is 0.5 x 243 + 7 = 128.5, cut to 128.
    return xmath_Trunc(xmath_RandomFloat() * span * AIXPLODE_PULSE_SPAN + 7.0f);
}

// The damage-driven pulses of a body row.
static void _Pulse(ParticleEmitter_t* e, AixplodeEmitterUser_t* u, const AixplodeEmitterRow_t* row, float d)
{
    // Both limits are exclusive. Outside them the emitter's switch, countdown and grey stay as
    // they were.
    if (!(d > row->fDamageMin && d < row->fDamageMax))
        return;
    const float range = row->fDamageMax - row->fDamageMin, f = d - row->fDamageMin;
    // The halves behave differently: the lower gives separate puffs of plain grey, the upper gives
    // unbroken smoke swinging between grey and black. For a row with limits 0.05 and 0.7 the upper
    // half starts at damage 0.375.
    const int upper = f >= 0.5f * range;
    const float grey = aixplode_stdEmits[row->nStd].afColour[0];
    // Damage above the highest value handled so far cuts any phase short: the countdown of -1 is
    // raised to 0 just below, so a new emitting phase starts in this same call.
    if (d > u->fLastDamage)
    {
        u->fLastDamage = d;
        u->nCountdown = -1;
    }
    // Negative counts up through a pause and positive counts down through an emission. Exactly 0
    // is idle and matches neither branch, which is how a zeroed record waits for its first damage.
    if (u->nCountdown < 0)
    {
        if (++u->nCountdown < 0)
            return;
        u->fGrey = grey;
        e->nCount = 1;
        // Emission lengthens with damage inside each half. A quarter of the way through the range
        // the span is 0.125; at three quarters it is 0.5, for up to about 128 frames if the random
        // value stays within 1.
        u->nCountdown = _PhaseFrames(upper ? 2.0f * f / range - 1.0f : f * 0.5f / range);
        if (upper)
        {
            // Darkens the smoke puff by puff. From grey 0.5 the step is -0.1665, giving 0.3335,
            // 0.167 and 0.0005, and the fourth puff is clamped to black by _PerParticle.
            u->fTargetGrey = 0.0f;
            u->fGreyStep = -grey * AIXPLODE_GREY_STEP;
        }
    }
    else if (u->nCountdown > 0)
    {
        if (--u->nCountdown > 0)
            return;
        // Pauses shorten as damage grows inside each half: the span falls from 1 to 0 over the
        // lower half, then starts again at 1 and falls to 0 over the upper.
        u->nCountdown = -_PhaseFrames(upper ? 2.0f - 2.0f * f / range : 1.0f - 2.0f * f / range);
        // In the upper half the emitter is not closed for the pause; it goes on smoking and
        // lightens from black back to the row's grey. Only the lower half really stops.
        if (upper)
        {
            u->fGrey = 0.0f;
            u->fTargetGrey = grey;
            u->fGreyStep = grey * AIXPLODE_GREY_STEP;
        }
        else
        {
            _Close(e);
            u->fGrey = 0.0f;
        }
    }
}

// A lasting flame held over the emitter.
static void _LightFlame(ParticleEmitter_t* e)
{
    ParticleType_t* type = particle_FindById(AIXPLODE_FLAME_TYPE);
    if (!type)
        return;
    // Particle_EZParticle is a shared template. The fields set here would carry into the next
    // spawn made from it, hence the return to defaults after spawning.
    Particle_t* t = &Particle_EZParticle;
    t->nFlags = PARTICLE_FLAG_CARD_XLUCENT;
    t->nLife = PARTICLE_LIFE_ENDLESS;
    t->fAlpha = 255.0f;
    t->fAlphaRate = 0.0f;
    t->fSize = 10.0f;
    t->fSizeRate = 0.0f;
    t->nFramePeriod = 1;
    // The owner is the emitter, not the racer as for smoke puffs, because aixplode_FlameParticleCB
    // reads its position from it. The emitter must therefore outlive the flame.
    t->pOwner = e;
    t->pWorkFcn = aixplode_FlameParticleCB;
    particle_SpawnEZ(type, &e->Pos, nullptr);
    particle_SetEZDefaults();
}

// Runs the explosion phase, which the truck's emitters share through its racer. Phase 0 is normal
// damage smoke, EXPLODED opens the wreck row and lights its flame, and FLAME_LIT keeps it burning.
// Any other phase leaves the emitter as it is.
static void _PerFrame(ParticleEmitter_t* e, AixplodeEmitterUser_t* u, AixplodeEmitterRow_t* row)
{
    Racer_t* racer = u->pRacer;
    // Only an open emitter follows its truck or wreck; a closed one keeps an old position.
    if (e->nCount)
        _RowPoint(&e->Pos, racer, row);
    int32_t* state = &racer->Ai.nExplodePhase;
    if (*state == AIXPLODE_EXPLODED)
    {
        if (row->nKind >= 0)
            _Close(e);
        else if (e->nCount)
            *state = AIXPLODE_FLAME_LIT;
        else
        {
            e->nCount = 1;
            // The position has to be refreshed again here: the emitter was closed, so the update
            // at the top was skipped, and the flame is spawned at e->Pos.
            _RowPoint(&e->Pos, racer, row);
            _LightFlame(e);
        }
        return;
    }
    if (*state == AIXPLODE_FLAME_LIT)
    {
        if (row->nKind >= 0)
            _Close(e);
        return;
    }
    if (*state != 0)
        return;
    const float d = racer->Ai.fDamage;
    // No damage closes every row, the wreck's included, so clearing the damage in phase 0 stops
    // the smoke.
    if (d == 0.0f)
    {
        _Close(e);
        return;
    }
    // Wreck rows do not pulse with damage; they are opened by the explosion alone.
    if (row->nKind < 0)
        return;
    _Pulse(e, u, row, d);
}

// The new particle of an emission: placed at the row's point, thrown in the row's frame, sized and faded for
// its distance, coloured by the damage.
static void _PerParticle(ParticleEmitter_t* e, AixplodeEmitterUser_t* u, AixplodeEmitterRow_t* row)
{
    Particle_t* p = e->pCurrent;
    if (!p)
        return;
    const Racer_t* racer = u->pRacer;
    const Orient_t* o;
    const Motion_t* m;
    _Frame(racer, row, &o, &m);
    orient_TransformModelPointToWorldspace(&p->Orient.Pos, &row->Pos, o);
    xfm_BuildXlatFromVec(&p->WorldXfm, &p->Orient.Pos);
    // The previous position is set to the new one, so the puff does not seem to have travelled
    // here from somewhere else.
    p->LastWorldPos = p->Orient.Pos;
    // The emitted velocity is in the row's model frame, as the row's direction is, and is turned
    // into world space with the truck or wreck.
    Vec3_t v = p->Velocity;
    orient_TransformModelVecToWorldspace(&p->Velocity, &v, o);
    // Adds about a third of the distance the body covered since its previous position, so smoke
    // trails a moving truck without keeping pace. A body that moved 3 along z adds 0.999 to the
    // puff's z velocity.
    if (m)
        for (int a = 0; a < 3; a++)
            p->Velocity.p[a] +=
                AIXPLODE_GREY_STEP * (m->pOrient ? m->pOrient->Pos.p[a] - m->PrevPos_WS.p[a] : 0.0f);
    if (Xfm_pStackCam)
    {
        Vec3_t to;
        vec3_CalcSub(&to, &p->Orient.Pos, &Xfm_pStackCam->Eye);
        // k runs from 0 at the camera to 1 at 1,500 feet and beyond, with the square of the
        // distance. At 750 feet it is 0.25, so the puff grows by 3.75 and loses 31.25 alpha.
        float k = fminf(to.p[0] * to.p[0] + to.p[1] * to.p[1] + to.p[2] * to.p[2], AIXPLODE_FAR_SQ) /
                  AIXPLODE_FAR_SQ;
        p->fSize += 15.0f * k;
        p->fAlpha = fmaxf(p->fAlpha - 125.0f * k, aixplode_stdEmits[row->nStd].fAlphaLimit);
    }
    p->nFlags |= PARTICLE_FLAG_OWN_COLOR;
    const float d = racer->Ai.fDamage;
    // Three cases by damage: up to the minimum the row's own colour, between the limits the
    // pulsing grey, and from the maximum on black.
    if (d <= row->fDamageMin)
        for (int c = 0; c < 3; c++)
            p->afColor[c] = aixplode_stdEmits[row->nStd].afColour[c];
    else if (d < row->fDamageMax)
    {
        u->fGrey += u->fGreyStep;
        // The sign of the step tells which side of the target counts as past it, so the grey stops
        // exactly on the target both when darkening and when lightening.
        if ((u->fGreyStep > 0.0f && u->fGrey > u->fTargetGrey) ||
            (u->fGreyStep < 0.0f && u->fGrey < u->fTargetGrey))
            u->fGrey = u->fTargetGrey;
        p->afColor[0] = p->afColor[1] = p->afColor[2] = u->fGrey;
    }
    else
        p->afColor[0] = p->afColor[1] = p->afColor[2] = 0.0f;
    // aixplode_ParticleCB needs both the racer and the row to find the puff's frame and limits. A
    // user state of 1 makes its first plane test a bounded one.
    p->pOwner = u->pRacer;
    p->pUserData = row;
    p->nUserState = 1;
}

int aixplode_EmitterCB(ParticleEmitter_t* e)
{
    AixplodeEmitterUser_t* u = (AixplodeEmitterUser_t*)e->pUserData;
    if ((e->nInternal & PEMIT_INTERNAL_REMOVING) || !u || !u->pRacer)
        return 1;
    const Racer_t* racer = u->pRacer;
    // In a derby only the player's truck is left out; in other races, racers with any of the
    // human-like flags are left out too.
    const int derby = Race_pCurrentRace && Race_pCurrentRace->nGameType == RACE_GAME_DERBY;
    if ((racer->nFlags & RACER_FLAG_PLAYER) || (!derby && (racer->nFlags & RACER_FLAGS_HUMANISH)))
        return 0;
    AixplodeEmitterRow_t* row = _Row(e, u);
    if (!row)
        return 0;
    // One callback serves two calls, told apart by a global: the frame update, which opens and
    // closes the emitter, and the set-up of a puff just emitted.
    if (particle_bPerFrameCallback)
        _PerFrame(e, u, row);
    else
        _PerParticle(e, u, row);
    return 0;
}

int aixplode_FlameParticleCB(Particle_t* p)
{
    if (p->nInternal & PARTICLE_INTERNAL_REMOVING)
        return 1;
    const ParticleEmitter_t* e = (const ParticleEmitter_t*)p->pOwner;
    if (e)
    {
        // Copied on every step, so the flame follows the wreck for as long as _PerFrame keeps the
        // emitter's position current.
        p->Orient.Pos = e->Pos;
        p->Orient.Pos.p[1] += AIXPLODE_FLAME_HEIGHT;
    }
    return 0;
}

int aixplode_ConstrainPointToPlane(const Vec3_t* origin, int ax, int ay, int az, const float xLimits[2],
                                   const float yLimits[2], Vec3_t* point, void* spare, int bounded)
{
    (void)spare;
    Orient_t r;
    // The angles are passed as y, x, z although the parameters come in x, y, z order.
    orient_BuildRotYXZ(&r, ay, ax, az);
    Vec3_t rel, local;
    vec3_CalcSub(&rel, point, origin);
    // The transpose of a rotation is its inverse, so this turns the offset into the plane's own
    // frame, where local z is the signed height above the plane.
    mtx3_MultiTranspose3x3TimesVec3(&local, &r.Rot, &rel);
    // A point exactly on the plane counts as in front here, but as behind in the bounded test
    // below.
    if (!bounded)
        return local.p[2] >= 0.0f;
    if (local.p[2] > 0.0f)
        return 1;
    // Index 0 is the maximum and index 1 the minimum, both exclusive: with limits 4 and -4, x =
    // 3.9 is inside and x = 4 is outside.
    if (local.p[0] > xLimits[1] && local.p[0] < xLimits[0] && local.p[1] > yLimits[1] &&
        local.p[1] < yLimits[0])
    {
        // Only the height changes, so the point keeps its place across the plane. The value must
        // be above 0, since the bounded test takes 0 as behind.
        local.p[2] = AIXPLODE_PLANE_EPSILON;
        mtx3_Multi3x3TimesVec3(&rel, &r.Rot, &local);
        vec3_CalcSum(point, origin, &rel);
        return 1;
    }
    return 0;
}

void aixplode_ConstrainPointToCone(const Vec3_t* apex, const Vec3_t* axis, void* spare, Vec3_t* point,
                                   float radius)
{
    (void)spare;
    Vec3_t d, c;
    vec3_CalcSub(&d, point, apex);
    vec3_CalcCross(&c, axis, &d);
    // With a unit axis, the dot product is the distance along it and the length of the cross
    // product is the distance from it; an axis of another length would scale both.
    const float along = axis->p[0] * d.p[0] + axis->p[1] * d.p[1] + axis->p[2] * d.p[2];
    const float off = vec3_CalcMag(&c);
    if (off <= radius || along < 0.0f)
        return;
    // The point is moved square to the axis, keeping its distance along it. With the apex at the
    // origin, the axis along y and radius 1, the point (3, 4, 0) has its foot at (0, 4, 0) and
    // ends at (1, 4, 0).
    Vec3_t foot;
    vec3_CalcScale1(&foot, axis, along);
    vec3_Add(&foot, apex);
    Vec3_t out;
    vec3_CalcSub(&out, point, &foot);
    float len = vec3_CalcMag(&out);
    if (len <= 0.0f)
        return;
    vec3_CalcScale1(&out, &out, radius / len);
    vec3_CalcSum(point, &foot, &out);
}

int aixplode_ParticleCB(Particle_t* p)
{
    if (p->nInternal & PARTICLE_INTERNAL_REMOVING)
        return 1;
    const Racer_t* racer = (const Racer_t*)p->pOwner;
    const AixplodeEmitterRow_t* row = (const AixplodeEmitterRow_t*)p->pUserData;
    if (!racer || !row)
        return 0;
    const Orient_t* o;
    const Motion_t* m;
    _Frame(racer, row, &o, &m);
    // The share of its life the puff has used: 0 with 36 frames left, 0.25 with 27 left, 1 at the
    // end. It relies on puffs starting with AIXPLODE_SMOKE_LIFE, as aixplode_emittersInit sets.
    const float t = (float)(AIXPLODE_SMOKE_LIFE - p->nLife) / (float)AIXPLODE_SMOKE_LIFE;
    const int kind = row->nKind < 0 ? -row->nKind : row->nKind;
    if (kind == AIXPLODE_KIND_CONE)
    {
        // The radius opens with age but stays at least fA. With 1, 6 and 1 the power is 2: at t =
        // 0.1 the result 0.36 is raised to 1, at t = 0.5 it is 9, and at the end 36.
        float radius = fmaxf(row->fA, powf(row->fB * t, 1.0f + (float)xmath_Trunc(row->fC)));
        Vec3_t local, apex;
        // The cone is tested in model space because the row's position, apex offset and direction
        // are all given there. In layout 0 the apex is at (0.75, 2, -1), 2 below the emission
        // point.
        orient_TransformWorldPointToModelspace(&local, &p->Orient.Pos, o);
        vec3_CalcSum(&apex, &row->Pos, &row->ApexOffset);
        aixplode_ConstrainPointToCone(&apex, &row->Dir, nullptr, &local, radius);
        orient_TransformModelPointToWorldspace(&p->Orient.Pos, &local, o);
    }
    const AixplodeStdEmit_t* std = &aixplode_stdEmits[row->nStd];
    // The allowed distance grows with age: for emission row 0, at t = 0.25, it is the larger of 1
    // and 20.
    const float limit = fmaxf(std->fDistA, t * std->fDistB);
    Vec3_t centre, rel;
    orient_TransformModelPointToWorldspace(&centre, &row->Pos, o);
    vec3_CalcSub(&rel, &p->Orient.Pos, &centre);
    const float dist = vec3_CalcMag(&rel);
    // The distance is measured from where the emission point is now, so a puff left behind by a
    // moving truck is pulled along at the limit.
    if (dist > limit && dist > 0.0f)
    {
        vec3_CalcScale1(&rel, &rel, limit / dist);
        vec3_CalcSum(&p->Orient.Pos, &centre, &rel);
    }
    // The plane comes after the distance limit, since that pull could put the puff back behind the
    // plane.
    if (kind == AIXPLODE_KIND_PLANE)
    {
        Vec3_t local;
        orient_TransformWorldPointToModelspace(&local, &p->Orient.Pos, o);
        // The result becomes the next step's bounded setting. A puff that drops past the edge gets
        // 0 and is then only tested, not lifted back through the bonnet; once in front again it
        // gets 1 and is held as before.
        p->nUserState = (uint32_t)aixplode_ConstrainPointToPlane(
            &row->Pos, xmath_Trunc(row->fA), xmath_Trunc(row->fB), xmath_Trunc(row->fC), row->XLimits,
            row->YLimits, &local, nullptr, (int)p->nUserState);
        orient_TransformModelPointToWorldspace(&p->Orient.Pos, &local, o);
    }
    return 0;
}

int aixplode_emittersInit(Racer_t* racer)
{
    ParticleType_t* type = particle_FindById(AIXPLODE_SMOKE_TYPE);
    if (!type)
    {
        dbgprint_Printf("\nError:  Couldn't load particle ID 82!");
        return -1;
    }
    type->nWorkFcn = AIXPLODE_SMOKE_WORK;
    // A racer whose id has no layout gets no emitters, yet its damage is still cleared and the
    // call succeeds.
    if (racer->nWobId < AIXPLODE_NUM_LAYOUTS)
    {
        const AixplodeLayout_t* layout = &aixplode_trucksEmmiterInfo[racer->nWobId];
        for (int i = 0; i < layout->nCount; i++)
        {
            AixplodeEmitterRow_t* row = &layout->pRows[i];
            const AixplodeStdEmit_t* std =
                &aixplode_stdEmits[row->nStd < AIXPLODE_NUM_STD_EMITS ? row->nStd : 0];
            // The helper vector is z unless the direction leans strongly along z, when y is used,
            // which keeps the two from being near parallel and their cross product from vanishing.
            // The result goes into the shared row, so trucks with the same layout write the same
            // value.
            const Vec3_t up = {
                {0.0f, fabsf(row->Dir.p[2]) > 0.5f ? 1.0f : 0.0f, fabsf(row->Dir.p[2]) > 0.5f ? 0.0f : 1.0f}};
            vec3_SafeUnit(vec3_CalcCross(&row->Side, &up, &row->Dir), 1.0f, 0.0f, 0.0f);
            AixplodeEmitterUser_t* user = (AixplodeEmitterUser_t*)sysmem_fSafeAllocAndZero(sizeof *user);
            // Emitters already added stay in use; only the remaining rows are dropped, and the
            // function still returns 0.
            if (!user)
                break;
            user->pRacer = racer;
            // Starting from zero leaves nCount at 0, so the emitter begins closed until _Pulse or
            // the explosion opens it.
            ParticleEmitter_t e{};
            // The row index goes in the top byte, where _Row reads it back.
            e.nId = (uint32_t)i << 24;
            e.nFlags = AIXPLODE_EMITTER_FLAGS;
            e.nParticleFlags = AIXPLODE_CARD_FLAGS;
            e.pType = type;
            // This is still the model-space point; _PerFrame replaces it with the world position
            // once the emitter is open.
            e.Pos = row->Pos;
            e.Dir = row->Dir;
            e.nFramePeriod = 1;
            e.nLife = AIXPLODE_SMOKE_LIFE;
            e.pCallback = aixplode_EmitterCB;
            e.pWorkFcn = aixplode_ParticleCB;
            e.fSpeed = std->fSpeed;
            e.fSpread = std->fSpread;
            e.fSize = std->fSize;
            e.fSizeRate = std->fSizeRate;
            e.fAlpha = std->fAlpha;
            e.fAlphaRate = std->fAlphaRate;
            e.fRate = std->fRate;
            e.pUserData = user;
            particle_AddEmitter(&e, 1);
            type->fGravity = std->fGravity;
            type->fAlphaLimit = std->fAlphaLimit;
            type->fSizeLimit = std->fSizeLimit;
        }
    }
    // With damage at 0 and the explosion phase at 0, _PerFrame keeps all of the truck's emitters
    // closed.
    racer->Ai.fDamage = 0.0f;
    return 0;
}
