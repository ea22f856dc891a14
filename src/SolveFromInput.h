#ifndef PARVEL_SOLVEFROMINPUT_H
#define PARVEL_SOLVEFROMINPUT_H

#include <map>
#include <ostream>
#include <vector>

#include "BooleanDAG.h"
#include "FindCheckSolver.h"
#include "Tvalue.h"

// The find/check loop over one problem DAG (a miter): every SRC node is an
// input and every CTRL node a control, declared under its display name in
// the order of the DAG's lists.
//
// Each finder copy encodes the problem with this input's values as
// constants, re-encoding only the nodes that depend on input bits that
// changed since the previous copy; at -olevel 7 and above it encodes a copy
// of the problem simplified for the input instead. Each check encodes the
// problem with the controls as constants and, while it finds no
// counterexample, widens every integer input below maxInputBits by one bit
// and checks again, on a copy simplified for the controls once the inputs
// are wide. Success thus means no counterexample at full width.
//
// The problem is not owned. Its SRC widths follow the solver's input widths.
class SolveFromInput : public FindCheckSolver {
public:
    SolveFromInput(std::ostream& out, BooleanDAG* problem, SATSolver* finder, SATSolver* checker, int randomInputs,
                   int maxInputBits);
    ~SolveFromInput() override {}

    void defineProblem(SATSolver& solver, VarRegistry& registry) override;
    void initChecker() override;
    void setCheckerControls(std::vector<int>& ctrl) override;
    bool check(std::vector<int>& ctrl, std::vector<int>& input) override;
    void addFinderInput(std::vector<int>& input) override;
    void setInputWidth(const std::string& name, int bits) override;
    // Also gives the problem's SRC node of that name the new width.
    void replayResize(const std::string& name, int bits) override;
    // Goes on with the growing pass that made the last of the records, on
    // the problem the check had then: the widths below had no
    // counterexample.
    bool resumeCheck(std::vector<int>& ctrl, std::vector<int>& input, const Resizes& resizes) override;

    // A copy of dag in which the SRC or CTRL nodes (by type) are the
    // constants of values, simplified, owned with its nodes.
    virtual OwnedDag specializeProblem(BooleanDAG& dag, std::vector<int>& values, NodeType type);

    // Encodes the whole problem into the checker with controls and inputs as
    // variables and prints the checker's ranges; for the 2QBF output, before
    // initSolvers.
    void prepareQbfOutput();
    // One "name<TAB>v" line per one-bit control, "name_i<TAB>v" per bit of a
    // wider one (bit 0 first): v is 1 or -1 from the last candidate, 0 when
    // there never was one. Flushed line by line.
    void writeControls(std::ostream& out);
    // The problem as model text.
    void writeEuclid(std::ostream& out);
    // The value of an SRC or CTRL node in a bit vector: the entry itself for
    // one bit, else the unsigned integer of its bits.
    int nodeValue(bool_node* node, std::vector<int>& bits, int& nbits);

private:
    // Where the growing step of one check stands.
    struct Growth {
        int passes = 0;       // passes checked
        int grownBits = -1;   // the widest input grown to
        bool grown = false;   // the next pass's widths are in place
    };

    // While the check finds no counterexample, widens every integer input
    // below maxInputBits by one bit and checks again.
    bool growAndCheck(std::vector<int>& ctrl, std::vector<int>& input, Growth growth);
    // One pass of widening; false when no input is left to widen.
    bool growInputs(BooleanDAG& base, Growth& growth);
    void markAllChanged(BooleanDAG& dag);
    // Replaces the nodes of the type by constants of values and simplifies.
    void specializeCopy(BooleanDAG& copy, std::vector<int>& values, NodeType type);
    void addRecycledFinderCopy(std::vector<int>& input);
    void addSpecializedFinderCopy(std::vector<int>& input);

    BooleanDAG* problem;
    int trueLiteral = 0;
    bool firstCopy = true;
    std::vector<Tvalue> nodeValues;        // by node id, shared by all encodings
    std::vector<Tvalue> savedValues;       // by position: after the last finder copy
    std::vector<bool> savedChanged;        // by position: marks after the last finder copy
    std::map<bool_node*, int> givenValues;  // SRC or CTRL nodes encoded as constants
    std::vector<int> previousInputs;       // the last input added to the finder, 0 after a resize
};

// The sum of 2^i over every i below count whose entry at index + i is 1 or
// more, in 32-bit wrapping arithmetic.
int bitsToInt(const std::vector<int>& bits, int index, int count);

#endif
