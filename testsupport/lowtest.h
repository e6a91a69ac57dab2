// Test fixtures placed in low memory, so that records' 32-bit pointer fields can point at their members.
//
// Test fixtures whose members records point into: the fixture object lies in low memory, where a record's
// 32-bit pointer field can hold its members' addresses (the tests' locals lie low already).
#pragma once

#include "platform/sys/lowmem.h"

#include <gtest/gtest.h>

class LowTest : public ::testing::Test, public LowAllocated
{
};

template <typename T> class LowTestWithParam : public ::testing::TestWithParam<T>, public LowAllocated
{
};
