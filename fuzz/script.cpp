// Fuzz target: the board script (--script FILE), text in, timed events out or a refusal naming the line.
#include "fuzz/fuzz_support.h"
#include "platform/hw/iob.h"
#include "platform/hw/iob_script.h"

#include <algorithm>

// Feeds arbitrary bytes to the script parser as text and checks whichever outcome it reports. An
// accepted script has its frame and time events checked separately, so order is required only
// within each list. A refused one must leave both lists empty.
static void _CheckEvents(const std::vector<IobScriptEvent_t>& events)
{
    for (size_t i = 0; i < events.size(); i++)
    {
        const IobScriptEvent_t& e = events[i];
        // Equal times pass, and the i == 0 test keeps events[i - 1] from reading before the first
        // element.
        FUZZ_CHECK(i == 0 || events[i - 1].when <= e.when);
        FUZZ_CHECK(e.nLine >= 1);
        switch (e.action)
        {
            case IOBSCRIPT_COIN:
                FUZZ_CHECK(e.arg1 < IOB_COIN_SLOTS && e.arg2 >= 1 && e.arg2 <= 6);
                break;
            case IOBSCRIPT_ANALOG:
                FUZZ_CHECK(e.arg1 < IOB_ANALOGS && e.arg2 <= 255);
                break;
            case IOBSCRIPT_DIP:
                FUZZ_CHECK((e.arg1 == 1 || e.arg1 == 2) && e.arg2 <= 255);
                break;
            default:
                break;
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The copy supplies the terminator that the raw input lacks; through c_str() the parsed text
    // ends at the first zero byte.
    std::string text(reinterpret_cast<const char*>(data), size);
    IobScript_t script;
    std::string error;
    if (iob_ScriptParse(text.c_str(), &script, &error) == 0)
    {
        _CheckEvents(script.frameEvents);
        _CheckEvents(script.timeEvents);
    }
    else
    {
        // Searching back from position 0 can match only there, making this a prefix test.
        FUZZ_CHECK(error.rfind("line ", 0) == 0);
        FUZZ_CHECK(script.frameEvents.empty() && script.timeEvents.empty());
    }
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    fuzz_AddText(seeds, "readme",
                 "2s    coin 0 2\nf300  press 0x800\nf302  release 0x800\n10s   press 0x80\n"
                 "10.5s release 0x80\n");
    // 4294967295 is the largest unsigned 32-bit value, tried both as a frame and as milliseconds.
    fuzz_AddText(seeds, "every-action",
                 "0s dip 1 0x00\n0ms dip 2 255 # both banks\n1500ms coin 4\n"
                 "f120 analog 0 40\nf121 analog 3 0xff\n\n   \t\r\n3.000000001s powercycle\n"
                 "f4294967295 press 0xFFFFFFFF\n4294967295ms release 1\n");
    fuzz_AddText(seeds, "bad-line", "1s coin 0\n2s coin 9\n");
}
