// C library routines of the game: memory, strings, the additive checksum and the number parsers.
#include "vornt/base/xclib.h"

#include <cstring>
#include <strings.h>

// Gives the game its own names for memory and string calls, mostly handing them to the C library,
// and adds a word checksum and two lenient number parsers. xclib_ParseRevisionString only collects
// digits and leaves the conversion to xclib_atoi. No routine here checks its pointers or keeps
// state between calls.
void* xclib_MemSet(void* dst, int byte, unsigned n)
{
    return memset(dst, byte, n);
}

void* xclib_MemCopy(void* dst, const void* src, unsigned n)
{
    return memmove(dst, src, n);
}

unsigned xclib_MemCompare(const void* a, const void* b, unsigned n)
{
    const unsigned char* pa = (const unsigned char*)a;
    const unsigned char* pb = (const unsigned char*)b;
    for (unsigned i = 0; i < n; i++)
    {
        if (pa[i] != pb[i])
            return i + 1;
    }
    return 0;
}

unsigned xclib_MemGenerateCheckSum(const void* buffer, unsigned n)
{
    const unsigned char* p = (const unsigned char*)buffer;
    unsigned sum = 0;
    unsigned i = 0;
    // Words are built byte by byte, so neither alignment nor the processor's byte order matters;
    // 01 02 03 04 05 gives 0x04030201 + 0x05 = 0x04030206.
    for (; i + 4 <= n; i += 4)
        sum += p[i] | (unsigned)p[i + 1] << 8 | (unsigned)p[i + 2] << 16 | (unsigned)p[i + 3] << 24;
    // The last 1 to 3 bytes as a partial word.
    for (unsigned shift = 0; i < n; i++, shift += 8)
        sum += (unsigned)p[i] << shift;
    return sum;
}

char* xclib_strcpy(char* dst, const char* src)
{
    return strcpy(dst, src);
}

char* xclib_strncpy(char* dst, const char* src, unsigned n)
{
    memcpy(dst, src, n);
    // The NUL lands after the n copied bytes, so dst needs room for n + 1.
    dst[n] = '\0';
    return dst;
}

unsigned xclib_strlen(const char* s)
{
    return (unsigned)strlen(s);
}

int xclib_strcmp(const char* a, const char* b)
{
    int rc = strcmp(a, b); // compares as unsigned char
    return (rc > 0) - (rc < 0);
}

int xclib_strncmp(const char* a, const char* b, unsigned n)
{
    return strncmp(a, b, n);
}

int xclib_stricmp(const char* a, const char* b)
{
    return strcasecmp(a, b);
}

int xclib_toupper(int c)
{
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

char* xclib_StringUpper(char* s)
{
    for (char* p = s; *p; p++)
        *p = (char)xclib_toupper((unsigned char)*p);
    return s;
}

unsigned xclib_atoi(const char* s)
{
    unsigned value = 0;
    for (; *s; s++)
    {
        // While value is 0 no number has begun, so "0x12" passes over the x and reads 12.
        if (*s >= '0' && *s <= '9')
            value = value * 10 + (unsigned)(*s - '0');
        else if (value != 0)
            break;
    }
    return value;
}

unsigned xclib_ParseRevisionString(const char* s)
{
    char digits[12];
    unsigned n = 0;
    // Separators vanish before the conversion: "1.05" becomes "105" and reads 105, where
    // xclib_atoi alone would stop at the point and give 1.
    for (; *s && n < sizeof digits - 1; s++)
    {
        if (*s >= '0' && *s <= '9')
            digits[n++] = *s;
    }
    digits[n] = '\0';
    return xclib_atoi(digits);
}
