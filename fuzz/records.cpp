// Fuzz target for the record files on drive D: (operator settings, audits, high scores).
//
// Fuzz target: the record files on drive D: ("NVRM" files) as the operator settings, the audits and the high
// scores read them. Byte 0 picks the record (bit 2: high scores, else bit 0: audits, else operator settings),
// whether the file's length and CRC are made to fit the rest (bit 1), so that mutations reach past the CRC,
// and for the high scores whether the second copy holds the same bytes (bit 3) or is missing; the rest is the
// file.
#include "console/nvram2.h"
#include "fuzz/fuzz_support.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/highscore.h"
#include "gamecore/framework/operator.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#define RECORDS_AUDITS 1
#define RECORDS_SEAL 2
#define RECORDS_HIGHSCORES 4
#define RECORDS_SECOND_COPY 8
#define RECORDS_HEADER 16

static void _Seal(FuzzBytes_t* file)
{
    if (file->size() < RECORDS_HEADER)
        return;
    unsigned length = (unsigned)(file->size() - RECORDS_HEADER);
    unsigned crc = nvram2_CrcData(file->data() + RECORDS_HEADER, length);
    for (int i = 0; i < 4; i++)
    {
        (*file)[4 + i] = (uint8_t)(length >> 8 * i);
        (*file)[8 + i] = (uint8_t)(crc >> 8 * i);
    }
}

static void _Start(void)
{
    static bool s_bStarted = false;
    if (s_bStarted)
        return;
    s_bStarted = true;
    fuzz_Root();
    operator_ModuleInit();
    audits_ModuleInit();
    highscore_ModuleInit();
}

// The tables in use keep the order and bounds every reader of them relies on, and the files were repaired:
// reading them again takes a copy and gives the same tables.
static void _CheckHighScores(void)
{
    for (int n = 0; n < HIGHSCORE_NUM_TRACK_TABLES + HIGHSCORE_NUM_LAP_TABLES; n++)
    {
        int bLap = n >= HIGHSCORE_NUM_TRACK_TABLES;
        const HighScoreTable_t* t =
            bLap ? highscore_GetLapTimes(n - HIGHSCORE_NUM_TRACK_TABLES) : highscore_GetTrackTimes(n);
        int bDescending = !bLap && n >= HIGHSCORE_FIRST_SCORE_TABLE;
        for (int i = 0; i < HIGHSCORE_NUM_ENTRIES; i++)
        {
            FUZZ_CHECK(highscore_EntryIsSane(&t->aHotTimes[i]));
            if (i > 0)
            {
                uint32_t above = t->aHotTimes[i - 1].nTimeHundredths, here = t->aHotTimes[i].nTimeHundredths;
                FUZZ_CHECK(bDescending ? here <= above : here >= above);
            }
        }
    }
    static HighScore_t s_inUse;
    s_inUse = HighScore;
    FUZZ_CHECK(highscore_Read() == 1);
    FUZZ_CHECK(memcmp(&s_inUse, &HighScore, sizeof HighScore) == 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    _Start();
    FuzzReader in(data, size);
    uint8_t how = in.u8();
    FuzzBytes_t file = in.rest();
    if (how & RECORDS_SEAL)
        _Seal(&file);
    if (how & RECORDS_HIGHSCORES)
    {
        fuzz_WriteFile(fuzz_Root() + "/d/HiSc1.nvr", file.data(), file.size());
        if (how & RECORDS_SECOND_COPY)
            fuzz_WriteFile(fuzz_Root() + "/d/HiSc2.nvr", file.data(), file.size());
        else
            remove((fuzz_Root() + "/d/HiSc2.nvr").c_str());
        highscore_Read();
        _CheckHighScores();
        return 0;
    }
    const char* first = how & RECORDS_AUDITS ? "audt1.nvr" : "Oper1.nvr";
    const char* second = how & RECORDS_AUDITS ? "audt2.nvr" : "Oper2.nvr";
    fuzz_WriteFile(fuzz_Root() + "/d/" + first, file.data(), file.size());
    remove((fuzz_Root() + "/d/" + second).c_str());
    if (how & RECORDS_AUDITS)
        audits_Read();
    else
    {
        operator_Read();
        // What the settings' clamping promises every reader of them.
        FUZZ_CHECK(OperatorSettings.nLanguage < OPERATOR_NUM_LANGUAGES);
        FUZZ_CHECK(OperatorSettings.nNetUnitId < 4);
    }
    return 0;
}

// Records as the game writes them: the defaults and settings changed through the game's own calls.
void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    _Start();
    auto take = [&](const char* name, const char* file, uint8_t how)
    {
        std::ifstream f(fuzz_Root() + "/d/" + file, std::ios::binary);
        FuzzBytes_t bytes = {how};
        bytes.insert(bytes.end(), std::istreambuf_iterator<char>(f), {});
        seeds->push_back({name, bytes});
    };
    operator_RestoreDefaults();
    operator_Write();
    take("operator-defaults", "Oper1.nvr", RECORDS_SEAL);
    OperatorSettings.nLanguage = 3;
    OperatorSettings.nNetUnitId = 2;
    operator_Write();
    take("operator-changed", "Oper1.nvr", 0);
    audits_RestoreDefaults();
    audits_LogAServiceCredit();
    audits_Write();
    take("audits", "audt1.nvr", RECORDS_AUDITS | RECORDS_SEAL);
    highscore_RestoreDefaults();
    highscore_Write();
    take("highscores-defaults", "HiSc1.nvr", RECORDS_HIGHSCORES | RECORDS_SEAL | RECORDS_SECOND_COPY);
    HighScoreEntry_t mine = {100, 3, {'A', 'B', 'C'}};
    highscore_InsertBestRace(&mine, 19);
    highscore_InsertBestLap(&mine, 2);
    highscore_Write();
    take("highscores-entered", "HiSc1.nvr", RECORDS_HIGHSCORES);
}
