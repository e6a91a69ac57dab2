// The DOS-style key source: a queue of kbhit/getch bytes shared by the window and the development drivers.
#include "platform/host/keys.h"

#include <deque>
#include <mutex>

#define _MAX_WAITING 256 // bytes kept; later presses are dropped until some are read

static std::mutex Keys_mutex;
static std::deque<int> Keys_waiting;
static bool Keys_bOpen;

void plat_KeysOpen(void)
{
    std::lock_guard<std::mutex> lock(Keys_mutex);
    Keys_waiting.clear();
    Keys_bOpen = true;
}

void plat_KeysClose(void)
{
    std::lock_guard<std::mutex> lock(Keys_mutex);
    Keys_waiting.clear();
    Keys_bOpen = false;
}

int plat_KeysIsOpen(void)
{
    std::lock_guard<std::mutex> lock(Keys_mutex);
    return Keys_bOpen;
}

int plat_KeysHit(void)
{
    std::lock_guard<std::mutex> lock(Keys_mutex);
    return !Keys_waiting.empty();
}

int plat_KeysGet(void)
{
    std::lock_guard<std::mutex> lock(Keys_mutex);
    if (Keys_waiting.empty())
        return 0;
    const int code = Keys_waiting.front();
    Keys_waiting.pop_front();
    return code;
}

void plat_KeysPush(int nCode, int bExtended)
{
    std::lock_guard<std::mutex> lock(Keys_mutex);
    if (Keys_waiting.size() + 2 > _MAX_WAITING)
        return;
    if (bExtended)
        Keys_waiting.push_back(PLAT_KEY_EXTENDED);
    Keys_waiting.push_back(nCode & 0xFF);
}
