// Processes: newest-first order, sleeping into another function, killing by class during a dispatch.
#include "gamecore/framework/mproc.h"

#include "testsupport/lowtest.h"
#include "vornt/base/gameheap.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
alignas(16) unsigned char ProcArena[64 * 1024];

std::vector<std::string> Log;
std::map<MprocProcess_t*, std::string> Names;

void _Run()
{
    Log.push_back(Names[Mproc_pCurrent]);
}

MprocProcess_t* _Make(MprocProcess_t** ppList, const char* name, uint32_t flags = 0, MprocFunc_t f = _Run)
{
    MprocProcess_t* p = mproc_Create(ppList, f, flags);
    if (p)
        Names[p] = name;
    return p;
}

// Runs the three lists as the main loop does, n times, and returns what was called.
std::vector<std::string> _Frames(int n)
{
    Log.clear();
    for (int i = 0; i < n; i++)
    {
        mproc_Dispatch(&Mproc_pSystemList);
        mproc_Dispatch(&Mproc_pGameList);
        mproc_Dispatch(&Mproc_pDrawList);
    }
    return Log;
}

int _Count(MprocProcess_t* pList)
{
    int n = 0;
    for (; pList; pList = pList->pNext)
        n++;
    return n;
}

class Mproc : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(1, gameheap_ModuleInit(ProcArena, sizeof ProcArena, 0));
        ASSERT_EQ(1, mproc_ModuleInit());
        Log.clear();
        Names.clear();
    }
};

TEST_F(Mproc, EachListRunsNewestFirstAndANewcomerWaitsForTheNextFrame)
{
    _Make(&Mproc_pDrawList, "D");
    _Make(&Mproc_pGameList, "A");
    _Make(&Mproc_pGameList, "B");
    _Make(&Mproc_pGameList, "C");
    _Make(&Mproc_pSystemList, "S");
    EXPECT_EQ((std::vector<std::string>{"S", "C", "B", "A", "D"}), _Frames(1));
    EXPECT_EQ(5, Mproc_nActive);

    // A process created by a process of its own list joins at the head: not called in this dispatch.
    static auto spawn = []
    {
        Log.push_back("spawner");
        _Make(&Mproc_pGameList, "child");
        mproc_Suicide();
    };
    _Make(&Mproc_pGameList, "spawner", 0, spawn);
    EXPECT_EQ((std::vector<std::string>{"S", "spawner", "C", "B", "A", "D"}), _Frames(1));
    EXPECT_EQ((std::vector<std::string>{"S", "child", "C", "B", "A", "D"}), _Frames(1));
    EXPECT_EQ(6, Mproc_nActive);
    EXPECT_EQ(nullptr, Mproc_pCurrent);
}

TEST_F(Mproc, SleepContinuesInAnotherFunctionAfterTheFramesGiven)
{
    static uint16_t s_nFrames;
    static auto later = [] { Log.push_back("later"); };
    static auto first = [] { mproc_Sleep(later, s_nFrames); };
    struct Case
    {
        uint16_t nFrames;
        int nFramesUntilLater; // counted from the frame that called mproc_Sleep
    } cases[] = {{1, 1}, {3, 3}, {0, 65536}};
    for (const Case& c : cases)
    {
        SetUp();
        s_nFrames = c.nFrames;
        MprocProcess_t* p = _Make(&Mproc_pGameList, "p", 0, first);
        _Frames(1);
        EXPECT_EQ((MprocFunc_t)first, p->pStartFunc);
        EXPECT_EQ((MprocFunc_t)later, p->pCurrentFunc);
        EXPECT_TRUE(_Frames(c.nFramesUntilLater - 1).empty()) << c.nFrames;
        EXPECT_EQ(std::vector<std::string>{"later"}, _Frames(1)) << c.nFrames;
        // It goes on in the new function every frame from then on.
        EXPECT_EQ(std::vector<std::string>{"later"}, _Frames(1)) << c.nFrames;
    }
}

TEST_F(Mproc, KillAllByClassFromARaceProcessSparesTheCallerAndFreesTheOthersWhenReached)
{
    static auto master = []
    {
        Log.push_back("master");
        mproc_KillAll(MPROC_CLASS_RACE, MPROC_CLASS_RACE);
    };
    MprocProcess_t* pSys = _Make(&Mproc_pSystemList, "sysRace", MPROC_CLASS_RACE);
    _Make(&Mproc_pSystemList, "sysAttract", MPROC_CLASS_ATTRACT);
    _Make(&Mproc_pGameList, "laterRace", MPROC_CLASS_RACE);
    _Make(&Mproc_pGameList, "laterOther", MPROC_CLASS_WRAPPER);
    MprocProcess_t* pMaster =
        _Make(&Mproc_pGameList, "master", MPROC_CLASS_RACE | MPROC_CLASS_MASTER, master);
    _Make(&Mproc_pGameList, "earlierRace", MPROC_CLASS_PRERACE);
    _Make(&Mproc_pDrawList, "drawRace", MPROC_CLASS_RACE);
    ASSERT_EQ(7, Mproc_nActive);

    // The race processes after the master are not called and are freed by the end of the frame; those
    // already run this frame (in the system list and before the master) are freed in the next frame.
    EXPECT_EQ((std::vector<std::string>{"sysAttract", "sysRace", "earlierRace", "master", "laterOther"}),
              _Frames(1));
    EXPECT_EQ(5, Mproc_nActive);
    EXPECT_EQ(2, _Count(Mproc_pSystemList));
    EXPECT_EQ(3, _Count(Mproc_pGameList));
    EXPECT_EQ(0, _Count(Mproc_pDrawList));
    EXPECT_TRUE(pSys->nFlags & MPROC_FLAG_KILLED);
    EXPECT_FALSE(pMaster->nFlags & MPROC_FLAG_KILLED);

    mproc_Kill(pMaster);
    EXPECT_EQ((std::vector<std::string>{"sysAttract", "laterOther"}), _Frames(1));
    EXPECT_EQ(2, Mproc_nActive);
    // Every freed record can be taken again.
    for (int i = 0; i < MPROC_MAX_PROCS - 2; i++)
        ASSERT_NE(nullptr, mproc_Create(&Mproc_pGameList, _Run, 0)) << i;
    EXPECT_EQ(nullptr, mproc_Create(&Mproc_pGameList, _Run, 0));
}

TEST_F(Mproc, KillAllOutsideADispatchSparesNothingAndAHeldProcessStaysUnfreed)
{
    _Make(&Mproc_pSystemList, "s", MPROC_CLASS_ATTRACT);
    MprocProcess_t* pHeld = _Make(&Mproc_pGameList, "held", MPROC_CLASS_RACE);
    _Make(&Mproc_pDrawList, "d", 0);
    pHeld->nHold = 1;
    mproc_KillAll(0, 0);
    EXPECT_TRUE(_Frames(2).empty());
    EXPECT_EQ(1, Mproc_nActive);
    EXPECT_EQ(pHeld, Mproc_pGameList);

    pHeld->nHold = 0;
    _Frames(1);
    EXPECT_EQ(0, Mproc_nActive);
    EXPECT_EQ(nullptr, Mproc_pGameList);
}

TEST_F(Mproc, ModuleInitFailsWhenSystemMemoryCannotHoldThePool)
{
    ASSERT_EQ(1, gameheap_ModuleInit(ProcArena, MPROC_MAX_PROCS * sizeof(MprocProcess_t) - 4, 0));
    EXPECT_EQ(0, mproc_ModuleInit());
    EXPECT_EQ(nullptr, mproc_Create(&Mproc_pGameList, _Run, 0));
    EXPECT_EQ(0, Mproc_nActive);
}
} // namespace
