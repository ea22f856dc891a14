#ifndef PARVEL_TEST_RECORDINGSOLVER_H
#define PARVEL_TEST_RECORDINGSOLVER_H

#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "SATSolver.h"

// A fake back end for tests: it solves nothing, logs every call as one text
// line and answers solve with scripted results and models.
//
// Log lines (operation name, then its arguments, blank-separated; results
// after " -> "):
//   labelVariables <name> <first> <count>
//   defineMux <x> <s> <a> <b>        defineXor <x> <a> <b>
//   defineOr <x> <a> <b>             defineAnd <x> <a> <b>
//   defineCopy <x> <a>               defineBigOr <lits[0]> <lits[1]> ... <lits[n]>
//   assertEqual <a> <b>              fixLiteral <lit>
//   assertLiteral <lit>              modelValue <var> -> <value>
//   freshVariable -> <var>           freshInputVariable -> <var>
//   excludeFromBranching <var>       needsReencoding -> true|false
//   retractClauseGroup <group>       solve -> SATISFIABLE (the result's name,
//                                    or its number outside the enumeration)
//   reset    compactDatabase    discardProblem    printStats <tag>
//
// Like the clause back ends, defineBigOr negates lits[0] in place, so that
// callers that forget to restore it show up. discardProblem restarts the
// numbering; the log, the script and the model stay.
class RecordingSolver : public SATSolver {
public:
    // Variables are numbered from firstVariable (1 like MiniSat, 2 like ABC).
    explicit RecordingSolver(SolverMode mode = FIND, const std::string& name = "recorder", int firstVariable = 1);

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

    // The log, one line per call, oldest first.
    const std::vector<std::string>& log() const { return lines; }
    // The log without the lines of the named operations, e.g.
    // logExcept({"freshVariable", "excludeFromBranching"}) keeps the gates.
    std::vector<std::string> logExcept(std::initializer_list<std::string> ops) const;
    // The lines of one operation only.
    std::vector<std::string> logOf(const std::string& op) const;
    void clearLog() { lines.clear(); }

    // Scripting solve. Each call of solve takes the oldest queued answer:
    // its result, and its model replaces the current model. With nothing
    // queued, solve calls the handler if one is set (it may call
    // setModelValue and returns the result), else answers defaultResult
    // with the current model.
    void queueSolve(SolverResult result, const std::map<int, int>& model = {});
    void setSolveHandler(std::function<SolverResult(RecordingSolver&)> handler) { solveHandler = std::move(handler); }
    SolverResult defaultResult = SATISFIABLE;

    // Model values read by modelValue; a variable not set reads as -1.
    void setModelValue(int var, int value) { model[var] = value; }
    void clearModel() { model.clear(); }

    // Each fresh variable is the previous one plus step (1: consecutive).
    // A step of 2 shows how callers react to non-consecutive numbers.
    void setVariableStep(int step) { variableStep = step; }
    void setNeedsReencoding(bool value) { reencode = value; }

    // The number the next fresh variable would get.
    int nextVariable() const { return next; }
    int solveCount() const { return solves; }

private:
    struct ScriptedSolve {
        SolverResult result;
        std::map<int, int> model;
    };

    int takeVariable();
    void record(const std::string& line) { lines.push_back(line); }

    std::vector<std::string> lines;
    std::deque<ScriptedSolve> script;
    std::function<SolverResult(RecordingSolver&)> solveHandler;
    std::map<int, int> model;
    int firstVariable;
    int next;
    int variableStep = 1;
    bool reencode = false;
    int solves = 0;
};

#endif
