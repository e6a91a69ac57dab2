// The active audio driver's table and the forwarders the sound layers call.
#include "ymf/audiolib.h"

#include "platform/ets/ets.h"
#include "platform/win32/win32.h"

// Routes sound calls through one global table of function pointers, which is replaced as a whole
// when a driver is opened. The slot forwarders test their pointer on each call, so they can be
// called before that. The batch pair bypasses the table and goes straight to the platform's
// interrupt calls.
static int _DefaultInit(void)
{
    OutputDebugString("Audiolib_jump default init func\n");
    return 1;
}

// Initialisers are positional, so their order must match the struct's slots.
audiolib_jumptable_t Audiolib_jump_table = {_DefaultInit, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr,      nullptr, nullptr, nullptr, nullptr};

void audiolib_ymf_ModuleOpen(void)
{
    // Copies the pointers only; the hardware is not started until audiolib_Init.
    Audiolib_jump_table = Audiolib_ymf_JumpTable;
}

int audiolib_Init(void)
{
    return Audiolib_jump_table.Init ? Audiolib_jump_table.Init() : 1;
}

int audiolib_UnInit(void)
{
    return Audiolib_jump_table.UnInit ? Audiolib_jump_table.UnInit() : 1;
}

int audiolib_GetNumAllocatedSounds(void)
{
    return Audiolib_jump_table.GetNumAllocatedSounds ? Audiolib_jump_table.GetNumAllocatedSounds() : 0;
}

audiolib_Cookie_t audiolib_AllocateSound(audiolib_Attr_t* attr)
{
    // Voice 0 is valid, so failure needs a negative value.
    return Audiolib_jump_table.AllocateSound ? Audiolib_jump_table.AllocateSound(attr) : -1;
}

int audiolib_DeAllocateSound(audiolib_Cookie_t voice)
{
    return Audiolib_jump_table.DeAllocateSound ? Audiolib_jump_table.DeAllocateSound(voice) : 1;
}

int audiolib_GetSampleAttr(audiolib_Cookie_t voice, audiolib_Attr_t* attr)
{
    return Audiolib_jump_table.GetSampleAttr ? Audiolib_jump_table.GetSampleAttr(voice, attr) : 1;
}

int audiolib_SetSampleAttr(audiolib_Cookie_t voice, audiolib_Attr_t* attr, int mask)
{
    return Audiolib_jump_table.SetSampleAttr ? Audiolib_jump_table.SetSampleAttr(voice, attr, mask) : 1;
}

int audiolib_MasterVolumeSet(int left, int right)
{
    return Audiolib_jump_table.MasterVolumeSet ? Audiolib_jump_table.MasterVolumeSet(left, right) : 1;
}

int audiolib_HoldBatch(void)
{
    return plat_IrqDisable();
}

void audiolib_ReleaseBatch(int hold)
{
    // hold must be the value the matching audiolib_HoldBatch returned.
    plat_IrqRestore(hold);
}
