// Tests of the alternate game types started on an unlinked cabinet.
//
// Snag the flag and bombs away started from the selection screens on a cabinet whose link the operator
// turned off: the player's truck, the lowest unit's, holds the flag or the bomb from the start, as on a
// linked cabinet. Nothing is drawn.
#include "gamecore/tests/integration/undrawn_race_fixture.h"

#include "gamecore/framework/racer.h"
#include "gamecore/frontend/wrapper.h"
#include "gamecore/frontend/wrapper_internal.h"
#include "gamecore/link/gamenet.h"

#include <gtest/gtest.h>

namespace
{
class AltGameStart : public UndrawnRace
{
};

TEST_F(AltGameStart, WithTheLinkOffThePlayerHoldsTheFlagOrTheBomb)
{
    const struct
    {
        const char* what;
        int game;
        uint32_t holderFlag;
        Racer_t* RaceDescription_t::*holder;
    } cases[] = {
        {"snag the flag", RACE_GAME_SNAG_THE_FLAG, RACER_FLAG_FLAG_HOLDER, &RaceDescription_t::pFlagHolder},
        {"bombs away", RACE_GAME_BOMBS_AWAY, RACER_FLAG_BOMB_HOLDER, &RaceDescription_t::pBombHolder},
    };
    ASSERT_EQ(0u, Network_bEnabled) << "the operator turned the link off";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Wrapper_nGameSelected = c.game;
        Wrapper_nTrackSelected = 2;
        Wrapper_nTruckSelected = 3;
        Wrapper_bAutomatic = 1;
        Race_nNumDrones = 7;
        wrapper_StartRace();
        const RaceDescription_t* d = Race_pCurrentRace;
        ASSERT_NE(nullptr, d);
        ASSERT_NE(nullptr, Racer_pPlayer);
        EXPECT_EQ(4, d->nNumContestants);
        EXPECT_EQ(Racer_pPlayer, d->*c.holder) << "the player's truck holds it";
        EXPECT_NE(0u, Racer_pPlayer->nFlags & c.holderFlag);
        int holders = 0;
        for (int i = 0; i < d->nNumContestants; i++)
            holders += d->aContestants[i].pRacer && (d->aContestants[i].pRacer->nFlags & c.holderFlag);
        EXPECT_EQ(1, holders) << "one holder";
        racelaunch_ReleaseRace();
    }
}
} // namespace
