// The nineteen tracks and their water textures, sounds and music.
//
// Tracks: the table of the nineteen tracks (names, world objects, letters, laps, flags), a track's water
// textures, its sound lists and song, the race music and the finish stinger.
#pragma once

#include "gamecore/framework/race.h"
#include "vornt/base/gametag.h"
#include "vornt/sound/sound.h"

#include <cstdint>

#define TRACKS_NUM_NORMAL 9               // tracks 9-17 are tracks 0-8 mirrored
#define TRACKS_DEMO_SONG_SEED 0x12345678u // a demo race's song: the combo generator seeded with this | track
#define TRACKS_NAME_LEN 12                // an archive object name and its NUL
#define TRACKS_FLAG_RACE_FLAG 0x1         // raced with the race description's RACE_FLAG_TRACK
#define TRACKS_FLAG_MIRRORED 0x2          // frame-animated objects are drawn mirrored
#define TRACKS_FLAG_HIDDEN 0x8000         // left out of the operator menus; songs of track 0
#define TRACKS_NUM_WATER_TEXTURES 4
#define TRACKS_MUSIC_CHANNELS 0x80000 // channel 19 only
#define TRACKS_MUSIC_CATEGORY 3       // the music's volume category
#define TRACKS_STINGER_GROUP 1024

// A sound of a track's music or voice list.
typedef struct TrackSound_s
{
    uint32_t nSampleId;
    uint32_t nId;
    union
    {
        uint32_t nData;
        struct
        {
            uint8_t nVolume, nPitch, nPriority, nReserved1;
        };
    };
} TrackSound_t;

// A track's sounds as its sound list gives them; all zero until the list is read.
typedef struct TrackSoundInfo_s
{
    char** SoundListFilename; // nNumSoundListFiles sample lists (12-byte names, null when not given)
    uint16_t nNumSoundListFiles;
    uint16_t nReserved1;
    uint16_t nNumMusicSounds;
    uint16_t nNumVoiceSounds;
    TrackSound_t* aMusic;
    TrackSound_t* aVoice;
} TrackSoundInfo_t;

// The record a track's sound list is read into, one record at a time.
typedef struct TrackSoundRecord_s
{
    int16_t nWhat;
    int16_t nData1; // a count or an index
    float fData2;
    int32_t nData3;
    uint32_t nData4;
    uint32_t nData5;
    char szFilename[TRACKS_NAME_LEN];
} TrackSoundRecord_t;

typedef int (*TrackInitCallBack)(void);

struct _TrackInfo_s
{
    char pszTrackName[24];
    float fDifficulty;
    TrackInitCallBack pInit; // called at attach when set; non-zero on success
    uint8_t nLapCount;
    char pszTrackObName[TRACKS_NAME_LEN]; // the world block
    char pszLoadingScreenObName[TRACKS_NAME_LEN];
    char cTexChar; // the track letter, character 1 of the track's other object names
    uint32_t nFlags;
    TrackSoundInfo_t Sound;
};

extern struct _TrackInfo_s Tracks_aInfo[RACE_NUM_TRACKS];
// The sound list's template (ended by a row with an empty name).
extern const GameTagTemplateField_t Tracks_TrackSoundReadWriteTemplate[];
// The music playing, or null; the song it plays (0: none); the song bank loaded ("" none).
extern Sound_t* Tracks_pMusicSound;
extern uint32_t Tracks_nSongToPlay;
extern char Tracks_szSongBank[TRACKS_NAME_LEN];

// tracks_Reset; 1.
int tracks_ModuleInit(void);
// No music, song or song bank, no song variant (-1), no track sounds loaded, every track's sounds forgotten.
void tracks_Reset(void);
// The track's four water textures handed to the waterfalls (a missing one as null).
void tracks_LoadWaterTextures(int track);
// Reads the track's sound list ("D" letter "SLIST_A1" and '1' for tracks 0-8, '2' after): 1, or 0 (the
// track then lists no sounds) when it is missing or damaged.
int tracks_LoadSoundListForTrack(int track);
// Loads every sample list the track lists: 1, or 0 when it lists none.
int tracks_LoadTrackSounds(int track);
// Unloads the track's sample lists (when loaded) and the song bank (when loaded); 1.
int tracks_DumpTrackSounds(int track);
// Loads the song bank of the track (in a demo race of a random track; a hidden track's are track 0's) in
// the variant of the last drone list's seed, and takes its last sample as the song.
void tracks_SelectAndLoadSong(int track);
// Plays the song as the race music: the sound, or null without a song.
Sound_t* tracks_StartMusic(void);
// The music's callback: forgets the music once it has ended; 0.
int tracks_MusicCallback(Sound_t* sound);
// Stops the music and forgets it.
void tracks_KillMusic(void);
// Stops the music and plays the stinger once: the sound, or null when refused.
Sound_t* tracks_PlayFinishStinger(uint32_t sampleId);
// Kills every sound at once.
void tracks_DisableSound(void);
