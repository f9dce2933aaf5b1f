// The adapter in process, where a client could not tell a fault from a
// slow answer: arguments at the ends of their types are answered (a loop
// over such a range would hang the test until its timeout).
#include "dap/adapter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace tarnel::dap {
namespace {

using nlohmann::json;

class Stopped : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(path_) << "        ORG 0\nstart:  INC A\n        SJMP start\n";
    send({{"command", "initialize"}});
    send({{"command", "launch"}, {"arguments", {{"program", path_}, {"stopOnEntry", true}}}});
    send({{"command", "configurationDone"}});
  }
  void TearDown() override { std::remove(path_.c_str()); }

  /// The response to `request`, given its seq and type.
  json send(json request) {
    request["seq"] = seq_++;
    request["type"] = "request";
    replies_.clear();
    adapter_.handle(request.dump());
    for (const json& reply : replies_)
      if (reply["type"] == "response") return reply;
    return json();
  }

  // Each test its own file: ctest runs the tests of this fixture side by side.
  std::string path_ = ::testing::TempDir() + "dap_adapter_test_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                      std::to_string(::getpid()) + ".a51";
  int seq_ = 1;
  std::vector<json> replies_;
  Adapter adapter_{[this](const std::string& body) { replies_.push_back(json::parse(body)); }};
};

TEST_F(Stopped, AnswersArgumentsAtTheEndsOfTheirRange) {
  for (const long n : {-9000000000000000000L, -65537L, 9000000000000000000L}) {
    for (const json& args : {json{{"memoryReference", "0x0000"}, {"instructionOffset", n}, {"instructionCount", 4}},
                             json{{"memoryReference", "0x0000"}, {"offset", n}, {"instructionCount", 4}}}) {
      const json reply = send({{"command", "disassemble"}, {"arguments", args}});
      ASSERT_TRUE(reply["success"].get<bool>()) << args;
      EXPECT_EQ(reply["body"]["instructions"].size(), 4u) << args;
    }
    EXPECT_TRUE(send({{"command", "readMemory"}, {"arguments", {{"memoryReference", "xram"}, {"offset", n}, {"count", n}}}})
                    ["success"].get<bool>());
    EXPECT_FALSE(send({{"command", "writeMemory"}, {"arguments", {{"memoryReference", "code"}, {"offset", n}, {"data", "AA=="}}}})
                     ["success"].get<bool>());
    EXPECT_TRUE(send({{"command", "stackTrace"}, {"arguments", {{"threadId", 1}, {"startFrame", n}, {"levels", n}}}})
                    ["success"].get<bool>());
  }
}

TEST_F(Stopped, ReadsMemoryPastItsEndAsUnreadable) {
  const json reply = send({{"command", "readMemory"}, {"arguments", {{"memoryReference", "iram"}, {"offset", 254}, {"count", 4}}}});
  EXPECT_EQ(reply["body"]["data"], "AAA=");
  EXPECT_EQ(reply["body"]["unreadableBytes"], 2);
}

/// A stack of two calls with pushes between them, above a pair of RAM bytes
/// that would read as a return address if the stack were followed that far.
TEST(StackTrace, FollowsCallsOverPushesAndNoFurther) {
  const std::string path = ::testing::TempDir() + "dap_stack_test_" + std::to_string(::getpid()) + ".a51";
  std::ofstream(path) << "        ORG 0\n"
                         "        MOV SP,#5Fh\n"
                         "        MOV 30h,#0Ch\n"       // 000Ch follows the LCALL at 0009h
                         "        MOV 31h,#00h\n"
                         "        LCALL outer\n"        // 0009h
                         "        SJMP $\n"
                         "outer:  PUSH ACC\n"
                         "        PUSH B\n"
                         "        ACALL inner\n"
                         "        POP B\n"
                         "        POP ACC\n"
                         "        RET\n"
                         "inner:  NOP\n"
                         "        RET\n";
  std::vector<json> replies;
  Adapter adapter([&](const std::string& body) { replies.push_back(json::parse(body)); });
  int seq = 1;
  auto send = [&](json request) {
    request["seq"] = seq++;
    request["type"] = "request";
    adapter.handle(request.dump());
  };
  send({{"command", "initialize"}});
  send({{"command", "launch"}, {"arguments", {{"program", path}}}});
  send({{"command", "setBreakpoints"}, {"arguments", {{"source", {{"path", path}}}, {"breakpoints", {{{"line", 13}}}}}}});
  send({{"command", "configurationDone"}});
  for (int slices = 0; adapter.running() && slices < 100; ++slices) adapter.work();
  ASSERT_FALSE(adapter.running());
  replies.clear();
  send({{"command", "stackTrace"}, {"arguments", {{"threadId", 1}}}});
  std::vector<std::pair<std::string, int>> frames;
  for (const json& f : replies.at(0)["body"]["stackFrames"]) frames.emplace_back(f["name"], f["line"]);
  const std::vector<std::pair<std::string, int>> expected{{"inner", 13}, {"outer+4", 9}, {"0009h", 5}};
  EXPECT_EQ(frames, expected);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tarnel::dap
