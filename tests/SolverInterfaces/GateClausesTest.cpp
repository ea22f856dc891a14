/*
 * Pins the clauses, and their order, that the gate functions hand to a clause sink.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GateClauses.h"

namespace {

using Clauses = std::vector<std::vector<int>>;

// Collects clauses as a clause back end receives them.
struct ClauseLog {
    // Copies the literals, so later changes to the caller's array cannot alter the log.
    void operator()(int* lits, int n) { clauses.emplace_back(lits, lits + n); }
    Clauses clauses;
};

TEST(GateClauses, EachGateSendsItsClausesInOrder)
{
    ClauseLog mux, x, o, a, c;
    muxClauses(mux, 9, 1, 2, 3);
    xorClauses(x, 9, 2, -3);
    orClauses(o, 9, 2, 3);
    andClauses(a, 9, 3, -4);
    copyClauses(c, 9, -2);
    // The mux's third and fourth clauses follow from the others: 9 implies 2 or 3, and 2 with 3
    // implies 9, whatever 1 is.
    EXPECT_EQ(mux.clauses, (Clauses{{-9, -1, 2}, {-9, 3, 1}, {-9, 3, 2}, {9, -3, -2}, {9, 1, -3}, {9, -1, -2}}));
    EXPECT_EQ(x.clauses, (Clauses{{-9, -2, 3}, {-9, 2, -3}, {9, -2, -3}, {9, 2, 3}}));
    EXPECT_EQ(o.clauses, (Clauses{{9, -2}, {9, -3}, {-9, 2, 3}}));
    EXPECT_EQ(a.clauses, (Clauses{{-9, 3}, {-9, -4}, {9, -3, 4}}));
    EXPECT_EQ(c.clauses, (Clauses{{-9, -2}, {9, 2}}));
}

TEST(GateClauses, BigOrSendsItsLongClauseInTheCallersArray)
{
    int lits[] = {7, 3, 4, 5};
    std::vector<const int*> arrays;
    ClauseLog log;
    bigOrClauses([&](int* c, int n) { arrays.push_back(c); log(c, n); }, lits, 3);
    EXPECT_EQ(log.clauses, (Clauses{{7, -3}, {7, -4}, {7, -5}, {-7, 3, 4, 5}}));
    EXPECT_EQ(arrays.back(), lits);
    // The output literal is negated in place for the long clause, so callers must not reuse the
    // array unchanged.
    EXPECT_EQ(lits[0], -7);
}

}  // namespace
