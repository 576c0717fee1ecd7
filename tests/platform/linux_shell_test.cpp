// The shell that opens the agreement pages: the address reaches the handler program as exactly one
// argument, whatever characters it holds, because no command interpreter ever reads it.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/LinuxShell.h"
#include "support/TempDir.h"

namespace orrin::platform {
namespace {

// A handler that writes its argument count and first argument, one line, into the FIFO beside it.
std::string WriteHandler(const orrin::test::TempDir& dir) {
  const std::string script = dir.File("handler.sh");
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/answer\"\n";
  chmod(script.c_str(), 0700);
  return script;
}

// Reads one line from the FIFO, waiting at most five seconds for it.
std::string ReadAnswer(int fifo) {
  std::string line;
  char buffer[4096];
  while (line.find('\n') == std::string::npos) {
    pollfd waitFor{fifo, POLLIN, 0};
    if (poll(&waitFor, 1, 5000) <= 0) {
      ADD_FAILURE() << "the handler did not answer";
      return line;
    }
    const ssize_t got = read(fifo, buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    line.append(buffer, static_cast<size_t>(got));
  }
  return line;
}

TEST(LinuxShellTest, AddressReachesTheHandlerAsOneUninterpretedArgument) {
  orrin::test::TempDir dir;
  const std::string fifoPath = dir.File("answer");
  ASSERT_EQ(mkfifo(fifoPath.c_str(), 0600), 0);
  // Opened for reading and writing so that the open neither blocks nor sees the handler's close
  // as the end.
  const int fifo = open(fifoPath.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  LinuxShell shell(WriteHandler(dir));

  const std::string addresses[] = {
      "https://www.orrin.example/cms/agreements/privacy_chs.html",
      "https://www.orrin.example/a b;touch " + dir.File("pwned") + "&x=$(id)`id`|cat",
  };
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    ASSERT_TRUE(shell.OpenUrl(address));
    EXPECT_EQ(ReadAnswer(fifo), "1|" + address + "\n");
  }
  close(fifo);
  EXPECT_NE(access(dir.File("pwned").c_str(), F_OK), 0) << "part of the address ran as a command";
}

TEST(LinuxShellTest, NothingToOpenOrNoHandlerIsAFailure) {
  EXPECT_FALSE(LinuxShell().OpenUrl(""));
  EXPECT_FALSE(LinuxShell("orrin-no-such-handler-program").OpenUrl("https://www.orrin.example/"));
}

}  // namespace
}  // namespace orrin::platform
