// Race history's files, records and the humans' share of recent wins.
//
// Race history: checks, repairs and loads the two history files, records each race with computer drivers
// lap by lap, and answers the share of recent races that the humans won.
#include "gamecore/race/racestat.h"

#include "gamecore/framework/audits.h"
#include "gamecore/race/carai.h"
#include "gamecore/framework/racer.h"
#include "gamecore/race/race.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/framework/operator.h"
#include "gamecore/framework/runavg.h"
#include "platform/sys/le.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/base/xfile.h"

#include <cstring>
#include <initializer_list>

#define RACESTAT_PIECE 100 // the files are read and copied in pieces of this size
#define RACESTAT_CRC_START 0xFFFFFFFFu

// The whole file image; its header, then the ring of records.
static uint8_t racestat_rawRaceInfo[RACESTAT_FILE_SIZE];
static uint8_t* const racestat_RacesInfo = racestat_rawRaceInfo;
static uint8_t* const racestat_RaceInfoSingle = racestat_rawRaceInfo + RACESTAT_HEADER_SIZE;
static uint8_t* racestat_curRaceInfo; // the record of the race being recorded, or null
static int racestat_lastRecordedLap = -1;
static int racestat_orgNumAIVehicles; // computer drivers at the start; 0: this race is not recorded
static RunAvg_t* racestat_curRunAvg;  // 1.0 per race won by the humans, 0.0 per race lost
static int racestat_isInitied;
static RacestatCrcFunc_t racestat_CRCFunc;
static RacestatCrcFunc_t racestat_CRCFinalFunc;
static uint8_t racestat_loadBuffer[RACESTAT_PIECE];

// One copy of the history while it is checked and repaired.
typedef struct
{
    const char* pszName;
    FILE* pFile;
    int bGood;
    unsigned nCrc; // of the bytes after the stored CRC, when good
} RacestatCopy_t;

static unsigned _Count(void)
{
    return le_Get16(racestat_RacesInfo + RACESTAT_HDR_COUNT);
}

static unsigned _Next(void)
{
    return le_Get16(racestat_RacesInfo + RACESTAT_HDR_NEXT);
}

static uint8_t* _Record(unsigned slot)
{
    return racestat_RaceInfoSingle + slot * RACESTAT_RECORD_SIZE;
}

static uint8_t* _LapEntry(uint8_t* record, unsigned lap)
{
    return record + RACESTAT_REC_LAP0 + lap * RACESTAT_LAP_SIZE;
}

// A race counts as won by the humans when three laps were recorded and they led the pack on the third.
static int _IsWin(uint8_t* record)
{
    if (record[RACESTAT_REC_LAPS] != 3)
        return 0;
    uint32_t bits = le_Get32(_LapEntry(record, 2) + RACESTAT_LAP_POSITION);
    float position;
    memcpy(&position, &bits, sizeof position);
    return position >= 1.0f;
}

// The header is this version, and its count and next slot are ones the ring can have: the count at most
// the ring's size, the next slot inside it, and until the ring is full the slot after the last race.
static int _HeaderIsValid(const uint8_t* header)
{
    unsigned count = le_Get16(header + RACESTAT_HDR_COUNT);
    unsigned next = le_Get16(header + RACESTAT_HDR_NEXT);
    return le_Get16(header + RACESTAT_HDR_VERSION) == RACESTAT_VERSION && count <= RACESTAT_MAX_RACES &&
           next < RACESTAT_MAX_RACES && (count == RACESTAT_MAX_RACES || next == count);
}

// The image's CRC over everything after it.
static void _SealImage(void)
{
    unsigned crc =
        racestat_CRCFinalFunc(racestat_rawRaceInfo + 4, RACESTAT_FILE_SIZE - 4, RACESTAT_CRC_START);
    le_Put32(racestat_rawRaceInfo + RACESTAT_HDR_CRC, crc);
}

// A copy is good when it has the file's size, a valid header and the CRC it carries.
static void _CheckCopy(RacestatCopy_t* copy)
{
    FILE* f = copy->pFile;
    copy->bGood = 0;
    if (!f || !xfile_fseek(f, 0, SEEK_END) || xfile_ftell(f) != RACESTAT_FILE_SIZE ||
        !xfile_fseek(f, 0, SEEK_SET))
        return;
    unsigned crc = RACESTAT_CRC_START, stored = 0;
    for (unsigned at = 0; at < RACESTAT_FILE_SIZE; at += RACESTAT_PIECE)
    {
        unsigned n = RACESTAT_FILE_SIZE - at < RACESTAT_PIECE ? RACESTAT_FILE_SIZE - at : RACESTAT_PIECE;
        if (xfile_fread(racestat_loadBuffer, 1, n, f) != n)
            return;
        unsigned from = 0;
        if (at == 0)
        {
            if (!_HeaderIsValid(racestat_loadBuffer))
                return;
            stored = le_Get32(racestat_loadBuffer + RACESTAT_HDR_CRC);
            from = 4;
        }
        RacestatCrcFunc_t fn = at + n == RACESTAT_FILE_SIZE ? racestat_CRCFinalFunc : racestat_CRCFunc;
        crc = fn(racestat_loadBuffer + from, n - from, crc);
    }
    copy->nCrc = crc;
    copy->bGood = crc == stored;
}

static void _Close(RacestatCopy_t* copy)
{
    if (copy->pFile)
        xfile_close(copy->pFile);
    copy->pFile = nullptr;
}

// Deletes the copy and opens it anew, empty; 1 when it opened.
static int _Create(RacestatCopy_t* copy)
{
    _Close(copy);
    xfile_delete(copy->pszName);
    copy->pFile = xfile_open(copy->pszName, "wb+");
    return copy->pFile != nullptr;
}

// Recreates one copy as a piece-by-piece copy of the other; 1 when every piece was copied.
static int _CopyInto(RacestatCopy_t* from, RacestatCopy_t* to)
{
    if (!_Create(to) || !xfile_fseek(from->pFile, 0, SEEK_SET))
        return 0;
    for (unsigned at = 0; at < RACESTAT_FILE_SIZE; at += RACESTAT_PIECE)
    {
        unsigned n = RACESTAT_FILE_SIZE - at < RACESTAT_PIECE ? RACESTAT_FILE_SIZE - at : RACESTAT_PIECE;
        if (xfile_fread(racestat_loadBuffer, 1, n, from->pFile) != n ||
            xfile_fwrite(racestat_loadBuffer, 1, n, to->pFile) != n)
            return 0;
    }
    return xfile_fflush(to->pFile);
}

// Recreates the copy holding the image in memory.
static int _CreateFromImage(RacestatCopy_t* copy)
{
    return _Create(copy) &&
           xfile_fwrite(racestat_rawRaceInfo, 1, RACESTAT_FILE_SIZE, copy->pFile) == RACESTAT_FILE_SIZE;
}

// Makes both copies good as the status says; the copy to load from, or null when a copy could not be made.
static RacestatCopy_t* _Repair(int status, RacestatCopy_t* primary, RacestatCopy_t* second)
{
    switch (status)
    {
        case RACESTAT_BOTH_RECREATED:
            memset(racestat_rawRaceInfo, 0, sizeof racestat_rawRaceInfo);
            le_Put16(racestat_RacesInfo + RACESTAT_HDR_VERSION, RACESTAT_VERSION);
            _SealImage();
            return _CreateFromImage(primary) && _CreateFromImage(second) ? primary : nullptr;
        case RACESTAT_PRIMARY_REBUILT:
            return _CopyInto(second, primary) ? second : nullptr;
        case RACESTAT_SECOND_REBUILT:
            return _CopyInto(primary, second) ? primary : nullptr;
        default:
            break;
    }
    if (primary->nCrc == second->nCrc)
        return primary;
    // Both good but different: the one written last is copied over the other.
    XfileStat_t p = {}, s = {};
    xfile_stat(primary->pszName, &p);
    xfile_stat(second->pszName, &s);
    RacestatCopy_t* newer = s.nModifyTime > p.nModifyTime ? second : primary;
    RacestatCopy_t* older = newer == primary ? second : primary;
    return _CopyInto(newer, older) ? newer : nullptr;
}

// Reads the image from a good copy; 1 when the whole of it arrived with a valid header.
static int _Load(RacestatCopy_t* source)
{
    FILE* f = source->pFile;
    return xfile_fflush(f) && xfile_fseek(f, 0, SEEK_SET) &&
           xfile_fread(racestat_RacesInfo, 1, RACESTAT_HEADER_SIZE, f) == RACESTAT_HEADER_SIZE &&
           xfile_fread(racestat_RaceInfoSingle, 1, RACESTAT_FILE_SIZE - RACESTAT_HEADER_SIZE, f) ==
               RACESTAT_FILE_SIZE - RACESTAT_HEADER_SIZE &&
           _HeaderIsValid(racestat_RacesInfo);
}

void racestat_SetCRCFuncs(RacestatCrcFunc_t partial, RacestatCrcFunc_t final)
{
    racestat_CRCFunc = partial;
    racestat_CRCFinalFunc = final;
}

int racestat_InitStats(int checkOnly)
{
    racestat_isInitied = 0;
    racestat_lastRecordedLap = -1;
    racestat_orgNumAIVehicles = 0;
    racestat_curRaceInfo = nullptr;
    if (!racestat_CRCFunc || !racestat_CRCFinalFunc)
        return RACESTAT_NO_CRC;

    RacestatCopy_t primary = {RACESTAT_PRIMARY_FILE, xfile_open(RACESTAT_PRIMARY_FILE, "rb+"), 0, 0};
    RacestatCopy_t second = {RACESTAT_SECOND_FILE, xfile_open(RACESTAT_SECOND_FILE, "rb+"), 0, 0};
    _CheckCopy(&primary);
    _CheckCopy(&second);
    if (Audits.PlayerStats.nGamesPlayed == 0) // a fresh cabinet starts a fresh history
        primary.bGood = second.bGood = 0;
    int status = primary.bGood ? (second.bGood ? RACESTAT_BOTH_GOOD : RACESTAT_SECOND_REBUILT)
                               : (second.bGood ? RACESTAT_PRIMARY_REBUILT : RACESTAT_BOTH_RECREATED);
    int loaded = 0;
    if (!checkOnly)
    {
        RacestatCopy_t* source = _Repair(status, &primary, &second);
        loaded = source && _Load(source);
    }
    _Close(&primary);
    _Close(&second);
    if (!loaded)
        return status;

    racestat_curRunAvg = runavg_NewRunAverages(RACESTAT_MAX_RACES, RUNAVG_EMPTY);
    if (!racestat_curRunAvg)
        return RACESTAT_NO_MEMORY;
    for (unsigned slot = 0; slot < _Count(); slot++)
        runavg_AddValue(racestat_curRunAvg, _IsWin(_Record(slot)) ? 1.0f : 0.0f);
    racestat_isInitied = 1;
    return status;
}

// A race that can earn a linked free race is kept out of the history.
static int _CanEarnLinkedFreeRace(int humans)
{
    unsigned needed = OperatorSettings.nLinkFreeRaceForFirstPlace;
    return Gamenet_bEnabled && Gamenet_nOtherPlayersAtRaceLaunch && OperatorSettings.bFreeRaceForFirstPlace &&
           needed && humans >= (int)needed;
}

void racestat_RaceStart(void)
{
    racestat_orgNumAIVehicles = 0;
    racestat_curRaceInfo = nullptr;
    racestat_lastRecordedLap = -1;
    // Only a race that its end will write takes a slot, so that memory and the files stay alike.
    if (!racestat_isInitied || carai_NumAI <= 0 || _CanEarnLinkedFreeRace(carai_NumHuman))
        return;
    racestat_orgNumAIVehicles = carai_NumAI;
    unsigned next = _Next(), count = _Count();
    racestat_curRaceInfo = _Record(next);
    if (count < RACESTAT_MAX_RACES)
        le_Put16(racestat_RacesInfo + RACESTAT_HDR_COUNT, (uint16_t)(count + 1));
    le_Put16(racestat_RacesInfo + RACESTAT_HDR_NEXT, (uint16_t)((next + 1) % RACESTAT_MAX_RACES));
    racestat_curRaceInfo[RACESTAT_REC_LAPS] = 0;
    racestat_curRaceInfo[RACESTAT_REC_NUM_AI] = (uint8_t)carai_NumAI;
    racestat_curRaceInfo[RACESTAT_REC_NUM_HUMAN] = (uint8_t)carai_NumHuman;
    racestat_curRaceInfo[RACESTAT_REC_TRACK] = Race_pCurrentRace ? Race_pCurrentRace->nTrack : 0;
}

void racestat_AddLap(int lap)
{
    if (!racestat_isInitied || racestat_orgNumAIVehicles <= 0 || !racestat_curRaceInfo ||
        lap <= racestat_lastRecordedLap)
        return;
    uint8_t* record = racestat_curRaceInfo;
    if (record[RACESTAT_REC_LAPS] < RACESTAT_MAX_LAPS)
    {
        uint8_t* entry = _LapEntry(record, record[RACESTAT_REC_LAPS]);
        const Racer_t* lead = carAI_curLeadHuman;
        // Without a leading human the lap is recorded as the humans' standing at the back of the pack.
        float position = lead ? carAI_leadHumanPosition : 0.0f;
        uint32_t bits;
        memcpy(&bits, &position, sizeof bits);
        le_Put16(entry + RACESTAT_LAP_FRAME, (uint16_t)Gameloop_nFrameCounter);
        entry[RACESTAT_LAP_LEAD_ID] = lead ? lead->nWobId : RACESTAT_NO_LEAD_HUMAN;
        le_Put32(entry + RACESTAT_LAP_POSITION, bits);
        record[RACESTAT_REC_LAPS]++;
    }
    racestat_lastRecordedLap++;
}

void racestat_RaceDone(void)
{
    if (!racestat_isInitied || racestat_orgNumAIVehicles <= 0 || !racestat_curRaceInfo)
        return;
    uint8_t* record = racestat_curRaceInfo;
    // One end per start: a second call writes and counts nothing.
    racestat_orgNumAIVehicles = 0;
    racestat_curRaceInfo = nullptr;
    _SealImage();
    for (const char* name : {RACESTAT_PRIMARY_FILE, RACESTAT_SECOND_FILE})
    {
        FILE* f = xfile_open(name, "rb+");
        if (!f)
            continue;
        if (xfile_fseek(f, 0, SEEK_SET))
            xfile_fwrite(racestat_RacesInfo, 1, RACESTAT_HEADER_SIZE, f);
        xfile_fflush(f);
        if (xfile_fseek(f, (long)(record - racestat_rawRaceInfo), SEEK_SET))
            xfile_fwrite(record, 1, RACESTAT_RECORD_SIZE, f);
        xfile_close(f);
    }
    runavg_AddValue(racestat_curRunAvg, _IsWin(record) ? 1.0f : 0.0f);
}

int racestat_GetNumCurrentRaces(void)
{
    return racestat_isInitied ? (int)_Count() : 0;
}

float racestat_ComputeImmediateAverage(int* n, float* perRace)
{
    if (!n)
        return 0.0f;
    if (!racestat_isInitied || *n <= 0)
    {
        *n = 0;
        return 0.0f;
    }
    int m = *n < (int)_Count() ? *n : (int)_Count();
    unsigned slot = _Next();
    int wins = 0;
    for (int i = 0; i < m; i++)
    {
        slot = (slot + RACESTAT_MAX_RACES - 1) % RACESTAT_MAX_RACES;
        int win = _IsWin(_Record(slot));
        wins += win;
        if (perRace)
            perRace[i] = win ? 1.0f : 0.0f;
    }
    float share = (float)wins / (float)*n;
    *n = m;
    return share;
}
