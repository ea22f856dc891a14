/*
 * Parses a problem again in this process, decodes the control values that a run wrote, and
 * evaluates each Parvel against its spec on all inputs. ParsedProblem fills the parser's global
 * tables, which the other functions read, so it has to stay alive for the whole check.
 * controlsAreCorrect walks the Parvel table with one position in the output lines, and each Parvel
 * takes its lines from where the previous one stopped. checkParvel then works on the parser's own
 * graphs, changing them in place, and calls go through evaluateCall, which can recurse. A mismatch
 * or an evaluation error comes back as a failed assertion result that names the input.
 */
#include "SolutionChecker.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "BooleanDAG.h"
#include "BooleanDAGCreator.h"
#include "CaptureStreams.h"
#include "DagInterpreter.h"
#include "InputParser.h"
#include "../InputParser/InputFixture.h"
#include "NonNull.h"
#include "ProgramOptions.h"

namespace {

using Values = std::map<std::string, int>;

// The parser's tables for one problem text, emptied again on destruction.
class ParsedProblem {
public:
    ParsedProblem(const std::string& text, std::vector<std::string> options)
    {
        options.insert(options.end(), {"-olevel", "0"});
        reset_node_uids();
        // The scanner reads from a FILE, so the text goes through a temporary file, rewound
        // because writing leaves the position at its end.
        input = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), input);
        std::rewind(input);
        CaptureStream out(std::cout);
        CaptureStream err(std::cerr);
        try {
            record = inputfix::optionsFor(options);
            // gOptions only borrows the record, which is a member so that it lives as long as the
            // tables are in use.
            gOptions = record.get();
            restartScanner(input);
            parsed = parseProgram() == 0;
        } catch (...) {
            // Catching here lets the constructor complete, so the destructor still runs and resets
            // the globals after a failed parse.
            parsed = false;
        }
    }

    // Puts the global settings back, so that widths overridden for one problem do not carry over
    // to the next one parsed in this process.
    ~ParsedProblem()
    {
        inputfix::clearParserTables();
        gOptions = nullptr;
        INBITS = 5;
        CBITS = 5;
        gOverrideCtrls = false;
        std::fclose(input);
    }

    std::unique_ptr<ProgramOptions> record;
    FILE* input = nullptr;
    bool parsed = false;
};

// The cast is unchecked: the node must be an INTER_node, as the control nodes passed here are.
int widthOf(const bool_node* node)
{
    return static_cast<const INTER_node*>(NOT_NULL(node))->nbits;
}

bool isInteger(bool_node* node)
{
    return NOT_NULL(node)->value_kind() == KIND_INTEGER;
}

// Declared early because evaluateCall and callsWith use each other: a callee may contain calls of
// its own.
UfunCallback callsWith(const Values& controls);

// The values of one call: the callee evaluated on the arguments, which its
// inputs take by position, and on the problem's controls.
int evaluateCall(const std::string& function, const std::vector<int>& args, const Values& controls)
{
    // A function without a body cannot be evaluated, so the check fails for a problem whose
    // evaluation reaches an uninterpreted call.
    auto found = gFunctionDags.find(function);
    if (found == gFunctionDags.end())
        throw DagInterpreterError("the call of " + function + " has no body to evaluate");
    BooleanDAG& callee = *NOT_NULL(found->second);
    const std::vector<bool_node*>& formals = callee.nodes_of_type(bool_node::SRC);
    if (formals.size() != args.size())
        throw DagInterpreterError("the call of " + function + " has the wrong number of arguments");
    Values inputs;
    // Arguments are bound under the callee's own input names, so equal names in the caller have no
    // influence.
    for (size_t i = 0; i < formals.size(); ++i)
        inputs[NOT_NULL(formals[i])->name] = args[i];
    // The same controls go down to every depth of calls, so a hole has one value wherever it is
    // reached.
    DagEvaluation result = evaluateDag(callee, inputs, controls, callsWith(controls));
    if (!result.assertions_hold())
        throw DagInterpreterError("an assertion of " + function + " fails in a call");
    const std::vector<bool_node*>& outputs = callee.nodes_of_type(bool_node::DST);
    if (outputs.empty())
        throw DagInterpreterError(function + " has no output");
    return result.value_of(outputs.back());
}

UfunCallback callsWith(const Values& controls)
{
    // The lambda holds a reference, so the controls must outlive the callback. They belong to the
    // loop body in controlsAreCorrect, which outlasts each evaluation.
    return [&controls](const std::string& function, const std::vector<int>& args) {
        return evaluateCall(function, args, controls);
    };
}

// The width of every control of a Parvel's problem by name: those of the
// spec, of the Parvel and of every function either reaches through calls.
// Controls of one name are one control, as inlining and the miter join them.
std::map<std::string, int> problemControls(BooleanDAG& spec, BooleanDAG& parvel)
{
    std::map<std::string, int> widths;
    std::vector<BooleanDAG*> pending{&spec, &parvel};
    std::set<BooleanDAG*> seen;
    while (!pending.empty()) {
        BooleanDAG* dag = NOT_NULL(pending.back());
        pending.pop_back();
        // Visiting a graph once avoids repeated work for shared callees and ends the walk when
        // functions call each other in a cycle.
        if (!seen.insert(dag).second)
            continue;
        // emplace keeps the first width seen for a name and ignores later ones.
        for (bool_node* control : dag->nodes_of_type(bool_node::CTRL))
            widths.emplace(NOT_NULL(control)->name, widthOf(control));
        for (bool_node* node : dag->nodes) {
            auto* call = dynamic_cast<UFUN_node*>(node);
            // Other nodes, and calls of functions without a body, both give end() and are passed
            // over.
            auto callee = call == nullptr ? gFunctionDags.end() : gFunctionDags.find(call->function_name);
            if (callee != gFunctionDags.end())
                pending.push_back(callee->second);
        }
    }
    return widths;
}

// "name<TAB>value" lines of the output file, in order.
std::vector<std::pair<std::string, int>> controlLines(const std::string& outputFile)
{
    std::vector<std::pair<std::string, int>> lines;
    std::istringstream in(outputFile);
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        // For example, "limit_0", a tab and "-1" become the pair of limit_0 and -1.
        lines.emplace_back(line.substr(0, tab), std::stoi(line.substr(tab + 1)));
    }
    return lines;
}

// The controls of one Parvel's problem from the next lines of the file.
::testing::AssertionResult readControls(const std::map<std::string, int>& widths,
                                        const std::vector<std::pair<std::string, int>>& lines, size_t& next,
                                        Values& controls)
{
    std::map<std::string, int> bits;
    size_t count = 0;
    // The file has one line per bit, not per control: widths 3 and 1 take four lines.
    for (const auto& control : widths)
        count += size_t(control.second);
    if (next + count > lines.size())
        return ::testing::AssertionFailure() << "the output file holds too few control lines";
    // Moves next past exactly this Parvel's lines, which is where the caller's next Parvel begins.
    for (size_t i = 0; i < count; ++i, ++next) {
        // A bit is written as 1 when set and -1 when clear; 0 means that no value was determined.
        if (lines[next].second == 0)
            return ::testing::AssertionFailure() << "control " << lines[next].first << " was never found";
        // Stored by name, so the order within one Parvel's lines does not matter. A foreign or
        // repeated name uses up a line, and the bit it displaces is reported missing below.
        bits[lines[next].first] = lines[next].second;
    }
    for (const auto& [control, width] : widths) {
        int value = 0;
        for (int i = 0; i < width; ++i) {
            // A control of width 1 has its bare name, wider ones a suffix per bit, lowest first:
            // limit_0 = -1, limit_1 = 1 and limit_2 = 1 give 0 + 2 + 4 = 6.
            const std::string name = width == 1 ? control : control + "_" + std::to_string(i);
            auto bit = bits.find(name);
            if (bit == bits.end())
                return ::testing::AssertionFailure() << "no value for control bit " << name;
            if (bit->second == 1)
                value |= 1 << i;
        }
        controls[control] = value;
    }
    return ::testing::AssertionSuccess();
}

// An output that neither side assigns compares two equal placeholders in
// the miter; it leaves both evaluations, which refuse an unassigned output.
void dropUnassignedPairs(BooleanDAG& spec, BooleanDAG& parvel)
{
    // Copies, because drop shortens the live lists while the loop below still counts by the old
    // positions.
    const std::vector<bool_node*> specOut = spec.nodes_of_type(bool_node::DST);
    const std::vector<bool_node*> parvelOut = parvel.nodes_of_type(bool_node::DST);
    auto drop = [](BooleanDAG& dag, bool_node* output) {
        // The node leaves the node list, the list of outputs and the name index before it is
        // deleted, so none of them keeps a dangling pointer.
        dag.nodes.erase(std::find(dag.nodes.begin(), dag.nodes.end(), output));
        std::vector<bool_node*>& outputs = dag.nodes_of_type(bool_node::DST);
        outputs.erase(std::find(outputs.begin(), outputs.end(), output));
        dag.nodes_by_name.erase(output->name);
        delete output;
    };
    // Both outputs of a pair go together, which keeps the later ones aligned. An output unassigned
    // on one side only stays and makes the evaluation fail.
    for (size_t k = 0; k < specOut.size() && k < parvelOut.size(); ++k)
        if (NOT_NULL(specOut[k])->mother == nullptr && NOT_NULL(parvelOut[k])->mother == nullptr &&
            specOut[k]->child_set.count() == 0 && parvelOut[k]->child_set.count() == 0) {
            drop(spec, specOut[k]);
            drop(parvel, parvelOut[k]);
        }
}

::testing::AssertionResult checkParvel(BooleanDAG& spec, BooleanDAG& parvel, const Values& controls)
{
    dropUnassignedPairs(spec, parvel);
    const std::vector<bool_node*>& specIn = spec.nodes_of_type(bool_node::SRC);
    const std::vector<bool_node*>& parvelIn = parvel.nodes_of_type(bool_node::SRC);
    const std::vector<bool_node*>& specOut = spec.nodes_of_type(bool_node::DST);
    const std::vector<bool_node*>& parvelOut = parvel.nodes_of_type(bool_node::DST);
    // The Parvel may have more inputs than the spec. The surplus ones are varied too, so the
    // outputs must agree whatever their values.
    if (specIn.size() > parvelIn.size() || specOut.size() != parvelOut.size())
        return ::testing::AssertionFailure() << "the Parvel's parameters do not fit its spec";
    std::vector<int> limits;
    long long combinations = 1;
    for (bool_node* input : parvelIn) {
        // With INBITS at 5 an integer has 32 values and a bit has 2, so two integers and a bit
        // make 32 * 32 * 2 = 2048 combinations.
        limits.push_back(isInteger(input) ? 1 << INBITS : 2);
        combinations *= limits.back();
        // Testing after each factor keeps the product small enough not to overflow. Four integers
        // of 5 bits (2^20) pass, five (2^25) do not.
        if (combinations > (1 << 22))
            return ::testing::AssertionFailure() << "too many inputs to try them all";
    }
    // The values tried are in range, and a function's parameters take its
    // arguments whole: the widths given while parsing are only where
    // integer inputs start.
    std::vector<BooleanDAG*> dags{&parvel};
    // The spec is itself in this table, so only the Parvel had to be added by hand.
    for (auto& function : gFunctionDags)
        dags.push_back(function.second);
    for (BooleanDAG* dag : dags)
        for (bool_node* input : NOT_NULL(dag)->nodes_of_type(bool_node::SRC))
            if (isInteger(input))
                static_cast<INTER_node*>(input)->nbits = 32;

    std::vector<int> values(parvelIn.size(), 0);
    // A Parvel without inputs has one combination, so it is still evaluated once.
    for (long long n = 0; n < combinations; ++n) {
        // n is read as a number with one digit per input, the first input lowest. With limits 32
        // and 2, n = 37 gives 37 % 32 = 5 and then 1 % 2 = 1.
        long long rest = n;
        Values specInputs;
        Values parvelInputs;
        std::ostringstream shown;
        for (size_t i = 0; i < parvelIn.size(); ++i) {
            values[i] = int(rest % limits[i]);
            rest /= limits[i];
            parvelInputs[parvelIn[i]->name] = values[i];
            // Spec inputs are matched by position, not by name, since the two sides may name them
            // differently.
            if (i < specIn.size())
                specInputs[NOT_NULL(specIn[i])->name] = values[i];
            shown << " " << parvelIn[i]->name << "=" << values[i];
        }
        try {
            DagEvaluation expected = evaluateDag(spec, specInputs, controls, callsWith(controls));
            DagEvaluation actual = evaluateDag(parvel, parvelInputs, controls, callsWith(controls));
            if (!expected.assertions_hold() || !actual.assertions_hold())
                return ::testing::AssertionFailure() << "an assertion fails on input" << shown.str();
            for (size_t k = 0; k < specOut.size(); ++k)
                if (expected.value_of(specOut[k]) != actual.value_of(parvelOut[k]))
                    return ::testing::AssertionFailure()
                           << "output " << k << " is " << actual.value_of(parvelOut[k]) << " instead of "
                           << expected.value_of(specOut[k]) << " on input" << shown.str();
        } catch (const DagInterpreterError& e) {
            // An input that cannot be evaluated counts as a failed check, not as one to skip.
            return ::testing::AssertionFailure() << e.what() << " on input" << shown.str();
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult controlsAreCorrect(const std::string& problem, const std::string& outputFile,
                                              const std::vector<std::string>& options, int parvels)
{
    // Must stay in scope to the end: its destructor empties the tables that the loop below walks.
    ParsedProblem parsed(problem, options);
    if (!parsed.parsed)
        return ::testing::AssertionFailure() << "the problem does not parse";
    const std::vector<std::pair<std::string, int>> lines = controlLines(outputFile);
    size_t next = 0;
    int checked = 0;
    for (const auto& entry : gParvelToSpec) {
        // A limit serves runs that stopped at a failing Parvel: only the solved ones before it are
        // checked.
        if (parvels >= 0 && checked == parvels)
            break;
        auto spec = gFunctionDags.find(entry.second);
        if (spec == gFunctionDags.end())
            return ::testing::AssertionFailure() << "no spec named " << entry.second;
        Values controls;
        BooleanDAG& specDag = *NOT_NULL(spec->second);
        BooleanDAG& parvelDag = *NOT_NULL(entry.first);
        ::testing::AssertionResult read = readControls(problemControls(specDag, parvelDag), lines, next, controls);
        if (!read)
            return read << " (Parvel of " << entry.second << ")";
        ::testing::AssertionResult correct = checkParvel(specDag, parvelDag, controls);
        if (!correct)
            return correct << " (Parvel of " << entry.second << ")";
        ++checked;
    }
    // Lines left over mean that the run wrote more than the Parvels' controls. With a limit, the
    // lines of the unchecked Parvels are expected to remain.
    if (parvels < 0 && next != lines.size())
        return ::testing::AssertionFailure() << "the output file holds " << lines.size() - next << " further lines";
    return ::testing::AssertionSuccess();
}
