// The sound chip played into a WAV file, for tests that listen to the whole sound path.
#include "testsupport/soundchip.h"

#include "platform/ets/ets.h"
#include "platform/host/sound.h"
#include "platform/hw/ds1.h"
#include "platform/hw/msr.h"
#include "platform/win32/win32.h"
#include "vornt/sound/dsound.h"

int soundchip_Start(const std::string& wavPath)
{
    plat_PciReset();
    plat_IrqReset();
    plat_IrqSetManualDelivery(0);
    plat_MsrReset(1);
    if (plat_Ds1Install(nullptr) != 0 || plat_SoundOutOpen(("wav:" + wavPath).c_str()) != 0)
        return -1;
    plat_Ds1StartClock();
    if (dsound_InitDS(8192, 44100, 0) != 0)
        return -1;
    Sleep(60); // more than 10 chip frames: the driver hands out voices
    return 0;
}

void soundchip_Stop(void)
{
    dsound_UnInitDS();
    plat_Ds1StopClock();
    plat_SoundOutClose();
    plat_Ds1Remove();
    plat_IrqReset();
    plat_PciReset();
}
