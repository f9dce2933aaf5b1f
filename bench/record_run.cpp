// tarnel_record_run FILE [l]: one run of the assembler through the face,
// with its outputs in memory and its record kept (or, with --plain, not
// kept), for the benchmark's instruction counts of a recorded run.
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/face.h"

int main(int argc, char** argv) {
  bool plain = false;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--plain") == 0) plain = true, first = 2;
  if (argc <= first) {
    std::fputs("usage: tarnel_record_run [--plain] FILE [l]\n", stderr);
    return 2;
  }
  tarnel::face::Request request = tarnel::face::request_for(argv[first], argc > first + 1);
  request.record = !plain;
  const tarnel::face::Result result = tarnel::face::assemble(request);
  std::fputs(result.console.c_str(), stdout);
  std::printf("%zu statements recorded\n", result.record.statements.size());
  return result.status;
}
