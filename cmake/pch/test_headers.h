#pragma once
// The test framework's headers, parsed once per test program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
