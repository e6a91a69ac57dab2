// Credit gate: start presses spend the credits of the armed offer, or pass in free play.
#include "gamecore/framework/money.h"

#include "gamecore/framework/audits.h"
#include "gamecore/framework/coins.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/operator.h"

// The free-play flag holds this while free play is on.
#define MONEY_FREE_PLAY_FLAG 0x59414C50u

// Keeps the price of the offer on screen and lets a start press through by paying it or by free
// play. Arming for a start or a continue stores the price and uses up earlier presses, so the
// monitor charges only for a fresh one.
static int Money_nCreditsNeeded;
static unsigned Money_nFreePlay;

int money_ModuleInit(void)
{
    money_Reset();
    coins_InitCurrentPricingConfiguration(&OperatorSettings.PricingInfo);
    money_SetInfoStart();
    // Sampled only here, so a changed operator setting takes effect at the next init.
    Money_nFreePlay = OperatorSettings.nFreePlay == OPERATOR_FREE_PLAY_MARKER ? MONEY_FREE_PLAY_FLAG : 0;
    return 1;
}

void money_Reset(void) {}

void money_SetInfoStart(void)
{
    Money_nCreditsNeeded = coins_CreditsToStart();
    controls_Click(&Controls_InputState.nEdges, MONEY_START_MASK);
}

void money_SetInfoContinue(void)
{
    Money_nCreditsNeeded = coins_CreditsToContinue();
    controls_Click(&Controls_InputState.nEdges, MONEY_START_MASK);
}

int money_GetFreePlay(void)
{
    return Money_nFreePlay == MONEY_FREE_PLAY_FLAG;
}

unsigned money_CreditsMissing(void)
{
    // Kept signed so that a surplus clamps: 2 needed with 5 held gives -3, returned as 0.
    int missing = Money_nCreditsNeeded - coins_GetCurrentFullCredits();
    return missing > 0 ? (unsigned)missing : 0;
}

int money_Monitor(void)
{
    if (!controls_Click(&Controls_InputState.nEdges, MONEY_START_MASK))
        return 0;
    if (money_GetFreePlay())
    {
        audits_LogAFreeCredit();
        return 1;
    }
    return coins_UseCredits(Money_nCreditsNeeded);
}
