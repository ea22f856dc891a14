/*
 * Runs the find/check loop and moves bit vectors between the two back ends. The width and offset
 * maps place each declared name in the inputs and controls vectors; addFinderInput and
 * setCheckerControls turn entries into fixed literals, and readModel turns a model back into
 * entries. Names must be declared first, then initSolvers prepares both back ends, then solve or
 * restoreAndSolve runs. In findCheckLoop, find hands the current input to the finder, and check
 * overwrites it with a counterexample for the next round. The checkpointer records the vectors on
 * the way, so restoreAndSolve can rebuild the finder's copies and resume at the interrupted step.
 */
#include "FindCheckSolver.h"

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "BasicError.h"
#include "IntervalTimer.h"
#include "ProgramOptions.h"
#include "SolverException.h"

namespace {

// The entry of name; an unknown name fails with the message and the name.
int lookup(const std::map<std::string, int>& table, const std::string& name, const char* message)
{
    auto it = table.find(name);
    if (it == table.end())
        fail(message + name);
    return it->second;
}

// Every width is checked before anything is sized for it: a hole of two
// billion bits would otherwise take all memory before the encoder refuses it.
void requireIntegerWidth(int bits)
{
    if (bits > kMaxIntegerBits)
        fail("This is out of range");
}

double millis(uint64_t micros)
{
    return double(micros) / 1000.0;
}

// Throws the exception for a result that decides nothing; SATISFIABLE,
// UNSATISFIABLE and results above ABORTED return.
void throwIfUndecided(SolverResult result)
{
    // Callers deal with SATISFIABLE before they call this, so a normal return tells them that no
    // model exists.
    switch (result) {
    case SATISFIABLE:
    case UNSATISFIABLE:
        return;
    case MEM_OUT:
        throw new SolverException(MEM_OUT, "MEM_OUT");
    case ABORTED:
        throw new SolverException(ABORTED, "ABORTED");
    case TIME_LIMIT:
        throw new SolverException(TIME_LIMIT, "UNDETERMINED");
    default:
        if (result > ABORTED)
            return;
        throw new SolverException(UNDETERMINED, "UNDETERMINED");
    }
}

// A bit line of the progress output: prefix, then separator and 1 or 0 per
// entry.
void printBits(const char* prefix, const char* separator, const std::vector<int>& values, size_t count)
{
    std::cout << prefix;
    for (size_t i = 0; i < count; ++i)
        std::cout << separator << (values[i] == 1 ? 1 : 0);
    std::cout << std::endl;
}

}  // namespace

// The back ends are borrowed, and each registry is bound to its own one. The default seed follows
// the clock; a repeatable run needs seed to be set before solve or restoreAndSolve, which pass it
// to srand.
FindCheckSolver::FindCheckSolver(SATSolver* finder_, SATSolver* checker_)
    : seed(int(std::time(nullptr))),
      finder(finder_),
      finderVars(*finder_),
      checker(checker_),
      checkerVars(*checker_),
      maxInputBits(kMaxIntegerBits)
{
}

std::vector<int>::iterator FindCheckSolver::controlsBegin()
{
    return controls.begin();
}

std::vector<int>::iterator FindCheckSolver::controlsEnd()
{
    return controls.end();
}

void FindCheckSolver::terminateAfter(int n)
{
    maxIterations = n;
    std::cout << " terminate after " << n << " iterations no matter what. This option is mainly for debugging"
              << std::endl;
}

void FindCheckSolver::startCheckpointing(const std::string& fileName)
{
    checkpointer.startCheckpointing(fileName);
}

void FindCheckSolver::addControl(const std::string& name, int bits)
{
    if (controlWidths.count(name))
        fail("This control had already been declared!!");
    // Both checks come before the tables change, so a refused control leaves no partial entry.
    // Offsets follow declaration order: after a control of 3 bits, one of 2 bits gets offset 3 and
    // controls grows to 5 entries.
    requireIntegerWidth(bits);
    controlWidths[name] = bits;
    controlOffsets[name] = int(controls.size());
    controls.resize(controls.size() + bits, 0);
}

void FindCheckSolver::setInputWidth(const std::string& name, int bits)
{
    requireIntegerWidth(bits);
    checkpointer.saveResize(name, bits);
    auto width = inputWidths.find(name);
    if (width == inputWidths.end()) {
        inputOffsets[name] = int(inputs.size());
        inputWidths[name] = bits;
        inputs.resize(inputs.size() + bits, 0);
        return;
    }
    // With a of 2 bits at offset 0 and b at offset 2, widening a to 4 inserts two -1 entries at
    // index 2, while narrowing it to 1 erases index 1. An equal width erases an empty range and
    // changes nothing.
    const int oldBits = width->second;
    const int offset = inputOffsets[name];
    width->second = bits;
    // Keep the low bits; new high bits are false, so the unsigned value stays.
    if (bits > oldBits)
        inputs.insert(inputs.begin() + offset + oldBits, bits - oldBits, -1);
    else
        inputs.erase(inputs.begin() + offset + bits, inputs.begin() + offset + oldBits);
    // Inputs stored behind the resized one move with it: in that example b goes from offset 2 to
    // 4. The shift goes by offset because the map's name order says nothing about the order in the
    // vector. Without it, later transfers would use a neighbour's bits.
    for (auto& entry : inputOffsets)
        if (entry.second > offset)
            entry.second += bits - oldBits;
}

int FindCheckSolver::totalInputBits()
{
    return int(inputs.size());
}

int FindCheckSolver::totalControlBits()
{
    return int(controls.size());
}

int FindCheckSolver::inputWidth(const std::string& name)
{
    return lookup(inputWidths, name, "This input has not been declared!!");
}

int FindCheckSolver::inputOffset(const std::string& name)
{
    return lookup(inputOffsets, name, "This input has not been declared!!");
}

int FindCheckSolver::controlWidth(const std::string& name)
{
    return lookup(controlWidths, name, "This control has not been declared!!");
}

int FindCheckSolver::controlOffset(const std::string& name)
{
    return lookup(controlOffsets, name, "This control has not been declared!!");
}

void FindCheckSolver::allocateInputs(VarRegistry& registry)
{
    for (const auto& input : inputWidths)
        registry.declareRange(input.first, input.second);
}

void FindCheckSolver::allocateControlsAndInputs(VarRegistry& registry)
{
    for (const auto& control : controlWidths)
        registry.declareRange(control.first, control.second);
    allocateInputs(registry);
}

void FindCheckSolver::initFinder()
{
    // The controls are declared in the finder here and not in addFinderCopy, which declares the
    // inputs alone. That ties all copies to one set of control variables, and so to one candidate.
    for (const auto& control : controlWidths)
        finderVars.declareRange(control.first, control.second);
}

void FindCheckSolver::initSolvers()
{
    initFinder();
    initChecker();
}

void FindCheckSolver::rebuildChecker()
{
    // The registry is cleared along with the back end, since its ranges name variables of the
    // discarded problem. The new ranges must exist before defineProblem, which takes its bits from
    // them.
    checker->discardProblem();
    checkerVars.clear();
    allocateControlsAndInputs(checkerVars);
    defineProblem(*checker, checkerVars);
}

void FindCheckSolver::addFinderCopy()
{
    // The inputs are declared anew before the encoding, so that defineProblem finds fresh
    // variables for this copy under the usual names.
    allocateInputs(finderVars);
    defineProblem(*finder, finderVars);
}

void FindCheckSolver::initChecker()
{
    rebuildChecker();
    // Until a candidate arrives, each control bit is fixed to false; setCheckerControls puts the
    // candidate's values in place later.
    for (const auto& control : controlWidths) {
        const int size = checkerVars.getArrSize(control.first);
        for (int i = 0; i < size; ++i)
            checker->fixLiteral(-checkerVars.varId(control.first, i));
    }
}

void FindCheckSolver::setCheckerControls(std::vector<int>& ctrl)
{
    // The old values have to go before new ones are fixed. If they stayed in force, a bit that
    // changed between two candidates would be fixed both ways, and the check would come out
    // unsatisfiable, which the loop takes for success.
    if (!ctrl.empty())
        checker->retractClauseGroup(2);
    for (const auto& control : controlWidths) {
        const int offset = controlOffsets[control.first];
        const int size = checkerVars.getArrSize(control.first);
        for (int j = 0; j < size; ++j) {
            if (size_t(offset + j) >= ctrl.size())
                fail("BAD stuff");
            // The entry's sign selects the literal: for variable 12, +1 fixes 12 and -1 fixes -12.
            checker->fixLiteral(checkerVars.varId(control.first, j) * ctrl[offset + j]);
        }
    }
}

void FindCheckSolver::addFinderInput(std::vector<int>& input)
{
    // The copy comes first because the varId calls below must answer with the variables of this
    // copy, not those of the previous input.
    addFinderCopy();
    for (const auto& in : inputWidths) {
        const std::string& name = in.first;
        const int n = finderVars.getArrSize(name);
        for (int j = 0; j < n; ++j)
            finder->excludeFromBranching(finderVars.varId(name, j));
        // The ranges were declared from inputWidths, so a difference means that the registry and
        // the width table no longer agree, and offsets computed from the table would not fit the
        // range.
        if (n != in.second)
            fail("Size missmatch: " + name);
        const int offset = inputOffsets[name];
        for (int j = 0; j < n; ++j) {
            if (size_t(offset + j) >= input.size())
                fail("OUT OF BOUNDS");
            finder->fixLiteral(finderVars.varId(name, j) * input[offset + j]);
        }
    }
}

void FindCheckSolver::readModel(SATSolver& solver, const VarRegistry& registry,
                                const std::map<std::string, int>& widths,
                                const std::map<std::string, int>& offsets, std::vector<int>& values)
{
    // The names come in map order, but each value is written through its offset, so the vector
    // keeps its declaration order. Both directions use this: controls from the finder, inputs from
    // the checker.
    for (const auto& entry : widths) {
        const std::string& name = entry.first;
        const int width = entry.second;
        const int size = registry.getArrSize(name);
        if (size != width)
            fail("SIZE MISMATCH: ", size, " != ", width, "\n");
        const int offset = offsets.at(name);
        for (int j = 0; j < width; ++j) {
            if (size_t(offset + j) >= values.size())
                fail("Out of bounds, BAD!!!");
            // Any answer other than 1 is stored as false. No entry read here is 0, which matters
            // because the fixing steps multiply a variable by the entry.
            values[offset + j] = solver.modelValue(registry.varId(name, j)) == 1 ? 1 : -1;
        }
    }
}

bool FindCheckSolver::find(std::vector<int>& input, std::vector<int>& ctrl)
{
    IntervalTimer addTimer("* TIME TO ADD INPUT ");
    addTimer.restart();
    // Each call adds input to the finder for good, and the copy stays for the later rounds.
    // Callers must therefore not add the same input themselves beforehand.
    addFinderInput(input);
    addTimer.stop();
    if (gOptions->shows(3))
        addTimer.print();

    const SolverResult result = finder->solve();
    if (diagnostics) {
        std::cout << "# FIND DIAGNOSTICS" << std::endl;
        printSolverStats(*finder, 'f');
    }
    if (result == SATISFIABLE) {
        // The model is read before the reset, while the finder still holds its answer. When there
        // is no model, ctrl keeps the previous candidate.
        readModel(*finder, finderVars, controlWidths, controlOffsets, ctrl);
        finder->reset();
        return true;
    }
    throwIfUndecided(result);
    return false;
}

bool FindCheckSolver::check(std::vector<int>& ctrl, std::vector<int>& input)
{
    IntervalTimer addTimer("* TIME TO ADD CONTROLS ");
    addTimer.restart();
    setCheckerControls(ctrl);
    if (gOptions->shows(3))
        addTimer.stop().print();

    const SolverResult result = checker->solve();
    if (diagnostics) {
        std::cout << "# CHECK DIAGNOSTICS" << std::endl;
        printSolverStats(*checker, 'c');
    }
    // True means that the candidate failed and input now holds the input that breaks it. False
    // means that it holds, and input stays as it was.
    if (result == SATISFIABLE) {
        readModel(*checker, checkerVars, inputWidths, inputOffsets, input);
        checker->reset();
        return true;
    }
    // The reset precedes the possible throw, so the checker is reset even when the result decides
    // nothing.
    checker->reset();
    throwIfUndecided(result);
    return false;
}

void FindCheckSolver::printSolverStats(SATSolver& solver, char tag)
{
    if (diagnostics)
        solver.printStats(tag);
}

void FindCheckSolver::printFinderCheckerStats()
{
    if (!diagnostics)
        return;
    std::cout << "# STATS FOR FINDER" << std::endl;
    printSolverStats(*finder, 'f');
    std::cout << "# STATS FOR CHECKER" << std::endl;
    printSolverStats(*checker, 'c');
}

void FindCheckSolver::drawRandomInput()
{
    for (int& bit : inputs)
        bit = std::rand() % 2 == 0 ? 1 : -1;
}

bool FindCheckSolver::solve()
{
    const int n = totalInputBits();
    const int m = totalControlBits();
    gOptions->progress(2) << "inputSize = " << n << "\tctrlSize = " << m << std::endl;
    controls.resize(m, 0);
    inputs.resize(n, 0);
    std::srand(unsigned(seed));
    drawRandomInput();
    // One drawn input is left over for the loop, which adds it itself. With randomInputs at 3, two
    // inputs go to the finder here and the third is the loop's first; with the default of 1 this
    // body does not run.
    for (int i = 1; i < randomInputs; ++i) {
        printBits("!%", "\t", inputs, inputs.size());
        checkpointer.saveVector('f', inputs);
        addFinderInput(inputs);
        drawRandomInput();
    }
    return findCheckLoop();
}

bool FindCheckSolver::findCheckLoop()
{
    const size_t count = controls.size();
    int iteration = 0;
    bool failed = false;
    IntervalTimer findTimer("* FIND TIME");
    IntervalTimer checkTimer("* CHECK TIME");
    IntervalTimer totalTimer("* TOTAL TIME");
    totalTimer.restart();
    const bool showFind = gOptions->shows(2) || gOptions->showinputs;

    for (;;) {
        // At the top of a round, inputs holds an input that the finder has not been given yet. It
        // is recorded before find, and the candidate before check, so the last vector record of an
        // interrupted run tells which step to resume.
        checkpointer.saveVector('f', inputs);
        if (showFind)
            std::cout << "BEG FIND" << std::endl;
        findTimer.start();
        const bool found = find(inputs, controls);
        findTimer.stop();
        if (showFind)
            std::cout << "END FIND" << std::endl;
        // No controls work on all the inputs tried so far. More inputs would only add constraints,
        // so the loop can end here.
        if (!found) {
            std::cout << "******** FAILED ********" << std::endl;
            findTimer.print();
            checkTimer.print();
            failed = true;
            break;
        }
        if (gOptions->shows(5))
            printBits("!+", " ", controls, count);
        checkpointer.saveVector('c', controls);

        gOptions->progress(2) << "BEG CHECK" << std::endl;
        checkTimer.start();
        const bool cex = check(controls, inputs);
        checkTimer.stop();
        gOptions->progress(2) << "END CHECK" << std::endl;
        gOptions->progress(1) << "********  " << iteration << "\tftime= " << millis(findTimer.lastMicros)
                              << "\tctime= " << millis(checkTimer.lastMicros) << std::endl;

        // This counts finished checks: the progress line above shows 0 for the first round, while
        // the closing line then says 1. A round whose find fails is not counted.
        ++iteration;
        // The limit wins over the check's result: the iteration that reaches
        // it fails even when its check found no counterexample.
        if (maxIterations > 0 && iteration >= maxIterations) {
            std::cout << " * bailing out due to iter limit" << std::endl;
            failed = true;
            break;
        }
        // If there was a counterexample, check has already stored it in inputs, which is what the
        // next round starts from.
        if (!cex)
            break;
    }

    totalTimer.stop();
    std::cout << (failed ? " *FAILED IN " : " *GOT THE CORRECT ANSWER IN ") << iteration << " iterations."
              << std::endl;
    std::cout << " *FIND TIME " << millis(findTimer.totalMicros) << " CHECK TIME " << millis(checkTimer.totalMicros)
              << " TOTAL TIME " << millis(totalTimer.totalMicros) << std::endl;
    return !failed;
}

void FindCheckSolver::replayResize(const std::string& name, int bits)
{
    setInputWidth(name, bits);
}

bool FindCheckSolver::readResize(const std::string& word, std::string& name, int& width) const
{
    // Only integer inputs grow; a bit input stays one bit.
    return Checkpointer::parseResize(word.substr(1), name, width) && width <= kMaxIntegerBits &&
           inputWidths.count(name) && inputWidths.at(name) >= 2;
}

void FindCheckSolver::queueResize(const std::string& word, Resizes& pending)
{
    std::string name;
    int width = 0;
    bool valid = readResize(word, name, width);
    if (valid) {
        // The growing step only ever widens inputs. A record that narrows
        // an input would leave it narrower than the check must try, so a
        // wrong candidate could pass.
        int current = inputWidths.at(name);
        // Queued changes are not in inputWidths yet, so the last queued width of the name counts.
        // With x at 4 bits and a queued change to 6, a record for 5 or 6 is refused and one for 7
        // is accepted.
        for (const auto& resize : pending)
            if (resize.first == name)
                current = resize.second;
        valid = width > current;
    }
    if (!valid)
        fail("CORRUPTED FILE " + word);
    pending.emplace_back(name, width);
}

size_t FindCheckSolver::replayEnd(const std::vector<std::string>& words, const std::string& fileName)
{
    // A record that readResize rejects is passed over here, because queueResize fails on it if the
    // replay gets there. With a limit of 5 and the first wider record at index 7, the result is 7
    // and records 0 to 6 are replayed.
    for (size_t i = 0; i < words.size(); ++i) {
        std::string name;
        int width = 0;
        if (words[i][0] == 'r' && readResize(words[i], name, width) && width > maxInputBits) {
            std::cerr << "Warning: the checkpoint file " << fileName << " widens " << name << " to " << width
                      << " bits, beyond -overrideInputs " << maxInputBits << "; the replay ends at that record"
                      << std::endl;
            return i;
        }
    }
    return words.size();
}

void FindCheckSolver::applyResizes(const Resizes& resizes)
{
    for (const auto& resize : resizes)
        replayResize(resize.first, resize.second);
}

bool FindCheckSolver::resumeCheck(std::vector<int>& ctrl, std::vector<int>& input, const Resizes& resizes)
{
    applyResizes(resizes);
    return check(ctrl, input);
}

bool FindCheckSolver::restoreAndSolve(std::istream& in, const std::string& fileName)
{
    IntervalTimer checkTimer("* CHECK TIME");
    const int n = totalInputBits();
    const int m = totalControlBits();
    std::cout << "inputSize = " << n << "\tctrlSize = " << m << std::endl;
    controls.resize(m, 0);
    inputs.resize(n, 0);
    std::srand(unsigned(seed));

    const std::vector<std::string> words = checkpointer.readRecords(in, fileName);
    const size_t end = replayEnd(words, fileName);
    // Without any vector record this stays at end, an index that the replay loop does not reach.
    size_t lastVector = end;
    for (size_t i = 0; i < end; ++i)
        if (words[i][0] == 'f' || words[i][0] == 'c')
            lastVector = i;

    char last = 0;
    bool haveInput = false;
    Resizes pending;
    // An input is held back until the next one shows up. For f1 c1 r f2 c2, f1 is first only read;
    // at f2 it goes to the finder, then r is applied and f2 is read. After the loop f2 goes to the
    // finder and c2 is checked.
    for (size_t i = 0; i < end; ++i) {
        const std::string& word = words[i];
        std::cout << " Read " << word << std::endl;
        switch (word[0]) {
        case 'f':
            // The previous input went to the finder at the widths it was
            // tried with; the check that followed it changed them.
            if (haveInput)
                addFinderInput(inputs);
            applyResizes(pending);
            pending.clear();
            Checkpointer::readVector(word, inputs);
            // A final input record is written again by the loop that tries it.
            if (i != lastVector)
                checkpointer.saveVector('f', inputs);
            haveInput = true;
            last = 'f';
            break;
        case 'c':
            // Candidates are not given to the finder. Each overwrites the one before, and only a
            // candidate that ends the replay is checked again.
            Checkpointer::readVector(word, controls);
            checkpointer.saveVector('c', controls);
            last = 'c';
            break;
        case 'r':
            queueResize(word, pending);
            break;
        default:
            fail("CORRUPTED FILE c ", word[0]);
        }
    }

    // No vector was replayed, so the finder has no copy yet and the run starts from random inputs.
    if (last == 0)
        return solve();
    // The last input has not been tried. The loop's find adds it to the finder, so adding it here
    // would encode it twice.
    if (last == 'f') {
        applyResizes(pending);
        return findCheckLoop();
    }
    // The finder already had this input when it proposed the candidate. Its copy is added now
    // because the check may overwrite inputs. The flag is false when the file has candidates but
    // no input.
    if (haveInput)
        addFinderInput(inputs);
    printBits("!+", "\t", controls, controls.size());
    std::cout << "BEG CHECK" << std::endl;
    checkTimer.restart();
    const bool cex = resumeCheck(controls, inputs, pending);
    checkTimer.stop();
    std::cout << "END CHECK" << std::endl;
    checkTimer.print();
    // The counterexample in inputs becomes the loop's first input. The loop counts its iterations
    // from 0 again, so the limit does not include replayed rounds.
    if (cex)
        return findCheckLoop();
    std::cout << " *GOT THE CORRECT ANSWER IN 0 iterations." << std::endl;
    return true;
}
