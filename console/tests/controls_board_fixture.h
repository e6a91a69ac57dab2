// A test fixture that runs the control driver on the simulated board with ticks stepped by hand.
//
// Test fixture for the control driver on the simulated board: the link started, ticks run by hand with the
// game petting the watchdog, and the board's outputs decoded back.
#pragma once

#include "console/controldriver.h"
#include "console/tests/cl_io_fixture.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/operator.h"

class ControlsBoardTest : public IoThreadTest
{
  protected:
    void SetUp() override
    {
        IoThreadTest::SetUp();
        operator_RestoreDefaults();
        controls_HookDriver(); // the driver is tested with the operator settings above it
        // The full range of every input as the operator's calibration.
        for (int c = 0; c < 3; c++)
        {
            OperatorSettings.anAnalogMin[c] = 0;
            OperatorSettings.anAnalogCenter[c] = c == 0 ? 127 : 0;
            OperatorSettings.anAnalogMax[c] = 255;
        }
        ASSERT_EQ(cl_io_comm_StartLink(), 1);
        cl_io_comm_EnableComm(1);
    }
    void TearDown() override
    {
        controldriver_ModuleClose();
        controldriver_CoinCallbackSet(nullptr);
        ControlDriver_Hooks = ControlDriverHooks_t{};
        IoThreadTest::TearDown();
    }
    // n I/O ticks with a pet before each: the tick callback runs, a frame goes out and the answer comes back.
    static void Step(int n = 1)
    {
        for (int i = 0; i < n; i++)
        {
            cl_io_comm_WatchDogPet();
            ASSERT_EQ(1, cl_io_comm_Tick());
            Sleep(CL_IO_COMM_TICK_MS);
        }
    }
    // Sets the board's inputs and runs two ticks, so that the next sample sees them.
    static void SetInputs(int wheel, int throttle, int brake, uint32_t buttons = 0)
    {
        iob_SetAnalog(0, wheel);
        iob_SetAnalog(1, throttle);
        iob_SetAnalog(2, brake);
        iob_Release(0xFFFFFFFFu);
        iob_Press(buttons);
        Step(2);
    }
    // The LED words as the board shows them (its outputs are active low); LED 0 is the heartbeat's.
    static unsigned BoardLedsA()
    {
        unsigned a = 0;
        for (int i = 1; i < 4; i++)
            a |= (unsigned)(~iob_GetLed(i) & 0xFF) << (8 * i);
        return a;
    }
    static unsigned BoardLedsB()
    {
        unsigned b = 0;
        for (int i = 0; i < 3; i++)
            b |= (unsigned)(~iob_GetLed(4 + i) & 0xFF) << (8 * i);
        return b;
    }
};
