// A test fixture that runs the I/O-board link against a recording serial port model.
//
// Test fixture for the link: a 16550 model on COM1 whose far side records what the link sends, on the
// manual clock with interrupts delivered by the test.
#pragma once

#include "testsupport/lowtest.h"
#include "corvlink/corvlink.h"
#include "platform/clock/clock.h"
#include "platform/ets/ets.h"
#include "platform/hw/iob_wire.h"
#include "platform/hw/uart16550.h"
#include "testsupport/devices.h"

#include <gtest/gtest.h>

#include <vector>

typedef std::vector<uint8_t> Bytes;

struct EepromCompletion
{
    int address, data, success;
    bool operator==(const EepromCompletion& o) const
    {
        return address == o.address && data == o.data && success == o.success;
    }
};

class LinkTest : public LowTest
{
  protected:
    static inline Bytes s_sent;
    static inline std::vector<EepromCompletion> s_completions;
    Uart16550_t* m_uart = nullptr;

    static void _Record(void*, uint8_t byte)
    {
        s_sent.push_back(byte);
    }
    static void _Completed(int address, int data, int success)
    {
        s_completions.push_back({address, data, success});
    }

    // Builds COM1 (a 16450 without FIFOs, or with pacing, when asked) and starts the link on it.
    void StartLink(int bNoFifo = 0, int bPacing = 0)
    {
        plat_ClockInit(PLATCLOCK_MANUAL);
        plat_IrqReset();
        plat_IrqSetManualDelivery(1);
        UartConfig_t config = {0x3F8, 4, bNoFifo, bPacing};
        UartLine_t line = {_Record, nullptr};
        m_uart = uart_Create(&config, &line);
        ASSERT_NE(m_uart, nullptr);
        cl_reset_shadow();
        ASSERT_EQ(cl_init(_Completed), 0);
        RunDevices(0);
        s_sent.clear();
        s_completions.clear();
    }
    void SetUp() override
    {
        StartLink();
    }
    void TearDown() override
    {
        uart_Destroy(m_uart);
        plat_IrqReset();
    }

    // Sends one output frame and returns the bytes that reached the far side.
    Bytes Flush()
    {
        s_sent.clear();
        cl_flush();
        RunDevices(0);
        return s_sent;
    }
    // The 16 bytes of the frame the link sends now (decoded by the board's codec).
    Bytes FlushFrame()
    {
        Bytes wire = Flush();
        IobWireDecoder_t decoder = {};
        for (uint8_t b : wire)
            if (iobwire_Feed(&decoder, b) == IOBWIRE_GOOD)
                return Bytes(decoder.aFrame, decoder.aFrame + IOBWIRE_FRAME);
        ADD_FAILURE() << "no good frame sent";
        return Bytes(IOBWIRE_FRAME);
    }
    // The far side sends wire bytes to the link.
    void Receive(const Bytes& wire)
    {
        uart_LineSend(m_uart, wire.data(), (int)wire.size());
        RunDevices(0);
    }
    // The far side sends a good input frame, encoded by the board's codec.
    void ReceiveFrame(Bytes frame)
    {
        uint8_t wire[IOBWIRE_MAX];
        int n = iobwire_Encode(frame.data(), wire);
        Receive(Bytes(wire, wire + n));
    }
    // An input frame with the given handshake echoes and every switch open.
    static Bytes InputFrame(uint8_t acks)
    {
        Bytes frame(IOBWIRE_FRAME, 0xFF);
        frame[0] = acks;
        frame[1] = frame[2] = frame[3] = frame[15] = 0;
        frame[5] = frame[6] = frame[7] = frame[8] = 0x80;
        return frame;
    }
};
