#ifndef PARVEL_TEST_ENCODERHARNESS_H
#define PARVEL_TEST_ENCODERHARNESS_H

#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BooleanDAG.h"
#include "CaptureStreams.h"
#include "DagFixtures.h"
#include "DagInterpreter.h"
#include "NonNull.h"
#include "NodesToSolver.h"
#include "RecordingSolver.h"
#include "SATSolver.h"
#include "Tvalue.h"
#include "VarRegistry.h"

using Lines = std::vector<std::string>;

// What the problem definition keeps around the encoder for one back end:
// the registry, the given values and the value table, with one NodesToSolver
// per copy of the problem.
struct EncoderHarness {
    explicit EncoderHarness(SATSolver& solver_) : solver(solver_), dir(solver_) {}

    // A TRUE literal of its own for the next copy, fixed true.
    int newCopy()
    {
        dir.trueLiteral = dir.freshVars(1);
        solver.fixLiteral(dir.trueLiteral);
        return dir.trueLiteral;
    }

    // A range of variables for an input or control, named as the encoder
    // looks it up.
    void declare(const bool_node* node)
    {
        dir.declareRange(NOT_NULL(node)->get_name(), static_cast<const INTER_node*>(node)->nbits);
    }

    void encode(BooleanDAG& dag)
    {
        values.resize(dag.nodes.size());
        NodesToSolver encoder(dir, "PROBLEM", given, values);
        encoder.process(dag);
    }

    const Tvalue& value(const bool_node* node) const { return values.at(size_t(NOT_NULL(node)->id)); }

    // After a SATISFIABLE solve.
    bool holds(int lit) const { return lit > 0 ? solver.modelValue(lit) == 1 : solver.modelValue(-lit) != 1; }

    // A value in the model: a bit as 0 or 1, an integer as the value whose
    // guard holds. Throws unless exactly one guard holds.
    int decode(const Tvalue& v) const
    {
        if (v.kind != SPARSE)
            return holds(v.literal(0)) ? 1 : 0;
        int found = 0;
        int result = 0;
        for (const auto& [value_, guard] : v.pairs) {
            if (holds(guard)) {
                ++found;
                result = value_;
            }
        }
        if (found != 1)
            throw std::logic_error(std::to_string(found) + " guards hold");
        return result;
    }
    int decode(const bool_node* node) const { return decode(value(node)); }

    // The unsigned number the model gives to the bits of an input's or a
    // control's range.
    int rangeValue(const bool_node* node) const
    {
        const int n = static_cast<const INTER_node*>(NOT_NULL(node))->nbits;
        int result = 0;
        for (int i = 0; i < n; ++i)
            if (holds(dir.varId(node->get_name(), i)))
                result |= 1 << i;
        return result;
    }

    // The clause that excludes the model's values of the nodes' ranges.
    std::vector<int> blockingClause(const std::vector<bool_node*>& nodes) const
    {
        std::vector<int> clause;
        for (const bool_node* n : nodes) {
            for (int i = 0; i < static_cast<const INTER_node*>(NOT_NULL(n))->nbits; ++i) {
                const int v = dir.varId(n->get_name(), i);
                clause.push_back(holds(v) ? -v : v);
            }
        }
        return clause;
    }

    // The nodes whose value in a table decodes to another value than the
    // interpreter's, or whose sparse value has no single true guard; ""
    // when all agree. Inputs without users are not encoded.
    std::string disagreements(const BooleanDAG& dag, const std::vector<Tvalue>& table,
                              const DagEvaluation& expected) const
    {
        std::ostringstream out;
        for (const bool_node* node : dag.nodes) {
            if (NOT_NULL(node)->type == bool_node::SRC && node->child_set.count() == 0)
                continue;
            try {
                const int got = decode(table.at(size_t(node->id)));
                if (got != expected.value_of(node))
                    out << node->get_name() << " is " << got << ", not " << expected.value_of(node) << "; ";
            } catch (const std::logic_error& e) {
                out << node->get_name() << ": " << e.what() << "; ";
            }
        }
        return out.str();
    }

    SATSolver& solver;
    VarRegistry dir;
    std::map<bool_node*, int> given;
    std::vector<Tvalue> values;
};

inline void markAll(BooleanDAG& dag, int mark)
{
    for (bool_node* node : dag.nodes)
        NOT_NULL(node)->mark = mark;
}

// A DAG encoded into a recording back end whose TRUE literal is variable 1;
// the inputs and controls made by input() and control() get the next
// variables in order of creation.
class EncoderCallsTest : public dagfix::DagTest {
protected:
    EncoderCallsTest() : enc(rec) { enc.dir.trueLiteral = enc.dir.freshVars(1); }

    // width -1 is one bit, otherwise an unsigned integer of that width. The
    // builders end the test when the DAG hands back no node.
    bool_node* input(const std::string& name, int width = -1)
    {
        bool_node* node = NOT_NULL(dag.add_input(width, name));
        enc.declare(node);
        return node;
    }
    bool_node* control(const std::string& name, int width = -1)
    {
        bool_node* node = NOT_NULL(dag.add_control(width, name));
        enc.declare(node);
        return node;
    }
    bool_node* op(NodeType type, bool_node* mother, bool_node* father = nullptr)
    {
        return NOT_NULL(dag.make_node(mother, father, type));
    }
    // An output, so that an input has a user.
    void use(bool_node* node) { dag.add_output(-1, node, "out" + std::to_string(dag.size())); }

    // The first encoding of a DAG: every node marked changed.
    void encodeFirst()
    {
        markAll(dag, 1);
        encodeAgain();
    }
    void encodeAgain()
    {
        rec.clearLog();
        enc.encode(dag);
    }
    // Encodes, expecting a failure; returns everything written to the error
    // stream.
    std::string encodeFailure()
    {
        markAll(dag, 1);
        CaptureStream err(std::cerr);
        EXPECT_THROW(enc.encode(dag), BasicError);
        return err.text();
    }

    // The calls that define something, without allocation and reuse queries.
    Lines gates() const
    {
        return rec.logExcept({"freshVariable", "excludeFromBranching", "needsReencoding"});
    }

    Tvalue constant(int c) const
    {
        Tvalue v(SPARSE, T, 1, false);
        v.pairs = {{c, T}};
        return v;
    }
    static Tvalue sparse(const std::vector<std::pair<int, int>>& pairs)
    {
        Tvalue v;
        v.pairs = pairs;
        v.finishSparse();
        return v;
    }

    const int T = 1;
    RecordingSolver rec;
    EncoderHarness enc;
};

// The two lines a BasicError of kind "Error" writes, then the two of the
// error that names the node.
inline std::string nodeErrorReport(const std::string& message, const std::string& node)
{
    return dagfix::errorReport(message) + "ERROR WAS IN THE FOLLOWING NODE: " + node + "\n" +
           std::string(26, ' ') + gSourceContext + "\n";
}

#endif
