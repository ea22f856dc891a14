/*
 * Checks node classes by themselves, mostly without a graph around them: the factory, type names,
 * display names, uids, value kinds and cloning. Nodes live on the stack or in unique_ptr and are
 * wired by setting their fields directly, so parents do not learn of children unless a test
 * inserts them. Value kinds come in two sorts: operators with a fixed kind, and nodes that work
 * the kind out once and keep it in cached_kind. Uids come from a global counter shared by all
 * tests, so a test that expects exact numbers resets it first.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "BasicError.h"
#include "CaptureStreams.h"
#include "DagFixtures.h"
#include "bool_node.h"

namespace {

using Node = std::unique_ptr<bool_node>;

// The padding in front of gSourceContext on the second line of an error report.
const std::string kReportTail = std::string(26, ' ');

TEST(NodeClasses, FactoryMakesEveryTagWithItsTypeName)
{
    // Indexed by tag, so the order must match the NodeType values. Slot 18 is ARITH_NODE, which
    // has no name of its own and is skipped in the loop.
    const char* names[] = {"AND", "OR", "XOR", "S", "D", "NOT", "CTRL", "PLUS", "TIMES", "DIV",
                           "MOD", "NEG", "CONST", "GT", "GE", "LT", "LE", "EQ", nullptr, "ASSERT"};
    for (int tag = 0; tag < 20; ++tag) {
        if (tag == bool_node::ARITH_NODE)
            continue;
        Node node(createNodeOfType(NodeType(tag)));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->type, tag);
        EXPECT_EQ(node->type_name(), names[tag]);
        EXPECT_TRUE(node->name.empty());
        EXPECT_EQ(node->mother, nullptr);
        EXPECT_EQ(node->father, nullptr);
    }
    // A tag outside the range gives null, while ARITH_NODE, a valid tag that names no single
    // class, throws.
    EXPECT_EQ(createNodeOfType(NodeType(20)), nullptr);
    EXPECT_EQ(createNodeOfType(NodeType(-1)), nullptr);
    dagfix::expectBasicError([] { createNodeOfType(bool_node::ARITH_NODE); }, "This should not happen");
}

TEST(NodeClasses, ArithTypeNamesFollowTheSubtype)
{
    ARRACC_node arracc;
    UFUN_node ufun("f");
    ARRASS_node arrass;
    ACTRL_node actrl;
    EXPECT_EQ(arracc.type_name(), "ARRACC");
    EXPECT_EQ(ufun.type_name(), "UFUN");
    EXPECT_EQ(arrass.type_name(), "ARRASS");
    EXPECT_EQ(actrl.type_name(), "ACTRL");
    EXPECT_EQ(actrl.type, bool_node::ARITH_NODE);
    // A subtype outside the known kinds yields the text "null" instead of an error.
    actrl.subtype = ArithKind(7);
    EXPECT_EQ(actrl.type_name(), "null");
}

TEST(NodeClasses, UnknownTagAbortsTypeName)
{
    AND_node node;
    node.name = "q";
    // The name is looked up from the type field, not from the C++ class. An AND_node has no
    // subtype to fall back on, so this tag has no name, and the call prints to cout before it
    // throws.
    node.type = bool_node::ARITH_NODE;
    CaptureStream out(std::cout);
    CaptureStream err(std::cerr);
    EXPECT_THROW(node.type_name(), BasicError);
    EXPECT_EQ(out.text(), "ABOUT TO ABORT BECAUSE OF q  18\n");
    EXPECT_EQ(err.text(), "Err: Err\n" + kReportTail + gSourceContext + "\n");
}

TEST(NodeClasses, UidsAreHandedOutInConstructionOrderCopiesIncluded)
{
    // Sets the counter to 4, so the three nodes made below get 4, 5 and 6, and 7 is next.
    reset_node_uids();
    AND_node first;
    SRC_node second("x");
    EXPECT_EQ(first.uid, 4);
    EXPECT_EQ(second.uid, 5);
    Node copy(second.clone(false));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->uid, 6);
    EXPECT_EQ(gNextNodeUid, 7);
    reset_node_uids();
    EXPECT_EQ(gNextNodeUid, 4);
}

TEST(NodeClasses, DisplayNames)
{
    struct Case { Node node; std::string name; int id; std::string expected; };
    // The id is used when the name is empty, and -1 appears as 1. Unnamed S and D nodes have three
    // underscores, named ones two. Constants ignore the id and show their value with m for minus.
    // INT_MIN needs care, since its magnitude 2147483648 does not fit in an int. A constant with
    // id -22 still has a name, unlike the nodes in the next test.
    Case cases[] = {
        {Node(new AND_node()), "", 7, "name_7__AND"},
        {Node(new AND_node()), "", 0, "name_0__AND"},
        {Node(new AND_node()), "", -1, "name_1__AND"},
        {Node(new ARRACC_node()), "", 12, "name_12__ARRACC"},
        {Node(new PLUS_node()), "t3", 5, "t3__PLUS"},
        {Node(new SRC_node()), "", 4, "name_4___S"},
        {Node(new DST_node()), "", 9, "name_9___D"},
        {Node(new CTRL_node()), "c", 2, "c__CTRL"},
        {Node(new CONST_node(5)), "", 3, "_C5"},
        {Node(new CONST_node(-3)), "", 3, "_Cm3"},
        {Node(new CONST_node()), "", 3, "_Cm1"},
        {Node(new CONST_node(7)), "k", 3, "k_C7"},
        {Node(new CONST_node(INT_MIN)), "", 3, "_Cm2147483648"},
        {Node(new CONST_node(4)), "", -22, "_C4"},
        {Node(new UFUN_node("f")), "", 1, "name_1__UFUN"},
    };
    for (Case& c : cases) {
        c.node->name = c.name;
        c.node->id = c.id;
        EXPECT_EQ(c.node->get_name(), c.expected);
    }
}

TEST(NodeClasses, CorpsesHaveNoDisplayName)
{
    struct Case { Node node; std::string name; std::string text; } cases[] = {
        {Node(new AND_node()), "", "name_22__AND"},
        {Node(new SRC_node()), "", "name_22___S"},
        {Node(new SRC_node()), "x", "x__S"},
        {Node(new ARRASS_node()), "", "name_22__ARRASS"},
    };
    for (Case& c : cases) {
        c.node->name = c.name;
        // The id -22 marks a deleted node. The error text still contains the name the node would
        // have had, built with 22 in place of -22.
        c.node->id = -22;
        dagfix::expectBasicError([&] { c.node->get_name(); },
                                 "This is a corpse. It's living gargabe " + c.text + " id =-22");
    }
}

TEST(NodeClasses, FixedValueKinds)
{
    for (int tag : {bool_node::AND, bool_node::OR, bool_node::XOR, bool_node::NOT, bool_node::GT, bool_node::GE,
                    bool_node::LT, bool_node::LE, bool_node::EQ}) {
        Node node(createNodeOfType(NodeType(tag)));
        ASSERT_NE(node, nullptr) << tag;
        EXPECT_EQ(node->value_kind(), KIND_BOOLEAN) << tag;
        // These classes answer without touching the cache, so the field stays unset after the
        // call.
        EXPECT_EQ(node->cached_kind, KIND_UNSET);
    }
    for (int tag : {bool_node::PLUS, bool_node::TIMES, bool_node::DIV, bool_node::MOD, bool_node::NEG}) {
        Node node(createNodeOfType(NodeType(tag)));
        ASSERT_NE(node, nullptr) << tag;
        EXPECT_EQ(node->value_kind(), KIND_INTEGER) << tag;
        EXPECT_EQ(node->cached_kind, KIND_UNSET);
    }
    ACTRL_node actrl;
    EXPECT_EQ(actrl.value_kind(), KIND_INTEGER);
    ASSERT_node assertion;
    CaptureStream err(std::cerr);
    // An assertion has no value kind, so asking for one is an error, and the message goes to cerr.
    EXPECT_THROW(assertion.value_kind(), BasicError);
    EXPECT_NE(err.text().find("This shouldn't get called"), std::string::npos);
}

TEST(NodeClasses, CachedValueKinds)
{
    // 0 and 1 are boolean; 2 and -1 stand for values outside that pair and are integers.
    CONST_node zero(0), one(1), two(2), minus(-1);
    EXPECT_EQ(zero.value_kind(), KIND_BOOLEAN);
    EXPECT_EQ(one.value_kind(), KIND_BOOLEAN);
    EXPECT_EQ(two.value_kind(), KIND_INTEGER);
    EXPECT_EQ(minus.value_kind(), KIND_INTEGER);
    zero.set_constant(5);
    EXPECT_EQ(zero.get_constant(), 5);
    // The kind was stored by the first call, so changing the constant from 0 to 5 afterwards does
    // not change it. Set the value before asking for the kind.
    EXPECT_EQ(zero.value_kind(), KIND_BOOLEAN);

    SRC_node bit, wide;
    wide.nbits = 3;
    EXPECT_EQ(bit.value_kind(), KIND_BOOLEAN);
    EXPECT_EQ(wide.value_kind(), KIND_INTEGER);
    EXPECT_EQ(wide.cached_kind, KIND_INTEGER);
    CTRL_node preset;
    // A kind that is already cached is returned as it stands; nbits is not consulted.
    preset.cached_kind = KIND_INTEGER;
    EXPECT_EQ(preset.value_kind(), KIND_INTEGER);

    UFUN_node call1("f"), call2("g");
    call2.nbits = 2;
    EXPECT_EQ(call1.value_kind(), KIND_BOOLEAN);
    EXPECT_EQ(call2.value_kind(), KIND_INTEGER);
}

TEST(NodeClasses, SelectionKindsCombineTheirOperands)
{
    CONST_node t(1), f(0), five(5);
    ARRACC_node none;
    EXPECT_EQ(none.value_kind(), KIND_UNSET);

    // One integer choice makes the whole selection an integer, wherever it stands in the list.
    // Null and unset choices have no say, and if nothing else is left the result is unset.
    struct Case { std::vector<bool_node*> choices; ValueKind kind; } cases[] = {
        {{&t, &f}, KIND_BOOLEAN},
        {{&t, &five}, KIND_INTEGER},
        {{&five, &five}, KIND_INTEGER},
        {{nullptr, &f}, KIND_BOOLEAN},
        {{&none, &f}, KIND_BOOLEAN},  // unset choices are skipped
        {{&none}, KIND_UNSET},
        {{&f, &five, &t}, KIND_INTEGER},
    };
    for (const Case& c : cases) {
        ARRACC_node select;
        select.extra_parents = c.choices;
        EXPECT_EQ(select.value_kind(), c.kind);
        EXPECT_EQ(select.cached_kind, c.kind);
    }

    struct ArrassCase { bool_node* old_value; bool_node* new_value; ValueKind kind; } arrass_cases[] = {
        {&t, &f, KIND_BOOLEAN},
        {&five, &t, KIND_INTEGER},
        {&none, &five, KIND_INTEGER},  // old unset: the new value's kind
        {&t, &none, KIND_BOOLEAN},     // new unset: the old value's kind
        {nullptr, &t, KIND_BOOLEAN},
        {&t, nullptr, KIND_BOOLEAN},
    };
    for (const ArrassCase& c : arrass_cases) {
        ARRASS_node assign;
        // Slot 0 is the old value and slot 1 the new one.
        assign.extra_parents = {c.old_value, c.new_value};
        EXPECT_EQ(assign.value_kind(), c.kind);
    }

    ARRACC_node cached;
    cached.cached_kind = KIND_BOOLEAN;
    // An integer choice would give KIND_INTEGER; the preset kind wins because the choices are not
    // looked at again.
    cached.extra_parents = {&five};
    EXPECT_EQ(cached.value_kind(), KIND_BOOLEAN);
}

TEST(NodeClasses, SelectionKindCachesAfterEveryChoiceEvenWhenALaterOneFails)
{
    CONST_node five(5);
    ASSERT_node bad;
    ARRACC_node select;
    select.extra_parents = {&five, &bad};
    CaptureStream err(std::cerr);
    EXPECT_THROW(select.value_kind(), BasicError);
    // five is handled first and its kind is stored before bad is asked and throws. Storing the
    // kind once after the loop would leave the cache unset here.
    EXPECT_EQ(select.cached_kind, KIND_INTEGER);
}

TEST(NodeClasses, NestedSelectionKindsAreComputedInnermostFirst)
{
    CONST_node t(1), five(5);
    ARRACC_node inner;
    inner.extra_parents = {&t};
    ARRASS_node middle;
    middle.extra_parents = {&five, &inner};
    ARRACC_node outer;
    outer.extra_parents = {&middle, &t};
    // inner is boolean from t; middle combines five with inner and becomes an integer; outer
    // combines middle with t and is an integer too. Asking outer alone fills the caches of the two
    // below it.
    EXPECT_EQ(outer.value_kind(), KIND_INTEGER);
    EXPECT_EQ(inner.cached_kind, KIND_BOOLEAN);
    EXPECT_EQ(middle.cached_kind, KIND_INTEGER);
}

TEST(NodeClasses, CloneCopiesFieldsButNotTheUid)
{
    reset_node_uids();
    SRC_node a("a");
    CONST_node k(3);
    ARRASS_node assign;
    assign.name = "w";
    assign.id = 6;
    assign.mark = 1;
    assign.revision = 9;
    assign.first_bit = 2;
    assign.mother = &a;
    assign.father = &k;
    assign.match_value = 2;
    assign.extra_parents = {&k, &a};
    assign.cached_kind = KIND_INTEGER;
    k.child_set.insert(&assign);
    a.child_set.insert(&assign);
    AND_node user;
    assign.child_set.insert(&user);

    // Passing true copies the child set as well. The copy points at the same parents and children
    // as the original, but those parents are not told: a does not list the copy as a child.
    std::unique_ptr<ARRASS_node> copy(assign.clone(true));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->uid, assign.uid);
    EXPECT_EQ(copy->name, "w");
    EXPECT_EQ(copy->id, 6);
    EXPECT_EQ(copy->mark, 1);
    EXPECT_EQ(copy->revision, 9);
    EXPECT_EQ(copy->first_bit, 2);
    EXPECT_EQ(copy->mother, &a);
    EXPECT_EQ(copy->father, &k);
    EXPECT_EQ(copy->match_value, 2);
    EXPECT_EQ(copy->extra_parents, assign.extra_parents);
    EXPECT_EQ(copy->cached_kind, KIND_INTEGER);
    EXPECT_EQ(dagfix::childrenOf(copy.get()), std::vector<bool_node*>{&user});
    EXPECT_TRUE(a.child_set.find(copy.get()) == a.child_set.end());

    // Passing false leaves the child set empty; the caller then has to link the copy to its
    // children.
    std::unique_ptr<ARRASS_node> bare(assign.clone(false));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->child_set.count(), 0);

    // Fields that belong to a subclass must survive cloning as well: the function name, the bit
    // width, and the assertion's text and flag.
    UFUN_node call("g");
    call.nbits = 4;
    std::unique_ptr<UFUN_node> call_copy(call.clone(false));
    ASSERT_NE(call_copy, nullptr);
    EXPECT_EQ(call_copy->function_name, "g");
    EXPECT_EQ(call_copy->nbits, 4);
    ASSERT_node check;
    check.set_assert_text("msg");
    check.set_deprecated_flag();
    std::unique_ptr<ASSERT_node> check_copy(check.clone(false));
    ASSERT_NE(check_copy, nullptr);
    EXPECT_EQ(check_copy->get_assert_text(), "msg");
    EXPECT_TRUE(check_copy->has_deprecated_flag());
    SRC_node wide("x");
    wide.nbits = 5;
    std::unique_ptr<SRC_node> wide_copy(wide.clone(false));
    ASSERT_NE(wide_copy, nullptr);
    EXPECT_EQ(wide_copy->nbits, 5);
    EXPECT_EQ(wide_copy->type, bool_node::SRC);
}

}  // namespace
