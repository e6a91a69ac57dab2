// Shared inside the link library: the assertion report for out-of-range indexes and addresses.
#pragma once

// The link's error print: empty in the cabinet, as every release diagnostic.
void cl_error_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reports a programming error (an index or address out of range) as "ASSERT: file, line".
#define CL_ASSERT(cond) ((cond) ? 1 : (cl_error_print("ASSERT: %s, %d\n", __FILE__, __LINE__), 0))
