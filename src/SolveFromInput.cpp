/*
 * Encodes a problem DAG for a finder, which gets one copy of the problem per input, and for a
 * checker, which gets the controls as constants. Bits travel in vectors of 1 and -1, located by
 * the offset and width registered for each name. Before an encoding starts, a step prepares
 * givenValues, nodeValues and the node marks, which defineProblem and its encoder work from. The
 * problem pointer may be turned to a specialised copy for a while; CopyInUse turns it back. When a
 * check finds no counterexample, integer inputs are widened bit by bit and checked again.
 */
#include "SolveFromInput.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <utility>

#include "BasicError.h"
#include "DagOptim.h"
#include "IntervalTimer.h"
#include "NodesToEuclid.h"
#include "NodesToSolver.h"
#include "ProgramOptions.h"

namespace {

// The cast is unchecked, so node must be an input or a control; callers select by type first.
int widthOf(const bool_node* node)
{
    return static_cast<const INTER_node*>(node)->nbits;
}

void setWidth(bool_node* node, int bits)
{
    static_cast<INTER_node*>(node)->nbits = bits;
}

// Deletes a specialised copy, with its nodes, and points the problem back
// at the DAG it was made from; also when a step leaves with an exception.
class CopyInUse {
public:
    CopyInUse(BooleanDAG*& problem_) : problem(problem_), base(problem_) {}
    ~CopyInUse() { release(); }

    void use(OwnedDag copy_)
    {
        copy = std::move(copy_);
        problem = copy.get();
    }
    bool inUse() const { return copy != nullptr; }
    // problem is turned back before the copy is deleted, so it is not left pointing at freed
    // nodes. growAndCheck calls this early; the destructor's second call then changes nothing.
    void release()
    {
        problem = base;
        copy.reset();
    }

private:
    BooleanDAG*& problem;
    BooleanDAG* base;
    OwnedDag copy;
};

}  // namespace

// An entry of 1 sets its bit and -1 leaves it clear: {1, -1, 1} gives 5. Entries past the 32nd are
// ignored, and the 32nd is the sign, so 32 ones give -1. The caller must have checked the range.
int bitsToInt(const std::vector<int>& bits, int index, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count && i < 32; ++i)
        if (bits[index + i] >= 1)
            value |= uint32_t(1) << i;
    return int(value);
}

SolveFromInput::SolveFromInput(std::ostream&, BooleanDAG* problem_, SATSolver* finder_, SATSolver* checker_,
                               int randomInputs_, int maxInputBits_)
    : FindCheckSolver(finder_, checker_), problem(problem_)
{
    maxInputBits = maxInputBits_;
    randomInputs = randomInputs_;
    for (bool_node* input : problem->nodes_of_type(bool_node::SRC))
        setInputWidth(input->get_name(), widthOf(input));

    const std::vector<bool_node*>& ctrls = problem->nodes_of_type(bool_node::CTRL);
    gOptions->progress(3) << "  # OF CONTROLS:    " << ctrls.size() << std::endl;
    int bitControls = 0;
    int intControls = 0;
    for (bool_node* control : ctrls) {
        ++(control->value_kind() == KIND_BOOLEAN ? bitControls : intControls);
        addControl(control->get_name(), widthOf(control));
    }
    gOptions->progress(3) << " control_ints = " << intControls << " \t control_bits = " << bitControls << std::endl;

    const size_t n = problem->nodes.size();
    savedValues.assign(n, Tvalue(BITVECTOR, 0, 1, false));
    // There is no earlier encoding to reuse yet, so the first recycled copy must start with its
    // nodes marked as changed.
    savedChanged.assign(n, true);
    std::cout << "Random seeds = " << randomInputs << std::endl;
    markAllChanged(*problem);
    nodeValues.assign(n, Tvalue());
}

void SolveFromInput::markAllChanged(BooleanDAG& dag)
{
    for (bool_node* node : dag.nodes)
        node->mark = 1;
}

void SolveFromInput::defineProblem(SATSolver& solver, VarRegistry& registry)
{
    IntervalTimer timer("defineProblem");
    timer.restart();
    // Each copy gets a TRUE literal of its own.
    trueLiteral = registry.freshVars(1);
    // Gates fold against this literal, so it is registered and fixed before the encoder builds the
    // first one.
    registry.trueLiteral = trueLiteral;
    solver.fixLiteral(trueLiteral);
    NodesToSolver encoder(registry, "PROBLEM", givenValues, nodeValues);
    encoder.process(*problem);
    timer.stop();
    if (gOptions->shows(3))
        timer.print();
}

// A single bit comes back as 1 or -1, not 0, so callers compare it with 1; wider values come from
// bitsToInt. The registered width must equal the node's, because the first lays out the vector and
// the second says how many bits are read.
int SolveFromInput::nodeValue(bool_node* node, std::vector<int>& bits, int& nbits)
{
    const bool control = node->type == bool_node::CTRL;
    const std::string name = node->get_name();
    const int offset = control ? controlOffset(name) : inputOffset(name);
    nbits = widthOf(node);
    const int width = control ? controlWidth(name) : inputWidth(name);
    if (width != nbits)
        fail("Size missmatch for input " + name);
    if (nbits < 1)
        fail("This can not happen rdu;a");
    if (bits.size() < size_t(offset) + size_t(nbits))
        fail("There should be a control entry for each iid b insize=", bits.size(), "  iid+nbits=", offset + nbits);
    if (bits[offset] != 1 && bits[offset] != -1)
        fail("This is bad, really bad");
    const int value = nbits == 1 ? bits[offset] : bitsToInt(bits, offset, nbits);
    if (gOptions->showinputs && node->type == bool_node::SRC) {
        std::cout << " input " << name << " has value ";
        if (nbits == 1)
            std::cout << (value == 1 ? '1' : '0');
        else
            std::cout << value;
        std::cout << std::endl;
    }
    return value;
}

void SolveFromInput::initChecker()
{
    // 0 is neither 1 nor -1, so it differs from every real bit and the next recycled copy sees
    // each input as changed.
    previousInputs.assign(totalInputBits(), 0);
}

void SolveFromInput::setInputWidth(const std::string& name, int bits)
{
    FindCheckSolver::setInputWidth(name, bits);
    // Every input counts as changed at the next finder copy.
    previousInputs.assign(totalInputBits(), 0);
}

// The registered width and the node's own are changed together, since nodeValue fails when they
// differ.
void SolveFromInput::replayResize(const std::string& name, int bits)
{
    setInputWidth(name, bits);
    for (bool_node* input : problem->nodes_of_type(bool_node::SRC))
        if (input->get_name() == name)
            setWidth(input, bits);
}

// Drops what was encoded for earlier controls, marks every node and only then rebuilds the
// checker, with a constant for each control and none for the inputs. A 3-bit control with entries
// {-1, 1, 1} is given as 6.
void SolveFromInput::setCheckerControls(std::vector<int>& ctrl)
{
    givenValues.clear();
    nodeValues.assign(problem->nodes.size(), Tvalue());
    for (bool_node* node : problem->nodes) {
        node->mark = 1;
        if (node->type != bool_node::CTRL)
            continue;
        const int offset = controlOffset(node->get_name());
        const int width = widthOf(node);
        if (width < 1)
            fail("This can not happen rdu;a");
        if (ctrl.size() < size_t(offset) + size_t(width))
            fail("There should be a control entry for each iid a");
        if (ctrl[offset] != 1 && ctrl[offset] != -1)
            fail("This is bad, really bad");
        givenValues[node] = width == 1 ? ctrl[offset] : bitsToInt(ctrl, offset, width);
    }
    rebuildChecker();
}

void SolveFromInput::addFinderInput(std::vector<int>& input)
{
    givenValues.clear();
    if (gOptions->specializesFinderCopies())
        addSpecializedFinderCopy(input);
    else
        addRecycledFinderCopy(input);
}

// The inputs are constants inside the copy, so givenValues stays empty. problem returns to the
// full DAG when the method ends, ready for the next input.
void SolveFromInput::addSpecializedFinderCopy(std::vector<int>& input)
{
    CopyInUse copy(problem);
    copy.use(specializeProblem(*problem, input, bool_node::SRC));
    // The copy's nodes are new: nothing of an earlier encoding applies.
    nodeValues.assign(problem->nodes.size(), Tvalue());
    markAllChanged(*problem);
    addFinderCopy();
}

// Starts from the values and marks saved after the previous copy, then sets the marks of inputs by
// comparing their bits with the previous input. The results are saved again once the copy is
// encoded.
void SolveFromInput::addRecycledFinderCopy(std::vector<int>& input)
{
    const int total = totalInputBits();
    nodeValues.resize(problem->nodes.size());
    int recycled = 0;
    int inputBits = 0;
    int controlBits = 0;
    for (size_t k = 0; k < problem->nodes.size(); ++k) {
        bool_node* node = problem->nodes[k];
        nodeValues[node->id] = savedValues[k];
        node->mark = savedChanged[k];
        if (node->type == bool_node::SRC) {
            int nbits = 0;
            givenValues[node] = nodeValue(node, input, nbits);
            const int offset = inputOffset(node->get_name());
            bool changed = false;
            // The loop does not stop at the first difference, because previousInputs must hold the
            // whole new input afterwards. Going from {1, -1} to {1, 1}, the second bit sets
            // changed.
            for (int j = offset; j < offset + nbits; ++j) {
                changed = changed || input[j] != previousInputs[j];
                previousInputs[j] = input[j];
            }
            node->mark = changed;
            if (!changed)
                ++recycled;
            inputBits += nbits;
        } else if (node->type == bool_node::CTRL) {
            // Controls are marked in the first copy only; later copies keep their saved values, so
            // that all copies constrain the same control variables.
            node->mark = firstCopy;
            controlBits += widthOf(node);
        }
    }
    firstCopy = false;
    gOptions->progress(3) << "* RECYCLED " << recycled << " values out of " << total << std::endl;
    // Both sums compare the widths in the DAG with the registered layout, which would differ if a
    // width were changed in one place only.
    if (inputBits != total)
        fail("THIS SHOULDN'T HAPPEN!!! PROCESSED ONLY ", inputBits, " INPUTS\n");
    if (controlBits != totalControlBits())
        fail("THIS SHOULDN'T HAPPEN!!! PROCESSED ONLY ", controlBits, " CONTROLS\n");

    addFinderCopy();

    for (size_t k = 0; k < problem->nodes.size(); ++k) {
        bool_node* node = problem->nodes[k];
        // Read after encoding, so the next copy starts where this one ended. The saved lists go by
        // position in nodes, nodeValues by node id.
        savedValues[k] = nodeValues[node->id];
        savedChanged[k] = node->mark == 1;
    }
}

// True means a counterexample was found. The inputs grow only after the check at the present
// widths has found none.
bool SolveFromInput::check(std::vector<int>& ctrl, std::vector<int>& input)
{
    return FindCheckSolver::check(ctrl, input) || growAndCheck(ctrl, input, Growth());
}

bool SolveFromInput::resumeCheck(std::vector<int>& ctrl, std::vector<int>& input, const Resizes& resizes)
{
    if (resizes.empty())
        return check(ctrl, input);
    // Each pass widens every input it grows once, so the passes made are
    // the most records of one input.
    std::map<std::string, int> records;
    Growth growth;
    for (const auto& resize : resizes) {
        replayResize(resize.first, resize.second);
        // Gives the pass number at which the loop was left, counted from 0: an input recorded
        // three times yields 2, as in the third round of growAndCheck.
        growth.passes = std::max(growth.passes, ++records[resize.first] - 1);
        growth.grownBits = std::max(growth.grownBits, resize.second);
    }
    // The recorded widths are already in place, so the first round checks them before growing any
    // further.
    growth.grown = true;
    return growAndCheck(ctrl, input, growth);
}

bool SolveFromInput::growInputs(BooleanDAG& base, Growth& growth)
{
    gOptions->progress(3) << "* growing the inputs" << std::endl;
    bool grew = false;
    for (bool_node* node : problem->nodes_of_type(bool_node::SRC)) {
        const int width = widthOf(node);
        // One-bit inputs are skipped because they stay boolean; the others stop at maxInputBits.
        if (width >= maxInputBits || width < 2)
            continue;
        growth.grownBits = std::max(growth.grownBits, width + 1);
        setInputWidth(node->get_name(), width + 1);
        setWidth(node, width + 1);
        // While a copy is in use the new width is also written to the DAG behind it, by name,
        // since that DAG is used again once the copy is gone.
        if (problem != &base) {
            bool_node* original = base.find_named_node(node->name);
            if (original != nullptr && original->type == bool_node::SRC)
                setWidth(original, width + 1);
        }
        grew = true;
    }
    if (!grew)
        gOptions->progress(3) << "* Done growing inputs. All integer inputs have reached size " << maxInputBits
                              << std::endl;
    return grew;
}

// Alternates growth and check until a counterexample appears or no input can grow. If the widest
// growing input starts at 2 bits, round 0 checks 3 bits on the DAG itself and round 1, at 4 bits,
// switches to the copy. The copy is made once and then grows along with base.
bool SolveFromInput::growAndCheck(std::vector<int>& ctrl, std::vector<int>& input, Growth growth)
{
    BooleanDAG* base = problem;
    CopyInUse copy(problem);
    bool cex = false;
    while (!cex && (growth.grown || growInputs(*base, growth))) {
        growth.grown = false;
        gOptions->progress(3) << " * iter = " << growth.passes << "  gnbits = " << growth.grownBits << std::endl;
        // Wide inputs make big checks: from here on check a copy in which
        // the controls are constants.
        if ((growth.passes > 2 || growth.grownBits > 3) && !copy.inUse())
            copy.use(specializeProblem(*base, ctrl, bool_node::CTRL));
        cex = FindCheckSolver::check(ctrl, input);
        ++growth.passes;
    }
    if (copy.inUse())
        gOptions->progress(3) << " * Cleaning up alternative problem" << std::endl;
    copy.release();
    return cex;
}

OwnedDag SolveFromInput::specializeProblem(BooleanDAG& dag, std::vector<int>& values, NodeType type)
{
    // Owned from the start, so the copy is deleted if specialising it throws; dag itself is not
    // altered.
    OwnedDag copy(dag.deep_copy());
    specializeCopy(*copy, values, type);
    return copy;
}

void SolveFromInput::specializeCopy(BooleanDAG& copy, std::vector<int>& values, NodeType type)
{
    // Held by value, so the loop does not walk a list of the DAG's own while nodes are being
    // replaced.
    const std::vector<bool_node*> list = copy.nodes_of_type(type);
    gOptions->progress(3) << " * Specializing problem for " << (type == bool_node::CTRL ? "controls" : "inputs")
                          << std::endl;
    gOptions->progress(3) << " * Before specialization: nodes = " << copy.size() << " Ctrls = " << list.size()
                          << std::endl;
    DagOptim optim(copy, maxInputBits);
    for (bool_node* node : list) {
        int nbits = 0;
        const int value = nodeValue(node, values, nbits);
        // The comparison picks a boolean constant for a one-bit node, with -1 becoming false;
        // wider nodes get an integer constant.
        CONST_node* constant = nbits == 1 ? optim.cachedConst(value == 1) : optim.cachedConst(value);
        // replace finds its target by id, so a stale id would put the constant in the place of
        // another node.
        if (!copy.holds_at_id(node))
            fail("The numbering is wrong!!");
        copy.replace(node->id, constant);
    }
    copy.compact_nodes();
    optim.process(copy);
    gOptions->progress(3) << " * After replacing nodes size = " << copy.size() << " Ctrls = " << list.size()
                          << std::endl;
}

void SolveFromInput::prepareQbfOutput()
{
    markAllChanged(*problem);
    rebuildChecker();
    // Printed after the rebuild, so that the map shows the ranges of the checker just built.
    checkerVars.printMap(std::cout);
}

// Writes raw entries, one line per bit with bit 0 first: a 3-bit control c gives c_0, c_1 and c_2,
// a one-bit control just its name.
void SolveFromInput::writeControls(std::ostream& out)
{
    for (bool_node* control : problem->nodes_of_type(bool_node::CTRL)) {
        const int offset = controlOffset(control->get_name());
        const int width = widthOf(control);
        if (width == 1) {
            out << control->name << "\t" << controls[offset] << std::endl;
            continue;
        }
        for (int i = 0; i < width; ++i)
            out << control->name << "_" << i << "\t" << controls[offset + i] << std::endl;
    }
}

void SolveFromInput::writeEuclid(std::ostream& out)
{
    std::cout << "BEFORE OUTPUTING STATE" << std::endl;
    NodesToEuclid writer(out, "PROBLEM_");
    writer.process(*problem);
}
