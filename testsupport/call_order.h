// Records the calls stand-ins make and checks them against an expected order.
//
// Records the calls stand-ins make, and compares a recorded sequence of calls with the expected order,
// ignoring calls that were not recorded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The calls recorded by RecordCall, in order; a test clears it before it starts.
inline std::vector<std::string> RecordedCalls;

// Records a stand-in's call; 1, the stand-in's success.
inline int RecordCall(const char* call)
{
    RecordedCalls.push_back(call);
    return 1;
}

// The recorded calls that the expected list names must come in the expected order, and every expected
// call that was recorded at least once must be there. Calls whose module stopped reporting them (a stand-in
// replaced by the real module) drop out of both sides; must lists the calls that have to be recorded.
inline void ExpectCallOrder(const std::vector<std::string>& recorded,
                            const std::vector<std::string>& expected,
                            const std::vector<std::string>& must = {})
{
    auto has = [](const std::vector<std::string>& v, const std::string& s)
    { return std::find(v.begin(), v.end(), s) != v.end(); };
    std::vector<std::string> seen, wanted;
    for (const std::string& s : recorded)
        if (has(expected, s))
            seen.push_back(s);
    for (const std::string& s : expected)
        if (has(recorded, s))
            wanted.push_back(s);
    EXPECT_EQ(wanted, seen);
    for (const std::string& s : must)
        EXPECT_TRUE(has(recorded, s)) << s;
}
