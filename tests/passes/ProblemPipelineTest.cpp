#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "../InputParser/InputFixture.h"
#include "BackwardsAnalysis.h"
#include "BooleanDAG.h"
#include "CaptureStreams.h"
#include "DagElimUFUN.h"
#include "DagOptim.h"
#include "DagOptimizeCommutAssoc.h"
#include "InputParser.h"
#include "NonNull.h"
#include "PassTesting.h"

namespace {

// A spec and a Parvel, both calling the function f that has no body, with
// shared AND/OR operands and nested selections for the later passes.
const char* const kProgram =
    "Filter Pipe {\n"
    "  spec(bit a, bit b, bit c, !bit o, !bit p) {\n"
    "    o = ((a & b) | (a & c)) | f[bit](a)(b);\n"
    "    p = a ? (b ? f[bit](b)(c) : c) : (b & (c & a));\n"
    "  }\n"
    "  impl PARVELS spec (bit a, bit b, bit c, !bit o, !bit p) {\n"
    "    o = ((<h> ? a : b) & ((b | c) & a)) | f[bit](a)(b);\n"
    "    p = a ? (b ? f[bit](b)(c) : (<k> & c)) : ((b & c) & (a & <k>));\n"
    "  }\n"
    "}\n";

class ProblemPipeline : public inputfix::InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        useOptions({"-olevel", "2"});
    }
};

// The problem is built as the driver builds it at -olevel 6 (no inlining:
// f has no body), each of the passes after the miter keeping its meaning.
TEST_F(ProblemPipeline, PassesKeepTheMeaningOfAParsedMiter)
{
    parse(kProgram);
    ASSERT_FALSE(gParvelToSpec.empty());
    std::unique_ptr<BooleanDAG> problem(function("spec").deep_copy());
    std::unique_ptr<BooleanDAG> parvel(NOT_NULL(gParvelToSpec.begin()->first)->deep_copy());
    ASSERT_TRUE(noneNull({problem.get(), parvel.get()}));
    CaptureStream out(std::cout);
    {
        DagElimUFUN elim;
        elim.reserveNames(*parvel);
        elim.process(*problem);
        elim.enableUfunSymmetry();
        elim.process(*parvel);
    }
    EXPECT_EQ(out.text().find("Replacing call to function f : "), 0u);
    problem->build_miter(*parvel);
    for (bool_node* node : parvel->nodes)
        if (std::find(problem->nodes.begin(), problem->nodes.end(), node) == problem->nodes.end())
            delete node;
    ASSERT_TRUE(noneNull(problem->nodes));
    EXPECT_TRUE(std::none_of(problem->nodes.begin(), problem->nodes.end(), [](bool_node* node) {
        return node->type == bool_node::ARITH_NODE && static_cast<arith_node*>(node)->subtype == arith_node::UFUN;
    }));

    DagOptim(*problem, INBITS).process(*problem);
    passtest::expectPassKeepsMeaning(*problem, [](BooleanDAG& d) { BackwardsAnalysis().process(d); });
    passtest::expectClosedDag(*problem);
    passtest::expectPassKeepsMeaning(*problem, [](BooleanDAG& d) { DagOptimizeCommutAssoc().process(d); });
    passtest::expectClosedDag(*problem);
    problem->delete_all_nodes();
}

}  // namespace
