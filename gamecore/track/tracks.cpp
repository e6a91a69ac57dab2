// The track table and each track's water textures, sounds and music.
//
// Tracks: the track table, a track's water textures, its sound lists and song bank, the race music and the
// finish stinger.
#include "gamecore/track/tracks.h"

#include "gamecore/track/terrain.h"
#include "gamecore/track/trucks.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/obsys.h"
#include "vornt/sound/sample.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/waterfall.h"
#include "vornt/base/xmath.h"

#include <cstddef>
#include <cstring>

#define TRACKS_LETTER_CHAR 1   // character of an object name that carries the track letter
#define TRACKS_VARIANT_CHAR 10 // character of the sound list and the song bank that carries the variant

// Records of a sound list, by "WHAT".
#define TRACKS_LIST_FILES 0
#define TRACKS_LIST_FILE_NAME 1
#define TRACKS_LIST_MUSIC 2
#define TRACKS_LIST_VOICES 3
#define TRACKS_LIST_MUSIC_ENTRY 4
#define TRACKS_LIST_VOICE_ENTRY 5

// clang-format off
struct _TrackInfo_s Tracks_aInfo[RACE_NUM_TRACKS] = {
    // name                   difficulty init  laps world          loading letter flags
    {"Tunnel Vision",          0.0f, nullptr, 3, "hmttunnelh0", "", 'M', 0,      {}},
    {"Over 'N' Under",         0.2f, nullptr, 3, "hotovrundh0", "", 'O', 0,      {}},
    {"Airtime",                0.4f, nullptr, 3, "hitairtimh0", "", 'I', 0,      {}},
    {"High Octane",            0.2f, nullptr, 3, "hdtsplitsh0", "", 'D', 0x1,    {}},
    {"Carnie o' Chaos",        0.4f, nullptr, 3, "hftrngofrh0", "", 'F', 0x1,    {}},
    {"Cliffhanger",            0.4f, nullptr, 3, "hatcutcrnh0", "", 'A', 0,      {}},
    {"Double Barrel",          0.6f, nullptr, 3, "hetdoubleh0", "", 'E', 0,      {}},
    {"Alpine Air",             0.6f, nullptr, 3, "HJTCNNBALH0", "", 'J', 0,      {}},
    {"Eight Bowl",             0.8f, nullptr, 3, "hlt8ballsh0", "", 'L', 0x8000, {}},
    {"Tunnel Vision Mirror",   0.0f, nullptr, 3, "hmttunnelh1", "", 'M', 0x2,    {}},
    {"Over 'N' Under Mirror",  0.2f, nullptr, 3, "hotovrundh1", "", 'O', 0x2,    {}},
    {"Airtime Mirror",         0.4f, nullptr, 3, "hitairtimh1", "", 'I', 0x2,    {}},
    {"High Octane Mirror",     0.2f, nullptr, 3, "hdtsplitsh1", "", 'D', 0x3,    {}},
    {"Carnie o' Chaos Mirror", 0.4f, nullptr, 3, "hftrngofrh1", "", 'F', 0x3,    {}},
    {"Cliffhanger Mirror",     0.4f, nullptr, 3, "hatcutcrnh1", "", 'A', 0x2,    {}},
    {"Double Barrel Mirror",   0.6f, nullptr, 3, "hetdoubleh1", "", 'E', 0x2,    {}},
    {"Alpine Air Mirror",      0.6f, nullptr, 3, "HJTCNNBALH1", "", 'J', 0x2,    {}},
    {"Eight Bowl Mirror",      0.8f, nullptr, 3, "hlt8ballsh1", "", 'L', 0x8002, {}},
    {"AI Test",                0.4f, nullptr, 3, "hmticela3h0", "", '_', 0x8000, {}},
};

#define _TL_INT(key, store, field) {key, GAMETAG_TYPE_INT, store, 0, offsetof(TrackSoundRecord_t, field)}
const GameTagTemplateField_t Tracks_TrackSoundReadWriteTemplate[] = {
    _TL_INT("WHAT", GAMETAG_STORE_S16, nWhat),
    _TL_INT("DATA1", GAMETAG_STORE_S16, nData1),
    {"DATA2", GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(TrackSoundRecord_t, fData2)},
    _TL_INT("DATA3", GAMETAG_STORE_S32, nData3),
    _TL_INT("DATA4", GAMETAG_STORE_U32, nData4),
    _TL_INT("DATA5", GAMETAG_STORE_U32, nData5),
    {"FILENAME", GAMETAG_TYPE_STRING, GAMETAG_STORE_U8, TRACKS_NAME_LEN, offsetof(TrackSoundRecord_t, szFilename)},
    {"", 0, 0, 0, 0},
};
#undef _TL_INT
// clang-format on

Sound_t* Tracks_pMusicSound;
uint32_t Tracks_nSongToPlay;
char Tracks_szSongBank[TRACKS_NAME_LEN];
static int _nSongVariant = -1;
static int _bTrackSoundsLoaded;

// The track whose sound list is being read, the record it is read into and the records begun so far.
static TrackSoundInfo_t* _pLoadingSound;
static TrackSoundRecord_t _ListRecord;
static int _nListRecords;

int tracks_ModuleInit(void)
{
    tracks_Reset();
    return 1;
}

void tracks_Reset(void)
{
    Tracks_pMusicSound = nullptr;
    Tracks_nSongToPlay = 0;
    Tracks_szSongBank[0] = '\0';
    _nSongVariant = -1;
    _bTrackSoundsLoaded = 0;
    // The lists lived in the race's memory, which is released by now.
    for (struct _TrackInfo_s& t : Tracks_aInfo)
        memset(&t.Sound, 0, sizeof t.Sound);
}

// The name template with the track's letter at character 1; NULL for a track outside the table.
static const char* _TrackObjectName(char out[TRACKS_NAME_LEN], const char* templ, int track)
{
    if (track < 0 || track >= RACE_NUM_TRACKS)
        return nullptr;
    memcpy(out, templ, TRACKS_NAME_LEN);
    out[TRACKS_LETTER_CHAR] = Tracks_aInfo[track].cTexChar;
    return out;
}

void tracks_LoadWaterTextures(int track)
{
    static const char kLevel[TRACKS_NUM_WATER_TEXTURES] = {'2', '2', '2', '0'};
    char name[TRACKS_NAME_LEN];
    TexDef_t* textures[TRACKS_NUM_WATER_TEXTURES] = {};
    if (!_TrackObjectName(name, "T.TWATR_W..", track))
        return;
    for (int i = 0; i < TRACKS_NUM_WATER_TEXTURES; i++)
    {
        name[9] = kLevel[i];
        name[10] = (char)('0' + i);
        textures[i] = (TexDef_t*)obsys_LoadIntoSpecificTmu(name, Tmem_nTMUCount >= 2 ? 2 : -1);
    }
    waterfall_SpecifyDefaultTextures(textures, TRACKS_NUM_WATER_TEXTURES);
}

// Entry index of a music or voice record: the record's index when it lies below the count, else -1.
static int _EntryIndex(int index, int count)
{
    if (index < 0 || index >= count)
    {
        Trucks_pfnConsole("Index error line %d file %s\n", __LINE__, __FILE__);
        return -1;
    }
    return index;
}

// A list of count zeroed entries of size bytes from system memory; null (with the console message) when
// the count is not positive or memory is short.
static void* _AllocList(int count, unsigned size, const char* message)
{
    void* p = count > 0 ? sysmem_fSafeAllocAndZero((unsigned)count * size) : nullptr;
    if (!p && count > 0)
        Trucks_pfnConsole(message);
    return p;
}

// Files the finished record into the sounds of the track being read.
static void _FileListRecord(const TrackSoundRecord_t* r)
{
    TrackSoundInfo_t* s = _pLoadingSound;
    // Counts and indexes are signed 16-bit words of the object: a negative one names nothing.
    const int data1 = r->nData1;
    switch (r->nWhat)
    {
        case TRACKS_LIST_FILES:
            s->SoundListFilename =
                (char**)_AllocList(data1, sizeof(char*), "Unable to alloc memory for sound list filename\n");
            s->nNumSoundListFiles = s->SoundListFilename ? (uint16_t)data1 : 0;
            break;
        case TRACKS_LIST_FILE_NAME:
            if (_EntryIndex(data1, s->nNumSoundListFiles) >= 0)
            {
                char* name = (char*)_AllocList(1, TRACKS_NAME_LEN, "Memory alloc error\n");
                if (name)
                    memcpy(name, r->szFilename, TRACKS_NAME_LEN);
                s->SoundListFilename[data1] = name;
            }
            break;
        case TRACKS_LIST_MUSIC:
        case TRACKS_LIST_VOICES:
        {
            TrackSound_t* list =
                (TrackSound_t*)_AllocList(data1, sizeof(TrackSound_t), "Memory alloc error\n");
            const uint16_t count = list ? (uint16_t)data1 : 0;
            if (r->nWhat == TRACKS_LIST_MUSIC)
                s->aMusic = list, s->nNumMusicSounds = count;
            else
                s->aVoice = list, s->nNumVoiceSounds = count;
            break;
        }
        case TRACKS_LIST_MUSIC_ENTRY:
        case TRACKS_LIST_VOICE_ENTRY:
        {
            const bool music = r->nWhat == TRACKS_LIST_MUSIC_ENTRY;
            if (_EntryIndex(data1, music ? s->nNumMusicSounds : s->nNumVoiceSounds) < 0)
                break;
            TrackSound_t* e = &(music ? s->aMusic : s->aVoice)[data1];
            e->nSampleId = (uint32_t)r->nData3;
            e->nId = r->nData4;
            e->nData = r->nData5;
            break;
        }
        default:
            break;
    }
}

// The reader's call at each record start: the record before it is complete (none before the first).
static void* _NextListRecord(void* current)
{
    if (_nListRecords++ > 0)
        _FileListRecord(&_ListRecord);
    return current;
}

int tracks_LoadSoundListForTrack(int track)
{
    char name[TRACKS_NAME_LEN];
    if (!_TrackObjectName(name, "D.SLIST_A1.", track))
        return 0;
    name[TRACKS_VARIANT_CHAR] = track < TRACKS_NUM_NORMAL ? '1' : '2';
    TrackSoundInfo_t* s = &Tracks_aInfo[track].Sound;
    memset(s, 0, sizeof *s);
    memset(&_ListRecord, 0, sizeof _ListRecord);
    _nListRecords = 0;
    _pLoadingSound = s;
    int rc = gametag_ReadGameTagFile(name, Tracks_TrackSoundReadWriteTemplate, &_ListRecord, _NextListRecord);
    if (rc == GAMETAG_OK)
        rc = Gametag_nParseEnd; // the stream stopped part-way
    if (rc == GAMETAG_OK)
        _NextListRecord(&_ListRecord);
    _pLoadingSound = nullptr;
    if (rc != GAMETAG_OK)
    {
        // A list read part-way would load what it happened to name: the track lists nothing.
        dbgprint_Printf("Tracks: sound list %s read with result %d\n", name, rc);
        memset(s, 0, sizeof *s);
        return 0;
    }
    return 1;
}

int tracks_LoadTrackSounds(int track)
{
    if (track < 0 || track >= RACE_NUM_TRACKS || !Tracks_aInfo[track].Sound.nNumSoundListFiles)
        return 0;
    const TrackSoundInfo_t* s = &Tracks_aInfo[track].Sound;
    // A list that names fewer files than it counts leaves empty slots: they are passed over.
    for (int i = 0; i < s->nNumSoundListFiles; i++)
        if (s->SoundListFilename[i])
            sample_Load(s->SoundListFilename[i]);
    _bTrackSoundsLoaded = 1;
    return 1;
}

int tracks_DumpTrackSounds(int track)
{
    if (_bTrackSoundsLoaded && track >= 0 && track < RACE_NUM_TRACKS)
    {
        const TrackSoundInfo_t* s = &Tracks_aInfo[track].Sound;
        for (int i = 0; i < s->nNumSoundListFiles; i++)
            if (s->SoundListFilename[i])
                sample_Unload(s->SoundListFilename[i]);
    }
    if (Tracks_szSongBank[0])
        sample_Unload(Tracks_szSongBank);
    _bTrackSoundsLoaded = 0;
    Tracks_szSongBank[0] = '\0';
    return 1;
}

void tracks_SelectAndLoadSong(int track)
{
    int songTrack = track;
    if (Terrain_Hooks.pfnDemoMode && Terrain_Hooks.pfnDemoMode())
    {
        xmath_SeedRandomCombo((uint32_t)track | TRACKS_DEMO_SONG_SEED);
        songTrack = (int)(xmath_RandomComboFloat() * (float)RACE_NUM_TRACKS);
        dbgprint_Printf("Random track song selected: %d\n", songTrack);
    }
    if (songTrack < 0 || songTrack >= RACE_NUM_TRACKS ||
        (Tracks_aInfo[songTrack].nFlags & TRACKS_FLAG_HIDDEN))
        songTrack = 0;
    _nSongVariant = (int)(Trucks_nTruckpickRandomSeed & 1);
    char name[TRACKS_NAME_LEN];
    _TrackObjectName(name, "D._SOUND10.", songTrack);
    name[TRACKS_VARIANT_CHAR] = (char)('0' + _nSongVariant);
    // A bank that loads no sample gives no song: the sample loaded last would be some other sound.
    if (sample_Load(name) > 0)
    {
        memcpy(Tracks_szSongBank, name, sizeof Tracks_szSongBank);
        Tracks_nSongToPlay = Sample_pLastSampleLoaded ? Sample_pLastSampleLoaded->nSampleId : 0;
    }
    else
    {
        Tracks_szSongBank[0] = '\0';
        Tracks_nSongToPlay = 0;
    }
}

Sound_t* tracks_StartMusic(void)
{
    if (!Tracks_nSongToPlay)
        return nullptr;
    sound_SetEZToDefaults();
    sound_PlayEZ_SysvolCategory = TRACKS_MUSIC_CATEGORY;
    sound_PlayEZ_DefaultChannelMask = TRACKS_MUSIC_CHANNELS;
    sound_PlayEZ_pCallbackFunc = tracks_MusicCallback;
    Sound_t* music = sound_PlayEZ(Tracks_nSongToPlay, 255, 128, 255, 0, nullptr);
    if (music)
    {
        music->nFlags |= SOUND_FLAG_OWN_PAN;
        music->nPan = 100;
    }
    sound_SetEZToDefaults();
    Tracks_pMusicSound = music;
    return music;
}

int tracks_MusicCallback(Sound_t* sound)
{
    if (sound && (sound->nInternalFlags & SOUND_INT_ENDED) && sound == Tracks_pMusicSound)
        Tracks_pMusicSound = nullptr;
    return 0;
}

void tracks_KillMusic(void)
{
    if (!Tracks_pMusicSound)
        return;
    Tracks_pMusicSound->pCallback = nullptr;
    sound_StopSound(Tracks_pMusicSound);
    Tracks_pMusicSound = nullptr;
}

Sound_t* tracks_PlayFinishStinger(uint32_t sampleId)
{
    tracks_KillMusic();
    sound_SetEZToDefaults();
    sound_PlayEZ_SysvolCategory = TRACKS_MUSIC_CATEGORY;
    sound_PlayEZ_DefaultChannelMask = TRACKS_MUSIC_CHANNELS;
    sound_PlayEZ_nSoundGroupMask = TRACKS_STINGER_GROUP;
    Sound_t* stinger = sound_PlayEZ(sampleId, 255, 128, 200, 1, nullptr);
    sound_SetEZToDefaults();
    return stinger;
}

void tracks_DisableSound(void)
{
    sound_KillSoundsByGroupMask(-1, 0);
}
