// Reliable messages sent again until acknowledged, and the high-score tables shared between cabinets.
#include "gamecore/link/gamenet_local.h"

#include "gamecore/framework/highscore.h"
#include "vornt/base/linklist.h"

#include <cstddef>
#include <cstring>

#define GAMENET_QMESSAGES 32
#define GAMENET_RESENDS 3

typedef struct QMessage_s
{
    uint32_t nDestMask;
    uint32_t nChannel;
    uint32_t nLength;
    uint8_t aPayload[GAMENET_USER_PAYLOAD];
    Link_t Link;
    uint32_t nPendingAck; // addressees that have not acknowledged
    uint32_t nResendsLeft;
    uint32_t nId;
} QMessage_t;

typedef struct GamenetReliable_s
{
    QMessage_t aQMessageHeap[GAMENET_QMESSAGES];
    LinkRoot_t QMessagePool;
    LinkRoot_t ActiveQMessages;
    uint32_t nNextId;
} GamenetReliable_t;

static GamenetReliable_t _Rel;

// The handler of a reliable channel: attract mode's for channel 0, none for channel 1.
static QmessageCallback_t _ChannelHandler(int channel)
{
    return channel == 0 ? Gamenet_Hooks.pfnAttractState : nullptr;
}

static void _SendQMessage(const QMessage_t* q)
{
    if (!q->nPendingAck)
        return;
    GamenetReliableMsg_t m;
    memset(&m, 0, sizeof m);
    m.nChannel = q->nChannel;
    m.nId = q->nId;
    m.nLength = q->nLength;
    memcpy(m.aPayload, q->aPayload, q->nLength);
    gamenet_SendGameMessage(&m.Header, GAMENET_MSG_RELIABLE, sizeof m, q->nPendingAck);
}

int gamenet_SendUserMessage(uint32_t destMask, uint32_t channel, int length, const void* data)
{
    if (channel != 0 || length < 0 || length > GAMENET_USER_PAYLOAD || (length > 0 && !data))
        return -1;
    QmessageCallback_t handler = _ChannelHandler((int)channel);
    if ((destMask & Network_nUnitIdBitmask) && handler)
        handler((int)Network_nUnitId, length, data);
    destMask &= NET_ALL_UNITS & ~Network_nUnitIdBitmask;
    QMessage_t* q = (QMessage_t*)linklist_RemoveHead(&_Rel.QMessagePool);
    if (!q)
        return -2;
    q->nDestMask = destMask;
    q->nChannel = channel;
    q->nLength = (uint32_t)length;
    memset(q->aPayload, 0, sizeof q->aPayload);
    if (length > 0)
        memcpy(q->aPayload, data, length);
    q->nResendsLeft = GAMENET_RESENDS;
    q->nPendingAck = destMask & Gamenet_nOtherUnits;
    q->nId = _Rel.nNextId++;
    linklist_AddTail(&_Rel.ActiveQMessages, q);
    _SendQMessage(q);
    return 0;
}

// Each pass: a record still waiting for an acknowledgement is sent again while it has resends left;
// otherwise it goes back to the pool.
void gamenet_ReliableWork(void)
{
    QMessage_t* q = (QMessage_t*)linklist_GetHead(&_Rel.ActiveQMessages);
    while (q)
    {
        QMessage_t* next = (QMessage_t*)linklist_GetNext(&_Rel.ActiveQMessages, q);
        if (q->nPendingAck && q->nResendsLeft)
        {
            _SendQMessage(q);
            q->nResendsLeft--;
        }
        else
        {
            linklist_Remove(&_Rel.ActiveQMessages, q);
            linklist_AddTail(&_Rel.QMessagePool, q);
        }
        q = next;
    }
}

// The acknowledgement goes to the sender alone: ids are per sender, so an acknowledgement heard by every
// unit would also settle another sender's message of the same id.
void gamenet_ReliableReceive(int unit, const GamenetReliableMsg_t* msg)
{
    QmessageCallback_t handler = _ChannelHandler(msg->nChannel);
    if (handler)
        handler(unit, (int)msg->nLength, msg->aPayload);
    gamenet_SendSignal(1u << unit, GAMENET_SIG_ACK, 1, msg->nId, Gamenet_nSynchronizedCounter);
}

void gamenet_ReliableAck(int unit, uint32_t id)
{
    for (QMessage_t* q = (QMessage_t*)linklist_GetHead(&_Rel.ActiveQMessages); q;
         q = (QMessage_t*)linklist_GetNext(&_Rel.ActiveQMessages, q))
        if (q->nId == id)
        {
            q->nPendingAck &= ~(1u << unit);
            return;
        }
}

// High scores ------------------------------------------------------------------------------------------

void gamenet_AnnounceHighScores(uint32_t destMask, int bNoAnswer, int index, int bLap)
{
    const HighScoreTable_t* table = bLap ? highscore_GetLapTimes(index) : highscore_GetTrackTimes(index);
    if (!table)
        return;
    GamenetHighScoreMsg_t m;
    memset(&m, 0, sizeof m);
    m.nIndex = (uint8_t)index;
    m.bLap = bLap ? 1 : 0;
    m.bNoAnswer = bNoAnswer ? 1 : 0;
    for (int i = 0; i < 10; i++)
    {
        const HighScoreEntry_t* e = &table->aHotTimes[i];
        m.aEntries[i].nValue = e->nTimeHundredths;
        m.aEntries[i].nTruck = e->nTruckId;
        memcpy(m.aEntries[i].aInitials, e->aInitials, 3);
    }
    gamenet_SendGameMessage(&m.Header, GAMENET_MSG_HIGHSCORES, sizeof m, destMask);
}

// Merges a received table; answers with this cabinet's table when the merge took an entry or the sender
// asked, so two cabinets stop once neither merge changes anything.
void gamenet_HighScoresReceive(int unit, const GamenetHighScoreMsg_t* msg)
{
    (void)unit;
    HighScoreEntry_t entries[10];
    for (int i = 0; i < 10; i++)
    {
        entries[i].nTimeHundredths = msg->aEntries[i].nValue;
        entries[i].nTruckId = msg->aEntries[i].nTruck;
        memcpy(entries[i].aInitials, msg->aEntries[i].aInitials, 3);
    }
    int merged = msg->bLap ? highscore_MergeLapTimesTables(msg->nIndex, entries)
                           : highscore_MergeTrackTimesTables(msg->nIndex, entries);
    if (merged > 0 || (merged == 0 && !msg->bNoAnswer))
        gamenet_AnnounceHighScores(NET_ALL_UNITS, 1, msg->nIndex, msg->bLap);
}

// Clearing ---------------------------------------------------------------------------------------------

void gamenet_ClearReliable(void)
{
    linklist_InitRoot(&_Rel.QMessagePool, offsetof(QMessage_t, Link));
    linklist_InitRoot(&_Rel.ActiveQMessages, offsetof(QMessage_t, Link));
    memset(_Rel.aQMessageHeap, 0, sizeof _Rel.aQMessageHeap);
    linklist_InitPool(&_Rel.QMessagePool, _Rel.aQMessageHeap, sizeof(QMessage_t), GAMENET_QMESSAGES);
    _Rel.nNextId = 0;
}

static const NetContextRegion_t _aContext[] = {
    {&_Rel, sizeof _Rel},
};

const NetContextRegion_t* gamenet_ReliableRegions(int* pnRegions)
{
    *pnRegions = 1;
    return _aContext;
}
