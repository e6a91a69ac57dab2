// System time: the host's calendar time at start plus platform time plus an offset kept on drive D:.
#include "platform/win32/win32.h"

#include "platform/clock/kernel.h"
#include "platform/fs/fs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace
{
// Derives calendar time as a sum of three parts: the host's calendar base, platform milliseconds
// and a signed offset cached from a small text file. The two getters take that sum from _SystemMs
// and split it with the civil-date helpers. SetSystemTime works the other way: it solves for the
// offset that makes the present moment equal the requested one, then caches and stores it.
// SysTime_mutex guards the cache, which holds for one pair of root folder and clock generation.
const char kOffsetFile[] = "D:\\SYSCLOCK.OFS";
const char kOffsetTemp[] = "D:\\SYSCLOCK.TMP";
constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kMaxOffsetMs = 30000ll * 366 * kMsPerDay; // beyond every SYSTEMTIME: a damaged file

std::mutex SysTime_mutex;
bool SysTime_bLoaded = false;
std::string SysTime_root;         // root folder the offset was read from
unsigned SysTime_nGeneration = 0; // clock start the offset was read for
int64_t SysTime_offsetMs = 0;
} // namespace

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
static int64_t _DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years run from March here, so a leap day falls at the end and shifts no later month. For
    // 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
    // 719468 gives day 0.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = (unsigned)(y - era * 400);
    unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (int64_t)doe - 719468;
}

static void _CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d)
{
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = (unsigned)(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last day of an era, doe 146096, gives
    // 146096 - 100 + 4 - 1 = 145999 and so year 399, not 400.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = (int64_t)yoe + era * 400 + (*m <= 2);
}

static int64_t _FloorDiv(int64_t a, int64_t b)
{
    // Rounds towards minus infinity, so times before 1970 keep a non-negative time of day: -1 ms
    // is day -1 with 86399999 ms, not day 0 with -1.
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

static void _ToSystemTime(int64_t ms, SYSTEMTIME* st)
{
    int64_t days = _FloorDiv(ms, kMsPerDay);
    int64_t inDay = ms - days * kMsPerDay;
    int64_t y;
    unsigned m, d;
    _CivilFromDays(days, &y, &m, &d);
    st->wYear = (WORD)y;
    st->wMonth = (WORD)m;
    st->wDay = (WORD)d;
    // The remainder may be as low as -6; adding 11 keeps the sum positive and makes day 0 a 4,
    // counting from Sunday as 0.
    st->wDayOfWeek = (WORD)((days % 7 + 11) % 7); // 1970-01-01 was a Thursday
    st->wHour = (WORD)(inDay / 3600000);
    st->wMinute = (WORD)(inDay / 60000 % 60);
    st->wSecond = (WORD)(inDay / 1000 % 60);
    st->wMilliseconds = (WORD)(inDay % 1000);
}

static bool _FromSystemTime(const SYSTEMTIME* st, int64_t* ms)
{
    static const unsigned kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it indexes kDays below.
    if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
        st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999)
        return false;
    bool leap = (st->wYear % 4 == 0 && st->wYear % 100 != 0) || st->wYear % 400 == 0;
    unsigned days = st->wMonth == 2 && !leap ? 28 : kDays[st->wMonth - 1];
    if (st->wDay > days)
        return false;
    *ms = _DaysFromCivil(st->wYear, st->wMonth, st->wDay) * kMsPerDay + st->wHour * 3600000ll +
          st->wMinute * 60000ll + st->wSecond * 1000ll + st->wMilliseconds;
    return true;
}

// The stored offset, read again when the root folder or the clock changed. A damaged file counts as 0.
static int64_t _OffsetMs()
{
    std::lock_guard<std::mutex> lock(SysTime_mutex);
    if (SysTime_bLoaded && SysTime_root == plat_FsRoot() && SysTime_nGeneration == platk::Generation())
        return SysTime_offsetMs;
    // Marked as loaded before the file is read, so a missing or rejected file is remembered as 0
    // and not opened again at each call.
    SysTime_bLoaded = true;
    SysTime_root = plat_FsRoot();
    SysTime_nGeneration = platk::Generation();
    SysTime_offsetMs = 0;
    if (FILE* f = plat_fopen(kOffsetFile, "rb"))
    {
        char buf[32] = {};
        size_t n = fread(buf, 1, sizeof buf - 1, f);
        fclose(f);
        buf[n] = 0;
        char* end;
        errno = 0;
        long long v = strtoll(buf, &end, 10);
        // SetSystemTime ends the number with a newline, so line ends are skipped; other trailing
        // text rejects the value. "3600000\n" loads as 3600000, "3600000x" as 0.
        while (*end == '\n' || *end == '\r')
            end++;
        if (end != buf && *end == 0 && errno == 0 && v >= -kMaxOffsetMs && v <= kMaxOffsetMs)
            SysTime_offsetMs = v;
    }
    return SysTime_offsetMs;
}

static int64_t _SystemMs()
{
    return platk::CalendarBaseMs() + (int64_t)(plat_ClockNowNs() / 1000000) + _OffsetMs();
}

void GetSystemTime(SYSTEMTIME* time)
{
    if (time)
        _ToSystemTime(_SystemMs(), time);
}

void GetLocalTime(SYSTEMTIME* time)
{
    if (time)
        _ToSystemTime(_SystemMs() + platk::LocalOffsetMs(), time);
}

BOOL SetSystemTime(const SYSTEMTIME* time)
{
    int64_t target;
    if (!time || !_FromSystemTime(time, &target))
        return FALSE;
    // Taking the current offset out leaves base plus platform time. This comes before the lock
    // below because _OffsetMs locks the same non-recursive mutex.
    int64_t offset = target - (_SystemMs() - _OffsetMs());
    if (offset < -kMaxOffsetMs || offset > kMaxOffsetMs)
        return FALSE;
    std::lock_guard<std::mutex> lock(SysTime_mutex);
    SysTime_offsetMs = offset;
    // Written under a temporary name and renamed only after a successful close, so a failed write
    // leaves the previous offset file in place.
    FILE* f = plat_fopen(kOffsetTemp, "wb");
    if (!f)
        return FALSE;
    bool ok = fprintf(f, "%lld\n", (long long)offset) > 0;
    ok = fclose(f) == 0 && ok;
    return ok && plat_rename(kOffsetTemp, kOffsetFile) == 0 ? TRUE : FALSE;
}
