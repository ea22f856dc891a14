/*
 * Replaces UFUN calls with inputs and selections, so that calls with equal arguments get equal
 * values. The first call of a function yields a fresh input; later ones compare their arguments
 * with those of earlier calls and fall back on a new input. For this, each function has a table
 * DAG over PARAM inputs, in which SVAR stands for the case not yet decided, and the latest call's
 * arguments and input. In symmetric mode later calls only look the table up, and an assertion
 * covers the case without a match. New nodes collect in fresh_nodes until process appends them to
 * the DAG.
 */
#include "DagElimUFUN.h"

#include <iostream>
#include <memory>
#include <utility>

#include "BasicError.h"

namespace {

std::string numbered(const std::string& base, size_t i)
{
    return base + std::to_string(i);
}

bool_node* requireNamed(const BooleanDAG& dag, const std::string& name, const char* missing)
{
    bool_node* node = dag.find_named_node(name);
    if (node == nullptr)
        fail(missing);
    return node;
}

// The position of a node that must sit where its id says.
int positionOf(const BooleanDAG& dag, const bool_node* node)
{
    // Callers hand the result to BooleanDAG::replace, which works by position, so a stale id would
    // replace another node.
    if (!dag.holds_at_id(node))
        fail("The indexing is incorrect!!");
    return node->id;
}

int comparedPositionOf(const BooleanDAG& dag, const bool_node* node)
{
    if (dag.holds_at_id(node))
        return node->id;
    std::string held;
    if (node->id >= 0 && node->id < dag.size() && dag.nodes[node->id] != nullptr)
        held = dag.nodes[node->id]->get_name() + ":" + std::to_string(dag.nodes[node->id]->id);
    fail("Thid is an error. The id should be the position in the array. ", node->get_name(), ":", node->id, " vs ",
         held);
}

// Removes a table's output, which only the table uses.
void dropOutput(bool_node* output)
{
    output->unlink_from_parents();
    output->id = -22;
    delete output;
}

}  // namespace

DagElimUFUN::~DagElimUFUN()
{
    // laterCall works on deep copies of these DAGs, so their own nodes are not part of any result
    // and can go here.
    for (auto& entry : comparators)
        entry.second.delete_all_nodes();
}

void DagElimUFUN::enableUfunSymmetry()
{
    ufunSymmetry = true;
}

void DagElimUFUN::reserveNames(const BooleanDAG& dag)
{
    for (const bool_node* node : dag.nodes)
        if (node != nullptr && !node->name.empty())
            takenNames.insert(node->name);
}

void DagElimUFUN::process(BooleanDAG& dag)
{
    // Reserving the existing names first keeps a fresh input f_0 from colliding with a node
    // already called f_0.
    reserveNames(dag);
    id_offset = dag.size();
    try {
        dag.replace_answered([this](bool_node* node) { return answerFor(node); });
    } catch (...) {
        // The DAG refers to the inputs made so far; they become its own.
        dag.append_nodes(fresh_nodes);
        fresh_nodes.clear();
        throw;
    }
    dag.append_nodes(fresh_nodes);
    // Cleared after the handover, so that a later run does not append the same nodes again.
    fresh_nodes.clear();
    dag.compact_nodes();
}

void DagElimUFUN::visit(UFUN_node& call)
{
    const std::string& function = call.function_name;
    auto known = functions.find(function);
    // laterCall indexes lastArgs and the table's PARAM inputs by this call's arguments, so the
    // count must equal that of the first call.
    if (known != functions.end() && known->second.lastArgs.size() != call.extra_parents.size())
        fail("The function ", function, " is called with ", call.extra_parents.size(), " arguments, but earlier with ",
             known->second.lastArgs.size());
    if (known == functions.end() || known->second.mayCreateValue)
        visit_result = replaceCall(call);
    else
        lookUpCall(call, known->second);
    // Set after the call is handled: the first call may still create its input, and the function's
    // next ones go to lookUpCall.
    if (ufunSymmetry)
        functions[function].mayCreateValue = false;
}

bool_node* DagElimUFUN::replaceCall(UFUN_node& call)
{
    auto known = functions.find(call.function_name);
    if (known == functions.end())
        return firstCall(call, functions[call.function_name]);
    // laterCall needs at least one argument, since a comparator for none would have no equality to
    // put on its output.
    if (call.extra_parents.empty())
        return laterCallWithoutArguments(known->second);
    return laterCall(call, known->second);
}

// Builds, once per argument count, the test that all argument pairs are equal; for n = 2 it is
// AND(EQ(ina_0, inb_0), EQ(ina_1, inb_1)).
BooleanDAG& DagElimUFUN::comparatorDag(int n)
{
    auto known = comparators.find(n);
    if (known != comparators.end())
        return known->second;
    BooleanDAG& comparator = comparators[n];
    bool_node* chain = nullptr;
    for (int i = 0; i < n; ++i) {
        bool_node* a = comparator.add_input(-1, numbered("ina_", i));
        bool_node* b = comparator.add_input(-1, numbered("inb_", i));
        bool_node* equal = comparator.make_node(a, b, bool_node::EQ);
        chain = i == 0 ? equal : comparator.make_node(chain, equal, bool_node::AND);
    }
    comparator.add_output(-1, chain, "OUT");
    comparator.sort_topologically();
    comparator.relabel();
    return comparator;
}

// Names the input f_k after the call count, skipping names already taken.
SRC_node* DagElimUFUN::newFreshInput(const UFUN_node& call, UfunInfo& info)
{
    std::string name;
    // The insert both tests and reserves the name, and the count moves on for skipped names too:
    // with callCount 0 and f_0 taken, the input is f_1 and callCount ends at 2.
    do
        name = call.function_name + "_" + std::to_string(info.callCount++);
    while (!takenNames.insert(name).second);
    SRC_node* input = new SRC_node(name);
    input->nbits = call.nbits;
    return input;
}

void DagElimUFUN::keep(bool_node* node)
{
    node->revision = ++revision_counter;
    register_node(node);
}

bool_node* DagElimUFUN::firstCall(UFUN_node& call, UfunInfo& info)
{
    SRC_node* fresh = newFreshInput(call, info);
    keep(fresh);
    // The first table holds no comparison: OUT stands directly on SVAR and the PARAM inputs are
    // unused. The call itself is remembered in lastArgs and lastFreshInput, and laterCall works it
    // into the table.
    OwnedDag table(new BooleanDAG());
    bool_node* otherwise = table->add_input(call.nbits, "SVAR");
    for (size_t i = 0; i < call.extra_parents.size(); ++i)
        table->add_input(call.nbits, numbered("PARAM_", i));
    table->add_output(call.nbits, otherwise, "OUT");
    info.tableDag = std::move(table);
    info.lastArgs = call.extra_parents;
    info.lastFreshInput = fresh;
    return fresh;
}

// All calls without arguments have equal arguments: each takes the first
// call's fresh input, and the table records that call unconditionally.
bool_node* DagElimUFUN::laterCallWithoutArguments(UfunInfo& info)
{
    ++info.callCount;
    if (info.tableDag == nullptr)
        fail("This is ridiculos, how could this ever happen!\n");
    bool_node* output = requireNamed(*info.tableDag, "OUT", "This can't be happening!!!");
    bool_node* otherwise = requireNamed(*info.tableDag, "SVAR", "This can't be happening!!!");
    // Holds only the first time through; afterwards OUT already stands on the fresh input and
    // nothing changes.
    if (output->mother == otherwise) {
        otherwise->drop_child(output);
        output->mother = info.lastFreshInput;
    }
    return info.lastFreshInput;
}

// The value of a later call: the comparison with the latest call selects its
// fresh input, else the old table decides over the earlier calls, else the
// new fresh input. The table then takes the latest call in.
bool_node* DagElimUFUN::laterCall(UFUN_node& call, UfunInfo& info)
{
    const size_t n = call.extra_parents.size();
    std::unique_ptr<BooleanDAG> compare(comparatorDag(int(n)).deep_copy());
    // inb_t is bound to the latest call's argument before lastArgs[t] is overwritten. The other
    // order would compare this call with itself.
    for (size_t t = 0; t < n; ++t) {
        bool_node* latest = requireNamed(*compare, numbered("inb_", t), "This can't be happening!!!");
        compare->replace(comparedPositionOf(*compare, latest), info.lastArgs[t]);
        info.lastArgs[t] = call.extra_parents[t];
    }
    bool_node* compareOut = compare->find_named_node("OUT");
    if (compareOut == nullptr || compareOut->type != bool_node::DST)
        fail("This can't happen!asdpoiuy");

    ARRACC_node* select = new ARRACC_node();
    select->mother = compareOut->mother;
    SRC_node* fresh = newFreshInput(call, info);
    // The comparison is the index into these choices: 0, some argument differs, takes the new
    // input; 1, all are equal, takes the latest call's input.
    select->extra_parents = {fresh, info.lastFreshInput};
    select->attach_to_parents();
    compare->append_node(fresh);
    compare->append_node(select);
    if (!compare->holds_at_id(compareOut))
        fail("This is not correct. ");
    compare->replace(compareOut->id, select);

    BooleanDAG* table = info.tableDag.get();
    if (table == nullptr)
        fail("This is ridiculos, how could this ever happen!\n");
    // The table's nodes join the DAG: link them to their parents there.
    table->rebuild_child_sets();
    for (size_t i = 0; i < n; ++i) {
        bool_node* param = requireNamed(*table, numbered("PARAM_", i), "This can't be happening!!!");
        table->replace(positionOf(*table, param), compare->find_named_node(numbered("ina_", i)));
    }
    bool_node* otherwise = requireNamed(*table, "SVAR", "This can't be happening!!!");
    // The new selection takes SVAR's place, inside the earlier comparisons. After f(a) and f(b)
    // with inputs f_0 and f_1, f(c) becomes f_0 if c equals a, else f_1 if c equals b, else f_2.
    table->replace(positionOf(*table, otherwise), select);
    bool_node* tableOut = requireNamed(*table, "OUT", "This can't be happening!!!");
    // Read only after SVAR is replaced: in a table from firstCall, OUT's mother was SVAR itself
    // and is now select.
    bool_node* value = tableOut->mother;
    // Set only now, because select above had to refer to the previous call's input.
    info.lastFreshInput = fresh;

    for (bool_node* node : table->nodes) {
        if (node == nullptr)
            continue;
        if (node->type == bool_node::DST) {
            if (node != tableOut)
                fail("I thought this was going to be the only DST node");
            dropOutput(node);
        } else {
            compare->append_node(node);
        }
    }
    // Its nodes now belong to the comparison (or were dropped).
    table->nodes.clear();
    info.tableDag.reset();
    // Ids must equal positions again before the copy is made: value->id then finds the counterpart
    // of value in it, and positionOf accepts the nodes.
    compare->compact_nodes();
    compare->relabel();

    // The new table: the same selections over PARAM, with SVAR where the
    // new fresh input stands.
    OwnedDag next(compare->deep_copy());
    bool_node* nextValue = next->nodes[value->id];
    // Here the two graphs part: in compare each ina_j becomes this call's argument, in next it
    // becomes a parameter. Copying after this binding would tie the table to one call's arguments.
    for (size_t j = 0; j < n; ++j) {
        const std::string bound = numbered("ina_", j);
        compare->replace(positionOf(*compare, requireNamed(*compare, bound, "This can't be happening!!!")),
                         call.extra_parents[j]);
        bool_node* param = next->add_input(call.nbits, numbered("PARAM_", j));
        next->replace(positionOf(*next, requireNamed(*next, bound, "This can't be happening!!!")), param);
    }
    // The copy of the fresh input is found by its name, which takenNames keeps apart from the
    // other names.
    bool_node* freshCopy = requireNamed(*next, fresh->name, "This is an abomination.");
    bool_node* nextOtherwise = next->add_input(call.nbits, "SVAR");
    next->replace(positionOf(*next, freshCopy), nextOtherwise);
    next->add_output(call.nbits, nextValue, "OUT");
    next->compact_nodes();
    next->relabel();
    info.tableDag = std::move(next);

    // compare ends with this method, so its nodes are registered here to reach the DAG.
    for (bool_node* node : compare->nodes)
        if (node != nullptr)
            keep(node);
    return value;
}

// Symmetric mode: the call may only take the value of a recorded call.
void DagElimUFUN::lookUpCall(UFUN_node& call, UfunInfo& info)
{
    std::cout << "Replacing call to function " << call.function_name << " : " << call.id << std::endl;
    const BooleanDAG& table = *info.tableDag;
    // Binding arguments changes the graph, so it is done on a copy and the recorded table stays
    // ready for the next call.
    std::unique_ptr<BooleanDAG> bound(info.tableDag->deep_copy());
    for (size_t i = 0; i < call.extra_parents.size(); ++i) {
        bool_node* param = requireNamed(table, numbered("PARAM_", i), "This can't be happening!!!");
        // The id comes from the original table but serves as a position in the copy, which keeps
        // the same order.
        bound->replace(param->id, call.extra_parents[i]);
    }
    // Takes SVAR's place as the value where no recorded call matches. Being a node of its own, it
    // lets the getCondition call below refer to exactly that case.
    CONST_node* unmatched = new CONST_node(0);
    ++info.callCount;
    bound->append_node(unmatched);
    bool_node* otherwise = requireNamed(*bound, "SVAR", "This can't be happening!!!");
    bound->replace(positionOf(*bound, otherwise), unmatched);
    bool_node* output = requireNamed(*bound, "OUT", "This can't be happening!!!");
    // Taken after SVAR is replaced and before the loop deletes the output. It is unmatched itself
    // if OUT stood directly on SVAR.
    visit_result = output->mother;

    for (bool_node* node : bound->nodes) {
        if (node == nullptr)
            continue;
        if (node->type == bool_node::DST) {
            if (node != output)
                fail("I thought this was going to be the only DST node ", node->get_name(), " != ", output->get_name());
            dropOutput(node);
        } else {
            // The copy's links to the DAG's nodes are not in their child sets yet.
            node->attach_to_parents();
            keep(node);
        }
    }
    bound.reset();

    bool_node* condition = evalCondition.getCondition(unmatched, *this, false);
    // Without arguments a recorded call always matches.
    if (condition == nullptr && visit_result != unmatched)
        return;
    assertMatch(call, condition);
}

// Asserts that the arguments match a recorded call wherever the call is
// evaluated.
void DagElimUFUN::assertMatch(UFUN_node& call, bool_node* condition)
{
    bool_node* guard = call.mother;
    // With both present, misuse is condition AND guard. If both are 1, the NOT below gives 0 and
    // the assertion fails; if the guard is 0, it gives 1 and the assertion holds.
    bool_node* misuse = condition != nullptr ? condition : guard;
    if (condition != nullptr && guard != nullptr) {
        AND_node* both = new AND_node();
        both->mother = condition;
        both->father = guard;
        both->attach_to_parents();
        keep(both);
        misuse = both;
    }
    if (misuse == nullptr)
        return;
    NOT_node* never = new NOT_node();
    never->mother = misuse;
    never->name = misuse->name + "NOTfa";
    // Setting mother alone links one way only; without this step walks over child sets, such as
    // dfs, would not reach the new node from misuse.
    never->attach_to_parents();
    keep(never);
    ASSERT_node* assertion = new ASSERT_node();
    assertion->mother = never;
    assertion->set_assert_text(call.function_name + ": UFUN is being misused");
    assertion->attach_to_parents();
    keep(assertion);
}
