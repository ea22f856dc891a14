/*
 * Builds small DAGs and checks the Euclid model text that NodesToEuclid writes for them. Each test
 * adds nodes to the fixture's dag and calls write(), which runs a new writer over it and returns
 * the text. Names in the expected model text end in the node's id, so the order in which a test
 * creates nodes, constants included, decides the numbers in its strings. Failing DAGs use the same
 * helper, which keeps the error report in errors.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "DagFixtures.h"
#include "NodesToEuclid.h"
#include "TextExpect.h"

namespace {

using dagfix::DagTest;

class NodesToEuclidTest : public DagTest {
protected:
    // The text written for the DAG; an error leaves what came before it.
    std::string write(bool expectError = false)
    {
        std::ostringstream out;
        NodesToEuclid writer(out, "PROBLEM_");
        if (expectError) {
            // The capture has to be alive while the writer throws and until its text is read. out
            // survives the exception, so the return below hands back the lines written before it.
            CaptureStream err(std::cerr);
            EXPECT_THROW(writer.process(dag), BasicError);
            errors = err.text();
        } else {
            writer.process(dag);
        }
        return out.str();
    }

    std::string errors;
};

const char* kHeader = "MODEL PROBLEM_\nCONTROL \nEXTVAR\nSTOREVAR\nVAR\n\nCONST\n";

// The AND is a bit, so LT gets it as a case yielding 1 or 0. The output and the assertion are both
// conjoined into the root. Only the integer input n adds a >= 0 premise to decide, and its width
// of 3 does not show: it is declared as BITVEC[16].
TEST_F(NodesToEuclidTest, BitAndIntegerInputs)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* n = dag.add_input(3, "n");
    // Constants take an id but no line of their own: this one is node 2, hence AND_3, and the
    // constant 3 is node 4, hence PLUS_5.
    bool_node* one = dagfix::addConst(dag, 1);
    bool_node* conj = dag.make_node(a, one, bool_node::AND);
    bool_node* sum = dag.make_node(n, dagfix::addConst(dag, 3), bool_node::PLUS);
    bool_node* less = dag.make_node(sum, conj, bool_node::LT);
    dag.add_output(-1, conj, "out");
    dagfix::addAssert(dag, less, "small");
    EXPECT_EQ(write(), std::string(kHeader) +
                           "PROBLEM_a__S_0 : TRUTH ; \n"
                           "PROBLEM_n__S_1 : BITVEC[16] ; \n"
                           "DEFINE\n"
                           "PROBLEM_name_3__AND_3 := PROBLEM_a__S_0 & true; \n"
                           "PROBLEM_name_5__PLUS_5 := PROBLEM_n__S_1 +_16 3; \n"
                           "PROBLEM_name_6__LT_6 := PROBLEM_name_5__PLUS_5 < "
                           "( case PROBLEM_name_3__AND_3: 1; default : 0; esac ); \n"
                           "PROBLEM_root := PROBLEM_name_3__AND_3 & PROBLEM_name_6__LT_6;\n"
                           " EXEC \n"
                           "decide( (PROBLEM_n__S_1>= 0) => PROBLEM_root);\n");
}

// a, b, x and zero take ids 0 to 3, so OR and XOR are 4 and 5, NOT is 6, and TIMES to EQ are 7 to
// 13. A node added earlier shifts all later names. Without integer inputs, decide has no premise.
TEST_F(NodesToEuclidTest, OperatorLines)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* x = dag.add_input(-1, "x");
    bool_node* zero = dagfix::addConst(dag, 0);
    const NodeType bitOps[] = {bool_node::OR, bool_node::XOR};
    for (NodeType t : bitOps)
        dag.make_node(a, b, t);
    dag.make_node(a, nullptr, bool_node::NOT);
    const NodeType intOps[] = {bool_node::TIMES, bool_node::DIV, bool_node::MOD, bool_node::GT,
                               bool_node::GE, bool_node::LE, bool_node::EQ};
    for (NodeType t : intOps)
        dag.make_node(x, zero, t);
    dag.make_node(x, nullptr, bool_node::NEG);
    // A true a selects choice 1, the constant, which is written as false among bits; choice 0, b,
    // becomes the default.
    bool_node* pick = dagfix::addArracc(dag, a, {b, zero});
    dagfix::addArrass(dag, a, 1, b, x);
    dagfix::addActrl(dag, {a, b});
    dagfix::addAssert(dag, pick);
    const std::string text = write();
    const char* lines[] = {
        "PROBLEM_name_4__OR_4 := PROBLEM_a__S_0 | PROBLEM_b__S_1; \n",
        "PROBLEM_name_5__XOR_5 := PROBLEM_a__S_0 ^ PROBLEM_b__S_1; \n",
        "PROBLEM_name_6__NOT_6 := ~PROBLEM_a__S_0; \n",
        "PROBLEM_name_7__TIMES_7 := ( case PROBLEM_x__S_2: 1; default : 0; esac ) *_16 0; \n",
        "PROBLEM_name_8__DIV_8 := ( case PROBLEM_x__S_2: 1; default : 0; esac ) /_16 0; \n",
        "PROBLEM_name_9__MOD_9 := ( case PROBLEM_x__S_2: 1; default : 0; esac ) %_16 0; \n",
        "PROBLEM_name_10__GT_10 := ( case PROBLEM_x__S_2: 1; default : 0; esac ) > 0; \n",
        "PROBLEM_name_11__GE_11 := ( case PROBLEM_x__S_2: 1; default : 0; esac ) >= 0; \n",
        "PROBLEM_name_12__LE_12 := ( case PROBLEM_x__S_2: 1; default : 0; esac ) <= 0; \n",
        "PROBLEM_name_13__EQ_13 := ( case PROBLEM_x__S_2: 1; default : 0; esac ) = 0; \n",
        "PROBLEM_name_14__NEG_14 := -( case PROBLEM_x__S_2: 1; default : 0; esac ); \n",
        // Two blanks between := and case; boolean choices.
        "PROBLEM_name_15__ARRACC_15 :=  case PROBLEM_a__S_0:false; default : PROBLEM_b__S_1; esac; \n",
        "PROBLEM_root := PROBLEM_name_15__ARRACC_15;\n EXEC \ndecide(PROBLEM_root);\n",
    };
    ASSERT_TRUE(containsInOrder(text, lines));
    // ARRASS and ACTRL write nothing.
    EXPECT_EQ(text.find("ARRASS"), std::string::npos);
    EXPECT_EQ(text.find("ACTRL"), std::string::npos);
}

// With the integer n among the choices, the constant is written as 1, not as true. It is choice 0
// and so the default.
TEST_F(NodesToEuclidTest, IntegerChoicesAreInAnIntegerContext)
{
    bool_node* s = dag.add_input(-1, "s");
    bool_node* n = dag.add_input(2, "n");
    bool_node* pick = dagfix::addArracc(dag, s, {dagfix::addConst(dag, 1), n});
    dag.add_output(2, pick, "out");
    EXPECT_NE(write().find("PROBLEM_name_3__ARRACC_3 :=  case PROBLEM_s__S_0:PROBLEM_n__S_1; default : 1; esac; \n"),
              std::string::npos);
}

// An empty node means that the report names none: in noroot the lone input leaves neither output
// nor assertion to form a root.
TEST_F(NodesToEuclidTest, FailuresNameTheNode)
{
    struct Case { const char* kind; std::string message; std::string node; } cases[] = {
        {"control", "There should  be no controls left !!", "k__CTRL"},
        {"call", "NYI", "name_1__UFUN"},
        {"select3", " NYI; Can't produce Euclid file for this benchmark.", "name_1__ARRACC"},
        {"noroot", "This can't happen;aoi", ""},
    };
    for (const Case& c : cases) {
        dag.delete_all_nodes();
        dag = BooleanDAG();
        bool_node* a = dag.add_input(-1, "a");
        const std::string kind = c.kind;
        if (kind == "control")
            dag.add_control(-1, "k");
        else if (kind == "call")
            dagfix::addUfun(dag, "f", 1, a, {a});
        else if (kind == "select3")
            dagfix::addArracc(dag, a, {a, a, a});
        // This call fills errors, so it has to come before the comparison below.
        const std::string text = write(true);
        std::string expected = dagfix::errorReport(c.message);
        if (!c.node.empty())
            expected += "ERROR WAS IN THE FOLLOWING NODE: " + c.node + "\n" + std::string(26, ' ') + gSourceContext + "\n";
        EXPECT_EQ(errors, expected) << c.kind;
        // The declarations are written before the failure.
        EXPECT_EQ(text.rfind(std::string(kHeader) + "PROBLEM_a__S_0 : TRUTH ; \nDEFINE\n", 0), 0u) << c.kind;
    }
}

}  // namespace
