// Actions::reduce, the parse loop's one way into the rule actions. The
// actions that run for nearly every line are written out here, so that the
// loop runs them inline; every other rule goes to the function of its group.
#pragma once

#include "output/output.h"
#include "parser/actions.h"
#include "symbols/symbol_table.h"

namespace tarnel {

inline std::int16_t Actions::reduce(int rule, const RuleArgs& args, std::int16_t yyval) {
  switch (rule) {
    case 5:  // PROG_UNIT : COMMAND_L EOL  -- the next statement starts here
      loc_.code_loc = loc_.vcode_loc;
      return yyval;
    case 8:  // COMMAND_L : OP_51
      output_.listout();
      return yyval;
    case 122:  // EXPR3 : LABEL
      return static_cast<std::int16_t>(symbols_.resolve_label(args.text[1]));
    default:
      break;
  }
  if (rule >= 15 && rule <= 86)
    instruction_action(rule, args.v);
  else if (rule >= 91 && rule <= 124)
    operand_action(rule, args, yyval);
  else
    statement_action(rule, args, yyval);
  return yyval;
}

}  // namespace tarnel
