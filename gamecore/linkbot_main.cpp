// One cabinet's transport and game link on the host's loopback network, for linked-cabinet tests.
#include "console/exe_checksum.h"
#include "gamecore/gamenet.h"
#include "platform/clock/clock.h"
#include "platform/win32/win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// What the run does, from the command line.
typedef struct LinkbotOptions_s
{
    int nUnit;
    double fSeconds; // how long the link runs
    uint32_t nState; // link state taken at start
    int nSubState;
    uint32_t nCodeXor;    // poses as another program
    uint32_t nArchiveXor; // poses as another data archive
    double fRollCallAt;   // when the other units go under roll call (negative: never)
    float fRollCallDelay;
    double fExitAt; // stops working the link at this time, as a cabinet switched off
    int bWaitAll;   // the times above count from when every other unit has announced itself
} LinkbotOptions_t;

#define LINKBOT_MAX_WAIT 15.0 // seconds a run waits for the other units before it goes on without them

static const uint32_t kLinkbotArchive = 0x4C4B4254;

static const struct
{
    const char* pszName;
    uint32_t nBit;
} _aStateName[] = {
    {"attract", GAMENET_ATTRACT}, {"join", GAMENET_JOIN},         {"race", GAMENET_RACE},
    {"synch", GAMENET_SYNCH},     {"postrace", GAMENET_POSTRACE}, {"initials", GAMENET_INITIALS},
};

static int _Usage(void)
{
    fprintf(
        stderr,
        "usage: linkbot --unit N [--addr-format 127.0.K.%%d] [--seconds S] [--state NAME] [--substate N]\n"
        "               [--code-xor X] [--archive-xor X] [--roll-call-at S] [--roll-call-delay S]\n"
        "               [--exit-at S] [--wait-all]\n");
    return 2;
}

static int _ParseOptions(int argc, char** argv, LinkbotOptions_t* o)
{
    memset(o, 0, sizeof *o);
    o->nUnit = -1;
    o->fSeconds = 3.0;
    o->nState = GAMENET_ATTRACT;
    o->fRollCallAt = -1.0;
    o->fRollCallDelay = 1.5f;
    o->fExitAt = 1e9;
    for (int i = 1; i < argc; i++)
    {
        const char* arg = argv[i];
        if (!strcmp(arg, "--wait-all"))
        {
            o->bWaitAll = 1;
            continue;
        }
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value)
            return 0;
        i++;
        if (!strcmp(arg, "--unit"))
            o->nUnit = atoi(value);
        else if (!strcmp(arg, "--addr-format"))
            snprintf(plat_NetConfig()->szAddressFormat, sizeof plat_NetConfig()->szAddressFormat, "%s",
                     value);
        else if (!strcmp(arg, "--seconds"))
            o->fSeconds = atof(value);
        else if (!strcmp(arg, "--substate"))
            o->nSubState = atoi(value);
        else if (!strcmp(arg, "--code-xor"))
            o->nCodeXor = (uint32_t)strtoul(value, nullptr, 0);
        else if (!strcmp(arg, "--archive-xor"))
            o->nArchiveXor = (uint32_t)strtoul(value, nullptr, 0);
        else if (!strcmp(arg, "--roll-call-at"))
            o->fRollCallAt = atof(value);
        else if (!strcmp(arg, "--roll-call-delay"))
            o->fRollCallDelay = (float)atof(value);
        else if (!strcmp(arg, "--exit-at"))
            o->fExitAt = atof(value);
        else if (!strcmp(arg, "--state"))
        {
            o->nState = 0;
            for (const auto& s : _aStateName)
                if (!strcmp(value, s.pszName))
                    o->nState = s.nBit;
            if (!o->nState)
                return 0;
        }
        else
            return 0;
    }
    return o->nUnit >= 0 && o->nUnit < NET_MAX_UNITS;
}

// 1 once every other unit has announced itself: it is known, or its HereIAm showed another build.
static int _AllAnnounced(void)
{
    NetDiagStats_t stats[NET_MAX_UNITS];
    if (network_GetDiagStats(stats) != 0)
        return 0;
    for (int u = 0; u < NET_MAX_UNITS; u++)
        if ((uint32_t)u != Network_nUnitId && !stats[u].bKnown && stats[u].bCodeCompatible &&
            stats[u].bArchiveCompatible)
            return 0;
    return 1;
}

// unit=N code=0x.. heard=0x.. dropped=0x.. code-incompatible=0x.. archive-incompatible=0x.. then each
// state's units; code is the code checksum this unit announces.
static void _Report(const LinkbotOptions_t* o)
{
    NetDiagStats_t stats[NET_MAX_UNITS];
    uint32_t codeBad = 0, archiveBad = 0;
    if (network_GetDiagStats(stats) == 0)
        for (int u = 0; u < NET_MAX_UNITS; u++)
        {
            codeBad |= stats[u].bCodeCompatible ? 0 : 1u << u;
            archiveBad |= stats[u].bArchiveCompatible ? 0 : 1u << u;
        }
    uint32_t code = 0;
    network_GetVersion(&code, nullptr, nullptr);
    printf("unit=%d code=0x%x heard=0x%x dropped=0x%x code-incompatible=0x%x archive-incompatible=0x%x",
           o->nUnit, (unsigned)code, network_UnitsIveHeardFromIn(10.0), network_UnitsDroppedThisSession(),
           codeBad, archiveBad);
    for (const auto& s : _aStateName)
        printf(" %s=0x%x", s.pszName, gamenet_WhoIsInMode((int)s.nBit, -1));
    printf("\n");
    fflush(stdout);
}

int main(int argc, char** argv)
{
    LinkbotOptions_t o;
    if (!_ParseOptions(argc, argv, &o))
        return _Usage();
    plat_ClockInit(PLATCLOCK_REAL);
    network_SetUnitNum(o.nUnit);
    network_Enable(1);
    // Every linkbot compares archives as if one were open, so that one posing as another archive shows.
    // The code checksum is this program's own; the link module computes it only at its start.
    network_SetBuildIdentity(exe_checksum_Generate() ^ o.nCodeXor, kLinkbotArchive ^ o.nArchiveXor);
    if (!network_ModuleInit() || !gamenet_ModuleInit())
    {
        fprintf(stderr, "linkbot: unit %d cannot start the link on %s\n", o.nUnit,
                plat_NetConfig()->szAddressFormat);
        return 1;
    }
    gamenet_SetState(o.nState);
    gamenet_SetSubState((uint8_t)o.nSubState);
    network_SetDropEventCallback(gamenet_UnitDropCallback);

    double start = network_UpdateNetworkTimer();
    while (o.bWaitAll && !_AllAnnounced() && start < LINKBOT_MAX_WAIT)
    {
        gamenet_Work();
        Sleep(10);
        start = network_UpdateNetworkTimer();
    }
    bool bRollCall = false;
    for (;;)
    {
        double now = network_UpdateNetworkTimer() - start;
        if (now >= o.fSeconds)
            break;
        if (now >= o.fExitAt)
            return 0;
        if (!bRollCall && o.fRollCallAt >= 0.0 && now >= o.fRollCallAt)
        {
            network_SetRollCall(0xF & ~Network_nUnitIdBitmask, o.fRollCallDelay);
            bRollCall = true;
        }
        gamenet_Work();
        Sleep(10);
    }
    _Report(&o);
    return 0;
}
