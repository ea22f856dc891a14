// Inlining passes and the inlining of one call. The merging of calls at the
// end of a pass is in DagFunctionInlinerMerge.cpp.

#include "DagFunctionInliner.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <typeinfo>

#include "BasicError.h"
#include "BooleanDAG.h"

namespace {

const int kMaxDagSize = 509999;

const std::vector<bool_node*>& ioNodes(const BooleanDAG& dag, NodeType type)
{
    static const std::vector<bool_node*> none;
    auto list = dag.io_node_lists.find(type);
    return list == dag.io_node_lists.end() ? none : list->second;
}

bool isCall(const bool_node* node)
{
    return typeid(*node) == typeid(UFUN_node);
}

std::vector<bool_node*> parentsOf(const bool_node* node)
{
    std::vector<bool_node*> parents{node->mother, node->father};
    if (node->type == bool_node::ARITH_NODE) {
        const std::vector<bool_node*>& extra = static_cast<const arith_node*>(node)->extra_parents;
        parents.insert(parents.end(), extra.begin(), extra.end());
    }
    return parents;
}

// Every parent of a callee node must already have its image in the caller;
// otherwise remapping would leave a link into the callee.
void requireImages(const bool_node* node, const BooleanDAG& body, const std::vector<bool_node*>& images,
                   const std::string& function)
{
    for (const bool_node* parent : parentsOf(node)) {
        if (parent == nullptr)
            continue;
        if (!body.holds_at_id(parent) || images[parent->id] == nullptr)
            fail("Can't inline function ", function, ": ", node->get_name(), " uses ", parent->get_name(),
                 ", which has no value in the inlined copy");
    }
}

// Whether a call in the DAG leads, directly or through the bodies of the
// table, to a call of the DAG itself.
bool callsItself(const BooleanDAG& dag, const FunctionMap& functions)
{
    for (const std::string& function : calledFunctions({&dag}, functions))
        if (functions.at(function) == &dag)
            return true;
    return false;
}

}  // namespace

std::set<std::string> calledFunctions(const std::vector<const BooleanDAG*>& callers, const FunctionMap& functions)
{
    std::set<std::string> called;
    std::vector<const BooleanDAG*> bodies = callers;
    while (!bodies.empty()) {
        const BooleanDAG* body = bodies.back();
        bodies.pop_back();
        for (const bool_node* node : body->nodes) {
            if (node == nullptr || !isCall(node))
                continue;
            const std::string& function = static_cast<const UFUN_node*>(node)->function_name;
            auto callee = functions.find(function);
            if (callee != functions.end() && called.insert(function).second)
                bodies.push_back(callee->second);
        }
    }
    return called;
}

DagFunctionInliner::DagFunctionInliner(BooleanDAG& target, const FunctionMap& functions, int maxRounds_,
                                       bool mergeFunctions_, int inputBits_)
    : DagOptim(target, inputBits_), dag(target), functionMap(&functions), maxRounds(maxRounds_),
      mergeFunctions(mergeFunctions_)
{
    alterARRACS = true;
}

void DagFunctionInliner::process(BooleanDAG& target)
{
    changed = true;
    {
        DagOptim plain(target, inputBits);
        plain.process(target);
    }
    assignInputWeights();
    expectedNFuns = 2;
    IntervalTimer everything("everything");
    everything.start();
    int passes = 0;
    while (changed && target.size() <= kMaxDagSize && passes < maxRounds) {
        changed = false;
        if (passes != 0)
            std::cout << passes << ": inside the loop dag.size()==" << target.size() << std::endl;
        inlineRound(target);
        ++passes;
    }
    everything.stop();
    if (passes > 1) {
        std::cout << " final dag.size()==" << target.size() << std::endl;
        std::cout << "inlin = " << passes << std::endl;
        everything.print();
        unifyTimer.print();
        ufunAllTimer.print();
        cloneTimer.print();
        optAllTimer.print();
        optimTimer.print();
    }
    {
        DagFunctionToAssertion leftovers(target, *functionMap, inputBits);
        leftovers.process(target);
    }
    if (passes > 1)
        std::cout << " After everything: dag.size()==" << target.size() << std::endl;
}

void DagFunctionInliner::inlineRound(BooleanDAG& target)
{
    // A function that calls itself, directly or through others, is inlined
    // from a copy taken before the first pass rewrites it. Only such a
    // function is copied: the copy's nodes take uids.
    if (lastCallCount == -1 && !ownBody && callsItself(dag, *functionMap))
        ownBody.reset(dag.deep_copy());
    resetForDag(target);
    newControls.clear();

    int calls = 0;
    target.replace_answered([this, &calls](bool_node* node) {
        if (isCall(node))
            ++calls;
        optAllTimer.start();
        bool_node* result = simplifyInPlace(node);
        optAllTimer.stop();
        return result;
    });
    finishPass(target);
    if (calls != 0)
        std::cout << " Number of functions inlined = " << calls << std::endl;

    if (mergeFunctions) {
        int growth = calls - lastCallCount;
        if (lastCallCount > 0 && growth > 3 && divFactor > 9) {
            divFactor -= 1;
            if (growth > 12)
                divFactor -= 4;
            if (growth > 40)
                divFactor -= 4;
            divFactor = std::max(divFactor, 9);
            std::cout << "reducing divFactor " << divFactor << std::endl;
        }
        unifyTimer.start();
        mergeCallSites();
        unifyTimer.stop();
        ++expectedNFuns;
    }
    lastCallCount = calls;
}

void DagFunctionInliner::assignInputWeights()
{
    for (const auto& entry : *functionMap) {
        const std::vector<bool_node*>& inputs = ioNodes(*entry.second, bool_node::SRC);
        for (size_t i = 0; i < inputs.size(); ++i) {
            std::string name = inputs[i]->get_name();
            if (name.find("PC") != std::string::npos)
                inputWeights[int(i)] = 50;
            if (name.find("count") != std::string::npos)
                inputWeights[int(i)] = 5;
        }
    }
}

const BooleanDAG& DagFunctionInliner::calleeBody(const std::string& function, BooleanDAG* callee)
{
    const BooleanDAG& body = callee == &dag && ownBody ? *ownBody : *callee;
    // A spec that an earlier Parvel turned into its miter has lost its
    // outputs; a call of it has no value.
    if (ioNodes(body, bool_node::DST).empty())
        fail("Can't inline function ", function,
             ": it has no outputs (an earlier parvel may have turned it into its miter)");
    // The images of the body's nodes are kept by their ids.
    for (const bool_node* node : body.nodes)
        if (node == nullptr || !body.holds_at_id(node))
            fail("Can't inline function ", function, ": its nodes are not numbered by position");
    return body;
}

bool_node* DagFunctionInliner::controlImage(const bool_node* control, UFUN_node& call)
{
    // Only a control of the caller is shared: an input or output of that
    // name (the Parvel's may carry the spec's names) is another thing.
    for (bool_node* shared : ioNodes(dag, bool_node::CTRL)) {
        if (shared->name == control->name) {
            shared->drop_child(&call);
            return shared;
        }
    }
    // A control cloned earlier in this pass is in no name index yet.
    auto cloned = newControls.find(control->name);
    if (cloned != newControls.end())
        return cloned->second;
    bool_node* copy = control->clone(false);
    copy->revision = ++revision_counter;
    register_node(copy);
    newControls[control->name] = copy;
    return copy;
}

void DagFunctionInliner::visit(UFUN_node& call)
{
    ufunAllTimer.start();
    auto entry = functionMap->find(call.function_name);
    if (entry == functionMap->end()) {
        visit_result = &call;
        ufunAllTimer.stop();
        return;
    }
    cloneTimer.start();
    const BooleanDAG& body = calleeBody(entry->first, entry->second);
    cloneTimer.stop();
    bool_node* guard = call.mother;
    std::vector<bool_node*> images(body.size(), nullptr);

    const std::vector<bool_node*>& formals = ioNodes(body, bool_node::SRC);
    if (formals.size() != call.extra_parents.size())
        fail("Argument missmatch: More formal than actual parameters");
    for (size_t i = 0; i < formals.size(); ++i) {
        bool_node* actual = call.extra_parents[i];
        images[formals[i]->id] = actual;
        if (actual != nullptr)
            actual->drop_child(&call);
    }
    for (const bool_node* control : ioNodes(body, bool_node::CTRL))
        images[control->id] = controlImage(control, call);

    bool_node* value = nullptr;
    for (const bool_node* node : body.nodes) {
        if (node->type == bool_node::SRC || node->type == bool_node::CTRL)
            continue;
        if (node->type == bool_node::CONST) {
            images[node->id] = cachedConst(static_cast<const CONST_node*>(node)->get_constant());
            continue;
        }
        requireImages(node, body, images, entry->first);
        images[node->id] = inlineNode(node, body, images, guard, value);
    }

    visit_result = value;
    changed = true;
    // The value is either in the common-subexpression table already or a
    // node of the caller; it must not be taken for a rewrite to drop.
    lastRewrite = nullptr;
    ufunAllTimer.stop();
}

bool_node* DagFunctionInliner::inlineNode(const bool_node* node, const BooleanDAG& body,
                                          const std::vector<bool_node*>& images, bool_node* guard, bool_node*& value)
{
    bool_node* copy = node->clone(false);
    copy->remap_parents(body, images, true);
    if (node->type == bool_node::DST) {
        // The last output gives the call's value. Nodes that read the output
        // see the same value; an output never assigned gives 0.
        value = copy->mother != nullptr ? copy->mother : cachedConst(0);
        freeCopy(copy);
        return value;
    }
    if (node->type == bool_node::ASSERT)
        return inlineAssertion(static_cast<ASSERT_node*>(copy), guard);
    if (isCall(copy))
        return inlineNestedCall(static_cast<UFUN_node*>(copy), guard);
    optimTimer.start();
    bool_node* result = simplifyNode(copy);
    optimTimer.stop();
    return keepOrFree(copy, result);
}

// The callee's assertion a becomes OR(a, NOT guard): it must hold where the
// call is made.
bool_node* DagFunctionInliner::inlineAssertion(ASSERT_node* copy, bool_node* guard)
{
    bool_node* asserted = copy->mother;
    copy->unlink_from_parents();
    if (testConstant(asserted) && intValue(asserted) == 1) {
        delete copy;
        return nullptr;
    }
    NOT_node* unguarded = new NOT_node();
    unguarded->mother = guard;
    bool_node* notGuard = simplifyFresh(unguarded);
    OR_node* implication = new OR_node();
    implication->mother = asserted;
    implication->father = notGuard;
    bool_node* holds = simplifyFresh(implication);
    copy->mother = holds;
    if (testConstant(holds) && intValue(holds) == 1) {
        delete copy;
        return nullptr;
    }
    copy->attach_to_parents();
    copy->revision = ++revision_counter;
    register_node(copy);
    return nullptr;
}

// A call inside the callee is made only where both its own guard and the
// outer call's guard hold; it is inlined by the next pass.
bool_node* DagFunctionInliner::inlineNestedCall(UFUN_node* copy, bool_node* guard)
{
    bool_node* ownGuard = copy->mother;
    ownGuard->drop_child(copy);
    AND_node* both = new AND_node();
    both->mother = ownGuard;
    both->father = guard;
    bool_node* joint = simplifyFresh(both);
    copy->mother = joint;
    joint->child_set.insert(copy);
    const std::vector<bool_node*>& args = copy->extra_parents;
    if (joint != ownGuard && std::find(args.begin(), args.end(), ownGuard) != args.end())
        ownGuard->child_set.insert(copy);
    DagOptim::visit(*copy);
    return keepOrFree(copy, visit_result);
}

bool_node* DagFunctionInliner::simplifyFresh(bool_node* node)
{
    bool_node* result = simplifyNode(node);
    if (result == node)
        registerNew(node);
    else
        delete node;
    return result;
}

bool_node* DagFunctionInliner::keepOrFree(bool_node* copy, bool_node* answer)
{
    if (answer == copy) {
        copy->revision = ++revision_counter;
        register_node(copy);
    } else {
        freeCopy(copy);
    }
    return answer;
}

void DagFunctionInliner::freeCopy(bool_node* copy)
{
    copy->unlink_from_parents();
    delete copy;
}
