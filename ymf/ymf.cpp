// The DS-1 chip driver's chip-level part: finding, starting and stopping the chip and its frame interrupt.
//
// The DS-1 chip itself: finding it on the PCI bus, its registers and codec, the uncached window, the
// slot memory it reads, start, stop and its frame interrupt.
#include "ymf/ymf.h"

#include "platform/ets/ets.h"
#include "platform/hw/mmio.h"
#include "platform/hw/msr.h"
#include "platform/win32/win32.h"

#include <cstring>

#define REG_AC97_CMD_DATA 0x60
#define REG_AC97_CMD_ADDR 0x62
#define REG_AC97_STAT_DATA 0x64
#define REG_AC97_STAT_ADDR 0x66
#define REG_DAC_VOLUME 0x84
#define REG_STATUS 0x100
#define REG_CONTROL_SELECT 0x104
#define REG_MODE 0x108
#define REG_CONFIG 0x114
#define REG_PLAY_CTRL_SIZE 0x140
#define REG_REC_MAP 0x150
#define REG_EFFECT_MAP 0x154
#define REG_PLAY_CTRL_BASE 0x158
#define REG_REC_CTRL_BASE 0x15C
#define REG_EFFECT_CTRL_BASE 0x160
#define REG_DSP_CODE 0x1000
#define REG_CTRL_CODE 0x4000

#define STATUS_FRAME 0x80000000u
#define CODEC_POLLS 1000
#define CODEC_MASTER 0x02
#define CODEC_PCM_OUT 0x18

#define MTRR_VALID 0x800
#define WINDOW_BYTES 0x8000

YmfInfo_t Ymf_info;

// The memory the chip reads by bus address: the play control table (count, then one slot pointer per
// voice) and the slot banks.
alignas(16) static uint32_t Ymf_aPlayTable[1 + AUDIOLIB_NUM_VOICES];
alignas(256) static uint32_t Ymf_aSlotBlock[YMF_SLOT_BLOCK_BYTES / 4];

static EtsPciDevice_t Ymf_device;
static int Ymf_bFound;
static int Ymf_nMtrrRanges;
static int Ymf_nMtrrPair = -1;
static EtsSavedHandler_t Ymf_oldHandler;
static int Ymf_bHandlerInstalled;

static uint32_t _Rd32(uint32_t reg)
{
    return plat_MmioRead32(Ymf_info.nPlayRegs + reg);
}

static void _Wr32(uint32_t reg, uint32_t value)
{
    plat_MmioWrite32(Ymf_info.nPlayRegs + reg, value);
}

static uint16_t _Rd16(uint32_t reg)
{
    return plat_MmioRead16(Ymf_info.nCodecRegs + reg);
}

static void _Wr16(uint32_t reg, uint16_t value)
{
    plat_MmioWrite16(Ymf_info.nCodecRegs + reg, value);
}

// Polls the codec status until its busy bit clears: 0, or 1 when it never does.
static int _CodecWait(void)
{
    for (int i = 0; i < CODEC_POLLS; i++)
        if (!(_Rd16(REG_AC97_STAT_ADDR) & 0x8000))
            return 0;
    return 1;
}

// A codec register's value, or -1 when the codec does not answer.
static int _CodecRead(int reg)
{
    _Wr16(REG_AC97_CMD_ADDR, (uint16_t)(reg | 0x8000));
    if (_CodecWait())
        return -1;
    return _Rd16(REG_AC97_STAT_DATA);
}

static int _CodecWrite(int reg, uint16_t value)
{
    _Wr16(REG_AC97_CMD_ADDR, (uint16_t)reg);
    _Wr16(REG_AC97_CMD_DATA, value);
    return _CodecWait();
}

// Releases the AC'97 link from reset if the chip holds it there, then checks that the codec answers:
// 0, or 1 when two reads of its master volume both time out.
static int _CodecReset(void)
{
    if (EtsPCIReadCfgByte(Ymf_device, 0x48) & 3)
    {
        EtsPCIWriteCfgByte(Ymf_device, 0x48, 0);
        Sleep(500);
    }
    for (int i = 0; i < 2; i++)
        if (_CodecRead(CODEC_MASTER) != -1)
            return 0;
    return 1;
}

// Variable memory type ranges the processor offers: 0 unless it has both model-specific and range
// registers and fixed ranges.
static int _MtrrCount(void)
{
    uint32_t regs[4];
    plat_Cpuid(1, regs);
    if (!(regs[3] & (1u << 12)) || !(regs[3] & (1u << 5)))
        return 0;
    uint64_t cap = plat_MsrRead(PLAT_MSR_MTRRCAP);
    if (!(cap & 0x100))
        return 0;
    return (int)(cap & 0xFF);
}

// Makes the register window uncached with a free variable range (clearing a range left over for the
// same window first); remembers the pair so that the stop can give it back.
static void _MtrrUncache(uint32_t window)
{
    Ymf_nMtrrPair = -1;
    uint32_t start = window & ~0xFFFu;
    uint32_t length = ((window + WINDOW_BYTES + 0xFFF) & ~0xFFFu) - start;
    uint32_t mask = (~((length & (0u - length)) - 1) & ~0xFFFu) | MTRR_VALID;
    uint64_t fullMask = (0xFull << 32) | mask;
    for (int i = 0; i < Ymf_nMtrrRanges; i++)
    {
        uint32_t base = PLAT_MSR_MTRR_PHYSBASE0 + 2 * i;
        if ((plat_MsrRead(base) & ~0xFFull) == start && (plat_MsrRead(base + 1) & 0xFFFFFFFFull) == mask)
        {
            plat_MsrWrite(base + 1, 0);
            plat_MsrWrite(base, 0);
        }
    }
    for (int i = 0; i < Ymf_nMtrrRanges; i++)
    {
        uint32_t base = PLAT_MSR_MTRR_PHYSBASE0 + 2 * i;
        if (!(plat_MsrRead(base + 1) & MTRR_VALID))
        {
            plat_MsrWrite(base, start); // type 0: uncacheable
            plat_MsrWrite(base + 1, fullMask);
            Ymf_nMtrrPair = i;
            return;
        }
    }
}

static void _MtrrRelease(void)
{
    if (Ymf_nMtrrPair < 0)
        return;
    plat_MsrWrite(PLAT_MSR_MTRR_PHYSBASE0 + 2 * Ymf_nMtrrPair + 1, 0);
    plat_MsrWrite(PLAT_MSR_MTRR_PHYSBASE0 + 2 * Ymf_nMtrrPair, 0);
    Ymf_nMtrrPair = -1;
}

int ymf_init(ymf_FrameCallback_t callback)
{
    static const uint16_t aDeviceIds[] = {0x000A, 0x000C, 0x0004};
    Ymf_nMtrrRanges = _MtrrCount();
    Ymf_bFound = 0;
    if (EtsPCIInit() != 0)
        return 1;
    int bFound = 0;
    for (uint16_t id : aDeviceIds)
    {
        if (EtsPCIFindDevice(id, YMF_VENDOR_ID, 0, &Ymf_device))
        {
            bFound = 1;
            break;
        }
    }
    if (!bFound)
        return 2;
    Ymf_bFound = 1;
    Ymf_info.nRevision = EtsPCIReadCfgByte(Ymf_device, 0x08);
    Ymf_info.nIrqLine = EtsPCIReadCfgByte(Ymf_device, 0x3C);
    Ymf_info.nRegBase =
        ((uint32_t)EtsPCIReadCfgWord(Ymf_device, 0x12) << 16) | EtsPCIReadCfgWord(Ymf_device, 0x10);
    EtsPCIWriteCfgWord(Ymf_device, 0x04, EtsPCIReadCfgWord(Ymf_device, 0x04) | 0x0002);
    _MtrrUncache(Ymf_info.nRegBase);
    Ymf_info.nIrqVector = Ymf_info.nIrqLine < 8 ? Ymf_info.nIrqLine + 8 : Ymf_info.nIrqLine + 0x68;
    Ymf_info.pfnFrame = callback;
    Ymf_info.bStarted = 1;
    Ymf_info.nCurBank = 1;
    Ymf_info.nPlayRegs = Ymf_info.nRegBase;
    Ymf_info.nCodecRegs = Ymf_info.nRegBase;

    _Wr32(REG_DAC_VOLUME, 0);
    _Wr32(REG_MODE, 0x10000);
    _Wr32(REG_MODE, 0);
    _Wr32(REG_REC_MAP, 0);
    _Wr32(REG_EFFECT_MAP, 0);
    _Wr32(REG_PLAY_CTRL_BASE, 0);
    _Wr32(REG_REC_CTRL_BASE, 0);
    _Wr32(REG_EFFECT_CTRL_BASE, 0);
    if (_CodecReset())
        return 4;
    for (uint32_t i = 0; i < Ymf_nDspCodeWords; i++)
        _Wr32(REG_DSP_CODE + 4 * i, Ymf_aDspCode[i]);
    for (uint32_t i = 0; i < Ymf_nCtrlCodeWords; i++)
        _Wr32(REG_CTRL_CODE + 4 * i, Ymf_aCtrlCode[i]);
    return 0;
}

int ymf_dma_start(void)
{
    if (!Ymf_bFound)
        return 1;
    _Wr32(REG_CONFIG, 1);
    _CodecWrite(CODEC_MASTER, 0);
    _CodecWrite(CODEC_PCM_OUT, 0x0808);
    Ymf_info.nBankBytes = _Rd32(REG_PLAY_CTRL_SIZE) * 4;
    if (Ymf_info.nBankBytes > YMF_MAX_BANK_BYTES)
        return 1;
    memset(Ymf_aSlotBlock, 0, sizeof Ymf_aSlotBlock);
    _Wr32(REG_PLAY_CTRL_BASE, ymf_BusAddress(Ymf_aPlayTable));
    memset(Ymf_aPlayTable, 0, sizeof Ymf_aPlayTable);
    Ymf_aPlayTable[0] = AUDIOLIB_NUM_VOICES;

    int irq = plat_IrqDisable();
    EtsPicEOI(Ymf_info.nIrqLine);
    EtsSaveInterruptHandler(&Ymf_oldHandler, Ymf_info.nIrqVector);
    if (Ymf_oldHandler.pfnHandler == ymf_InterruptHandler)
        Ymf_oldHandler.pfnHandler = nullptr;
    EtsSetInterruptHandler(Ymf_info.nIrqVector, ymf_InterruptHandler);
    Ymf_bHandlerInstalled = 1;
    EtsPicEnable(Ymf_info.nIrqLine);
    plat_IrqRestore(irq);

    _Wr32(REG_MODE, 3);
    _Wr32(REG_DAC_VOLUME, 0x3FFF3FFF);
    return 0;
}

int ymf_dma_stop(void)
{
    if (!Ymf_bFound)
        return 1;
    _Wr32(REG_DAC_VOLUME, 0);
    _Wr32(REG_MODE, 0);
    if (Ymf_bHandlerInstalled)
    {
        int irq = plat_IrqDisable();
        EtsPicDisable(Ymf_info.nIrqLine);
        EtsRestoreInterruptHandler(&Ymf_oldHandler, Ymf_info.nIrqVector);
        Ymf_bHandlerInstalled = 0;
        plat_IrqRestore(irq);
    }
    _Wr32(REG_PLAY_CTRL_BASE, 0);
    _Wr32(REG_CONFIG, 0);
    _MtrrRelease();
    return 0;
}

uint32_t* ymf_get_slot_addr(int voice, int bank)
{
    return Ymf_aSlotBlock + (2 * voice + bank) * (Ymf_info.nBankBytes / 4);
}

int ymf_slot_activate(int voice, int op)
{
    int bWas = Ymf_aPlayTable[1 + voice] != 0;
    if (op == 1)
        Ymf_aPlayTable[1 + voice] = ymf_BusAddress(ymf_get_slot_addr(voice, 0));
    else if (op == 0)
        Ymf_aPlayTable[1 + voice] = 0;
    return bWas;
}

// Runs with interrupts disabled. An interrupt the chip did not raise belongs to another device on the
// line: it goes to the handler that was there before, or is ended here so that the line is not left
// in service.
void ymf_InterruptHandler(void)
{
    if (!(_Rd32(REG_STATUS) & STATUS_FRAME))
    {
        if (Ymf_oldHandler.pfnHandler)
            Ymf_oldHandler.pfnHandler();
        else
            EtsPicEOI(Ymf_info.nIrqLine);
        return;
    }
    _Wr32(REG_STATUS, STATUS_FRAME);
    _Wr32(REG_MODE, _Rd32(REG_MODE) | 2);
    int bank = 1 - (int)(_Rd32(REG_CONTROL_SELECT) & 1);
    Ymf_info.nCurBank = bank;
    if (Ymf_info.pfnFrame)
        Ymf_info.pfnFrame(bank);
    EtsPicEOI(Ymf_info.nIrqLine);
}
