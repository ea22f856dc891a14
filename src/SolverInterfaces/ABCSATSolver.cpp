#include "ABCSATSolver.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "AbcState.h"
#include "BasicError.h"
#include "IntervalTimer.h"

#include "base/abc/abc.h"
#include "base/io/ioAbc.h"
#include "base/main/main.h"
#include "proof/fraig/fraig.h"
#include "sat/bsat/satSolver.h"

#ifndef SAT_MEM_PAGE_BITS
#error "ABC is built without the page size of its clause memory: run scripts/setup-deps.sh and use the directory it prints"
#endif

namespace {

const int kDefaultConflictLimit = 100000000;
const int kProverIterations = 5;

// ABC's SAT solver keeps every clause within one page of its clause memory
// and fails an assertion, ending the process, on a longer one. No clause,
// given or learnt, has more literals than the solver has variables, one per
// object of the graph, and the prover's rewriting and fraiging never make
// the graph larger; so a graph whose object count, with a clause's header
// and its learnt mark, fits a page never meets the assertion.
bool clausesFitAPage(Abc_Ntk_t* ntk)
{
    return Abc_NtkObjNumMax(ntk) + 6 < (1 << SAT_MEM_PAGE_BITS);
}

// Covers come from the network's own memory manager and are freed with it. The cast holds only
// while the network is a logic network, because after hashing pManFunc points to the AIG manager.
Mem_Flex_t* covers(Abc_Ntk_t* ntk)
{
    return static_cast<Mem_Flex_t*>(ntk->pManFunc);
}

std::string objectName(int id)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "[%d]", id);
    return buffer;
}

void storeName(Abc_Ntk_t* ntk, Abc_Obj_t* obj, int type, const std::string& name)
{
    Nm_ManStoreIdName(ntk->pManName, Abc_ObjId(obj), type, const_cast<char*>(name.c_str()), nullptr);
}

AbcNetwork newNetwork(const std::string& name)
{
    AbcNetwork ntk(Abc_NtkAlloc(ABC_NTK_LOGIC, ABC_FUNC_SOP, 1));
    ntk->pName = Extra_UtilStrsav(name.c_str());
    return ntk;
}

// ABC aborts on a logic node without a cover, so every node must have one
// before the network is handed over.
void requireFunctions(Abc_Ntk_t* ntk)
{
    Abc_Obj_t* node;
    int i;
    Abc_NtkForEachNode(ntk, node, i) {
        if (!node->pData)
            fail("ABC node ", Abc_ObjId(node), " has no function");
    }
}

// ABC answers a failed network check with NULL; the network it was given
// stays in place.
Abc_Ntk_t* require(Abc_Ntk_t* result, const char* what)
{
    if (!result)
        fail(std::string("ABC could not ") + what + " the network");
    return result;
}

}  // namespace

void AbcNetworkDeleter::operator()(Abc_Ntk_t* ntk) const
{
    Abc_NtkDelete(ntk);
}

ABCSATSolver::ABCSATSolver(const std::string& name_, int proverMode_, SolverMode mode)
    : SATSolver(name_, mode),
      conflictLimit(kDefaultConflictLimit),
      outputGate(nullptr),
      assumptionGate(nullptr),
      assertedCount(0),
      proverMode(proverMode_),
      dumpBlif(false),
      blifCounter(0)
{
    startAbc();
    startNetwork();
}

// A fresh logic network: the empty slot 0, then the output gate as object 1.
void ABCSATSolver::startNetwork()
{
    network = newNetwork(name);
    outputGate = Abc_NtkCreateNode(network.get());
    assumptionGate = nullptr;
    assertedCount = 0;
}

// After a solve the network is an and-inverter graph that takes no more
// logic nodes until reset or discardProblem.
Abc_Ntk_t* ABCSATSolver::openNetwork()
{
    if (!Abc_NtkIsLogic(network.get()))
        fail("The problem was solved; reset it before adding to it");
    return network.get();
}

Abc_Obj_t* ABCSATSolver::object(int var)
{
    Abc_Ntk_t* ntk = openNetwork();
    Abc_Obj_t* obj = var > 0 && var < Abc_NtkObjNumMax(ntk) ? Abc_NtkObj(ntk, var) : nullptr;
    if (!obj)
        fail("There is no variable ", var);
    return obj;
}

// x names the gate that receives a function, so unlike an operand it cannot be a negative literal.
Abc_Obj_t* ABCSATSolver::gateOutput(int x, const char* message)
{
    if (x < 1)
        fail(message);
    return object(x);
}

// A negative literal gets an inverter of its own at every use.
Abc_Obj_t* ABCSATSolver::literalNode(int lit)
{
    if (lit > 0)
        return object(lit);
    Abc_Obj_t* source = object(-lit);
    Abc_Obj_t* inverter = Abc_NtkCreateNode(network.get());
    Abc_ObjAddFanin(inverter, source);
    inverter->pData = Abc_SopCreateInv(covers(network.get()));
    return inverter;
}

void ABCSATSolver::addFanins(Abc_Obj_t* node, std::initializer_list<int> lits)
{
    for (int lit : lits)
        Abc_ObjAddFanin(node, literalNode(lit));
}

void ABCSATSolver::labelVariables(const std::string&, int, int) {}

void ABCSATSolver::defineMux(int x, int s, int a, int b)
{
    Abc_Obj_t* out = gateOutput(x, "This shouldn't happen choice");
    addFanins(out, {s, a, b});
    out->pData = Abc_SopCreateMux(covers(network.get()));
}

void ABCSATSolver::defineXor(int x, int a, int b)
{
    Abc_Obj_t* out = gateOutput(x, "This shouldn't happen xor");
    addFanins(out, {a, b});
    out->pData = Abc_SopCreateXor(covers(network.get()), 2);
}

void ABCSATSolver::defineOr(int x, int a, int b)
{
    Abc_Obj_t* out = gateOutput(x, "This shouldn't happen");
    addFanins(out, {a, b});
    out->pData = Abc_SopCreateOr(covers(network.get()), 2, nullptr);
}

void ABCSATSolver::defineBigOr(int* lits, int n)
{
    Abc_Obj_t* out = gateOutput(lits[0], "Bad a[0]");
    for (int i = 1; i <= n; ++i)
        Abc_ObjAddFanin(out, literalNode(lits[i]));
    out->pData = Abc_SopCreateOr(covers(network.get()), n, nullptr);
}

void ABCSATSolver::defineAnd(int x, int a, int b)
{
    Abc_Obj_t* out = gateOutput(x, "BAD X");
    addFanins(out, {a, b});
    out->pData = Abc_SopCreateAnd(covers(network.get()), 2, nullptr);
}

void ABCSATSolver::defineCopy(int x, int a)
{
    Abc_Obj_t* out = gateOutput(x, "This shouldn't happen");
    addFanins(out, {a});
    out->pData = Abc_SopCreateBuf(covers(network.get()));
}

void ABCSATSolver::assertEqual(int a, int b)
{
    Abc_Obj_t* equal = Abc_NtkCreateNode(openNetwork());
    addFanins(equal, {a, b});
    equal->pData = Abc_SopCreateNxor(covers(network.get()), 2);
    Abc_ObjAddFanin(outputGate, equal);
    ++assertedCount;
}

void ABCSATSolver::fixLiteral(int lit)
{
    int var = lit > 0 ? lit : -lit;
    Abc_Obj_t* obj = object(var);
    if (Abc_ObjIsPi(obj)) {
        values[var] = lit > 0 ? 1 : 0;
        return;
    }
    if (Abc_ObjFaninNum(obj) > 0)
        fail("This is a bug");
    obj->pData = lit > 0 ? Abc_SopCreateConst1(covers(network.get())) : Abc_SopCreateConst0(covers(network.get()));
}

void ABCSATSolver::assertLiteral(int lit)
{
    Abc_ObjAddFanin(outputGate, literalNode(lit));
    ++assertedCount;
}

// Only primary inputs get entries in values, so a gate variable reads as 0 whatever its value in
// the model.
int ABCSATSolver::modelValue(int var)
{
    auto entry = values.find(var);
    return entry == values.end() ? 0 : entry->second;
}

// The new node has no function yet; it must be defined or fixed before solve, or requireFunctions
// throws.
int ABCSATSolver::freshVariable()
{
    return Abc_ObjId(Abc_NtkCreateNode(openNetwork()));
}

// The previous network gets the same input, so that the conjunction at the
// next solve pairs the inputs of both networks by position.
int ABCSATSolver::freshInputVariable()
{
    Abc_Obj_t* input = Abc_NtkCreatePi(openNetwork());
    int id = Abc_ObjId(input);
    storeName(network.get(), input, ABC_OBJ_PI, objectName(id));
    if (previousNetwork)
        storeName(previousNetwork.get(), Abc_NtkCreatePi(previousNetwork.get()), ABC_OBJ_PI, objectName(id));
    return id;
}

void ABCSATSolver::excludeFromBranching(int) {}

bool ABCSATSolver::needsReencoding()
{
    return true;
}

void ABCSATSolver::retractClauseGroup(int)
{
    fail("This should not happen");
}

void ABCSATSolver::compactDatabase()
{
    fail("This doesn't happen");
}

// Gives the output gate its function and the network its one primary
// output. Runs once per network.
void ABCSATSolver::finishNetwork()
{
    Abc_Ntk_t* ntk = openNetwork();
    if (Abc_NtkLatchNum(ntk) != 0)
        fail("Abc_NtkLatchNum(network) == 0");
    if (Abc_NtkPoNum(ntk) != 0)
        fail("Abc_NtkPoNum(network) == 1");
    if (Abc_ObjFaninNum(outputGate) != assertedCount)
        fail("This should never happen!");
    // With assertions A and B and an assumption P, the output is P and not (A and B), so a model
    // is a case where an assertion fails under the assumption. The AND's width is read after the
    // NAND was added as a fanin: one assumption makes a 2-input gate. Without negation,
    // assumptions are already among the assertions.
    if (negateAssertions) {
        outputGate->pData = Abc_SopCreateNand(covers(ntk), assertedCount);
        if (assumptionGate) {
            Abc_ObjAddFanin(assumptionGate, outputGate);
            assumptionGate->pData = Abc_SopCreateAnd(covers(ntk), Abc_ObjFaninNum(assumptionGate), nullptr);
            outputGate = assumptionGate;
        }
    } else {
        outputGate->pData = Abc_SopCreateAnd(covers(ntk), assertedCount, nullptr);
    }
    Abc_ObjAddFanin(Abc_NtkCreatePo(ntk), outputGate);
    Abc_Obj_t* po;
    int i;
    Abc_NtkForEachPo(ntk, po, i)
        storeName(ntk, po, ABC_OBJ_PO, objectName(Abc_ObjId(po)));
}

// Completes the logic network without solving it. A solve after this would throw, because
// finishNetwork refuses a network that already has an output.
void ABCSATSolver::finalize()
{
    finishNetwork();
}

void ABCSATSolver::hashNetwork()
{
    requireFunctions(network.get());
    network.reset(require(Abc_NtkStrash(network.get(), 0, 1, 0), "hash"));
    outputGate = nullptr;
    assumptionGate = nullptr;
}

void ABCSATSolver::cofactorFixedInputs(const std::vector<int>& inputs)
{
    Vec_Int_t* fixed = Vec_IntAlloc(static_cast<int>(inputs.size()));
    bool anyFixed = false;
    for (int input : inputs) {
        auto entry = values.find(input);
        anyFixed = anyFixed || entry != values.end();
        Vec_IntPush(fixed, entry == values.end() ? -1 : entry->second);
    }
    Abc_Ntk_t* cofactor = anyFixed ? Abc_NtkMiterCofactor(network.get(), fixed) : nullptr;
    Vec_IntFree(fixed);
    if (anyFixed)
        network.reset(require(cofactor, "cofactor"));
}

void ABCSATSolver::conjoinPreviousNetwork()
{
    if (!previousNetwork)
        return;
    IntervalTimer timer("And time 1");
    timer.restart();
    // ABC aborts on graphs that cannot be paired input by input.
    if (!Abc_NtkIsStrash(previousNetwork.get()) || Abc_NtkCiNum(previousNetwork.get()) != Abc_NtkCiNum(network.get()))
        fail("The previous problem cannot be conjoined with this one");
    network.reset(require(Abc_NtkMiterAnd(network.get(), previousNetwork.get(), 0, 0), "conjoin"));
    timer.stop().print();
}

SolverResult ABCSATSolver::runSolver()
{
    if (!clausesFitAPage(network.get())) {
        std::cout << "ABC gives up: a graph of " << Abc_NtkObjNumMax(network.get())
                  << " objects may have clauses longer than ABC's SAT solver can hold" << std::endl;
        return ABORTED;
    }
    int result;
    if (proverMode == 1) {
        Prove_Params_t params;
        Prove_ParamsSetDefault(&params);
        params.nItersMax = kProverIterations;
        // The prover replaces the network it is given by the one it ends with.
        Abc_Ntk_t* proved = network.release();
        result = Abc_NtkMiterProve(&proved, &params);
        network.reset(proved);
    } else {
        result = Abc_NtkMiterSat(network.get(), conflictLimit, 0, 0, nullptr, nullptr);
    }
    if (result == 1)
        return UNSATISFIABLE;
    return result == 0 ? SATISFIABLE : UNDETERMINED;
}

// Every input's value in the model, fixed ones included.
void ABCSATSolver::readModel(const std::vector<int>& inputs)
{
    if (!network->pModel) {
        std::cout << "The problem was solved through rewriting" << std::endl;
        network->pModel = ABC_CALLOC(int, Abc_NtkCiNum(network.get()));
    }
    int count = std::min(static_cast<int>(inputs.size()), Abc_NtkCiNum(network.get()));
    for (int i = 0; i < count; ++i)
        values[inputs[i]] = network->pModel[i];
}

SolverResult ABCSATSolver::solve()
{
    std::vector<int> inputs;
    Abc_Obj_t* input;
    int i;
    // The ids must be collected before hashing, which renumbers the objects. Hashing keeps the
    // input order, so entry i still belongs to the graph's input i when the model is read.
    Abc_NtkForEachPi(openNetwork(), input, i)
        inputs.push_back(Abc_ObjId(input));
    finishNetwork();
    hashNetwork();
    // Fixed values belong to this problem alone, so they are applied before the conjunction;
    // afterwards they would also constrain the earlier problems.
    cofactorFixedInputs(inputs);
    conjoinPreviousNetwork();
    if (dumpBlif)
        writeBlif(name + "_" + std::to_string(blifCounter) + ".blif");
    // Counts solves even when nothing is dumped, so the number in a file name is that of the
    // solve, starting at 0.
    ++blifCounter;
    SolverResult result = runSolver();
    if (result == SATISFIABLE)
        readModel(inputs);
    return result;
}

void ABCSATSolver::reset()
{
    previousNetwork = std::move(network);
    values.clear();
    startNetwork();
    Abc_Obj_t* input;
    int i;
    Abc_NtkForEachPi(previousNetwork.get(), input, i)
        storeName(network.get(), Abc_NtkCreatePi(network.get()), ABC_OBJ_PI, Abc_ObjName(input));
}

void ABCSATSolver::discardProblem()
{
    values.clear();
    previousNetwork.reset();
    network.reset();
    startNetwork();
}

void ABCSATSolver::printStats(char tag)
{
    std::cout << tag << " AIG Size = " << Abc_NtkNodeNum(network.get()) << std::endl;
}

void ABCSATSolver::assumeLiteral(int lit)
{
    // Without negation an assumption is just another assertion. Otherwise it needs a gate of its
    // own, or the NAND would negate it along with the assertions.
    if (!negateAssertions) {
        assertLiteral(lit);
        return;
    }
    if (!assumptionGate)
        assumptionGate = Abc_NtkCreateNode(openNetwork());
    Abc_ObjAddFanin(assumptionGate, literalNode(lit));
}

void ABCSATSolver::setTimeout(int limit)
{
    // The limit counts the SAT engine's conflicts, not seconds.
    conflictLimit = limit;
    std::cout << " set timeout to " << limit << std::endl;
}

void ABCSATSolver::enableAigOutput()
{
    std::cout << "Setting up to output AIG" << std::endl;
    dumpBlif = true;
}

// The netlist conversion cleans up the network it is given, so it works on
// a copy.
void ABCSATSolver::writeBlif(const std::string& fileName)
{
    if (!Abc_NtkIsStrash(network.get()))
        requireFunctions(network.get());
    AbcNetwork copy(Abc_NtkDup(network.get()));
    AbcNetwork netlist(require(Abc_NtkToNetlist(copy.get()), "convert into a netlist"));
    Io_WriteBlif(netlist.get(), const_cast<char*>(fileName.c_str()), 1, 0, 0);
}
