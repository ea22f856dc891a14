#ifndef PARVEL_INT32ARITH_H
#define PARVEL_INT32ARITH_H

#include <climits>
#include <cstdint>

// The system's 32-bit integer arithmetic, shared by constant folding, the
// SAT encoder and the parser's constant expressions, so that all of them
// compute the same value for the same node. Sums, differences, products and
// negations wrap; division truncates towards zero; a division or remainder
// by 0 gives 0; INT_MIN / -1 is INT_MIN and INT_MIN % -1 is 0 (both would
// trap if computed directly).
namespace int32arith {

inline int add(int a, int b) { return int(uint32_t(a) + uint32_t(b)); }
inline int sub(int a, int b) { return int(uint32_t(a) - uint32_t(b)); }
inline int mul(int a, int b) { return int(uint32_t(a) * uint32_t(b)); }
inline int neg(int a) { return int(0u - uint32_t(a)); }

inline int quot(int a, int b)
{
    if (b == 0)
        return 0;
    if (b == -1)
        return neg(a);
    return a / b;
}

inline int rem(int a, int b)
{
    if (b == 0 || b == -1)
        return 0;
    return a % b;
}

}  // namespace int32arith

#endif
