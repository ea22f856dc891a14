/*
 * Checks the names, bindings and ids that a BooleanDAGCreator gives to nodes when it is called
 * directly. The tests share one fixture but get a new DAG and creator each, so name counters and
 * ids can be stated as exact values. Those values depend on call order, because temporary names,
 * derived names, constants and unnamed nodes draw from one counter. The later tests cover aliases
 * and the exact text of errors.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ErrorCapture.h"
#include "InputFixture.h"

namespace {

using inputfix::InputTest;

// A creator on a DAG of its own, outside the parser.
class CreatorTest : public InputTest {
protected:
    void TearDown() override
    {
        // The pass is finished while the DAG's nodes still exist; deleting them first would leave
        // the simplifier to work on freed nodes.
        creator.simplifier.finishPass(dag);
        dag.delete_all_nodes();
        InputTest::TearDown();
    }

    BooleanDAG dag;
    // Declared after dag because it is built from its address: members are constructed in this
    // order and destroyed in reverse, so the DAG outlives the creator.
    BooleanDAGCreator creator{&dag, INBITS};
};

TEST_F(CreatorTest, TemporaryAndDerivedNamesShareOneCounter)
{
    // Sixteen draws use up 0 to 15, so the next name carries 16, written in hex as 10.
    for (int i = 0; i < 16; ++i)
        creator.new_temp_name();
    EXPECT_EQ(creator.new_temp_name(), "t10_");
    // A base of one letter gives the plain temporary shape, while a longer one is kept in the
    // name.
    EXPECT_EQ(creator.derived_name("g"), "t11_");
    EXPECT_EQ(creator.derived_name("ab"), "ab_12__");
    creator.temp_counter = 26;
    // The base is cut to four characters, and 26 is 1a in hex.
    EXPECT_EQ(creator.derived_name("square"), "squa_1a__");
    EXPECT_EQ(creator.new_temp_name(), "t1b_");
}

// Only a name the creator handed out before the user wrote it is kept apart;
// a name of the generated shape written first is skipped by later names.
TEST_F(CreatorTest, UserNamesMeetOnlyTheNamesHandedOutBefore)
{
    creator.temp_counter = 26;
    // The four calls draw 26 to 29 in turn: t1a_, ab_1b__, squa_1c__ and a_b__1d__. The last is
    // a_b_c cut to "a_b_", followed by "_1d__".
    const std::string handed_out[] = {creator.new_temp_name(), creator.derived_name("ab"),
                                      creator.derived_name("square"), creator.derived_name("a_b_c")};
    EXPECT_EQ(handed_out[3], "a_b__1d__");
    for (const std::string& name : handed_out)
        EXPECT_NE(creator.user_key(name), name) << name;
    // Counters not reached or not drawn for that shape, other spellings of a
    // counter, other bases, and names of no generated shape.
    for (const char* name : {"t1e_", "ab_20__", "t0_", "t01a_", "t1A_", "t1a__", "ab_1c__", "squa_1b__", "sq_1c__",
                             "ab_01b__", "a_1b__", "abcde_1b__", "x"})
        EXPECT_EQ(creator.user_key(name), name) << name;
    // The counter stands at 30, but the user took t1e_ above, so 1e is passed over. In the same
    // way 32 would give ab_20__, also taken, and the name below uses 33.
    EXPECT_EQ(creator.new_temp_name(), "t1f_");
    creator.temp_counter = 32;
    EXPECT_EQ(creator.derived_name("ab"), "ab_21__");
}

TEST_F(CreatorTest, ConstantNamesShareOneNode)
{
    std::string first = creator.name_for_constant(5);
    // Each call draws a new name even though the value already has a node, so the names differ and
    // the node does not.
    std::string second = creator.name_for_constant(5);
    EXPECT_EQ(first, "t0_");
    EXPECT_EQ(second, "t1_");
    bool_node* node = creator.node_for_name(first);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node, creator.node_for_name(second));
    EXPECT_EQ(static_cast<CONST_node*>(node)->get_constant(), 5);
    EXPECT_EQ(creator.simplifier.fresh_nodes.size(), 1u);
    EXPECT_EQ(dag.id_offset, 1);
}

TEST_F(CreatorTest, UnboundNamesReadAsTheConstantMinus333)
{
    // An empty name stands for no parent and gives null, unlike an unknown name, which gives a
    // placeholder constant.
    EXPECT_EQ(creator.node_for_name(""), nullptr);
    bool_node* placeholder = creator.node_for_name("nowhere");
    ASSERT_NE(placeholder, nullptr);
    ASSERT_EQ(placeholder->type, bool_node::CONST);
    EXPECT_EQ(static_cast<CONST_node*>(placeholder)->get_constant(), -333);
    EXPECT_EQ(creator.node_for_name("elsewhere"), placeholder);
    // Looking up an unknown name must not bind it.
    EXPECT_EQ(creator.vars_by_name.count("nowhere"), 0u);
}

TEST_F(CreatorTest, RedeclaringANameReturnsTheFirstNode)
{
    bool_node* a = creator.add_input(-1, "a");
    EXPECT_EQ(creator.add_input(3, "a"), a);
    EXPECT_EQ(creator.add_control(3, "a"), a);
    // Only the first declaration counts: width -1 is a single bit, and neither the input nor the
    // control of width 3 adds to the totals.
    EXPECT_EQ(dag.input_bits, 1);
    EXPECT_EQ(dag.control_bits, 0);
}

// Inputs, outputs and controls go into the DAG, other nodes wait in the
// simplifier; both offsets keep one numbering across the two.
TEST_F(CreatorTest, IdsCountTheNodesOfBothPlaces)
{
    bool_node* a = creator.add_input(-1, "a");
    bool_node* n = creator.new_node("a", "", bool_node::NOT, "n");
    bool_node* o = creator.add_output(-1, "o");
    bool_node* c = creator.node_for_name(creator.name_for_constant(2));
    bool_node* h = creator.add_control(-1, "h");
    bool_node* m = creator.new_node("n", "h", bool_node::AND, "");
    ASSERT_TRUE(noneNull({a, n, o, c, h, m}));
    // The DAG holds a, o and h with ids 0, 2 and 4; the simplifier holds n, c and m with 1, 3 and
    // 5.
    EXPECT_EQ(a->id, 0);
    EXPECT_EQ(n->id, 1);
    EXPECT_EQ(o->id, 2);
    EXPECT_EQ(c->id, 3);
    EXPECT_EQ(h->id, 4);
    EXPECT_EQ(m->id, 5);
    // The AND was given no name, so it drew one; the constant had already taken t0_.
    EXPECT_EQ(creator.vars_by_name.at("t1_"), m);
}

TEST_F(CreatorTest, BuiltNodesBindTheirOwnName)
{
    creator.add_input(-1, "a");
    ASSERT_node* check = new ASSERT_node();
    EXPECT_EQ(creator.new_node("a", "", check), check);
    EXPECT_EQ(check->mother, dag.find_named_node("a"));
    ARRACC_node* choice = new ARRACC_node();
    choice->name = "a";  // rebinds a bound name without complaint
    choice->father = choice;  // overwritten by the (empty) father name
    bool_node* kept = creator.new_node("a", "", choice);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->father, nullptr);
    EXPECT_EQ(creator.vars_by_name.at("a"), kept);
    // The name now lives only as a key in vars_by_name; the node's own field is cleared.
    EXPECT_TRUE(kept->name.empty());
}

TEST_F(CreatorTest, AliasesCollapseWhenMade)
{
    // An alias stores the resolved target: y gets "a" through x, so pointing x at "b" afterwards
    // leaves y alone.
    creator.set_alias("x", "a");
    creator.set_alias("y", "x");
    creator.set_alias("x", "b");
    EXPECT_EQ(creator.resolve_alias("y"), "a");
    EXPECT_EQ(creator.resolve_alias("x"), "b");
    EXPECT_FALSE(creator.is_aliased("z"));
    // Resolving an unknown name leaves an empty entry behind, so is_aliased changes from false to
    // true; the order of these three checks matters.
    EXPECT_EQ(creator.resolve_alias("z"), "");
    EXPECT_TRUE(creator.is_aliased("z"));
}

TEST_F(CreatorTest, Errors)
{
    creator.add_input(2, "i");
    creator.add_input(-1, "b");
    creator.add_output(-1, "o");
    // Gives the output its mother, which the last case below needs in order to fail.
    creator.set_alias("o", "b");
    // All cases run in order on the same creator. With two unknown parents the father is reported,
    // so "nope" shows up only once the father is valid.
    struct Case { std::function<void()> run; std::string message; } cases[] = {
        {[&] { creator.new_node("b", "", bool_node::SRC, "x"); },
         "You can only use new_node to create internal nodes, you can not use it for either SRC, DST, or CTRL"},
        {[&] { creator.new_node("", "", new CTRL_node()); },
         "You can only use new_node to create internal nodes, you can not use it for either SRC, DST, or CTRL"},
        {[&] { creator.new_node("nope", "nada", bool_node::AND, "x"); },
         "You are using a variable which was never initialized: nada"},
        {[&] { creator.new_node("nope", "b", bool_node::AND, "x"); },
         "You are using a variable which was never initialized: nope"},
        {[&] { creator.new_node("i", "b", bool_node::AND, "x"); },
         "The parents of a boolean operator must be boolean !!!x  mth=i__S  fth=b__S"},
        {[&] { creator.new_node("b", "", bool_node::NOT, "b"); },
         "You are trying to create two nodes with the same name.b"},
        {[&] { creator.set_alias("i", "b"); }, "Only destination nodes can be assigned after being defined i"},
        {[&] { creator.set_alias("o", "b"); }, "The mother of the DST node had already been defined. DST=o"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(basicErrorLine(c.run), "Error: " + c.message);
    // With no node name and no father, the message has nothing after the exclamation marks and
    // prints NULL for fth.
    EXPECT_EQ(basicErrorLine([&] { creator.new_node("i", "", bool_node::NOT, ""); }),
              "Error: The parents of a boolean operator must be boolean !!!  mth=i__S  fth=NULL");
}

}  // namespace
