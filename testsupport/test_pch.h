// The test framework and the standard headers most tests include, precompiled once for every test program.
#pragma GCC system_header
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
