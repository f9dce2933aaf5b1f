// Actions of the statement rules and of the DB and DW items: labels,
// location counters, ORG, DATA, DS, .include and the data bytes.
#include <cstring>

#include "base/diagnostics.h"
#include "base/messages.h"
#include "input/include_stack.h"
#include "lexer/scanner.h"
#include "output/output.h"
#include "parser/actions.h"
#include "parser/rule_names.h"
#include "symbols/symbol_table.h"

namespace tarnel {

namespace {

std::uint8_t low(int value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint8_t high(int value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }

// The low byte of a DB item does not hold its value.
bool item_is_cut(std::int16_t value) { return value < -128 || value > 255; }

}  // namespace

// A label of pass 1, told to the recorder.
void Actions::record_label(std::string_view name, std::uint16_t value, bool ds) {
  if (run_.pass == 1) recorder->label(name, value, ds);
}

// Pushes the file that an include statement names. Out of the parse loop's
// way: it runs once per include statement.
void Actions::include_file() {
  if (recorder) recorder->include(scanner_.yystring);
  const bool opened = includes_.change_src_file(scanner_.yystring) == 0;
  if (opened) scanner_.cflag = 0;
  else scanner_.include_not_opened();
  if (recorder) recorder->included(opened);
}

void Actions::record_org_fill(int count) { recorder->org_fill(count); }

// Fills with 0xFF from code_loc up to the target; a target below it is refused.
void Actions::org(std::uint16_t target) {
  if (target < loc_.code_loc) {
    diag_.yyerror(msg::kBadOrg);
    return;
  }
  if (recorder) [[unlikely]]
    record_org_fill(target - loc_.code_loc);
  for (unsigned a = loc_.code_loc; a < target; ++a) output_.emit(0xFF);
}

// A string item: one byte per character for DB, 0x00 and the character for DW.
void Actions::emit_string(bool words) {
  for (char c : scanner_.string_text()) {
    if (words) output_.emit(0x00);
    output_.emit(static_cast<std::uint8_t>(c));
  }
}

void Actions::statement_action(int rule, const RuleArgs& args, std::int16_t& yyval) {
  const std::int16_t* v = args.v;
  switch (rule) {
    // PROG_UNIT : COMMAND_L EOL and COMMAND_L : OP_51 run inline in the
    // parse loop (parser/reduce.h).
    case rule::kCommandL_LabelColonOp51:  // COMMAND_L : LABEL ':' OP_51
      symbols_.insert_label(args.text[1], static_cast<std::int16_t>(loc_.code_loc));
      if (recorder) [[unlikely]]
        record_label(args.text[1], loc_.code_loc, false);
      output_.listout();
      break;
    case rule::kCommandL_LabelColon:  // COMMAND_L : LABEL ':'
      symbols_.insert_label(args.text[1], static_cast<std::int16_t>(loc_.code_loc));
      if (recorder) [[unlikely]]
        record_label(args.text[1], loc_.code_loc, false);
      break;
    case rule::kCommandL_DataExpr:  // COMMAND_L : DATA EXPR
      loc_.data_loc = static_cast<std::uint16_t>(v[2] & 0xFF);
      if (recorder) [[unlikely]]
        record_cut(static_cast<std::uint16_t>(v[2]) > 0xFF, Recorder::Field::data, v[2]);
      break;
    case rule::kCommandL_LabelColonDs:  // COMMAND_L : LABEL ':' DS
      symbols_.insert_label(args.text[1], static_cast<std::int16_t>(loc_.data_loc));
      if (recorder) [[unlikely]]
        record_label(args.text[1], loc_.data_loc, true);
      loc_.data_loc = static_cast<std::uint16_t>(loc_.data_loc + 1);
      break;
    case rule::kCommandL_LabelColonDsExpr:  // COMMAND_L : LABEL ':' DS EXPR
      symbols_.insert_label(args.text[1], static_cast<std::int16_t>(loc_.data_loc));
      if (recorder) [[unlikely]]
        record_label(args.text[1], loc_.data_loc, true);
      loc_.data_loc = static_cast<std::uint16_t>(loc_.data_loc + (v[4] & 0xFF));
      break;
    case rule::kDirective_IncludeStringEol:  // DIRECTIVE : INCLUDE STRING EOL  -- the next line read is the file's first
      // The new file gives its own end-of-file EOL, also when this line's EOL
      // was the one of the outer file's end (a string open to the end of the
      // file): else that outer EOL would close the new file's last include
      // line too, and a file whose last line is such an include would
      // include itself again and again at the same depth.
      include_file();
      break;
    case rule::kOp51_OrgExpr:  // OP_51 : ORG EXPR
      org(static_cast<std::uint16_t>(v[2]));
      break;

    case rule::kExprdb1_Exprdb1Exprdb2:  // EXPRDB1 : EXPRDB1 ',' EXPRDB2
      output_.emit(low(v[3]));
      if (recorder) [[unlikely]]
        record_cut(item_is_cut(v[3]), Recorder::Field::db_item, v[3]);
      break;
    case rule::kExprdb1_Exprdb1String:  // EXPRDB1 : EXPRDB1 ',' STRING
    case rule::kExprdb1_String:  // EXPRDB1 : STRING
      emit_string(false);
      break;
    case rule::kExprdb1_Exprdb2:  // EXPRDB1 : EXPRDB2
      output_.emit(low(v[1]));
      if (recorder) [[unlikely]]
        record_cut(item_is_cut(v[1]), Recorder::Field::db_item, v[1]);
      break;
    case rule::kExprdw1_Exprdw1Exprdw2:  // EXPRDW1 : EXPRDW1 ',' EXPRDW2  -- high byte first
      output_.emit(high(v[3]));
      output_.emit(low(v[3]));
      break;
    case rule::kExprdw1_Exprdw1String:  // EXPRDW1 : EXPRDW1 ',' STRING
    case rule::kExprdw1_String:  // EXPRDW1 : STRING
      emit_string(true);
      break;
    case rule::kExprdw1_Exprdw2:  // EXPRDW1 : EXPRDW2
      output_.emit(high(v[1]));
      output_.emit(low(v[1]));
      break;

    case rule::kExprdb2_MinusExprdb3:  // EXPRDB2 : '-' EXPRDB3
    case rule::kExprdw2_MinusExprdw3:  // EXPRDW2 : '-' EXPRDW3
      yyval = static_cast<std::int16_t>(-v[2]);
      break;
    case rule::kExprdb2_Exprdb2PlusExprdb3:  // EXPRDB2 : EXPRDB2 '+' EXPRDB3
    case rule::kExprdw2_Exprdw2PlusExprdw3:  // EXPRDW2 : EXPRDW2 '+' EXPRDW3
      yyval = static_cast<std::int16_t>(v[1] + v[3]);
      break;
    case rule::kExprdb2_Exprdb2MinusExprdb3:  // EXPRDB2 : EXPRDB2 '-' EXPRDB3
    case rule::kExprdw2_Exprdw2MinusExprdw3:  // EXPRDW2 : EXPRDW2 '-' EXPRDW3
      yyval = static_cast<std::int16_t>(v[1] - v[3]);
      break;
    case rule::kExprdb2_Exprdb2BarExprdb3:  // EXPRDB2 : EXPRDB2 '|' EXPRDB3
    case rule::kExprdw2_Exprdw2BarExprdw3:  // EXPRDW2 : EXPRDW2 '|' EXPRDW3
      yyval = static_cast<std::int16_t>(v[1] | v[3]);
      break;
    case rule::kExprdb3_Exprdb3AmpExprdb4:  // EXPRDB3 : EXPRDB3 '&' EXPRDB4
    case rule::kExprdw3_Exprdw3AmpExprdw4:  // EXPRDW3 : EXPRDW3 '&' EXPRDW4
      yyval = static_cast<std::int16_t>(v[1] & v[3]);
      break;
    case rule::kExprdb4_Label:  // EXPRDB4 : LABEL
    case rule::kExprdw4_Label:  // EXPRDW4 : LABEL
      yyval = static_cast<std::int16_t>(symbols_.resolve_label(args.text[1]));
      break;

    default:  // The statements without an action; WIDTH, evaluated and ignored;
      break;  // DB and DW, whose items emit; the items' $$ = $1 rules (all kNone
              // in the grammar, so the parser does not call for them)
  }
}

}  // namespace tarnel
