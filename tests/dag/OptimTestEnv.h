#ifndef PARVEL_TEST_OPTIMTESTENV_H
#define PARVEL_TEST_OPTIMTESTENV_H

#include <memory>
#include <string>
#include <vector>

#include "BooleanDAG.h"
#include "DagFixtures.h"
#include "DagOptim.h"

// Keeps a new node the way the DAG creator does once the simplifier has
// answered it: a node that stands for itself is attached and registered,
// any other is freed. Returns the answer.
inline bool_node* keepOrFree(DagOptim& opt, bool_node* node, bool_node* answer)
{
    if (answer == node) {
        node->attach_to_parents();
        opt.register_node(node);
    } else {
        node->unlink_from_parents();
        delete node;
    }
    return answer;
}

// A small DAG with inputs and a simplifier over it, for tests of single
// rewrites. Nodes are built the way the DAG creator builds them: each one is
// simplified before it is kept, and a node answered by another is freed.
//
// Inputs: bits a, b, c, d and 3-bit integers x, y, z, u, w.
struct OptimEnv {
    BooleanDAG dag;
    bool_node* a;
    bool_node* b;
    bool_node* c;
    bool_node* d;
    bool_node* x;
    bool_node* y;
    bool_node* z;
    bool_node* u;
    bool_node* w;
    std::unique_ptr<DagOptim> opt;

    explicit OptimEnv(int inputBits = dagfix::kInputBits)
    {
        reset_node_uids();
        a = dag.add_input(-1, "a");
        b = dag.add_input(-1, "b");
        c = dag.add_input(-1, "c");
        d = dag.add_input(-1, "d");
        x = dag.add_input(3, "x");
        y = dag.add_input(3, "y");
        z = dag.add_input(3, "z");
        u = dag.add_input(3, "u");
        w = dag.add_input(3, "w");
        opt = std::make_unique<DagOptim>(dag, inputBits);
    }

    ~OptimEnv()
    {
        opt->finishPass(dag);
        dag.delete_all_nodes();
    }

    CONST_node* k(int value) { return opt->cachedConst(value); }

    // The node that stands for a new node: simplified, and kept when it
    // stands for itself.
    bool_node* keep(bool_node* node) { return keepOrFree(*opt, node, opt->simplifyNode(node)); }

    // A new node, not simplified yet: the argument of keep.
    template <class Node>
    static Node* raw(bool_node* mother, bool_node* father = nullptr)
    {
        Node* node = new Node();
        node->mother = mother;
        node->father = father;
        return node;
    }
    static ARRACC_node* rawSelect(bool_node* index, const std::vector<bool_node*>& choices)
    {
        ARRACC_node* node = raw<ARRACC_node>(index);
        node->extra_parents = choices;
        return node;
    }
    static ARRASS_node* rawAssign(bool_node* index, int match, bool_node* oldValue, bool_node* newValue)
    {
        ARRASS_node* node = raw<ARRASS_node>(index);
        node->match_value = match;
        node->extra_parents = {oldValue, newValue};
        return node;
    }
    static UFUN_node* rawCall(const std::string& function, int nbits, bool_node* guard,
                              const std::vector<bool_node*>& args)
    {
        UFUN_node* node = new UFUN_node(function);
        node->nbits = nbits;
        node->mother = guard;
        node->extra_parents = args;
        return node;
    }

    template <class Node>
    bool_node* op(bool_node* mother, bool_node* father = nullptr)
    {
        return keep(raw<Node>(mother, father));
    }

    // A node kept as written, without simplification.
    template <class Node>
    Node* plain(Node* node)
    {
        node->attach_to_parents();
        opt->register_node(node);
        return node;
    }
};

// "AND(a, NOT(b))", "ARRACC(b; x, 3)", "ARRASS(x = 4; y, z)", "f[a](x, y)":
// the shape of the DAG above a node; inputs by name, constants by value.
inline std::string describe(const bool_node* node)
{
    if (node == nullptr)
        return "null";
    if (node->type == bool_node::CONST)
        return std::to_string(static_cast<const CONST_node*>(node)->get_constant());
    if (node->type == bool_node::SRC || node->type == bool_node::CTRL)
        return node->name;
    auto list = [](const std::vector<bool_node*>& nodes) {
        std::string text;
        for (size_t i = 0; i < nodes.size(); ++i)
            text += (i ? ", " : "") + describe(nodes[i]);
        return text;
    };
    if (const auto* select = dynamic_cast<const ARRACC_node*>(node))
        return "ARRACC(" + describe(select->mother) + "; " + list(select->extra_parents) + ")";
    if (const auto* assign = dynamic_cast<const ARRASS_node*>(node))
        return "ARRASS(" + describe(assign->mother) + " = " + std::to_string(assign->match_value) + "; " +
               list(assign->extra_parents) + ")";
    if (const auto* call = dynamic_cast<const UFUN_node*>(node))
        return call->function_name + "[" + describe(call->mother) + "](" + list(call->extra_parents) + ")";
    std::string text = node->type_name() + "(" + describe(node->mother);
    if (node->father != nullptr)
        text += ", " + describe(node->father);
    return text + ")";
}

#endif
