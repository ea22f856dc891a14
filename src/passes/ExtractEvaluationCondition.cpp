#include "ExtractEvaluationCondition.h"

#include <iostream>
#include <set>
#include <sstream>

#include "BasicError.h"

namespace {

// Links a node the object made to its parents, stamps it and hands it to the
// caller's store.
bool_node* registerNew(bool_node* node, NodeStore& store)
{
    // The operand fields must be set before this call, because the links are made from them.
    node->attach_to_parents();
    node->revision = ++store.revision_counter;
    store.register_node(node);
    return node;
}

// A two-way selection with a Boolean index, entered through a choice.
bool entersChoice(const bool_node* node, const bool_node* from)
{
    // The node a walk starts at has no `from`, so a question about a selection itself goes
    // straight to its users.
    if (from == nullptr || node->type != bool_node::ARITH_NODE)
        return false;
    const arith_node* selection = static_cast<const arith_node*>(node);
    // A value arriving as the index is not a choice, even if the same node is also one of the
    // choices; the walk then treats the selection as an ordinary user.
    return selection->subtype == arith_node::ARRACC && from != selection->mother &&
           selection->extra_parents.size() == 2 && selection->mother != nullptr &&
           selection->mother->value_kind() == KIND_BOOLEAN;
}

// Returns a copy because registerNew links new nodes to their parents while frames are still open;
// a frame's position must not shift, and condition nodes made meanwhile must not be walked.
std::vector<bool_node*> childrenOf(const bool_node* node)
{
    return std::vector<bool_node*>(node->child_set.begin(), node->child_set.end());
}

}  // namespace

// One node of the walk: the children of `node` are walked in `tree`. For a
// selection entered through a choice, `tree` is the tree of the choice being
// walked (null between choices) and the choices are tried in order.
struct ExtractEvaluationCondition::Frame {
    bool_node* node;
    EvalCondTree* tree;
    std::vector<bool_node*> children;
    size_t nextChild = 0;
    bool selection = false;
    // Compared with each choice's operand to tell which choices the value enters through; it may
    // be both.
    bool_node* from = nullptr;
    EvalCondTree* outer = nullptr;  // the tree the selection was reached in
    size_t nextChoiceIndex = 0;
    // Set once some choice equals `from`; nextChoice throws if the choices run out without a
    // match.
    bool matched = false;
};

void ExtractEvaluationCondition::reset()
{
    // Trees may be shared as children by several parents, so deletion goes through the owning
    // containers and not through the children. The condition nodes are left alone, since they
    // belong to the caller's store.
    for (auto& entry : treesByKey)
        delete entry.second;
    for (EvalCondTree* root : roots)
        delete root;
    treesByKey.clear();
    roots.clear();
    visitedIn.clear();
}

bool_node* ExtractEvaluationCondition::getCondition(bool_node* node, NodeStore& store, bool print)
{
    EvalCondTree* root = new EvalCondTree();
    // The root stays allocated until reset: visitedIn keeps pointers to it, and a later root at
    // the same address would make enter skip nodes it has not walked.
    roots.push_back(root);
    walk(node, root, store);
    if (root->children.empty())
        return nullptr;
    bool_node* answer = orOfChildren(*root, store);
    if (print)
        ExtractEvaluationCondition::print(*root, std::cout);
    return answer;
}

// Follows the value of `node` to its users, depth first in child-set order,
// with an explicit stack (a chain of selections can be as long as the DAG).
void ExtractEvaluationCondition::walk(bool_node* node, EvalCondTree* root, NodeStore& store)
{
    std::vector<Frame> stack;
    enter(stack, node, nullptr, root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.tree != nullptr && top.nextChild < top.children.size()) {
            // The index moves on before enter is called, because the push there can reallocate the
            // stack and leave `top` dangling; the loop then fetches it afresh.
            bool_node* child = top.children[top.nextChild++];
            enter(stack, child, top.node, top.tree);
            continue;
        }
        if (top.selection && nextChoice(top, store))
            continue;
        stack.pop_back();
    }
}

void ExtractEvaluationCondition::enter(std::vector<Frame>& stack, bool_node* node, bool_node* from, EvalCondTree* tree)
{
    // Tested ahead of visitedIn, since one selection can be entered again in the same tree through
    // its other choice.
    if (entersChoice(node, from)) {
        Frame frame{node, nullptr, {}};
        frame.selection = true;
        frame.from = from;
        frame.outer = tree;
        stack.push_back(std::move(frame));
        return;
    }
    // Only the last tree per node is remembered. A node walked in tree A, then in B, then reached
    // in A again is walked once more, and may list the same child tree twice.
    auto [seen, added] = visitedIn.emplace(node->uid, tree);
    if (!added) {
        if (seen->second == tree)
            return;
        seen->second = tree;
    }
    stack.push_back(Frame{node, tree, childrenOf(node)});
}

// Closes the choice just walked and opens the next choice the value enters
// through. Returns false when the selection is done.
bool ExtractEvaluationCondition::nextChoice(Frame& frame, NodeStore& store)
{
    if (frame.tree != nullptr) {
        computeCondition(*frame.tree, store);
        if (frame.tree->condition == nullptr)
            fail("This can't be happening pm;askd");
        frame.tree = nullptr;
    }
    arith_node* selection = static_cast<arith_node*>(frame.node);
    while (frame.nextChoiceIndex < selection->extra_parents.size()) {
        int choice = int(frame.nextChoiceIndex++);
        if (selection->extra_parents[choice] != frame.from)
            continue;
        frame.matched = true;
        auto known = treesByKey.find({selection->uid, choice});
        if (known == treesByKey.end()) {
            EvalCondTree* tree = new EvalCondTree();
            tree->selector = selection->mother;
            tree->choice = choice;
            frame.outer->children.push_back(tree);
            treesByKey[{selection->uid, choice}] = tree;
            frame.tree = tree;
            frame.children = childrenOf(selection);
            frame.nextChild = 0;
            return true;
        }
        EvalCondTree* tree = known->second;
        frame.outer->children.push_back(tree);
        if (tree->condition == nullptr)
            fail("This can't be happening hgfrkj", static_cast<const void*>(tree), ", ",
                 static_cast<const void*>(tree->selector));
    }
    if (!frame.matched)
        fail("This is very strange; this shouldn't happen.");
    return false;
}

void ExtractEvaluationCondition::computeCondition(EvalCondTree& tree, NodeStore& store)
{
    if (tree.children.empty()) {
        tree.condition = literal(tree, store);
        return;
    }
    // For a value entering choice 1 of a selection on a, whose result enters choice 0 of one on b,
    // the inner condition is NOT b and this one becomes (NOT b) AND a.
    bool_node* reached = orOfChildren(tree, store);
    bool_node* own = literal(tree, store);
    AND_node* both = new AND_node();
    both->mother = reached;
    both->father = own;
    tree.condition = registerNew(both, store);
}

bool_node* ExtractEvaluationCondition::literal(const EvalCondTree& tree, NodeStore& store)
{
    // With two choices the index itself is the literal of choice 1, so only choice 0 costs a new
    // node.
    if (tree.choice != 0)
        return tree.selector;
    NOT_node* negation = new NOT_node();
    negation->mother = tree.selector;
    negation->name = tree.selector->name + "FAFUFO";
    return registerNew(negation, store);
}

bool_node* ExtractEvaluationCondition::orOfChildren(const EvalCondTree& tree, NodeStore& store)
{
    if (tree.children.empty())
        fail("This function is being misused");
    bool_node* answer = tree.children[0]->condition;
    for (size_t i = 1; i < tree.children.size(); ++i) {
        bool_node* further = tree.children[i]->condition;
        if (answer == nullptr)
            fail("Mother can't be null");
        if (further == nullptr)
            fail("Father can't be null");
        OR_node* either = new OR_node();
        either->mother = answer;
        either->father = further;
        answer = registerNew(either, store);
    }
    return answer;
}

std::string ExtractEvaluationCondition::label(const EvalCondTree& tree)
{
    if (tree.selector == nullptr)
        return "NULL";
    std::ostringstream text;
    if (tree.choice == 0)
        text << " ! ";
    text << tree.selector->get_name() << ":" << tree.selector->id;
    return text.str();
}

// Every edge once, each child's edges right after the edge into it.
void ExtractEvaluationCondition::print(const EvalCondTree& tree, std::ostream& out)
{
    out << " BEGIN ----------" << std::endl;
    std::set<const EvalCondTree*> printed{&tree};
    std::vector<std::pair<const EvalCondTree*, size_t>> stack{{&tree, 0}};
    while (!stack.empty()) {
        // Both names refer into the top stack entry, so neither is used after the push below.
        auto& [parent, next] = stack.back();
        if (next == parent->children.size()) {
            stack.pop_back();
            continue;
        }
        const EvalCondTree* child = parent->children[next++];
        out << label(*parent) << " -> " << label(*child) << std::endl;
        // A shared tree is expanded on first sight only, while each edge into it is still printed.
        if (printed.insert(child).second)
            stack.push_back({child, 0});
    }
    out << " END   ----------" << std::endl;
}
