/*
 * Uses ABC's C interface directly to build a two-input AND network, turn it into an AIG and solve
 * it, with no ABCSATSolver in between.
 */
#include <gtest/gtest.h>

#include "base/abc/abc.h"

#include "AbcState.h"

namespace {

TEST(AbcSmoke, AbcStrashesAndSolvesAnAndMiter)
{
    startAbc();
    Abc_Ntk_t* ntk = Abc_NtkAlloc(ABC_NTK_LOGIC, ABC_FUNC_SOP, 1);
    ASSERT_NE(ntk, nullptr);
    // The network frees its name when deleted, so it needs a heap copy.
    ntk->pName = Extra_UtilStrsav("smoke");
    Abc_Obj_t* a = Abc_NtkCreatePi(ntk);
    Abc_Obj_t* b = Abc_NtkCreatePi(ntk);
    Abc_Obj_t* gate = Abc_NtkCreateNode(ntk);
    ASSERT_NE(gate, nullptr);
    Abc_ObjAddFanin(gate, a);
    Abc_ObjAddFanin(gate, b);
    gate->pData = Abc_SopCreateAnd((Mem_Flex_t*)ntk->pManFunc, 2, NULL);
    Abc_Obj_t* po = Abc_NtkCreatePo(ntk);
    Abc_ObjAddFanin(po, gate);
    Abc_NtkAddDummyPiNames(ntk);
    Abc_NtkAddDummyPoNames(ntk);
    ASSERT_TRUE(Abc_NtkCheck(ntk));

    Abc_Ntk_t* aig = Abc_NtkStrash(ntk, 0, 1, 0);
    ASSERT_NE(aig, nullptr);
    // A miter is satisfiable when its output can be 1: a AND b can.
    int status = Abc_NtkMiterSat(aig, 1000, 0, 0, NULL, NULL);
    // Abc_NtkMiterSat answers 0 for satisfiable, 1 for unsatisfiable and -1 for undecided.
    EXPECT_EQ(status, 0);
    ASSERT_NE(aig->pModel, nullptr);
    EXPECT_EQ(aig->pModel[0], 1);
    EXPECT_EQ(aig->pModel[1], 1);
    Abc_NtkDelete(aig);
    Abc_NtkDelete(ntk);
    stopAbc();
}

}  // namespace
