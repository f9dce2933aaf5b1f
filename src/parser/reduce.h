// Actions::reduce, the parse loop's one way into the rule actions. The
// actions that run for nearly every line are written out here, so that the
// loop runs them inline; every other rule goes to the function of its group.
#pragma once

#include "output/output.h"
#include "parser/actions.h"
#include "parser/rule_names.h"
#include "symbols/symbol_table.h"

namespace tarnel {

inline std::int16_t Actions::reduce(int rule, const RuleArgs& args, std::int16_t yyval) {
  switch (rule) {
    case rule::kProgUnit_CommandLEol:  // PROG_UNIT : COMMAND_L EOL  -- the next statement starts here
      loc_.code_loc = loc_.vcode_loc;
      return yyval;
    case rule::kCommandL_Op51:  // COMMAND_L : OP_51
      output_.listout();
      return yyval;
    case rule::kExpr3_Label:  // EXPR3 : LABEL
      return static_cast<std::int16_t>(symbols_.resolve_label(args.text[1]));
    default:
      break;
  }
  // The instruction forms and the operand rules are rows in a run of their own.
  if (rule >= rule::kOp51_B1 && rule <= rule::kOp51_MovxAtR01A)
    instruction_action(rule, args.v);
  else if (rule >= rule::kR07_R01 && rule <= rule::kExpr3_LParenExprRParen)
    operand_action(rule, args, yyval);
  else
    statement_action(rule, args, yyval);
  return yyval;
}

}  // namespace tarnel
