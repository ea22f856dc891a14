/*
 * Implements the SATSolver interface by appending a text line per call to a shared log, which
 * tests then filter by operation name. Variable numbers come from one counter, and answers come
 * from a queue, a handler or a default result. Model values live in a map that a queued answer
 * replaces and that modelValue reads.
 */
#include "RecordingSolver.h"

#include <algorithm>
#include <sstream>

namespace {

// The result's enumerator name; a value outside the enumeration as a number.
std::string resultName(SolverResult result)
{
    switch (result) {
    case UNDETERMINED: return "UNDETERMINED";
    case UNSATISFIABLE: return "UNSATISFIABLE";
    case SATISFIABLE: return "SATISFIABLE";
    case TIME_LIMIT: return "TIME_LIMIT";
    case MEM_OUT: return "MEM_OUT";
    case ABORTED: return "ABORTED";
    }
    return std::to_string(int(result));
}

// "op a b c" from an operation name and its integer arguments.
std::string line(const char* op, std::initializer_list<int> args)
{
    std::ostringstream out;
    out << op;
    for (int a : args)
        out << ' ' << a;
    return out.str();
}

// A line without a blank, such as "reset", is returned whole, since find then gives npos.
std::string opOf(const std::string& line)
{
    return line.substr(0, line.find(' '));
}

}  // namespace

RecordingSolver::RecordingSolver(SolverMode mode, const std::string& name, int firstVariable_)
    : SATSolver(name, mode), firstVariable(firstVariable_), next(firstVariable_)
{
}

// Both kinds of fresh variable draw from this one sequence. Starting at 1 with step 2 it yields 1,
// 3, 5. Logging is left to the callers.
int RecordingSolver::takeVariable()
{
    const int v = next;
    next += variableStep;
    return v;
}

void RecordingSolver::labelVariables(const std::string& name_, int first, int count)
{
    record("labelVariables " + name_ + " " + std::to_string(first) + " " + std::to_string(count));
}

void RecordingSolver::defineMux(int x, int s, int a, int b) { record(line("defineMux", {x, s, a, b})); }
void RecordingSolver::defineXor(int x, int a, int b) { record(line("defineXor", {x, a, b})); }
void RecordingSolver::defineOr(int x, int a, int b) { record(line("defineOr", {x, a, b})); }
void RecordingSolver::defineAnd(int x, int a, int b) { record(line("defineAnd", {x, a, b})); }
void RecordingSolver::defineCopy(int x, int a) { record(line("defineCopy", {x, a})); }

// The array holds n + 1 literals, hence the inclusive loop bound. The line is built before the
// negation: {5, 1, 2} with n = 2 logs "defineBigOr 5 1 2" and leaves -5 in lits[0].
void RecordingSolver::defineBigOr(int* lits, int n)
{
    std::ostringstream out;
    out << "defineBigOr";
    for (int i = 0; i <= n; ++i)
        out << ' ' << lits[i];
    record(out.str());
    lits[0] = -lits[0];
}

void RecordingSolver::assertEqual(int a, int b) { record(line("assertEqual", {a, b})); }
void RecordingSolver::fixLiteral(int lit) { record(line("fixLiteral", {lit})); }
void RecordingSolver::assertLiteral(int lit) { record(line("assertLiteral", {lit})); }

int RecordingSolver::modelValue(int var)
{
    // Looked up with find, because operator[] would add a 0 entry for an unset variable.
    auto it = model.find(var);
    const int value = it == model.end() ? -1 : it->second;
    record(line("modelValue", {var}) + " -> " + std::to_string(value));
    return value;
}

int RecordingSolver::freshVariable()
{
    const int v = takeVariable();
    record("freshVariable -> " + std::to_string(v));
    return v;
}

int RecordingSolver::freshInputVariable()
{
    const int v = takeVariable();
    record("freshInputVariable -> " + std::to_string(v));
    return v;
}

void RecordingSolver::excludeFromBranching(int var) { record(line("excludeFromBranching", {var})); }

// Reading the flag does not clear it; it holds until setNeedsReencoding changes it.
bool RecordingSolver::needsReencoding()
{
    record(std::string("needsReencoding -> ") + (reencode ? "true" : "false"));
    return reencode;
}

void RecordingSolver::retractClauseGroup(int group) { record(line("retractClauseGroup", {group})); }

// Answers are used first in, first out. Leaving out the model queues an empty one, after which
// every variable reads as -1.
void RecordingSolver::queueSolve(SolverResult result, const std::map<int, int>& model_)
{
    script.push_back({result, model_});
}

SolverResult RecordingSolver::solve()
{
    // Counted first, so a handler calling solveCount sees the current call included.
    ++solves;
    SolverResult result = defaultResult;
    if (!script.empty()) {
        result = script.front().result;
        // Both parts are copied out before pop_front destroys the entry.
        model = script.front().model;
        script.pop_front();
    } else if (solveHandler) {
        // Reached only when the queue is empty. Calls the handler makes on this solver are logged
        // before the solve line, which needs the result.
        result = solveHandler(*this);
    }
    record("solve -> " + resultName(result));
    return result;
}

void RecordingSolver::reset() { record("reset"); }
void RecordingSolver::compactDatabase() { record("compactDatabase"); }

void RecordingSolver::discardProblem()
{
    record("discardProblem");
    // Numbers are handed out again from the start, with the step unchanged, so model entries that
    // remain apply to the reused numbers.
    next = firstVariable;
}

void RecordingSolver::printStats(char tag) { record(std::string("printStats ") + tag); }

std::vector<std::string> RecordingSolver::logExcept(std::initializer_list<std::string> ops) const
{
    std::vector<std::string> kept;
    // Names must match in full: excluding "freshVariable" keeps the "freshInputVariable" lines.
    for (const std::string& l : lines)
        if (std::find(ops.begin(), ops.end(), opOf(l)) == ops.end())
            kept.push_back(l);
    return kept;
}

std::vector<std::string> RecordingSolver::logOf(const std::string& op) const
{
    // Copies of the lines, so the returned vector survives clearLog.
    std::vector<std::string> kept;
    for (const std::string& l : lines)
        if (opOf(l) == op)
            kept.push_back(l);
    return kept;
}
