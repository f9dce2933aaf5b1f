// The settings of one run that nearly every part reads: the pass and the
// listing switch.
#pragma once

namespace tarnel {

struct RunState {
  int pass = 0;      // 1 or 2 while a pass runs
  int listflag = 0;  // 1 when a listing was asked for
};

}  // namespace tarnel
