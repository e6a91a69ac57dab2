// C library routines of the game: memory fill, copy and compare, strings, the additive checksum, time stamps.
#pragma once

// Seconds per processor cycle, and the same times 2^32 (the weight of a time stamp's high word).
extern float Xclib_fSecsPerCycle;
extern float Xclib_fSecsPerCyclesX32Bits;

// Fills n bytes with byte; returns dst.
void* xclib_MemSet(void* dst, int byte, unsigned n);
// Copies n bytes (overlapping ranges are copied as if through a temporary); returns dst.
void* xclib_MemCopy(void* dst, const void* src, unsigned n);
// 0 when the n bytes are equal, else the 1-based index of the first byte that differs.
unsigned xclib_MemCompare(const void* a, const void* b, unsigned n);
// Sum of the bytes read as little-endian 32-bit words, a last partial word counting only its bytes.
unsigned xclib_MemGenerateCheckSum(const void* buffer, unsigned n);
// Copies the string src with its NUL; returns dst.
char* xclib_strcpy(char* dst, const char* src);
// Copies exactly n bytes of src (a NUL does not stop it; src must hold n bytes) and stores a NUL at dst[n].
char* xclib_strncpy(char* dst, const char* src, unsigned n);
// Length of s.
unsigned xclib_strlen(const char* s);
// -1, 0 or 1 as a is below, equal to or above b, comparing unsigned bytes.
int xclib_strcmp(const char* a, const char* b);
// The C library's strncmp.
int xclib_strncmp(const char* a, const char* b, unsigned n);
// Comparison without case, as the C library's.
int xclib_stricmp(const char* a, const char* b);
// 'a'..'z' to 'A'..'Z'; other values unchanged.
int xclib_toupper(int c);
// Upper-cases s in place; returns s.
char* xclib_StringUpper(char* s);
// The decimal number in s: non-digits and zeros before the first nonzero digit are skipped, then the first
// non-digit ends it (".05" reads 5, "12a3" 12); 0 when there is none. Wraps modulo 2^32.
unsigned xclib_atoi(const char* s);
// The digits of s, in order, read as one decimal number (at most the first 11 digits count).
unsigned xclib_ParseRevisionString(const char* s);
// Sets the seconds per processor cycle (and its 2^32 multiple).
void xclib_SetSecsPerCycle(float f);
// Reads the processor's 64-bit time-stamp counter as two 32-bit halves.
void xclib_cpuTimeStamp(unsigned* hi, unsigned* lo);
// The 64-bit difference B - A (later minus earlier) into hiOut/loOut; returns the low word.
unsigned xclib_diffTime64(unsigned hiA, unsigned loA, unsigned hiB, unsigned loB, unsigned* hiOut,
                          unsigned* loOut);
