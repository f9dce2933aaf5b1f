// fuzz_dap: the adapter's message handling under libFuzzer. The input is
// cut at newlines into message bodies, each handled in turn with a slice
// of work between them, after a session prefix that launches a program of
// the fuzz input's own last part; any crash, sanitizer report or reply
// that is not JSON is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "dap/adapter.h"
#include "lsp/json_rpc.h"

namespace {

const std::string& program_path() {
  static const std::string path = [] {
    char name[] = "/tmp/fuzz_dap_XXXXXX.a51";
    const int fd = ::mkstemps(name, 4);
    if (fd >= 0) ::close(fd);
    std::ofstream(name) << "        ORG 0\nstart:  MOV A,#41h\n        MOV SBUF,A\n        ACALL sub\n        SJMP start\n"
                           "sub:    PUSH ACC\n        POP ACC\n        RET\nVALUE   EQU 12h\n";
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  tarnel::dap::Adapter adapter([](const std::string& body) {
    if (nlohmann::json::parse(body, nullptr, false).is_discarded()) std::abort();
  });
  // A frame reader, as the program uses: the raw bytes first.
  tarnel::lsp::MessageReader reader;
  reader.feed(input);
  while (auto next = reader.next())
    if (auto* body = std::get_if<std::string>(&*next)) adapter.handle(*body);
  // Then lines of JSON after a launch.
  const std::string prefix[] = {
      R"({"seq":1,"type":"request","command":"initialize","arguments":{}})",
      R"({"seq":2,"type":"request","command":"launch","arguments":{"program":")" + program_path() + R"(","stopOnEntry":true}})",
      R"({"seq":3,"type":"request","command":"configurationDone"})"};
  tarnel::dap::Adapter session(
      [](const std::string& body) {
        if (nlohmann::json::parse(body, nullptr, false).is_discarded()) std::abort();
      },
      200);
  for (const std::string& p : prefix) session.handle(p);
  std::size_t start = 0;
  for (int messages = 0; start <= input.size() && messages < 64; ++messages) {
    std::size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    session.handle(input.substr(start, end - start));
    if (session.running()) session.work();
    if (session.exited()) break;
    start = end + 1;
  }
  return 0;
}
