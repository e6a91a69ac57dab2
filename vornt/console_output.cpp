// The error print of the I/O-board link library, which shows nothing.
#include "vornt/console_output.h"

void console_output_Printferr(const char*, ...) {}
