#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "BooleanDAG.h"
#include "CaptureStreams.h"
#include "DagFixtures.h"
#include "DagFunctionInliner.h"
#include "InlinerFixture.h"
#include "PassTesting.h"

namespace {

using dagfix::addArracc;
using dagfix::addConst;
using dagfix::addUfun;
using inlinefix::callCount;

// The called functions have no body: the interpreter gives each a value
// that tells functions and argument values apart.
int external(const std::string& function, const std::vector<int>& args)
{
    int value = function[0];
    for (int arg : args)
        value = value * 5 + arg;
    return value;
}

class CallMergingTest : public inlinefix::InlinerTest {
protected:
    std::vector<std::string> merge()
    {
        std::vector<std::string> lines = inlineInto(10, true, external);
        expectSameMeaning();
        return lines;
    }

    // A function of the table whose first parameter is named so that the
    // first argument position of every call gets a weight.
    void weighFirstArgument(const std::string& parameter)
    {
        BooleanDAG& w = newFunction("weights");
        w.add_output(5, w.add_input(2, parameter), "o");
    }

    UFUN_node* onlyCall() const
    {
        for (bool_node* node : dag.nodes)
            if (auto* call = dynamic_cast<UFUN_node*>(node))
                return call;
        return nullptr;
    }
};

// c ? f(a) : f(b), the calls guarded by c and NOT c: one call under
// OR(c, NOT c) whose argument is NOT c ? b : a.
TEST_F(CallMergingTest, CallsWithExclusiveGuardsBecomeOneCall)
{
    bool_node* a = dag.add_input(2, "a");
    bool_node* b = dag.add_input(2, "b");
    bool_node* c = dag.add_input(-1, "c");
    bool_node* notC = dag.make_node(c, nullptr, bool_node::NOT);
    UFUN_node* first = addUfun(dag, "f", 5, c, {a});
    UFUN_node* second = addUfun(dag, "f", 5, notC, {b});
    int p = first->id;
    int q = second->id;
    dag.add_output(5, addArracc(dag, c, {second, first}), "r");

    std::vector<std::string> lines = merge();

    std::vector<std::string> expected{" Number of functions inlined = 2",
                                      "  expectedNFuns=2 average dif = 0",
                                      " ldiff = 100000 size = 1",
                                      " ldiff = 0 size = 1",
                                      " merging function 1(" + std::to_string(q) + ") with function 0(" +
                                          std::to_string(p) + ")",
                                      " merged 1 calls"};
    EXPECT_EQ(lines, expected);
    ASSERT_EQ(callCount(dag), 1);
    UFUN_node* merged = onlyCall();
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->extra_parents.size(), 1u);
    ASSERT_NE(merged->extra_parents[0], nullptr);
    EXPECT_EQ(merged->extra_parents[0]->type, bool_node::ARITH_NODE);
}

// Guards that may both hold, calls of different functions, and a call
// nested in the argument of another (with exclusive guards) stay apart.
TEST_F(CallMergingTest, CallsThatMayMeetOrDependOnEachOtherStayApart)
{
    bool_node* a = dag.add_input(2, "a");
    bool_node* b = dag.add_input(2, "b");
    bool_node* c = dag.add_input(-1, "c");
    bool_node* d = dag.add_input(-1, "d");
    bool_node* notC = dag.make_node(c, nullptr, bool_node::NOT);
    UFUN_node* underC = addUfun(dag, "f", 5, c, {a});
    UFUN_node* underD = addUfun(dag, "f", 5, d, {b});
    UFUN_node* other = addUfun(dag, "g", 5, notC, {b});
    UFUN_node* nested = addUfun(dag, "f", 5, notC, {underC});
    dag.add_output(5, addArracc(dag, c, {underD, underC}), "r");
    dag.add_output(5, addArracc(dag, c, {other, dag.add_input(2, "e")}), "s");
    dag.add_output(5, addArracc(dag, c, {nested, b}), "t");

    std::vector<std::string> lines = merge();

    EXPECT_EQ(callCount(dag), 4);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), " merged 0 calls");
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("merging"), std::string::npos) << line;
}

// Guards that may both hold are told apart without building a node: a merge
// pass that merges nothing leaves the uid counter as it was.
TEST_F(CallMergingTest, PassThatMergesNothingBuildsNoNode)
{
    bool_node* a = dag.add_input(2, "a");
    bool_node* b = dag.add_input(2, "b");
    bool_node* c = dag.add_input(-1, "c");
    bool_node* d = dag.add_input(-1, "d");
    dag.add_output(5, addArracc(dag, c, {a, addUfun(dag, "f", 5, c, {a})}), "r");
    dag.add_output(5, addArracc(dag, d, {b, addUfun(dag, "f", 5, d, {b})}), "s");

    keepOriginal(external);
    DagFunctionInliner inliner(dag, functions, 10, true, dagfix::kInputBits);
    const int uidBefore = gNextNodeUid;
    CaptureStream out(std::cout);
    inliner.mergeCallSites();
    std::vector<std::string> lines = inlinefix::linesOf(out.text());
    expectSameMeaning();

    EXPECT_EQ(gNextNodeUid, uidBefore);
    EXPECT_EQ(callCount(dag), 2);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), " merged 0 calls");
}

// Two bit-valued calls f(a) under c and f(b) under NOT c, read through the
// gates of each case (F1 and F2 stand for the calls): they merge only where
// every path from each call is cut off by its guard being false.
struct GuardedReadCase {
    const char* name;
    int merged;
    std::function<std::vector<bool_node*>(BooleanDAG&, bool_node* c, bool_node* notC, bool_node* f1, bool_node* f2)>
        outputs;
};

void PrintTo(const GuardedReadCase& read, std::ostream* out)
{
    *out << read.name;
}

class GuardedReadTest : public CallMergingTest, public ::testing::WithParamInterface<GuardedReadCase> {};

TEST_P(GuardedReadTest, CallsMergeOnlyWhereReadUnderTheirGuards)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* c = dag.add_input(-1, "c");
    bool_node* notC = dag.make_node(c, nullptr, bool_node::NOT);
    UFUN_node* f1 = addUfun(dag, "f", 1, c, {a});
    UFUN_node* f2 = addUfun(dag, "f", 1, notC, {b});
    std::vector<bool_node*> values = GetParam().outputs(dag, c, notC, f1, f2);
    for (size_t i = 0; i < values.size(); ++i)
        dag.add_output(-1, values[i], "o" + std::to_string(i));

    UfunCallback negation = [](const std::string&, const std::vector<int>& args) { return 1 - args[0]; };
    keepOriginal(negation);
    CaptureStream out(std::cout);
    DagFunctionInliner inliner(dag, functions, 10, true, dagfix::kInputBits);
    inliner.mergeCallSites();
    std::vector<std::string> lines = inlinefix::linesOf(out.text());
    expectSameMeaning();

    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), " merged " + std::to_string(GetParam().merged) + " calls");
}

bool_node* both(BooleanDAG& d, bool_node* x, bool_node* y)
{
    return d.make_node(x, y, bool_node::AND);
}

bool_node* either(BooleanDAG& d, bool_node* x, bool_node* y)
{
    return d.make_node(x, y, bool_node::OR);
}

const GuardedReadCase kGuardedReads[] = {
    {"AndWithTheGuard", 1,
     [](BooleanDAG& d, bool_node* c, bool_node* notC, bool_node* f1, bool_node* f2) {
         return std::vector<bool_node*>{either(d, both(d, c, f1), both(d, notC, f2))};
     }},
    {"OrWithTheNegatedGuard", 1,
     [](BooleanDAG& d, bool_node* c, bool_node* notC, bool_node* f1, bool_node* f2) {
         return std::vector<bool_node*>{both(d, either(d, c, f2), either(d, notC, f1))};
     }},
    {"SelectionWithInnerGates", 1,
     [](BooleanDAG& d, bool_node* c, bool_node*, bool_node* f1, bool_node* f2) {
         bool_node* x = d.find_named_node("a");
         return std::vector<bool_node*>{addArracc(d, c, {d.make_node(f2, x, bool_node::XOR), both(d, f1, x)})};
     }},
    {"BothReadEverywhere", 0,
     [](BooleanDAG& d, bool_node*, bool_node*, bool_node* f1, bool_node* f2) {
         return std::vector<bool_node*>{d.make_node(f1, f2, bool_node::XOR)};
     }},
    {"OneReadEverywhere", 0,
     [](BooleanDAG& d, bool_node* c, bool_node*, bool_node* f1, bool_node* f2) {
         return std::vector<bool_node*>{both(d, c, f1), f2};
     }},
    {"ReadUnderTheWrongSide", 0,
     [](BooleanDAG& d, bool_node* c, bool_node* notC, bool_node* f1, bool_node* f2) {
         return std::vector<bool_node*>{either(d, both(d, c, f1), both(d, notC, f1)), both(d, notC, f2)};
     }},
    {"ReadByAnotherCall", 0,
     [](BooleanDAG& d, bool_node* c, bool_node* notC, bool_node* f1, bool_node* f2) {
         return std::vector<bool_node*>{both(d, c, f1), addUfun(d, "g", 1, notC, {f2})};
     }},
};

INSTANTIATE_TEST_SUITE_P(Gates, GuardedReadTest, ::testing::ValuesIn(kGuardedReads),
                         [](const ::testing::TestParamInfo<GuardedReadCase>& info) { return info.param.name; });

// Random DAGs of bit-valued calls of f and g under guards made of the inputs
// (some also of other calls' values), read under their guards, under other
// conditions or everywhere: one merge pass keeps what every output and
// assertion means, and some calls merge.
TEST(CallMergingRandom, KeepsTheMeaningOfRandomDags)
{
    UfunCallback table = [](const std::string& function, const std::vector<int>& args) {
        int value = args[0] * 3 + args[1] * 5 + (function == "f" ? 1 : 2);
        return (value >> 1) & 1;
    };
    int merged = 0;
    for (unsigned seed = 0; seed < 400; ++seed) {
        reset_node_uids();
        BooleanDAG dag;
        std::mt19937 rng(seed);
        auto below = [&rng](size_t n) { return size_t(rng() % n); };
        std::vector<bool_node*> literals;
        for (int i = 0; i < 3; ++i) {
            bool_node* input = dag.add_input(-1, "b" + std::to_string(i));
            literals.push_back(input);
            literals.push_back(dag.make_node(input, nullptr, bool_node::NOT));
        }
        std::vector<bool_node*> values(literals);
        auto pick = [&]() { return values[values.size() - 1 - below(std::min<size_t>(values.size(), 6))]; };
        for (int k = 0; k < 14; ++k) {
            bool_node* guard = literals[below(literals.size())];
            if (below(3) == 0)
                guard = dag.make_node(guard, literals[below(literals.size())], bool_node::AND);
            else if (below(2) == 0)
                guard = dag.make_node(guard, pick(), bool_node::AND);
            switch (below(6)) {
            case 0:
            case 1: {
                UFUN_node* call = addUfun(dag, below(4) == 0 ? "g" : "f", 1, guard, {pick(), pick()});
                bool_node* use = below(2) == 0 ? dag.make_node(guard, call, bool_node::AND)
                                               : addArracc(dag, guard, {pick(), call});
                values.push_back(below(4) == 0 ? static_cast<bool_node*>(call) : use);
                break;
            }
            case 2: values.push_back(addArracc(dag, literals[below(literals.size())], {pick(), pick()})); break;
            case 3: values.push_back(dag.make_node(pick(), pick(), bool_node::OR)); break;
            case 4: values.push_back(dag.make_node(pick(), pick(), bool_node::XOR)); break;
            default: values.push_back(dag.make_node(pick(), pick(), bool_node::AND)); break;
            }
        }
        for (int o = 0; o < 3; ++o)
            dag.add_output(-1, pick(), "o" + std::to_string(o));
        dagfix::addAssert(dag, dag.make_node(pick(), pick(), bool_node::OR), "a");
        dag.sort_topologically();
        dag.remove_dead_nodes();
        dag.relabel();
        std::unique_ptr<BooleanDAG> reference(dag.deep_copy());
        ASSERT_NE(reference, nullptr) << "seed " << seed;

        FunctionMap noBodies;
        CaptureStream out(std::cout);
        {
            DagFunctionInliner inliner(dag, noBodies, 10, true, dagfix::kInputBits);
            inliner.mergeCallSites();
        }
        std::vector<std::string> lines = inlinefix::linesOf(out.text());
        merged += std::stoi(lines.back().substr(8));
        for (const passtest::Assignment& inputs : passtest::allAssignments(passtest::inputsOf(*reference)))
            ASSERT_EQ(passtest::meaning(dag, inputs, table), passtest::meaning(*reference, inputs, table))
                << "seed " << seed << " on " << ::testing::PrintToString(inputs);
        reference->delete_all_nodes();
        dag.delete_all_nodes();
    }
    EXPECT_GT(merged, 20);
}

// A weighted argument position makes calls on the constants 3 and 5 cost
// 10 x 5 x 10 = 500; with expectedNFuns 2 the call is kept apart.
TEST_F(CallMergingTest, DistinctCallsAreKeptApartUpToExpectedNFuns)
{
    weighFirstArgument("count");
    bool_node* c = dag.add_input(-1, "c");
    bool_node* notC = dag.make_node(c, nullptr, bool_node::NOT);
    UFUN_node* first = addUfun(dag, "f", 5, c, {addConst(dag, 3)});
    UFUN_node* second = addUfun(dag, "f", 5, notC, {addConst(dag, 5)});
    dag.add_output(5, addArracc(dag, c, {second, first}), "r");

    std::vector<std::string> lines = merge();

    EXPECT_EQ(callCount(dag), 2);
    std::vector<std::string> expected{" Number of functions inlined = 2", "  expectedNFuns=2 average dif = 500",
                                      " ldiff = 100000 size = 1", " ldiff = 500 size = 1", " merged 0 calls"};
    EXPECT_EQ(lines, expected);
}

// Call 1 (cost 50 from call 0) merges into call 0; call 2, whose best match
// is call 1 (cost 0), follows it into call 0. The three guards exclude each
// other pairwise.
TEST_F(CallMergingTest, MergeFollowsTheChainOfEarlierMerges)
{
    weighFirstArgument("count");
    bool_node* a = dag.add_input(2, "a");
    bool_node* b = dag.add_input(2, "b");
    bool_node* x = dag.add_input(-1, "x");
    bool_node* c = dag.add_input(-1, "c");
    bool_node* e = dag.add_input(-1, "e");
    bool_node* notC = dag.make_node(c, nullptr, bool_node::NOT);
    bool_node* notE = dag.make_node(e, nullptr, bool_node::NOT);
    UFUN_node* call0 = addUfun(dag, "f", 5, c, {addConst(dag, 0), a});
    UFUN_node* call1 = addUfun(dag, "f", 5, dag.make_node(notC, e, bool_node::AND), {x, a});
    UFUN_node* call2 = addUfun(dag, "f", 5, dag.make_node(notC, notE, bool_node::AND), {x, b});
    dag.add_output(5, addArracc(dag, c, {addArracc(dag, e, {call2, call1}), call0}), "r");

    const std::string p0 = std::to_string(call0->id);
    const std::string p1 = std::to_string(call1->id);
    const std::string p2 = std::to_string(call2->id);

    // One merge pass over the DAG in the order built, so that the calls are
    // numbered as above.
    keepOriginal(external);
    CaptureStream out(std::cout);
    DagFunctionInliner inliner(dag, functions, 10, true, dagfix::kInputBits);
    inliner.assignInputWeights();
    inliner.mergeCallSites();
    std::vector<std::string> lines = inlinefix::linesOf(out.text());
    expectSameMeaning();

    EXPECT_EQ(callCount(dag), 1);
    // The costs: {0} against {0, 1} differ by 1, times 10 x 5; x against x
    // costs nothing. Each merge prints the weighted argument's value sets.
    std::vector<std::string> expected{"  expectedNFuns=2 average dif = 33",
                                      " ldiff = 100000 size = 1",
                                      " ldiff = 50 size = 1",
                                      " merging function 1(" + p1 + ") with function 0(" + p0 + ")",
                                      "0, ",
                                      "0, 1, ",
                                      "------",
                                      " ldiff = 0 size = 1",
                                      " merging function 2(" + p2 + ") with function 1(" + p1 + ")",
                                      "function 1(" + p1 + ") had already been merged into 0",
                                      "0, 1, ",
                                      "0, 1, ",
                                      "------",
                                      " merged 2 calls"};
    EXPECT_EQ(lines, expected);
}

// Weights by parameter name over the whole table, in name order: "PC"
// gives 50, "count" 5 (and wins over "PC"); other names leave a position.
TEST_F(CallMergingTest, InputWeightsComeFromParameterNames)
{
    BooleanDAG& first = newFunction("A");
    first.add_input(2, "aPC");
    first.add_input(2, "n");
    first.add_output(5, first.add_input(2, "PCcount"), "o");
    BooleanDAG& second = newFunction("B");
    second.add_input(2, "m");
    second.add_output(5, second.add_input(2, "count"), "o");

    DagFunctionInliner inliner(dag, functions, 10, true, dagfix::kInputBits);
    inliner.assignInputWeights();
    EXPECT_EQ(inliner.inputWeights, (std::map<int, int>{{0, 50}, {1, 5}, {2, 5}}));
}

// A pass meeting 10 calls, then one meeting 15: the second reports the
// smaller divFactor. h's body holds two calls of u, which has no body.
TEST_F(CallMergingTest, GrowingCallCountReducesDivFactor)
{
    BooleanDAG& h = newFunction("h");
    bool_node* x = h.add_input(-1, "x");
    bool_node* one = addConst(h, 1);
    UFUN_node* direct = addUfun(h, "u", 1, one, {x});
    UFUN_node* negated = addUfun(h, "u", 1, one, {h.make_node(x, nullptr, bool_node::NOT)});
    h.add_output(-1, h.make_node(direct, negated, bool_node::XOR), "o");

    bool_node* top = addConst(dag, 1);
    for (int i = 0; i < 5; ++i) {
        std::string n = std::to_string(i);
        bool_node* a = dag.add_input(-1, "a" + n);
        bool_node* b = dag.add_input(-1, "b" + n);
        dag.add_output(-1, addUfun(dag, "h", 1, top, {a}), "r" + n);
        dag.add_output(-1, addUfun(dag, "u", 1, top, {b}), "s" + n);
    }

    std::vector<std::string> lines = inlineInto(10, true);

    std::vector<std::string> counts;
    for (const std::string& line : lines)
        if (line.find("inlined") != std::string::npos || line.find("divFactor") != std::string::npos)
            counts.push_back(line);
    std::vector<std::string> expected{" Number of functions inlined = 10", " Number of functions inlined = 15",
                                      "reducing divFactor 31"};
    EXPECT_EQ(counts, expected);
    expectSameMeaning();
}

}  // namespace
