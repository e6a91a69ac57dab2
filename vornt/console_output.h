// The error print of the I/O-board link library: the cabinet has nowhere to show it.
#pragma once

// Takes a format and arguments like printf and prints nothing.
void console_output_Printferr(const char* format, ...) __attribute__((format(printf, 1, 2)));
