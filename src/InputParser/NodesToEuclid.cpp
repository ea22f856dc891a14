/*
 * Walks a DAG once and turns it into model text on a stream. process writes the declarations,
 * hands the walk to NodeVisitor::process, whose visits write the definitions, and closes with the
 * root formula. Constants get no line, since operandText puts their value into the text of each
 * user. Assertions and outputs get none either: they leave their operand in assertions, which
 * process joins after the walk and never clears, hence one DAG per writer.
 */
#include "NodesToEuclid.h"

#include "BasicError.h"
#include "BooleanDAG.h"

NodesToEuclid::NodesToEuclid(std::ostream& out_, const std::string& prefix_) : out(out_), prefix(prefix_) {}

// The id keeps nodes with equal names apart: prefix P, name x and id 7 give Px_7. Declarations and
// uses both build the name here, so ids must not change while the text is written.
std::string NodesToEuclid::nameOf(const bool_node& node) const
{
    return prefix + node.get_name() + "_" + std::to_string(node.id);
}

std::string NodesToEuclid::operandText(bool_node* node, bool boolContext)
{
    if (node == nullptr)
        return boolContext ? "true" : "1";
    if (node->type == bool_node::CONST) {
        const int value = static_cast<CONST_node*>(node)->get_constant();
        // Any non-zero constant is true as a bit: -3 gives "true" here but "-3" as an integer.
        if (boolContext)
            return value != 0 ? "true" : "false";
        return std::to_string(value);
    }
    const std::string name = nameOf(*node);
    if (boolContext || node->value_kind() != KIND_BOOLEAN)
        return name;
    return "( case " + name + ": 1; default : 0; esac )";
}

void NodesToEuclid::writeLine(const std::string& line)
{
    // endl flushes each line, so the text before a failure has already left the buffer.
    out << line << std::endl;
}

void NodesToEuclid::writeBinary(bool_node& node, const char* op, bool boolContext)
{
    // The mother is the left operand, which matters for the operators that are not symmetric: LT
    // with mother a and father b reads a < b.
    writeLine(nameOf(node) + " := " + motherText(node, boolContext) + op + fatherText(node, boolContext) + "; ");
}

void NodesToEuclid::visit(ASSERT_node& node)
{
    assertions.push_back(motherText(node, true));
}

void NodesToEuclid::visit(ACTRL_node&) {}
void NodesToEuclid::visit(ARRASS_node&) {}
void NodesToEuclid::visit(EQ_node& node) { writeBinary(node, " = ", false); }
void NodesToEuclid::visit(LE_node& node) { writeBinary(node, " <= ", false); }
void NodesToEuclid::visit(LT_node& node) { writeBinary(node, " < ", false); }
void NodesToEuclid::visit(GE_node& node) { writeBinary(node, " >= ", false); }
void NodesToEuclid::visit(GT_node& node) { writeBinary(node, " > ", false); }
void NodesToEuclid::visit(CONST_node&) {}

void NodesToEuclid::visit(NEG_node& node)
{
    writeLine(nameOf(node) + " := -" + motherText(node, false) + "; ");
}

void NodesToEuclid::visit(MOD_node& node) { writeBinary(node, " %_16 ", false); }
void NodesToEuclid::visit(DIV_node& node) { writeBinary(node, " /_16 ", false); }

void NodesToEuclid::visit(ARRACC_node& node)
{
    if (node.extra_parents.size() != 2)
        fail(" NYI; Can't produce Euclid file for this benchmark.");
    // Both choices are written in the kind of the result, so a bit among integer choices becomes 1
    // or 0.
    const bool boolChoices = node.value_kind() == KIND_BOOLEAN;
    // A true selector takes choice 1 and the default is choice 0: choices 4 and 9 give "case s:9;
    // default : 4; esac".
    writeLine(nameOf(node) + " := " + " case " + motherText(node, true) + ":" +
              operandText(node.extra_parents[1], boolChoices) + "; default : " +
              operandText(node.extra_parents[0], boolChoices) + "; esac; ");
}

void NodesToEuclid::visit(UFUN_node&)
{
    fail("NYI");
}

void NodesToEuclid::visit(TIMES_node& node) { writeBinary(node, " *_16 ", false); }
void NodesToEuclid::visit(PLUS_node& node) { writeBinary(node, " +_16 ", false); }

void NodesToEuclid::visit(CTRL_node&)
{
    fail("There should  be no controls left !!");
}

void NodesToEuclid::visit(NOT_node& node)
{
    writeLine(nameOf(node) + " := ~" + motherText(node, true) + "; ");
}

void NodesToEuclid::visit(DST_node& node)
{
    // An output is a claim like an assertion: its value must be true for the root to hold.
    assertions.push_back(motherText(node, true));
}

// Inputs were declared by process before the walk.
void NodesToEuclid::visit(SRC_node&) {}
void NodesToEuclid::visit(XOR_node& node) { writeBinary(node, " ^ ", true); }
void NodesToEuclid::visit(OR_node& node) { writeBinary(node, " | ", true); }
void NodesToEuclid::visit(AND_node& node) { writeBinary(node, " & ", true); }

void NodesToEuclid::process(BooleanDAG& dag)
{
    writeLine("MODEL " + prefix);
    writeLine("CONTROL ");
    writeLine("EXTVAR");
    writeLine("STOREVAR");
    writeLine("VAR");
    writeLine("");
    writeLine("CONST");
    std::vector<std::string> integerInputs;
    for (bool_node* input : dag.nodes_of_type(bool_node::SRC)) {
        const std::string name = nameOf(*input);
        if (static_cast<INTER_node*>(input)->nbits == 1) {
            writeLine(name + " : TRUTH ; ");
        } else {
            writeLine(name + " : BITVEC[16] ; ");
            integerInputs.push_back(name);
        }
    }
    writeLine("DEFINE");
    // Must run before the root is built, because the visits fill assertions.
    NodeVisitor::process(dag);

    if (assertions.empty())
        fail("This can't happen;aoi");
    std::string root = prefix + "root := " + assertions[0];
    for (size_t i = 1; i < assertions.size(); ++i)
        root += " & " + assertions[i];
    writeLine(root + ";");
    writeLine(" EXEC ");
    // Without integer inputs the premise would be an empty pair of parentheses, so the root is
    // asked for alone.
    if (integerInputs.empty()) {
        writeLine("decide(" + prefix + "root);");
        return;
    }
    // Inputs Px_0 and Py_1 give "decide( (Px_0>= 0 & Py_1>= 0) => Proot);".
    std::string range;
    for (const std::string& name : integerInputs)
        range += (range.empty() ? "" : " & ") + name + ">= 0";
    writeLine("decide( (" + range + ") => " + prefix + "root);");
}
