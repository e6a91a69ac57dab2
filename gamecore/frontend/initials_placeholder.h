// Stand-in for the initials entry until its module exists.
#pragma once

// PLACEHOLDER: the initials entry replaces this header and its file. Module table row; nonzero when ready.
int initials_ModuleInit(void);
