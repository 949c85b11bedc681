// Scratch names under an ending signal that a handler installed before them takes and returns
// from, as a program that asks its main loop to end does: the program goes on after the signal.
#include "common/scratch_files.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

volatile sig_atomic_t asked_to_end = 0;

void ask_to_end(int) {
  asked_to_end = asked_to_end + 1;
}

// SIGTERM handled by ask_to_end while it lives.
class AskingHandler {
 public:
  AskingHandler() {
    struct sigaction sa {};
    sa.sa_handler = ask_to_end;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, &before_);
    asked_to_end = 0;
  }
  ~AskingHandler() { sigaction(SIGTERM, &before_, nullptr); }
  AskingHandler(const AskingHandler&) = delete;
  AskingHandler& operator=(const AskingHandler&) = delete;

 private:
  struct sigaction before_ {};
};

// The code the signal interrupts finds errno as it left it, though a removal in the handler failed
// (the name was gone already); and a name guarded after the first signal is removed by the next.
TEST(ScratchName, ProgramThatGoesOnAfterTheSignalKeepsErrnoAndItsGuard) {
  AskingHandler handler;
  test::ScratchDir dir;
  const fs::path first = dir / "first", later = dir / "later";
  {
    const common::ScratchName gone((dir / "gone").string());
    const common::ScratchName guarded(first.string());
    dir.write("first", "x");
    errno = ERANGE;
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(asked_to_end, 1);
    EXPECT_FALSE(fs::exists(first));

    const common::ScratchName guarded_later(later.string());
    dir.write("later", "x");
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(asked_to_end, 2);
    EXPECT_FALSE(fs::exists(later));
  }
  // Every guard gone: the handler before ours is back alone.
  dir.write("first", "x");
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_EQ(asked_to_end, 3);
  EXPECT_TRUE(fs::exists(first));
}

}  // namespace
