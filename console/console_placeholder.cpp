// Stand-ins for the console services not built yet. Each later module deletes its own stubs here.
#include "console/console_placeholder.h"

#include "vornt/trace_placeholder.h"

// PLACEHOLDER: the I/O-board thread replaces this.
void cl_io_comm_WatchDogPet(void)
{
    placeholder_Trace("cl_io_comm_WatchDogPet");
}
