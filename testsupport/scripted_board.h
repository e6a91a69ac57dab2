// A scripted I/O board under the button driver, for tests.
//
// A scripted I/O board under the button driver for tests: switches, analog inputs, coins and the EEPROM
// set by the test, and every output the driver sends recorded. Header-only: include it in a test program
// that links buttonlib.
#pragma once

#include "buttonlib/buttonlib.h"
#include "buttonlib/buttonlib_board.h"

#include <deque>
#include <map>
#include <set>
#include <vector>

struct ScriptedBoard
{
    int bLinkStarts = 1;
    int nStarts = 0, nCloses = 0, bCommOn = 0;
    unsigned nButtons = 0;                  // raw switch word the control driver reads
    float afAnalog[4] = {128, 128, 128, 0}; // raw analog readings
    std::deque<int> coins;                  // coin slots the next sample reports
    ControlDriver_CoinCallbackFcn_t pfnCoin = nullptr;
    unsigned nLamps = 0;
    unsigned nLedA = 0, nLedB = 0;
    float fForce = 0.0f;
    std::map<int, int> eeprom;      // address -> byte; missing addresses read 0
    std::set<int> failingAddresses; // addresses whose read fails
    std::vector<int> counterPulses; // counter index per pulse

    // The board the I/O driver's doubles answer from (null when no test set one).
    static ScriptedBoard*& Current()
    {
        static ScriptedBoard* p = nullptr;
        return p;
    }
    // Puts this board under the I/O-board driver; the destructor gives the driver its cabinet back.
    ScriptedBoard()
    {
        Current() = this;
        static const buttonlib_board_t table = {
            [] { return ++Current()->nStarts, Current()->bLinkStarts; },
            [](int on)
            {
                const int was = Current()->bCommOn;
                Current()->bCommOn = on;
                return was;
            },
            [] { return 1; },
            [] { Current()->nCloses++; },
            [](ControlDriver_CoinCallbackFcn_t f) { Current()->pfnCoin = f; },
            [] { return Current()->nButtons; },
            [](RawControlState_t*)
            {
                ScriptedBoard* b = Current();
                while (!b->coins.empty())
                {
                    const int slot = b->coins.front();
                    b->coins.pop_front();
                    if (b->pfnCoin)
                        b->pfnCoin(slot);
                }
            },
            [](int channel) { return channel >= 0 && channel < 4 ? Current()->afAnalog[channel] : 0.0f; },
            [](unsigned bits) { Current()->nLamps |= bits; },
            [](unsigned bits) { Current()->nLamps &= ~bits; },
            [](unsigned a, unsigned b)
            {
                Current()->nLedA = a;
                Current()->nLedB = b;
            },
            [](float force) { Current()->fForce = force; },
            [](int address, unsigned char* pByte, int)
            {
                ScriptedBoard* b = Current();
                if (b->failingAddresses.count(address))
                    return 0;
                auto it = b->eeprom.find(address);
                *pByte = (unsigned char)(it == b->eeprom.end() ? 0 : it->second);
                return 1;
            },
            [](int counter, int count)
            {
                for (int i = 0; i < count; i++)
                    Current()->counterPulses.push_back(counter);
            },
        };
        buttonlib_cl_SetBoard(&table);
    }
    ~ScriptedBoard()
    {
        buttonlib_cl_SetBoard(nullptr);
        Current() = nullptr;
    }
    ScriptedBoard(const ScriptedBoard&) = delete;
    ScriptedBoard& operator=(const ScriptedBoard&) = delete;

    // Raw switch bits of the control driver's word.
    static constexpr unsigned kVolUp = 0x40, kVolDown = 0x20, kTest = 0x80, kCredit = 0x10;
    static constexpr unsigned kSlamCam = 0x100, kChaseCam = 0x200, kChopperCam = 0x400, kStart = 0x800;
    static constexpr unsigned kNitro = 0x1000, kShift1 = 0x2000, kShift2 = 0x4000, kShift3 = 0x8000;
};
