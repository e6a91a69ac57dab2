// The selection screens' pictures, menus, animations, volumes and sounds.
//
// Selection screens' pieces: the picture and model table with its loading groups and marks, the fan menus,
// the picture drawer and small animations, the volumes record, the selection sounds and music.
#include "gamecore/framework/mproc.h"

#include "vornt/base/xmath.h"
#include "gamecore/framework/operator.h"
#include "gamecore/frontend/wrapper_internal.h"
#include "vornt/base/gametag.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/sound/sample.h"
#include "vornt/sound/sound.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

// Marks a texture whose proportions have no code. _wrapper_Quad draws nothing for codes of 7 and
// above, so such a picture loads but stays invisible.
#define WRAPPER_ASPECT_NONE 0xFFFFu
// Memory slots, each a pair of marks taken by _wrapper_TakeSlot. Which group uses which slot is
// set by _wrapper_anGroupSlot; groups 2 and 3 share slot B, so they are released together.
#define WRAPPER_SLOT_A 0
#define WRAPPER_SLOT_B 1
#define WRAPPER_SLOT_C 2
#define WRAPPER_SLOT_D 3
#define WRAPPER_FIRST_WAIT_ROW 93
#define WRAPPER_NUM_WAIT_ROWS 4
#define WRAPPER_DEFAULT_VOLUME 255.0f
#define WRAPPER_INFO_NAME "DWS_WRAPINF"
#define WRAPPER_TITLE_Y1 368.0f // where the title's first piece settles (its centre)
#define WRAPPER_TITLE_Y2 320.0f // and the second, below it

// clang-format off
#define N WRAPPER_ASSET_NATIONAL
// Aspect and object stay unset until _wrapper_LoadRows finds the row's object in the archive.
#define A(flags, name) {flags, name, WRAPPER_ASPECT_NONE, nullptr}
// Row numbers are the pictures' identity: the menu tables, the group ranges and the draw calls
// below name rows by number, so a row put in the middle shifts all of them. The table is writable
// because loading fills in the object, the aspect code, the flags and the kind letter of the name.
WrapperAsset_t Wrapper_aAsset[WRAPPER_NUM_ASSETS + 1] = {
    // 0-11 the display models of the selectable trucks
    A(0, "GWSEL_T00P0"), A(0, "GWSEL_T01P0"), A(0, "GWSEL_T02P0"), A(0, "GWSEL_T03P0"),
    A(0, "GWSEL_T04P0"), A(0, "GWSEL_T05P0"), A(0, "GWSEL_T06P0"), A(0, "GWSEL_T07P0"),
    A(0, "GWSEL_T08P0"), A(0, "GWSEL_T09P0"), A(0, "GWSEL_T10P0"), A(0, "GWSEL_T11P0"),
    // 12-22 game screen: backgrounds, large game pictures, buttons, glow
    A(N, "TW_MODE_A10"), A(N, "TW_MODF_A10"), A(N, "TW_MODG_A10"), A(N, "TW_MODH_A10"),
    A(N, "TW_MSND_A10"), A(N, "TW_MSNB_A10"), A(N, "TW_MSNE_A10"),
    A(0, "TW_DMSD_A10"), A(0, "TW_DMSC_A10"), A(0, "TW_DMSA_A10"), A(0, "TW_MGLW_A40"),
    // 23-32 backgrounds, title pieces, soon, unavailable, lock
    A(N, "TW_BG01_A10"), A(N, "TW_BG02_A10"), A(N, "TW_BG03_A10"), A(N, "TW_BG04_A10"),
    A(N, "TW_PIK1_A10"), A(N, "TW_PIK2_A10"), A(N, "TW_PIK3_A10"),
    A(0, "TW_SOON_A10"), A(0, "TW_UNAV_A10"), A(0, "TW_LOCK_A10"),
    // 33-41 bulbs, steering strength, game badges
    A(N, "TW_BLBR_A10"), A(N, "TW_BLBY_A10"), A(N, "TW_BLBG_A10"),
    A(N, "TW_STRH_A10"), A(N, "TW_STRM_A10"), A(N, "TW_STRL_A10"),
    A(N, "TW_SFLG_A10"), A(N, "TW_RALY_A10"), A(N, "TW_DEMD_A10"),
    // 42-52 code panel, view buttons, wheel, highlight frame
    A(0, "TW_BTN1_A10"), A(0, "TW_BTN2_A10"), A(0, "TW_BTN3_A10"), A(0, "TW_BORD_A40"),
    A(0, "TW_BULB_A10"), A(0, "TW_CODE_A10"), A(N, "TW_MIRR_A10"), A(N, "TW_NORM_A10"),
    A(0, "TW_BTND_A10"), A(0, "TW_WHEL_A20"), A(0, "T_WBRKT_A10"),
    // 53-56 gas-pedal hint
    A(0, "TW_GAS1_A20"), A(0, "TW_GAS1_A21"), A(0, "TW_GAS1_A22"), A(0, "TW_GAS1_A23"),
    // 57-68 truck buttons
    A(N, "TW_TRU1_A10"), A(N, "TW_TRU2_A10"), A(N, "TW_TRU3_A10"), A(N, "TW_TRU4_A10"),
    A(N, "TW_TRU5_A10"), A(N, "TW_TRU6_A10"), A(N, "TW_TRU7_A10"), A(N, "TW_TRU8_A10"),
    A(N, "TW_TRU9_A10"), A(N, "TW_TRUA_A10"), A(N, "TW_TRUB_A10"), A(N, "TW_TRUC_A10"),
    // 69-76 ring flames
    A(0, "TW_FIRE_A20"), A(0, "TW_FIRE_A21"), A(0, "TW_FIRE_A22"), A(0, "TW_FIRE_A23"),
    A(0, "TW_FIRE_A24"), A(0, "TW_FIRE_A25"), A(0, "TW_FIRE_A26"), A(0, "TW_FIRE_A27"),
    // 77-84 track buttons, 85-92 track pictures
    A(N, "TW_CLT3_A10"), A(N, "TW_CLT2_A10"), A(N, "TW_CLT4_A10"), A(N, "TW_CLT6_A10"),
    A(N, "TW_CLT9_A10"), A(N, "TW_CLT7_A10"), A(N, "TW_CLT8_A10"), A(N, "TW_CLT1_A10"),
    A(0, "TW_CLT3_A11"), A(0, "TW_CLT2_A11"), A(0, "TW_CLT4_A11"), A(0, "TW_CLT6_A11"),
    A(0, "TW_CLT9_A11"), A(0, "TW_CLT7_A11"), A(0, "TW_CLT8_A11"), A(0, "TW_CLT1_A11"),
    // 93-99 wait backgrounds, wings, clock
    A(N, "TW_BG11_A10"), A(N, "TW_BG12_A10"), A(N, "TW_BG13_A10"), A(N, "TW_BG14_A10"),
    A(0, "TW_WNGL_A10"), A(0, "TW_WNGR_A10"), A(0, "TW_CLOC_A10"),
    // 100-106 transmission doors, rails, arrow
    A(N, "TW_TRN1_A10"), A(N, "TW_TRN3_A10"), A(N, "TW_TRN2_A10"), A(N, "TW_TRN4_A10"),
    A(0, "TW_TRR1_A10"), A(0, "TW_TRR2_A10"), A(0, "TW_TRAR_A10"),
    // 107-114 track name plates
    A(0, "TW_TKN3_A10"), A(0, "TW_TKN2_A10"), A(0, "TW_TKN4_A10"), A(0, "TW_TKN6_A10"),
    A(0, "TW_TKN9_A10"), A(0, "TW_TKN7_A10"), A(0, "TW_TKN8_A10"), A(0, "TW_TKN1_A10"),
    A(0, ""),
};
#undef A
#undef N

// The wait backgrounds loaded instead of rows 93-96 when adult mode is off.
static const char _wrapper_aszSubstitute[WRAPPER_NUM_WAIT_ROWS][12] = {
    "TW_BG06_A10", "TW_BG07_A10", "TW_BG08_A10", "TW_BG09_A10",
};

// Indexed by language: 0 gives '_', which leaves a name as the table spells it, and 1 gives 'G'.
static const char _wrapper_acNationalityPrefixes[] = "_GFIS";

// First and last row of the picture groups 1, 2, 3.
static const int _wrapper_anGroupRows[4][2] = {{0, -1}, {0, 76}, {77, 99}, {100, 114}};
// The wait backgrounds and the title's wings and clock: group 2's last rows, which the transmission and wait
// screens still draw after the truck choice gives group 2 back. Group 3 loads them again in the same slot.
#define WRAPPER_FIRST_KEPT_ROW 93
#define WRAPPER_LAST_KEPT_ROW 99
// The mark slot of each group 0..4.
static const int _wrapper_anGroupSlot[5] = {WRAPPER_SLOT_C, WRAPPER_SLOT_A, WRAPPER_SLOT_B, WRAPPER_SLOT_B,
                                            WRAPPER_SLOT_D};

// Track menu: value / alternate (mirrored), rating, button row, main row, announcer sample.
#define T(value, alt, rating, button, main, sample)                                                            \
    {3, 0, rating, 0, value, button, main, sample, alt, button, main, sample, 0, 196, 0, 0, 0, 0}
// Truck menu: value, rating, button, model, sample, then the twin's value, button, model, sample.
#define K(value, rating, button, model, sample, alt, altButton, altModel, altSample)                          \
    {1, 0, rating, 0, value, button, model, sample, alt, altButton, altModel, altSample, 0, 196, 0, 0, 0, 0}
// Filler entry: with flags 0 it fails wrapper_Enabled, and its main row -1 makes the draw calls
// return without a report. Its button is row 31.
#define P {0, 0, 0, 0, 31, 31, -1, 0, 31, 31, -1, 0, 0, 196, 0, 0, 0, 0}
// The order is the place on the fan: entry i comes to rest at slot i. The mirrored value is the
// plain value plus 9 (4 and 13, 0 and 9), and both share one button, picture and sample. The large
// picture is 8 rows after the button, as 81 and 89.
static const RectFanMenuEntry_t _wrapper_aTrackEntries[WRAPPER_MENU_COUNT + 1] = {
    //  value alt rating button main sample
    T(4, 13, 1, 81, 89, 0x57D7B929u), T(0, 9,  1, 84, 92, 0x9E83D7B5u),
    T(7, 16, 1, 83, 91, 0xF7F39C5Eu), T(6, 15, 2, 82, 90, 0x26753AB9u),
    T(2, 11, 2, 77, 85, 0x326D6793u), T(3, 12, 0, 79, 87, 0x15370AAAu),
    T(1, 10, 0, 78, 86, 0xE0A9CAF6u), T(5, 14, 0, 80, 88, 0x68445E9Eu),
    P,
};
// The model column is a row of Wrapper_aAsset, not the truck's value: truck 2 uses row 1. An entry
// without a real twin repeats itself (11, 5, 8 and 1), so showing its alternate changes nothing.
// Between them the two halves cover the values 0 to 11.
static const RectFanMenuEntry_t _wrapper_aTruckEntries[WRAPPER_MENU_COUNT + 1] = {
    //  value rating button model sample        twin button model sample
    K(2,  1, 58, 1,  0x0B0A9083u, 6,  62, 5,  0xE084491Cu),
    K(3,  1, 59, 2,  0x7264CEA4u, 9,  64, 8,  0x66DF27E6u),
    K(11, 1, 68, 6,  0x9E41CCEBu, 11, 68, 6,  0x9E41CCEBu),
    K(7,  2, 66, 10, 0x6A263B26u, 0,  65, 9,  0x38039B81u),
    K(5,  2, 60, 3,  0x03EBB9BCu, 5,  60, 3,  0x03EBB9BCu),
    K(8,  0, 63, 7,  0x90F62C9Eu, 8,  63, 7,  0x90F62C9Eu),
    K(4,  0, 61, 4,  0x2412957Du, 10, 67, 11, 0x2A1ECB0Bu),
    K(1,  0, 57, 0,  0xB6719E49u, 1,  57, 0,  0xB6719E49u),
    P,
};
#undef T
#undef K
#undef P

// Centres of the slots, with y growing upwards: up the left side, across the top and down the
// right side. The last point lies below the screen, so a button sent along the whole path leaves
// it.
const float Wrapper_afMenuChoicePosition[WRAPPER_MENU_SLOTS][2] = {
    {57.0f, 114.0f},  {57.0f, 190.0f},  {57.0f, 265.0f},  {132.0f, 279.0f}, {379.0f, 279.0f},
    {455.0f, 265.0f}, {455.0f, 190.0f}, {455.0f, 114.0f}, {455.0f, -75.0f},
};
// clang-format on

RectFanMenu_t& Wrapper_TrackMenu = Wrapper_Game.TrackMenu;
// This and the names below are references into Wrapper_Game, so whatever clears or restores that
// structure changes the menus, marks, sound handles and counters here as well.
RectFanMenu_t& Wrapper_TruckMenu = Wrapper_Game.TruckMenu;
WrapperInfo_t& WrapperInfo = Wrapper_Game.WrapperInfo;
// The letter put into national names when a row loads. Rows already loaded are skipped by
// _wrapper_LoadRows, so a new letter shows only after their group is unloaded and loaded again.
char& Wrapper_cNationality = Wrapper_Game.cNationality;
WrapperAnim_t (&Wrapper_aGasAnim)[2] = Wrapper_Game.GasAnim;
int& Wrapper_nTitleCounter = Wrapper_Game.nTitleCounter;

static RectFanMenu_t* (&_wrapper_apMenuList)[WRAPPER_MAX_MENUS] = Wrapper_Game.apMenuList;
// The system memory mark and the object mark of each slot. They mean something only while the
// slot's open flag is set.
static void* (&_wrapper_apSysMark)[WRAPPER_NUM_SLOTS] = Wrapper_Game.apSysMark;
static unsigned (&_wrapper_anObMark)[WRAPPER_NUM_SLOTS] = Wrapper_Game.anObMark;
static int (&_wrapper_abSlotOpen)[WRAPPER_NUM_SLOTS] = Wrapper_Game.abSlotOpen;
// Set while the sound banks of group 0 are loaded, so that they are neither loaded twice nor
// unloaded without having been loaded.
static int& _wrapper_bBanks0 = Wrapper_Game.bBanks0;
static int& _wrapper_bBanks4 = Wrapper_Game.bBanks4;
// Counts reports, not rows: a row forgotten by an unload may be reported and counted again.
static int& _wrapper_nReported = Wrapper_Game.nReported;
// The tracked selection sound, or null. The callback clears it, so the pointer is not used after
// the sound has reported its end.
static Sound_t*& _wrapper_pSelectionSound = Wrapper_Game.pSelectionSound;
static int& _wrapper_bSelectionExclusive = Wrapper_Game.bSelectionExclusive;
static Sound_t*& _wrapper_pMusic = Wrapper_Game.pMusic;
static Sound_t*& _wrapper_pLoadingMusic = Wrapper_Game.pLoadingMusic;
static MaterialState_t& _wrapper_MaterialState = Wrapper_Game.MaterialState;
static int& _wrapper_nWheelPhase = Wrapper_Game.nWheelPhase;

const GameTagTemplateField_t wrapper_ReadWriteTemplate[] = {
    {"SELECTION_MUSIC_VOL", GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(WrapperInfo_t, fMusic)},
    {"TITLE_VOL", GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(WrapperInfo_t, fTitle)},
    {"SELECT_A_COURSE_VOL", GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(WrapperInfo_t, fCourse)},
    {"SELECT_A_TRUCK_VOL", GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(WrapperInfo_t, fTruck)},
    {"SELECT_A_TRANNY_VOL", GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(WrapperInfo_t, fTranny)},
    {"SELECTION_PING_VOL", GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(WrapperInfo_t, fPing)},
    {"SELECTION_CONFIRM_VOL", GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(WrapperInfo_t, fConfirm)},
    {"", 0, 0, 0, 0},
};

// Names
// ---------------------------------------------------------------------------------------------------------

char wrapper_NationalityFor(unsigned language)
{
    // The size less one leaves out the closing zero, so languages 0 to 4 have a letter and higher
    // ones fall back to '_'.
    return language < sizeof _wrapper_acNationalityPrefixes - 1 ? _wrapper_acNationalityPrefixes[language]
                                                                : '_';
}

// Builds the archive name of a row. With nationality 'G', row 12 "TW_MODE_A10" becomes
// "TWGMODE_A10"; a row without the national flag keeps its third letter. The adult choice comes
// first, so a substituted wait background gets the letter too. A row out of range gives an empty
// name.
void wrapper_AssetName(int row, char nationality, int adult, char out[12])
{
    memset(out, 0, 12);
    if (row < 0 || row >= WRAPPER_NUM_ASSETS)
        return;
    const char* name = Wrapper_aAsset[row].szName;
    if (!adult && row >= WRAPPER_FIRST_WAIT_ROW && row < WRAPPER_FIRST_WAIT_ROW + WRAPPER_NUM_WAIT_ROWS)
        name = _wrapper_aszSubstitute[row - WRAPPER_FIRST_WAIT_ROW];
    // Eleven characters are copied into a cleared buffer of twelve, so the last byte stays the
    // closing zero.
    memcpy(out, name, 11);
    // The table's first letters are rewritten to the kind once loaded; the archive's names are upper case.
    if (out[0] == 'g' || out[0] == 't')
        out[0] = (char)(out[0] - 'a' + 'A');
    if ((Wrapper_aAsset[row].nFlags & WRAPPER_ASSET_NATIONAL) && out[2])
        out[2] = nationality;
}

// Volumes
// ---------------------------------------------------------------------------------------------------------

static void _wrapper_DefaultInfo(WrapperInfo_t* info)
{
    // The confirm volume alone starts at 0, so without a valid record the confirm sound is silent
    // while the others play at full volume.
    info->fMusic = info->fTitle = info->fCourse = info->fTruck = info->fTranny = info->fPing =
        WRAPPER_DEFAULT_VOLUME;
    info->fConfirm = 0.0f;
}

// Takes the record whole or not at all: it is read into a copy, and any failure, parse error or
// value outside 0 to 255 returns 0 with the defaults in place. Returns 1 once the copy has been
// accepted.
int wrapper_ReadInfo(void)
{
    _wrapper_DefaultInfo(&WrapperInfo);
    WrapperInfo_t read = WrapperInfo;
    if (gametag_ReadGameTagFile(WRAPPER_INFO_NAME, wrapper_ReadWriteTemplate, &read, nullptr) != GAMETAG_OK ||
        Gametag_nParseEnd != GAMETAG_OK)
        return 0;
    // Walks the structure as a plain array of floats from its first member. A member of another
    // type, or one put before fMusic, would break this check.
    const float* v = &read.fMusic;
    for (unsigned i = 0; i < sizeof read / sizeof(float); i++)
        if (!std::isfinite(v[i]) || v[i] < 0.0f || v[i] > 255.0f)
            return 0;
    WrapperInfo = read;
    return 1;
}

// Loading
// ---------------------------------------------------------------------------------------------------------

static uint32_t _wrapper_AspectCode(unsigned width, unsigned height)
{
    // Tested first because the smaller side is a divisor below.
    if (!width || !height)
        return WRAPPER_ASPECT_NONE;
    // Pairs of side ratio and code. A 256 by 64 picture has ratio 4 and code 1, a square has code
    // 3, and 64 by 256 has code 5. The codes 0 to 6 index the texture scale tables in
    // _wrapper_Quad.
    static const unsigned wide[4][2] = {{8, 0}, {4, 1}, {2, 2}, {1, 3}};
    static const unsigned tall[3][2] = {{2, 4}, {4, 5}, {8, 6}};
    if (width >= height)
    {
        // Without this test a 300 by 128 picture would divide down to 2 and pass as a 2 to 1
        // texture.
        if (width % height)
            return WRAPPER_ASPECT_NONE;
        for (const auto& w : wide)
            if (width / height == w[0])
                return w[1];
        return WRAPPER_ASPECT_NONE;
    }
    if (height % width)
        return WRAPPER_ASPECT_NONE;
    for (const auto& t : tall)
        if (height / width == t[0])
            return t[1];
    return WRAPPER_ASPECT_NONE;
}

// Records where memory stands before a group loads. A slot already open keeps its first mark, so
// when group 3 loads while group 2 still holds slot B, one release gives back both.
static void _wrapper_TakeSlot(int slot)
{
    if (_wrapper_abSlotOpen[slot])
        return;
    _wrapper_apSysMark[slot] = sysmem_StartFrame();
    _wrapper_anObMark[slot] = obsys_StartFrame();
    _wrapper_abSlotOpen[slot] = 1;
}

// Goes back to the slot's marks, which drops everything allocated since, whoever asked for it.
// With object marks C 100, A 120 and B 200, releasing A also closes B and leaves C open. Callers
// then run _wrapper_ForgetReleased, so that no row points into the dropped memory.
static void _wrapper_ReleaseSlot(int slot)
{
    if (!_wrapper_abSlotOpen[slot])
        return;
    sysmem_fReleaseFrame(_wrapper_apSysMark[slot]);
    obsys_ReleaseFrame(_wrapper_anObMark[slot]);
    _wrapper_abSlotOpen[slot] = 0;
    // Slots taken after this one went with its memory.
    for (int s = 0; s < WRAPPER_NUM_SLOTS; s++)
        if (_wrapper_abSlotOpen[s] && _wrapper_anObMark[s] > _wrapper_anObMark[slot])
            _wrapper_abSlotOpen[s] = 0;
}

// Loads the rows that are not loaded yet, so it may be repeated over the same range. A row whose
// object is absent or of another kind is passed over and tried again at the next call.
static void _wrapper_LoadRows(int first, int last)
{
    int adult = OperatorSettings.bAdultMode != 0;
    for (int i = first; i <= last; i++)
    {
        WrapperAsset_t* a = &Wrapper_aAsset[i];
        if (a->nFlags & WRAPPER_ASSET_LOADED)
            continue;
        char name[12];
        wrapper_AssetName(i, Wrapper_cNationality, adult, name);
        // Asked for by name first, so a picture the archive lacks is skipped and only the draw
        // calls report it.
        void* ob = obsys_ObjectExists(name) ? obsys_Load(name) : nullptr;
        if (!ob)
            continue;
        // The archive's kind letter: a texture loads as its definition, a mesh as its data.
        if (name[0] == 'T' || name[0] == 'M')
        {
            const TexDef_t* t = (const TexDef_t*)ob;
            a->nAspect = _wrapper_AspectCode(t->nWidth, t->nHeight);
            // Both texture kinds are marked 'T' here. This letter is what wrapper_DrawAsset and
            // wrapper_DrawModel test before they treat the object as a texture or a mesh.
            a->szName[0] = 'T';
        }
        else if (name[0] == 'G' && obsys_IsObjectData(ob, 'G'))
            a->szName[0] = 'G';
        else
            continue;
        // Reached only for an accepted kind, so the loaded flag is never set beside a missing
        // object.
        a->pObject = ob;
        a->nFlags |= WRAPPER_ASSET_LOADED;
    }
}

// Clears the records only and gives no memory back; the slot's release does that. Clearing the
// reported flag lets a later miss of the row be printed again.
static void _wrapper_ForgetRows(int first, int last)
{
    for (int i = first; i <= last; i++)
    {
        Wrapper_aAsset[i].nFlags &= ~(uint32_t)(WRAPPER_ASSET_LOADED | WRAPPER_ASSET_REPORTED);
        Wrapper_aAsset[i].pObject = nullptr;
    }
}

// A row whose memory went with a slot released before it is no longer loaded.
static void _wrapper_ForgetReleased(void)
{
    for (int i = 0; i < WRAPPER_NUM_ASSETS; i++)
    {
        // Rows 77 and up all lead to slot B, through group 2 or group 3, so closing that slot
        // forgets both ranges.
        int gr = i <= 76 ? WRAPPER_ASSETS_SCREEN : i <= 99 ? WRAPPER_ASSETS_TRACKS : WRAPPER_ASSETS_TRANNY;
        if (!_wrapper_abSlotOpen[_wrapper_anGroupSlot[gr]])
            _wrapper_ForgetRows(i, i);
    }
}

// Opens the group's slot, then fills it with sound banks or table rows. Calling it again for a
// loaded group is harmless to the marks, since open slots, set bank flags and loaded rows are each
// skipped. Wrapper_bLoading is set for the length of the call.
void wrapper_LoadAssets(int group)
{
    if (group < WRAPPER_ASSETS_SOUNDS || group > WRAPPER_ASSETS_MUSIC)
        return;
    Wrapper_bLoading = 1;
    // The marks must be taken before anything is loaded, or the release would leave the earlier
    // loads behind.
    _wrapper_TakeSlot(_wrapper_anGroupSlot[group]);
    if (group == WRAPPER_ASSETS_SOUNDS)
    {
        if (!_wrapper_bBanks0)
        {
            sample_Load("DW_SOUND100");
            sample_Load("DW_SOUND700");
            _wrapper_bBanks0 = 1;
        }
        // Read at each load of group 0, even when the banks are already there, so the volumes are
        // refreshed then.
        wrapper_ReadInfo();
    }
    else if (group == WRAPPER_ASSETS_MUSIC)
    {
        if (!_wrapper_bBanks4)
        {
            sample_Load("DW_SOUND400");
            sample_Load("DW_SOUND600");
            _wrapper_bBanks4 = 1;
        }
    }
    else
        _wrapper_LoadRows(_wrapper_anGroupRows[group][0], _wrapper_anGroupRows[group][1]);
    // Rows that group 2 still holds are skipped. After group 2 was released they load here, into
    // the slot that group 3 has just opened.
    if (group == WRAPPER_ASSETS_TRANNY)
        _wrapper_LoadRows(WRAPPER_FIRST_KEPT_ROW, WRAPPER_LAST_KEPT_ROW);
    Wrapper_bLoading = 0;
}

// The argument is read as bits: the music bit is handled on its own and the low two bits name a
// picture group. So 6 releases the music and group 2, while 4 leaves no picture group to release.
void wrapper_UnloadAssets(int group)
{
    // Only banks this module loaded are unloaded: a bank's list is read from the archive to unload it.
    if (group & WRAPPER_ASSETS_MUSIC)
    {
        if (_wrapper_bBanks4)
        {
            // Unloaded before the slot is released, because the release drops whatever the bank
            // loads allocated after the slot's mark.
            sample_Unload("DW_SOUND400");
            sample_Unload("DW_SOUND600");
            _wrapper_bBanks4 = 0;
        }
        _wrapper_ReleaseSlot(WRAPPER_SLOT_D);
    }
    int g = group & 3;
    // Tests the whole argument and not g, because the music group alone also gives g 0 and must
    // not take the sound banks with it.
    if (group == WRAPPER_ASSETS_SOUNDS)
    {
        if (_wrapper_bBanks0)
        {
            sample_Unload("DW_SOUND100");
            sample_Unload("DW_SOUND700");
            _wrapper_bBanks0 = 0;
        }
        _wrapper_ReleaseSlot(WRAPPER_SLOT_C);
        _wrapper_ForgetReleased();
        return;
    }
    if (g >= 1 && g <= 3)
    {
        // These rows are forgotten even if the slot was already closed, when _wrapper_ReleaseSlot
        // does nothing.
        _wrapper_ForgetRows(_wrapper_anGroupRows[g][0], _wrapper_anGroupRows[g][1]);
        _wrapper_ReleaseSlot(_wrapper_anGroupSlot[g]);
    }
    // Catches rows of other groups that went too: releasing group 3 closes slot B, so rows 77 to
    // 99 are forgotten along with 100 to 114.
    _wrapper_ForgetReleased();
}

// Drops the records without releasing anything. Called while slots still hold memory, it would
// lose the marks needed to give that memory back, so it fits only where the memory is already
// gone.
void wrapper_ForgetSlots(void)
{
    memset(_wrapper_abSlotOpen, 0, sizeof _wrapper_abSlotOpen);
    _wrapper_bBanks0 = _wrapper_bBanks4 = 0;
    _wrapper_ForgetRows(0, WRAPPER_NUM_ASSETS - 1);
}

// Group 2 needs no call of its own: it shares slot B with group 3, whose release closes the slot
// and forgets its rows.
void wrapper_UnloadEverything(void)
{
    wrapper_UnloadAssets(WRAPPER_ASSETS_TRANNY);
    wrapper_UnloadAssets(WRAPPER_ASSETS_SCREEN);
    wrapper_UnloadAssets(WRAPPER_ASSETS_SOUNDS);
    wrapper_UnloadAssets(WRAPPER_ASSETS_MUSIC);
}

// Fan menus
// ---------------------------------------------------------------------------------------------------------

void wrapper_ResetMenu(RectFanMenu_t* menu)
{
    // Any menu other than the track menu is filled with the truck entries.
    const RectFanMenuEntry_t* src =
        menu == &Wrapper_TrackMenu ? _wrapper_aTrackEntries : _wrapper_aTruckEntries;
    // Locks are set from outside and must outlive a reset, so they are copied aside before the
    // menu is wiped.
    uint32_t locked[WRAPPER_MENU_COUNT];
    uint32_t alt[WRAPPER_MENU_COUNT];
    // The count has this value once the menu has been reset before. On a menu not yet set up the
    // old entries mean nothing, and everything starts unlocked.
    int keep = menu->nCount == WRAPPER_MENU_COUNT;
    for (int i = 0; i < WRAPPER_MENU_COUNT; i++)
    {
        locked[i] = keep ? menu->aEntries[i].bLocked : 0;
        alt[i] = keep ? menu->aEntries[i].bAltShown : 0;
    }
    memset(menu, 0, sizeof *menu);
    menu->nCount = WRAPPER_MENU_COUNT;
    menu->nCurrent = WRAPPER_NO_CHOICE;
    menu->nBlinkShift = 2;
    menu->nTimeout = 15;
    menu->fScale = 1.0f;
    // Runs one past the count to copy the filler entry as well. The saved arrays have no place for
    // it, hence the narrower test around the lock.
    for (int i = 0; i <= WRAPPER_MENU_COUNT; i++)
    {
        menu->aEntries[i] = src[i];
        // All entries start piled on the first slot, and entry i then travels i slots along the
        // path, which opens the fan. Entry 0 is already at its target.
        menu->aEntries[i].nPathPos = 0;
        menu->aEntries[i].nSpeed = 196;
        menu->aEntries[i].nTarget = (uint16_t)(i * WRAPPER_SLOT_UNITS);
        menu->aEntries[i].nBlink = 0;
        if (i < WRAPPER_MENU_COUNT)
            menu->aEntries[i].bLocked = locked[i];
    }
    (void)alt; // the twins are shown anew at each launch
}

void wrapper_ResetMenus(void)
{
    wrapper_ResetMenu(&Wrapper_TrackMenu);
    wrapper_ResetMenu(&Wrapper_TruckMenu);
}

// Takes the menus off the list as they stand; wrapper_RemoveMenu also resets the one it takes off.
void wrapper_ClearMenuList(void)
{
    memset(_wrapper_apMenuList, 0, sizeof _wrapper_apMenuList);
}

void wrapper_RemoveMenu(RectFanMenu_t* menu)
{
    for (RectFanMenu_t*& m : _wrapper_apMenuList)
        if (m == menu)
        {
            wrapper_ResetMenu(m);
            m = nullptr;
        }
}

int wrapper_MenuListed(const RectFanMenu_t* menu)
{
    for (RectFanMenu_t* m : _wrapper_apMenuList)
        if (m == menu)
            return 1;
    return 0;
}

// Returns 1 only when the menu was put into a free place. 0 covers both a menu already listed and
// a full list; wrapper_MenuListed tells the two apart.
int wrapper_AddMenu(RectFanMenu_t* menu)
{
    if (wrapper_MenuListed(menu))
        return 0;
    for (RectFanMenu_t*& m : _wrapper_apMenuList)
        if (!m)
        {
            m = menu;
            return 1;
        }
    return 0;
}

// Turns a distance along the path into a screen point by straight interpolation between
// neighbouring slots. Halfway from slot 0 to slot 1 is (57, 152).
void wrapper_PathPosition(unsigned p, float* x, float* y)
{
    // At or past the last slot the end point is returned, because the interpolation below reads
    // slot s + 1.
    unsigned last = (WRAPPER_MENU_SLOTS - 1) * WRAPPER_SLOT_UNITS;
    if (p >= last)
    {
        *x = Wrapper_afMenuChoicePosition[WRAPPER_MENU_SLOTS - 1][0];
        *y = Wrapper_afMenuChoicePosition[WRAPPER_MENU_SLOTS - 1][1];
        return;
    }
    unsigned s = p / WRAPPER_SLOT_UNITS;
    float f = (float)(p % WRAPPER_SLOT_UNITS) / (float)WRAPPER_SLOT_UNITS;
    *x = Wrapper_afMenuChoicePosition[s][0] +
         (Wrapper_afMenuChoicePosition[s + 1][0] - Wrapper_afMenuChoicePosition[s][0]) * f;
    *y = Wrapper_afMenuChoicePosition[s][1] +
         (Wrapper_afMenuChoicePosition[s + 1][1] - Wrapper_afMenuChoicePosition[s][1]) * f;
}

// Moves every entry one step towards its target, decides its brightness and draws it, so the fan's
// speed and blinking follow the number of calls.
static void _wrapper_WorkMenu(RectFanMenu_t* menu)
{
    int count = menu->nCount <= WRAPPER_MENU_ROOM ? menu->nCount : WRAPPER_MENU_ROOM;
    // Drawn from last to first, so that entry 0 is on top while the buttons still overlap at the
    // start of the path.
    for (int i = count - 1; i >= 0; i--)
    {
        RectFanMenuEntry_t* e = &menu->aEntries[i];
        if (e->nPathPos != e->nTarget)
        {
            // A speed of 0 counts as 1; otherwise the entry would never arrive and its moving bit
            // would stay set.
            int step = e->nSpeed ? e->nSpeed : 1;
            // Worked out in int, since a step back from a small 16-bit position would wrap round
            // instead of going below zero.
            int p = e->nPathPos, t = e->nTarget;
            // The step stops at the target: from 100 towards 250 at speed 196, the sum 296 is cut
            // to 250.
            p = p < t ? (p + step > t ? t : p + step) : (p - step < t ? t : p - step);
            e->nPathPos = (uint16_t)p;
        }
        // One bit per entry, so nMoving is 0 once all the entries worked here have arrived.
        if (e->nPathPos != e->nTarget)
            menu->nMoving |= 1u << i;
        else
            menu->nMoving &= ~(1u << i);
        int lit = 1;
        if (menu->nCurrent == i)
        {
            // The current entry blinks. With the shift 2 set at reset, a selectable one changes
            // every 4 frames, and a locked or unselectable one every 2, so a choice that cannot be
            // taken flickers faster.
            int shift = (e->nFlags & WRAPPER_ENTRY_SELECTABLE) && !e->bLocked ? menu->nBlinkShift
                                                                              : menu->nBlinkShift - 1;
            lit = (Gameloop_nFrameCounter >> (shift & 31)) & 1;
        }
        else
            lit = 0;
        // While it counts down, this faster blink, changing every frame, replaces the one above
        // and also works on entries that are not current.
        if (e->nBlink)
        {
            e->nBlink--;
            lit = Gameloop_nFrameCounter & 1;
        }
        float x, y;
        wrapper_PathPosition(e->nPathPos, &x, &y);
        // A locked entry shows the lock at full brightness, so its blinking cannot be seen.
        if (e->bLocked)
            wrapper_DrawAsset(WRAPPER_ROW_LOCK, x, y, menu->fScale, menu->fScale, 255, 255, 1, 0, nullptr);
        else
            wrapper_DrawAsset(e->bAltShown ? e->nAltButton : e->nButton, x, y, menu->fScale, menu->fScale,
                              lit ? 255 : 128, 255, 1, 0, nullptr);
    }
}

void wrapper_WorkRectFanMenu(void)
{
    for (RectFanMenu_t*& m : _wrapper_apMenuList)
    {
        if (!m)
            continue;
        _wrapper_WorkMenu(m);
        // A countdown of 0 means the menu stays. Otherwise the menu is still worked and drawn in
        // the frame in which the count runs out, then reset and taken off the list.
        if (m->nCountdown && --m->nCountdown == 0)
        {
            wrapper_ResetMenu(m);
            m = nullptr;
        }
    }
}

int wrapper_Enabled(const RectFanMenuEntry_t* e)
{
    return (e->nFlags & WRAPPER_ENTRY_SELECTABLE) && !e->bLocked;
}

// Searches outwards from index, which is itself tried first. On a tie the lower index wins: with 3
// locked and both 2 and 4 enabled, 2 is returned. The result is -1 when nothing is found, so
// callers must test it before using it as an index.
int wrapper_NearestEnabled(const RectFanMenu_t* menu, int index)
{
    int count = menu->nCount <= WRAPPER_MENU_ROOM ? menu->nCount : WRAPPER_MENU_ROOM;
    for (int d = 0; d < count; d++)
    {
        if (index - d >= 0 && index - d < count && wrapper_Enabled(&menu->aEntries[index - d]))
            return index - d;
        if (index + d >= 0 && index + d < count && wrapper_Enabled(&menu->aEntries[index + d]))
            return index + d;
    }
    return -1;
}

// Sounds
// ---------------------------------------------------------------------------------------------------------

static int _wrapper_ForgetSelectionSound(Sound_t* sound)
{
    // Compared because a replaced sound is still fading when the next one starts; its late end
    // must not clear the handle of the newer sound.
    if (sound == _wrapper_pSelectionSound)
    {
        _wrapper_pSelectionSound = nullptr;
        _wrapper_bSelectionExclusive = 0;
    }
    return 0;
}

// One callback serves both pieces of music, and only the handle that matches is cleared.
static int _wrapper_ForgetMusic(Sound_t* sound)
{
    if (sound == _wrapper_pMusic)
        _wrapper_pMusic = nullptr;
    if (sound == _wrapper_pLoadingMusic)
        _wrapper_pLoadingMusic = nullptr;
    return 0;
}

// Brings a volume into 0 to 255 and drops the fraction: 99.7 gives 99, while a negative or
// non-finite value gives 0.
static int _wrapper_Volume(float v)
{
    return std::isfinite(v) && v > 0.0f ? (v < 255.0f ? (int)v : 255) : 0;
}

// Keeps one selection sound at a time. A request made while an exclusive sound is tracked is
// dropped, not queued; any other sound is faded out over 5 frames and replaced.
void wrapper_PlaySelectionSound(uint32_t sample, float volume, int exclusive)
{
    if (_wrapper_pSelectionSound && _wrapper_bSelectionExclusive)
        return;
    if (_wrapper_pSelectionSound)
    {
        Sound_t* old = _wrapper_pSelectionSound;
        // Cleared first, so that a callback from the old sound finds no match and leaves the new
        // state alone.
        _wrapper_pSelectionSound = nullptr;
        SoundModifier_t* f = sound_Fade(old, 0.0f, 5);
        // A fade to zero does not by itself end the sound, so the flag asks for that. If no fade
        // was given, the sound is stopped at once.
        if (f)
            f->nFlags |= SOUND_MODIFIER_STOP_AT_END;
        else
            sound_StopSound(old);
    }
    // The EZ settings are globals shared by all callers. They are reset before use and again
    // afterwards, so that this category and callback do not carry over to the next sound.
    sound_SetEZToDefaults();
    sound_PlayEZ_SysvolCategory = 6;
    sound_PlayEZ_pCallbackFunc = _wrapper_ForgetSelectionSound;
    _wrapper_pSelectionSound = sound_PlayEZ(sample, _wrapper_Volume(volume), 128, 255, 1, nullptr);
    // A sound that failed to start is not marked exclusive, since nothing would end it and later
    // requests would be blocked.
    _wrapper_bSelectionExclusive = _wrapper_pSelectionSound && exclusive;
    sound_SetEZToDefaults();
}

// Stops the sound without a fade, even an exclusive one, and so opens the way for the next
// request.
void wrapper_StopSelectionSound(void)
{
    if (_wrapper_pSelectionSound)
    {
        Sound_t* s = _wrapper_pSelectionSound;
        _wrapper_pSelectionSound = nullptr;
        _wrapper_bSelectionExclusive = 0;
        sound_StopSound(s);
    }
}

// The handle is not kept, so this sound neither blocks nor replaces the selection sound and cannot
// be stopped from here.
void wrapper_PlayOnce(uint32_t sample, int volume)
{
    sound_SetEZToDefaults();
    sound_PlayEZ(sample, volume, 128, 255, 1, nullptr);
    sound_SetEZToDefaults();
}

static Sound_t* _wrapper_PlayMusic(uint32_t sample, int pan)
{
    sound_SetEZToDefaults();
    sound_PlayEZ_SysvolCategory = 3;
    sound_PlayEZ_fMaxSleepTime = 120.0f;
    sound_PlayEZ_nSoundGroupMask = 258;
    sound_PlayEZ_pCallbackFunc = _wrapper_ForgetMusic;
    Sound_t* s = sound_PlayEZ(sample, _wrapper_Volume(WrapperInfo.fMusic), 128, 255, 0, nullptr);
    sound_SetEZToDefaults();
    if (s)
    {
        // The pan is written into the started sound itself, which is possible only when a sound
        // was returned.
        s->nFlags |= SOUND_FLAG_OWN_PAN;
        s->nPan = (uint8_t)pan;
    }
    return s;
}

// With kill set, the handle is cleared at once and the sound ends after its fade, so new music may
// start meanwhile. Without it, the handle stays and the sound is only turned down.
static void _wrapper_FadeAndForget(Sound_t** handle, int frames, int kill)
{
    Sound_t* s = *handle;
    if (!s)
        return;
    SoundModifier_t* f = sound_Fade(s, 0.0f, frames > 0 ? frames : 1);
    if (kill)
    {
        *handle = nullptr;
        if (f)
            f->nFlags |= SOUND_MODIFIER_STOP_AT_END;
        else
            sound_StopSound(s);
    }
}

// May be called repeatedly: music already tracked goes on undisturbed, and a start that failed is
// tried again at the next call.
void wrapper_StartMusic(void)
{
    if (!_wrapper_pMusic)
        _wrapper_pMusic = _wrapper_PlayMusic(WRAPPER_SAMPLE_MUSIC, 64);
}

void wrapper_StopMusic(void)
{
    _wrapper_FadeAndForget(&_wrapper_pMusic, 10, 1);
}

void wrapper_StartLoadingMusic(void)
{
    if (!_wrapper_pLoadingMusic)
        _wrapper_pLoadingMusic = _wrapper_PlayMusic(WRAPPER_SAMPLE_LOADING_MUSIC, 128);
    sound_Work();
}

void wrapper_FadeOutLoadingSounds(int frames)
{
    if (!_wrapper_pLoadingMusic)
        return;
    _wrapper_FadeAndForget(&_wrapper_pLoadingMusic, frames, 0);
    _wrapper_FadeAndForget(&_wrapper_pLoadingMusic, 10, 1);
}

// Drawing
// ---------------------------------------------------------------------------------------------------------

void wrapper_InitDrawing(void)
{
    // Must run before the first picture is drawn: _wrapper_Quad fills in only the texture and
    // tiling and takes the rest, alpha blending included, from this state.
    material_SetStateToDefaults(&_wrapper_MaterialState);
    _wrapper_MaterialState.nColorFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
    _wrapper_MaterialState.nAlphaFactor = GR_COMBINE_FACTOR_LOCAL;
    _wrapper_MaterialState.nBlendSrc = GR_BLEND_SRC_ALPHA;
    _wrapper_MaterialState.nBlendDst = GR_BLEND_ONE_MINUS_SRC_ALPHA;
    _wrapper_nReported = 0;
}

int wrapper_ReportedCount(void)
{
    return _wrapper_nReported;
}

// The row's object when loaded; the first miss of a row is reported once.
static WrapperAsset_t* _wrapper_Loaded(int row)
{
    // A row out of range, such as the filler entry's -1, returns null without a report.
    if (row < 0 || row >= WRAPPER_NUM_ASSETS)
        return nullptr;
    WrapperAsset_t* a = &Wrapper_aAsset[row];
    if ((a->nFlags & WRAPPER_ASSET_LOADED) && a->pObject)
        return a;
    if (!(a->nFlags & WRAPPER_ASSET_REPORTED))
    {
        a->nFlags |= WRAPPER_ASSET_REPORTED;
        _wrapper_nReported++;
        fprintf(stderr, "Wrapper: asset %d (%s) not loaded\n", row, a->szName);
    }
    return nullptr;
}

// Draws a texture as two triangles, turned about its centre. With centred set, x and y give the
// centre, otherwise the upper left corner, as y grows upwards. The size is the texture's own times
// sx and sy.
static void _wrapper_Quad(const WrapperAsset_t* a, float x, float y, float sx, float sy, int grey, int alpha,
                          int centred, int angle, const uint8_t* tint)
{
    TexDef_t* tex = (TexDef_t*)a->pObject;
    // Also keeps the code within the scale tables that are indexed by it below.
    if (a->nAspect >= 7)
        return;
    float w = (float)tex->nWidth * sx, h = (float)tex->nHeight * sy;
    float left = centred ? x - w / 2 : x, top = centred ? y + h / 2 : y;
    float cx = left + w / 2, cy = top - h / 2;
    float c = 1.0f, s = 0.0f;
    // Angles are 16-bit, with 65536 to a full turn, so 16384 is a quarter turn. Upright pictures
    // skip the sine and cosine.
    if (angle & 0xFFFF)
    {
        float r = (float)(angle & 0xFFFF) * 6.2831853f / 65536.0f;
        c = xmath_cosf(r);
        s = xmath_sinf(r);
    }
    // Paired with the pop at the end, so the caller's material is back in force after the picture.
    material_PushState();
    _wrapper_MaterialState.pTexture = tex;
    _wrapper_MaterialState.bTileS = _wrapper_MaterialState.bTileT = 1;
    material_SetState(&_wrapper_MaterialState);
    tmem_SetTileMode(tex, 1, 1);
    float S = Tmem_afTexScale_S[a->nAspect], T = Tmem_afTexScale_T[a->nAspect];
    GrVertex v[4];
    memset(v, 0, sizeof v);
    const float dx[4] = {-w / 2, w / 2, -w / 2, w / 2}, dy[4] = {h / 2, h / 2, -h / 2, -h / 2};
    const float ss[4] = {0.0f, S, 0.0f, S}, ts[4] = {T, T, 0.0f, 0.0f};
    // Brightness as a fraction for the tint: a tint part of 200 at grey 128 gives about 100.
    float g = (float)(grey & 255) / 255.0f;
    for (int i = 0; i < 4; i++)
    {
        v[i].x = cx + dx[i] * c - dy[i] * s;
        v[i].y = cy + dx[i] * s + dy[i] * c;
        // A constant 1 makes the picture flat, so the texture coordinates need no perspective
        // division.
        v[i].oow = 1.0f;
        // A tint is (blue, green, red, alpha), scaled by the brightness.
        v[i].b = tint ? tint[0] * g : (float)(grey & 255);
        v[i].g = tint ? tint[1] * g : (float)(grey & 255);
        v[i].r = tint ? tint[2] * g : (float)(grey & 255);
        v[i].a = (float)(alpha & 255);
        for (GrTmuVertex& unit : v[i].tmuvtx)
            unit.sow = ss[i], unit.tow = ts[i];
    }
    // The coordinates were written for both texture units, so whichever unit holds the texture
    // finds them.
    int tmu = tex->nTmuSelIndex == 1 ? 1 : 0;
    // The corners run upper left, upper right, lower left, lower right, so the two triangles share
    // the diagonal from corner 1 to corner 2.
    GrVertex first[3] = {v[0], v[1], v[2]}, second[3] = {v[1], v[2], v[3]};
    gutil_DrawClippedConvexPolygon_2D(first, 3, 15, tmu);
    gutil_DrawClippedConvexPolygon_2D(second, 3, 15, tmu);
    material_PopState(1);
}

// Draws nothing when the row is not loaded or holds a mesh, so callers need not check the load
// first.
void wrapper_DrawAsset(int row, float x, float y, float sx, float sy, int grey, int alpha, int centred,
                       int angle, const uint8_t* tint)
{
    WrapperAsset_t* a = _wrapper_Loaded(row);
    if (a && a->szName[0] == 'T')
        _wrapper_Quad(a, x, y, sx, sy, grey, alpha, centred, angle, tint);
}

void wrapper_DrawModel(int row, float x, float y, float z, int angle, float scale)
{
    WrapperAsset_t* a = _wrapper_Loaded(row);
    if (!a || a->szName[0] != 'G')
        return;
    static XfmCamera_t cam;
    // The model gets a camera of its own at the origin looking along z, so x, y and z are relative
    // to that view and not to a race camera. The transform stack is set up anew here, which drops
    // what the caller had on it.
    xfm_InitCameraLook(&cam, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    xfm_BuildLookat(&cam.Xfm, &cam.Eye, &cam.Target, &cam.Up);
    xfm_InitStack(&cam);
    Mesh3dAmbient_t ambient;
    // The ambient light is saved here and put back at the end. In between, the other lights are
    // cleared and the ambient is full, so the model does not depend on the scene's lighting.
    mesh3d_GetAmbientLightState(&ambient);
    uint32_t frame = mesh3d_StartLightFrame();
    mesh3d_ClearLightFrame();
    mesh3d_SetAmbientLight(1.0f, 1.0f, 1.0f, 1.0f);
    Xfm_t pose, size;
    xfm_Push(xfm_BuildRotY_XlatFromPoint(&pose, angle & 0xFFFF, x, y, z));
    xfm_Push(xfm_BuildScale1(&size, scale));
    mesh3d_Draw((Mesh3d_t*)a->pObject, MESH3D_ALL_PLANES, 0);
    // Takes off both the pose and the scale pushed above; the number must follow the pushes.
    xfm_PopN(2);
    mesh3d_ReleaseLightFrame(frame);
    mesh3d_SetAmbientLightState(&ambient);
}

// The four quarters of a background picture, raised by up. They leave the depth buffer clear, so that the
// display models drawn after them show over them.
static void _wrapper_DrawQuarters(int first, float up)
{
    // Upper left corners of 256-pixel quarters, in the order in which the rows must follow each
    // other: upper left, upper right, lower left, lower right.
    static const float corners[4][2] = {{0.0f, 399.0f}, {256.0f, 399.0f}, {0.0f, 143.0f}, {256.0f, 143.0f}};
    const int depth = gutil_ZbufferSetState(GUTIL_ZBUFFER_OFF);
    for (int i = 0; i < 4; i++)
        wrapper_DrawAsset(first + i, corners[i][0], corners[i][1] + up, 1.0f, 1.0f, 255, 255, 0, 0, nullptr);
    gutil_ZbufferSetState(depth);
}

// The argument is the first of four rows in a run, such as 23 or 93.
void wrapper_DrawBackground(int first)
{
    _wrapper_DrawQuarters(first, 0.0f);
}

void wrapper_DrawBackground2(int frame)
{
    // Slides the background of rows 12 to 15 up by 400 pixels in 15 frames: 80 at frame 3, and 400
    // from frame 15 on.
    _wrapper_DrawQuarters(12, frame < 15 ? 26.666668f * (float)frame : 400.0f);
}

void wrapper_DrawSelectionTitle(int limit)
{
    // The position is drawn from the count before it is raised. The count stops at limit, which
    // holds the title at that stage; a limit of 45 or less keeps the wings and clock from lifting
    // away.
    int n = Wrapper_nTitleCounter;
    if (n < limit)
        Wrapper_nTitleCounter++;
    // The first piece drops in over counts 0-15, the second over 16-30, each by 8 pixels a count from above
    // the top edge. They settle one over the other above the fan menus' top slots (y 279), whose buttons
    // they would otherwise cover.
    const float drop = 8.0f * 15.0f;
    // Starts at y 488 on count 0 and rests at 368 from count 15.
    wrapper_DrawAsset(27, 256.0f, WRAPPER_TITLE_Y1 + drop - 8.0f * (float)(n < 15 ? n : 15), 1.0f, 1.0f, 255,
                      255, 1, 0, nullptr);
    if (n > 15)
    {
        // Gives y 440 at count 16 and 320 from count 31.
        int k = n - 16 < 15 ? n - 16 : 15;
        wrapper_DrawAsset(28, 256.0f, WRAPPER_TITLE_Y2 + drop - 8.0f * (float)k, 1.0f, 1.0f, 255, 255, 1, 0,
                          nullptr);
    }
    if (n > 30)
    {
        int k = n - 31 < 15 ? n - 31 : 15;
        // Falls from 1 at count 31 to 0 at count 46. The wings close in from x 30 and 482 to 150
        // and 362, while the third title piece turns from 45 degrees to upright.
        float swing = (float)(15 - k) / 15.0f;
        // After count 45 the wings, the third piece and the clock rise together by 8 pixels a
        // count; the first two pieces stay.
        float lift = n > 45 ? 8.0f * (float)(n - 45) : 0.0f;
        wrapper_DrawAsset(97, 150.0f - 120.0f * swing, 330.0f + lift, 1.0f, 1.0f, 255, 255, 1, 0, nullptr);
        wrapper_DrawAsset(98, 362.0f + 120.0f * swing, 330.0f + lift, 1.0f, 1.0f, 255, 255, 1, 0, nullptr);
        wrapper_DrawAsset(29, 256.0f, 330.0f + lift, 1.0f, 1.0f, 255, 255, 1, (int)(swing * 8192.0f),
                          nullptr);
        wrapper_DrawAsset(99, 256.0f, 300.0f + lift, 1.0f, 1.0f, 255, 255, 1, 0, nullptr);
    }
}

void wrapper_RunSteeringWheel(float x, float y, float scale)
{
    // A full swing takes 64 calls, as 64 times 1024 is 65536. The phase is shared, so two wheels
    // drawn in one frame would swing twice as fast.
    _wrapper_nWheelPhase = (_wrapper_nWheelPhase + 1024) & 0xFFFF;
    // The sine swings the wheel up to 8192 either way, which is 45 degrees.
    int angle = (int)(xmath_sinf((float)_wrapper_nWheelPhase * 6.2831853f / 65536.0f) * 8192.0f);
    wrapper_DrawAsset(51, x, y, scale, scale, 255, 255, 1, angle, nullptr);
}

void wrapper_RunAnim(WrapperAnim_t* anim)
{
    // A count of 0 would divide by zero below, and one above 4 is refused before it can index the
    // row list.
    if (anim->nFrames == 0 || anim->nFrames > 4)
        return;
    if (++anim->nTick >= anim->nPerPicture)
    {
        anim->nTick = 0;
        // A step of 0 would hold the first picture for good, so it becomes 1.
        if (!anim->nStep)
            anim->nStep = 1;
        int next = anim->nFrame + anim->nStep;
        // Mode 2 turns round at the ends: four pictures run 0, 1, 2, 3, 2, 1, 0. Other modes wrap
        // round.
        if (anim->nMode == 2 && (next < 0 || next >= anim->nFrames))
        {
            anim->nStep = -anim->nStep;
            next = anim->nFrame + anim->nStep;
        }
        // The remainder is taken twice because it is negative for a negative number: -1 of 4
        // pictures becomes 3. It also holds a single picture in mode 2 at 0.
        anim->nFrame = (next % anim->nFrames + anim->nFrames) % anim->nFrames;
    }
    wrapper_DrawAsset(anim->anRows[anim->nFrame], anim->fX, anim->fY, anim->fScale, anim->fScale, 255, 255, 1,
                      0, nullptr);
}
