#ifndef PARVEL_ABCSATSOLVER_H
#define PARVEL_ABCSATSOLVER_H

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SATSolver.h"

// ABC's own types, declared here so that ABC's headers and macros stay out
// of every translation unit that includes this one.
typedef struct Abc_Ntk_t_ Abc_Ntk_t;
typedef struct Abc_Obj_t_ Abc_Obj_t;

// Owns an ABC network: deletes it when replaced or destroyed.
struct AbcNetworkDeleter {
    void operator()(Abc_Ntk_t* ntk) const;
};
using AbcNetwork = std::unique_ptr<Abc_Ntk_t, AbcNetworkDeleter>;

// A back end that builds a logic network in ABC instead of clauses: every
// variable is a network object, every gate a node with a sum-of-products
// cover, every assertion a fanin of one output gate. Solving hashes the
// network into an and-inverter graph, substitutes the fixed inputs,
// conjoins it with the previous steps' graph and runs ABC's iterative miter
// prover (proverMode 1) or its SAT check under a conflict limit (0).
// The first one made starts ABC's global state.
class ABCSATSolver : public SATSolver {
public:
    ABCSATSolver(const std::string& name, int proverMode, SolverMode mode);
    ABCSATSolver(const ABCSATSolver&) = delete;
    ABCSATSolver& operator=(const ABCSATSolver&) = delete;

    void labelVariables(const std::string& name, int first, int count) override;
    void defineMux(int x, int s, int a, int b) override;
    void defineXor(int x, int a, int b) override;
    void defineOr(int x, int a, int b) override;
    void defineBigOr(int* lits, int n) override;
    void defineAnd(int x, int a, int b) override;
    void defineCopy(int x, int a) override;
    void assertEqual(int a, int b) override;
    void fixLiteral(int lit) override;
    void assertLiteral(int lit) override;
    int modelValue(int var) override;
    int freshVariable() override;
    int freshInputVariable() override;
    void excludeFromBranching(int var) override;
    bool needsReencoding() override;
    void retractClauseGroup(int group) override;
    SolverResult solve() override;
    void reset() override;
    void compactDatabase() override;
    void discardProblem() override;
    void printStats(char tag) override;
    // lit holds in every model: in CHECK mode it is conjoined with the
    // output, in FIND mode it is one more assertion.
    void assumeLiteral(int lit);

    // The conflict limit of the SAT check; prints " set timeout to ".
    void setTimeout(int limit);
    // Write the network to name_<count>.blif before every solve.
    void enableAigOutput();
    // Write the current network as a BLIF netlist. A network that was not
    // solved yet must be completed with finalize first.
    void writeBlif(const std::string& fileName);
    // Complete the network (output gate and primary output) without solving.
    void finalize();

    int getProverMode() const { return proverMode; }
    int getConflictLimit() const { return conflictLimit; }

private:
    Abc_Ntk_t* openNetwork();
    Abc_Obj_t* object(int var);
    Abc_Obj_t* gateOutput(int x, const char* message);
    Abc_Obj_t* literalNode(int lit);
    void addFanins(Abc_Obj_t* node, std::initializer_list<int> lits);
    void startNetwork();
    void finishNetwork();
    void hashNetwork();
    void cofactorFixedInputs(const std::vector<int>& inputs);
    void conjoinPreviousNetwork();
    SolverResult runSolver();
    void readModel(const std::vector<int>& inputs);

    int conflictLimit;
    AbcNetwork network;
    AbcNetwork previousNetwork;
    Abc_Obj_t* outputGate;
    Abc_Obj_t* assumptionGate;
    int assertedCount;
    std::map<int, int> values;
    int proverMode;
    bool dumpBlif;
    int blifCounter;
};

#endif
