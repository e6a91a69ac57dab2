// Fuzz target: the record files on drive D: ("NVRM" files) as the operator settings and the audits read
// them. Byte 0 picks the record (bit 0: audits, else operator settings) and whether the file's length and
// CRC are made to fit the rest (bit 1), so that mutations reach past the CRC; the rest is the file.
#include "console/nvram2.h"
#include "fuzz/fuzz_support.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/operator.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#define RECORDS_AUDITS 1
#define RECORDS_SEAL 2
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
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    _Start();
    FuzzReader in(data, size);
    uint8_t how = in.u8();
    FuzzBytes_t file = in.rest();
    if (how & RECORDS_SEAL)
        _Seal(&file);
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
}
