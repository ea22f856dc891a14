/*
 * Builds a DAG from nodes that refer to their parents by name. Inputs, controls and outputs go
 * straight into target_dag, while internal nodes pass through the simplifier, gather in its
 * fresh_nodes and join the DAG when the creator is destroyed. Each side is told the other's node
 * count as its id offset, so the offsets must be refreshed whenever either side grows.
 * vars_by_name binds names to nodes and alias_targets binds names to other names; user_key and
 * generated_name keep user names apart from generated ones.
 */
#include "BooleanDAGCreator.h"

#include <iostream>
#include <memory>
#include <sstream>
#include <unordered_set>
#include <vector>

#include "BasicError.h"
#include "ProgramOptions.h"

namespace {

bool is_io_type(NodeType type)
{
    return type == bool_node::SRC || type == bool_node::DST || type == bool_node::CTRL;
}

void refuse_io_type(NodeType type)
{
    if (is_io_type(type))
        fail("You can only use new_node to create internal nodes, you can not use it for either SRC, DST, or CTRL");
}

const char* const kUninitialized = "You are using a variable which was never initialized: ";

// Starts the key of a user's name that the creator had generated first; no
// name can start with it.
const char kUserMark = '\'';

// The name a key stands for, as messages show it.
std::string shown(const std::string& key)
{
    return !key.empty() && key[0] == kUserMark ? key.substr(1) : key;
}

std::string hex(int value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

// name[begin, end) read as a counter the way hex writes one (lower-case
// digits without leading zeros), or -1 for any other text.
long counter_in(const std::string& name, size_t begin, size_t end)
{
    const size_t digits = end - begin;
    // Eight digits are the most that hex writes for a 32-bit int. So "1f" gives 1 * 16 + 15 = 31
    // and "0" gives 0, while "01", "1F" and empty text give -1.
    if (digits == 0 || digits > 8 || (name[begin] == '0' && digits > 1))
        return -1;
    long value = 0;
    for (size_t i = begin; i < end; ++i) {
        const char c = name[i];
        if (c >= '0' && c <= '9')
            value = value * 16 + (c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + (c - 'a' + 10);
        else
            return -1;
    }
    return value;
}

// The counter of a name shaped like a temporary (t, counter, "_"), or -1.
long temp_counter_of(const std::string& name)
{
    if (name.size() < 3 || name.front() != 't' || name.back() != '_')
        return -1;
    return counter_in(name, 1, name.size() - 1);
}

// Whether a name is shaped like a derived name: two to four characters, "_",
// a counter and "__". The counter holds no '_', so the last '_' before it
// ends the base's characters.
bool has_derived_shape(const std::string& name)
{
    const size_t size = name.size();
    if (size < 6 || name.compare(size - 2, 2, "__") != 0)
        return false;
    // In "abcd_1f__" the search starts at index 6 and finds the separator at 4, leaving "1f" as
    // the counter. If there is no separator, rfind returns npos, which the upper bound of 4
    // rejects.
    const size_t separator = name.rfind('_', size - 3);
    return separator >= 2 && separator <= 4 && counter_in(name, separator + 1, size - 2) >= 0;
}

// Whether `target` is `start` or one of its ancestors.
bool reaches(bool_node* start, const bool_node* target)
{
    // Nodes shared by several paths are expanded once, which keeps the walk linear in the
    // ancestors. The explicit stack avoids deep recursion on long chains.
    std::unordered_set<const bool_node*> seen;
    std::vector<bool_node*> pending{start};
    while (!pending.empty()) {
        bool_node* node = pending.back();
        pending.pop_back();
        if (node == nullptr || !seen.insert(node).second)
            continue;
        if (node == target)
            return true;
        pending.push_back(node->mother);
        pending.push_back(node->father);
        if (auto* arith = dynamic_cast<arith_node*>(node))
            pending.insert(pending.end(), arith->extra_parents.begin(), arith->extra_parents.end());
    }
    return false;
}

}  // namespace

BooleanDAGCreator::BooleanDAGCreator(BooleanDAG* dag, int inputBits) : target_dag(dag), simplifier(*dag, inputBits) {}

BooleanDAGCreator::~BooleanDAGCreator()
{
    // Internal nodes reach the DAG only here, so target_dag must outlive the creator and lacks
    // those nodes until then.
    target_dag->append_nodes(simplifier.fresh_nodes);
}

bool_node* BooleanDAGCreator::add_io_node(bool_node* node)
{
    // A name that is already bound is bound anew, so later lookups find the latest node.
    vars_by_name[user_key(node->name)] = node;
    simplifier.id_offset = target_dag->size();
    return node;
}

bool_node* BooleanDAGCreator::add_input(int width, const std::string& name)
{
    return add_io_node(target_dag->add_input(width, name));
}

bool_node* BooleanDAGCreator::add_control(int width, const std::string& name)
{
    return add_io_node(target_dag->add_control(width, name));
}

bool_node* BooleanDAGCreator::add_output(int width, const std::string& name)
{
    return add_io_node(target_dag->add_output(width, name));
}

bool_node* BooleanDAGCreator::add_output(int width, bool_node* mother, const std::string& name)
{
    // The old value must forget the output, or it keeps a child that is no
    // longer its child.
    bool_node* known = target_dag->find_named_node(name);
    if (known != nullptr && known->type == bool_node::DST && known->mother != nullptr)
        known->unlink_from_parents();
    return add_io_node(target_dag->add_output(width, mother, name));
}

void BooleanDAGCreator::sync_dag_offset()
{
    // Needed after each step that may add a fresh node, including a request for a constant.
    target_dag->id_offset = int(simplifier.fresh_nodes.size());
}

void BooleanDAGCreator::resolve_parents(const std::string& mother_name, const std::string& father_name,
                                        bool_node*& mother, bool_node*& father)
{
    // Both names are checked before either is looked up, the father first, so node_for_name never
    // has to supply its placeholder here. An empty name is allowed and yields a null parent.
    // Aliases are not followed; callers pass resolved names.
    for (const std::string* parent : {&father_name, &mother_name})
        if (!parent->empty() && vars_by_name.count(*parent) == 0)
            fail(kUninitialized + shown(*parent));
    father = node_for_name(father_name);
    mother = node_for_name(mother_name);
}

bool_node* BooleanDAGCreator::new_node(const std::string& mother_name, const std::string& father_name, NodeType type,
                                       const std::string& name)
{
    refuse_io_type(type);
    bool_node* mother;
    bool_node* father;
    resolve_parents(mother_name, father_name, mother, father);
    bool logic = type == bool_node::AND || type == bool_node::OR || type == bool_node::XOR || type == bool_node::NOT;
    auto boolean = [](bool_node* parent) { return parent != nullptr && parent->value_kind() == KIND_BOOLEAN; };
    // A logic node needs a boolean mother, and a null one is refused as well. The father may be
    // null, as for NOT.
    if (logic && (!boolean(mother) || (father != nullptr && !boolean(father)))) {
        auto shown = [](bool_node* parent) { return parent != nullptr ? parent->get_name() : std::string("NULL"); };
        fail("The parents of a boolean operator must be boolean !!!", name, "  mth=", shown(mother), "  fth=",
             shown(father));
    }
    std::string binding = name.empty() ? new_temp_name() : name;
    // Checked before the node is created, so a refused name leaves nothing to free.
    if (vars_by_name.count(binding) != 0)
        fail("You are trying to create two nodes with the same name." + binding);
    bool_node* node = createNodeOfType(type);
    node->mother = mother;
    node->father = father;
    bool_node* result = simplify_and_append(node);
    // The name is bound to what the simplifier returned, which may be an existing node, so several
    // names can share one node.
    vars_by_name[binding] = result;
    return result;
}

bool_node* BooleanDAGCreator::new_node(const std::string& mother_name, const std::string& father_name, bool_node* node)
{
    // Takes ownership at once, so the node is freed if a check below throws.
    std::unique_ptr<bool_node> owner(node);
    refuse_io_type(node->type);
    resolve_parents(mother_name, father_name, node->mother, node->father);
    std::string binding;
    // The name moves from the node to the table. Unlike the overload above, a name already bound
    // is replaced, and an unnamed node gets no binding at all.
    binding.swap(node->name);
    bool_node* result = simplify_and_append(owner.release());
    if (!binding.empty())
        vars_by_name[binding] = result;
    return result;
}

bool_node* BooleanDAGCreator::simplify_and_append(bool_node* node)
{
    std::unique_ptr<bool_node> owner(node);  // until the simplifier keeps it
    bool_node* result = node;
    if (gOptions->mergesAsBuilt())
        result = simplifier.lookupCommon(node);
    else if (gOptions->simplifiesAsBuilt())
        result = simplifier.simplifyNode(node);
    // A returned node other than the given one replaces it. The given node is then unlinked, so
    // that no parent keeps a pointer to it when owner deletes it on return. Otherwise the
    // simplifier takes over ownership.
    if (result == node) {
        node->attach_to_parents();
        simplifier.register_node(owner.release());
    } else {
        node->unlink_from_parents();
    }
    sync_dag_offset();
    return result;
}

bool_node* BooleanDAGCreator::node_for_name(const std::string& name)
{
    if (name.empty())
        return nullptr;
    auto bound = vars_by_name.find(name);
    if (bound != vars_by_name.end())
        return bound->second;
    // Generated files may rely on reading -333, but a typo must not change
    // the problem unseen.
    if (warned_names.insert(shown(name)).second)
        std::cerr << "Warning: " << kUninitialized << shown(name) << std::endl;
    // The constant is not bound to the name, so each later lookup comes here again, but the
    // warning is printed once per name.
    bool_node* placeholder = simplifier.cachedConst(-333);
    sync_dag_offset();
    return placeholder;
}

void BooleanDAGCreator::set_alias(const std::string& name, const std::string& target)
{
    const std::string key = user_key(name);
    auto bound = vars_by_name.find(key);
    if (bound == vars_by_name.end()) {
        // Chains are shortened when they are stored: with b standing for a, aliasing c to b stores
        // a. A later change of b does not affect c.
        alias_targets[key] = is_aliased(target) ? resolve_alias(target) : target;
        return;
    }
    // A bound name is not aliased. It must be an output still without a value, and this assignment
    // supplies it.
    bool_node* output = bound->second;
    if (output->type != bool_node::DST)
        fail("Only destination nodes can be assigned after being defined " + name);
    bool_node* value = node_for_name(is_aliased(target) ? resolve_alias(target) : target);
    if (output->mother != nullptr)
        fail("The mother of the DST node had already been defined. DST=" + name);
    // An output read in its own value would make the DAG cyclic.
    if (reaches(value, output))
        fail("The value assigned to the output depends on the output itself: " + name);
    output->mother = value;
    output->attach_to_parents();
}

bool BooleanDAGCreator::is_aliased(const std::string& name) const
{
    return alias_targets.count(name) != 0;
}

std::string BooleanDAGCreator::resolve_alias(const std::string& name)
{
    // Call this only if is_aliased holds, because operator[] would enter an unknown name with an
    // empty target.
    return alias_targets[name];
}

std::string BooleanDAGCreator::user_key(const std::string& name)
{
    // A name of another shape never meets a generated one.
    if (temp_counter_of(name) < 0 && !has_derived_shape(name))
        return name;
    // If t0_ was already drawn, a user's t0_ is kept under the key 't0_ and both stay reachable.
    // If it was not, the name is reserved below and generated_name skips it.
    if (was_generated(name))
        return kUserMark + name;
    user_names.insert(name);
    return name;
}

bool BooleanDAGCreator::was_generated(const std::string& name) const
{
    const long counter = temp_counter_of(name);
    if (counter >= 0)
        return counter < long(temps_drawn.size()) && temps_drawn[counter];
    return derived_drawn.count(name) != 0;
}

std::string BooleanDAGCreator::generated_name(const std::string& prefix, const std::string& suffix)
{
    for (;;) {
        // The counter advances on a collision too, so each attempt tries a new name.
        std::string name = prefix + hex(temp_counter++) + suffix;
        if (user_names.count(name) == 0 && vars_by_name.count(name) == 0 && alias_targets.count(name) == 0)
            return name;
    }
}

std::string BooleanDAGCreator::new_temp_name()
{
    std::string name = generated_name("t", "_");
    // One bit per counter value records the temporaries, which are most of
    // the generated names.
    const size_t drawn = size_t(temp_counter - 1);
    if (temps_drawn.size() <= drawn)
        temps_drawn.resize(drawn + 1);
    temps_drawn[drawn] = true;
    return name;
}

std::string BooleanDAGCreator::derived_name(const std::string& base)
{
    // A shorter base would give a name that has_derived_shape does not recognise, so user_key
    // could not keep it apart from a user's name.
    if (base.size() < 2)
        return new_temp_name();
    // At most four characters of the base are kept: "counter" with counter value 5 becomes
    // "coun_5__".
    std::string name = generated_name(base.substr(0, 4) + "_", "__");
    derived_drawn.insert(name);
    return name;
}

std::string BooleanDAGCreator::name_for_constant(int value)
{
    // The constant may be shared between calls, but each call binds a new temporary name to it.
    bool_node* constant = simplifier.cachedConst(value);
    sync_dag_offset();
    std::string name = new_temp_name();
    vars_by_name[name] = constant;
    return name;
}
