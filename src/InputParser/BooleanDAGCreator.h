#ifndef PARVEL_BOOLEANDAGCREATOR_H
#define PARVEL_BOOLEANDAGCREATOR_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "BooleanDAG.h"
#include "DagOptim.h"

// Builds the DAG of one function from names, as the parser meets them.
//
// Declared names (inputs, outputs, controls) are named nodes of the DAG;
// temporaries and derived names live only in vars_by_name; a variable
// assigned with "=" is an alias of the name of its value. Every internal
// node goes through the simplifier before it is kept (-olevel 0: as
// written, 1: merged with an equal earlier node, 2 and more: simplified and
// merged) and then waits in the simplifier's fresh_nodes until
// simplifier.finishPass(*target_dag) appends it.
//
// Ids: inputs, outputs and controls go straight into the DAG, every other
// node into fresh_nodes; the two offsets (the simplifier's id_offset and
// the DAG's) are kept so that each node's id is the number of nodes both
// hold before it.
//
// A name the user writes and a name the creator generates are never the same
// name: every name the user writes goes through user_key, and a generated
// name skips every name the user has written so far. Only names of the
// generated shape (t<hex>_, or two to four characters, "_", <hex> and "__")
// can meet a generated one, so only they are looked up or recorded.
//
// A width below 0 makes a one-bit boolean node, 0 or more an integer of
// that many bits. Every error is a BasicError of kind "Error".
class BooleanDAGCreator {
public:
    std::map<std::string, bool_node*> vars_by_name;    // every name bound so far
    std::map<std::string, std::string> alias_targets;  // variable -> the name it stands for
    int temp_counter = 0;     // number of the next generated name
    BooleanDAG* target_dag;   // not owned
    DagOptim simplifier;

    // inputBits: the width the checker widens integer inputs up to, for
    // the simplifier.
    BooleanDAGCreator(BooleanDAG* dag, int inputBits);
    BooleanDAGCreator(const BooleanDAGCreator&) = delete;
    BooleanDAGCreator& operator=(const BooleanDAGCreator&) = delete;
    // Nodes still waiting in the simplifier (the function's reading ended
    // with an error) join the DAG, whose nodes refer to them.
    virtual ~BooleanDAGCreator();

    // The DAG's input, control or output of the name, bound under its
    // user_key; a name the DAG knows already returns its node unchanged,
    // whatever its kind and width.
    bool_node* add_input(int width, const std::string& name);
    bool_node* add_control(int width, const std::string& name);
    bool_node* add_output(int width, const std::string& name);
    // The output with `mother` as its value. An output assigned again
    // leaves its old value's child set before it takes the new value.
    bool_node* add_output(int width, bool_node* mother, const std::string& name);

    // A new internal node of the type over the named parents (an empty
    // father name: no father), bound to `name` (a new temporary name when
    // empty). Returns the node that stands for it after simplification.
    bool_node* new_node(const std::string& mother, const std::string& father, NodeType type, const std::string& name);
    // The same for a node made by the caller (an arith node or an assertion
    // with its data set), bound to the node's own name, which is taken out
    // of the node. An empty name binds nothing; a bound name is rebound.
    // The creator owns the node from the call on, also when the call fails.
    bool_node* new_node(const std::string& mother, const std::string& father, bool_node* node);

    // Null for the empty name; the bound node; for any other name the one
    // constant -333 of the function (not bound to the name), with a warning
    // on the error stream the first time the name is read.
    bool_node* node_for_name(const std::string& name);

    // x = target: gives a declared output its value (once), or makes an
    // unbound name an alias of the target (any number of times). name is
    // the user's, target a name the tables hold.
    void set_alias(const std::string& name, const std::string& target);
    bool is_aliased(const std::string& name) const;
    // The name an alias stands for; "" (recorded) for a name without alias.
    std::string resolve_alias(const std::string& name);

    // The name under which the tables hold a name the user wrote: the name
    // itself, or, when the creator generated that name before the user wrote
    // it, the name marked so that the two stay apart. Messages show the
    // user's name.
    std::string user_key(const std::string& name);

    // t0_, t1_, ... t9_, ta_, ... tf_, t10_, ..., skipping every name
    // the user has written and every name bound or aliased in the function.
    std::string new_temp_name();
    // The base's first four characters, "_", the counter in hex and "__"
    // (skipping bound names too); a temporary name for a base shorter than
    // two characters.
    std::string derived_name(const std::string& base);
    // A new temporary name bound to the function's one constant of the value.
    virtual std::string name_for_constant(int value);

private:
    std::set<std::string> warned_names;   // unbound names read so far
    std::vector<bool> temps_drawn;        // counter value -> its temporary name was handed out
    std::set<std::string> derived_drawn;  // every derived name handed out
    std::set<std::string> user_names;     // names of the generated shape the user wrote before they were generated

    // prefix, the counter in hex and suffix, for the first counter value
    // that gives a name neither the user's, nor bound, nor aliased.
    std::string generated_name(const std::string& prefix, const std::string& suffix);
    // Whether the creator has handed out this name.
    bool was_generated(const std::string& name) const;
    bool_node* add_io_node(bool_node* node);
    void resolve_parents(const std::string& mother_name, const std::string& father_name, bool_node*& mother,
                         bool_node*& father);
    bool_node* simplify_and_append(bool_node* node);
    void sync_dag_offset();
};

#endif
