/*
 * Tabulates the 32-bit helpers at their edges, where plain int arithmetic would overflow or divide
 * by zero.
 */
#include <gtest/gtest.h>

#include "Int32Arith.h"

namespace {

TEST(Int32Arith, WrapsAndNeverTraps)
{
    using namespace int32arith;
    // 65536 * 65536 is 2^32, whose low 32 bits are 0; division by zero yields 0.
    struct Case { int got, expected; } cases[] = {
        {add(INT_MAX, 1), INT_MIN},   {sub(INT_MIN, 1), INT_MAX},  {mul(65536, 65536), 0},
        {mul(-3, 5), -15},            {neg(INT_MIN), INT_MIN},     {neg(7), -7},
        {quot(7, 2), 3},               {quot(-7, 2), -3},            {quot(5, 0), 0},
        {quot(INT_MIN, -1), INT_MIN},  {quot(9, -1), -9},            {rem(-7, 2), -1},
        {rem(7, -2), 1},              {rem(5, 0), 0},              {rem(INT_MIN, -1), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

}  // namespace
