// Sound volume profiles, read from the archive and scaled by the master volume.
//
// Sound volume profiles: seven profiles read from the data archive, the current one scaled by the
// master-volume scaler between each volume's floor and its full value.
#include "vornt/sound/sound.h"

#include "vornt/base/gametag.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

#define SOUND_VOL_MAIN 0
#define SOUND_VOL_CATEGORY 1 // categories 0..6 at full scale
#define SOUND_VOL_MAIN_FLOOR 8
#define SOUND_VOL_CATEGORY_FLOOR 9
#define SOUND_VOL_SPARE 16
#define SOUND_NUM_VOLUMES 17
#define SOUND_VOL_MISSING INT_MIN // a key the profile object left out

// Full volume everywhere except categories 4..6, which the master-volume scaler can bring down to 0.
static const SoundSysinfo_t __DefaultSysinfoProfile = {
    "Default", {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0},
    800.0f, // microphone radius
    0.0f,   // front bias
    -0.4f,  // rear bias
    0,      // flags
};

static const char* const Sound_apszProfileName[SOUND_NUM_PROFILES] = {
    "Wrapper", "Attract", "Demo", "Race-Driver", "Race-Overhead", "Race-Chopper", "Endgame",
};

SoundSysinfo_t Sound_aSysinfoProfile[SOUND_NUM_PROFILES];
SoundSysinfo_t sound_SysInfo = __DefaultSysinfoProfile;
static int Sound_nSysinfoProfile = -1; // -1: none selected
static float Sound_fMasterVolumeScaler = 1.0f;

// A profile object as read, wide enough to tell a missing or out-of-range value from a good one.
typedef struct
{
    int32_t aVolume[SOUND_NUM_VOLUMES]; // "MAIN_VOLUME", then "CATEGORY_VOL_0".."CATEGORY_VOL_15"
    float fMicRadius;
    float fMicFwdBias;
    float fMicRearBias;
    uint32_t nFlags;
} SoundSysinfoFile_t;

#define SYSINFO_VOL(tag, i)                                                                                  \
    {                                                                                                        \
        tag, GAMETAG_TYPE_INT, GAMETAG_STORE_S32, 0, offsetof(SoundSysinfoFile_t, aVolume) + 4 * (i)         \
    }
#define SYSINFO_FLOAT(tag, field)                                                                            \
    {                                                                                                        \
        tag, GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(SoundSysinfoFile_t, field)                   \
    }

const GameTagTemplateField_t Sound_aSysinfoReadWriteTemplate[] = {
    SYSINFO_VOL("MAIN_VOLUME", 0),
    SYSINFO_VOL("CATEGORY_VOL_0", 1),
    SYSINFO_VOL("CATEGORY_VOL_1", 2),
    SYSINFO_VOL("CATEGORY_VOL_2", 3),
    SYSINFO_VOL("CATEGORY_VOL_3", 4),
    SYSINFO_VOL("CATEGORY_VOL_4", 5),
    SYSINFO_VOL("CATEGORY_VOL_5", 6),
    SYSINFO_VOL("CATEGORY_VOL_6", 7),
    SYSINFO_VOL("CATEGORY_VOL_7", 8),
    SYSINFO_VOL("CATEGORY_VOL_8", 9),
    SYSINFO_VOL("CATEGORY_VOL_9", 10),
    SYSINFO_VOL("CATEGORY_VOL_10", 11),
    SYSINFO_VOL("CATEGORY_VOL_11", 12),
    SYSINFO_VOL("CATEGORY_VOL_12", 13),
    SYSINFO_VOL("CATEGORY_VOL_13", 14),
    SYSINFO_VOL("CATEGORY_VOL_14", 15),
    SYSINFO_VOL("CATEGORY_VOL_15", 16),
    SYSINFO_FLOAT("DEFAULT_MID_RAD", fMicRadius),
    SYSINFO_FLOAT("DEFAULT_FWD_BIAS", fMicFwdBias),
    SYSINFO_FLOAT("DEFAULT_REAR_BIAS", fMicRearBias),
    {"FLAGS", GAMETAG_TYPE_INT, GAMETAG_STORE_U32, 0, offsetof(SoundSysinfoFile_t, nFlags)},
    {"", 0, 0, 0, 0},
};

void sound_ResetSysinfo(void)
{
    sound_SysInfo = __DefaultSysinfoProfile;
    Sound_nSysinfoProfile = -1;
    Sound_fMasterVolumeScaler = 1.0f;
}

// 1 for a complete profile as read; 0 when a volume, the radius or a bias is missing or out of range (the
// spare byte, then 0, and the flags may be left out).
static int _CheckProfile(SoundSysinfoFile_t* f)
{
    if (f->aVolume[SOUND_VOL_SPARE] == SOUND_VOL_MISSING)
        f->aVolume[SOUND_VOL_SPARE] = 0;
    for (int i = 0; i < SOUND_NUM_VOLUMES; i++)
        if (f->aVolume[i] < 0 || f->aVolume[i] > 255)
            return 0;
    // The radius is inverted and squared; the biases are blended into a volume factor.
    if (!(f->fMicRadius > 0.0f) || !std::isfinite(f->fMicRadius * f->fMicRadius))
        return 0;
    if (!std::isfinite(f->fMicFwdBias) || !std::isfinite(f->fMicRearBias))
        return 0;
    return 1;
}

SoundSysinfo_t* sound_LoadSysinfo(const char* objectName, SoundSysinfo_t* profile)
{
    if (!sound_IsOn() || !objectName || !profile)
        return nullptr;
    SoundSysinfoFile_t f;
    for (int i = 0; i < SOUND_NUM_VOLUMES; i++)
        f.aVolume[i] = SOUND_VOL_MISSING;
    f.fMicRadius = f.fMicFwdBias = f.fMicRearBias = NAN;
    f.nFlags = 0;
    // A profile read only in part is refused like an incomplete one.
    if (gametag_ReadGameTagFile(objectName, Sound_aSysinfoReadWriteTemplate, &f, nullptr) != GAMETAG_OK ||
        Gametag_nParseEnd != GAMETAG_OK || !_CheckProfile(&f))
        return nullptr;
    for (int i = 0; i < SOUND_NUM_VOLUMES; i++)
        profile->aVolume[i] = (uint8_t)f.aVolume[i];
    profile->fMicRadius = f.fMicRadius;
    profile->fMicFwdBias = f.fMicFwdBias;
    profile->fMicRearBias = f.fMicRearBias;
    profile->nFlags = f.nFlags;
    return profile;
}

int sound_LoadAllSysinfo(void)
{
    if (!sound_IsOn())
        return 0;
    char name[] = "D_SOUNDSYS.";
    int failed = 0;
    for (int i = 0; i < SOUND_NUM_PROFILES; i++)
    {
        SoundSysinfo_t* profile = &Sound_aSysinfoProfile[i];
        name[10] = (char)('0' + i);
        if (sound_LoadSysinfo(name, profile))
        {
            memset(profile->szName, 0, sizeof profile->szName);
            strcpy(profile->szName, Sound_apszProfileName[i]);
        }
        else
        {
            *profile = __DefaultSysinfoProfile;
            failed++;
        }
    }
    return failed;
}

// The main volume at scaler s: it falls faster than linearly from its maximum towards its floor.
static uint8_t _MainVolume(const SoundSysinfo_t* p, float s)
{
    float floor = p->aVolume[SOUND_VOL_MAIN_FLOOR];
    float max = p->aVolume[SOUND_VOL_MAIN];
    return sound_VolumeByte(s * (floor + s * (max - floor)));
}

// The selected profile's table entry; with none selected the default profile stands for it.
static const SoundSysinfo_t* _SelectedProfile(void)
{
    return Sound_nSysinfoProfile >= 0 ? &Sound_aSysinfoProfile[Sound_nSysinfoProfile]
                                      : &__DefaultSysinfoProfile;
}

int sound_SetSysinfoProfile(int n)
{
    if (!sound_IsOn())
        return 0;
    if (n < 0 || n >= SOUND_NUM_PROFILES)
        return Sound_nSysinfoProfile;
    int previous = Sound_nSysinfoProfile;
    const SoundSysinfo_t* p = &Sound_aSysinfoProfile[n];
    float s = Sound_fMasterVolumeScaler;
    sound_SysInfo = *p;
    Sound_nSysinfoProfile = n;
    sound_SysInfo.aVolume[SOUND_VOL_MAIN] = _MainVolume(p, s);
    for (int c = 0; c < SOUND_NUM_CATEGORIES; c++)
    {
        float floor = p->aVolume[SOUND_VOL_CATEGORY_FLOOR + c];
        float full = p->aVolume[SOUND_VOL_CATEGORY + c];
        sound_SysInfo.aVolume[SOUND_VOL_CATEGORY + c] = sound_VolumeByte(floor + s * (full - floor));
    }
    SoundMicrophone_t* mic = Sound_pCurrentMicrophone;
    if (mic)
    {
        mic->fFwdBias = p->fMicFwdBias;
        mic->fRearBias = p->fMicRearBias;
        if (mic->fRadius != p->fMicRadius)
        {
            mic->fRadius = p->fMicRadius;
            sound_SetMicrophone(mic);
        }
    }
    return previous;
}

float sound_SetMasterVolumeScaler(float scale)
{
    if (!sound_IsOn())
        return 0.0f;
    float previous = Sound_fMasterVolumeScaler;
    // Volumes move between their floor (0) and their full value (1); nothing lies outside.
    if (!(scale > 0.0f))
        scale = 0.0f;
    else if (scale > 1.0f)
        scale = 1.0f;
    Sound_fMasterVolumeScaler = scale;
    sound_SysInfo.aVolume[SOUND_VOL_MAIN] = _MainVolume(_SelectedProfile(), scale);
    return previous;
}

int sound_GetCategoryVolume(int category)
{
    if (category < 0 || category >= SOUND_NUM_CATEGORIES)
        return 0;
    return sound_SysInfo.aVolume[SOUND_VOL_CATEGORY + category];
}

int sound_GetMainVolume(void)
{
    return sound_SysInfo.aVolume[SOUND_VOL_MAIN];
}
