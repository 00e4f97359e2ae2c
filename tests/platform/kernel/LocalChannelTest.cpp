// Requests between processes over a local socket: the answer comes back,
// long folder paths work, a socket left behind is taken over and nobody
// listening is an error.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "platform/kernel/LocalChannel.h"
#include "tests/platform/kernel/TempDrive.h"

namespace {

// Serves one request on this thread while another sends it, as the waiting
// message queue does: whenever the listener is ready to read.
std::string RoundTrip(LocalChannelListener& listener, const std::string& path, const std::string& request,
                      bool& sent) {
  std::string answer;
  std::thread sender([&] { sent = SendOverLocalChannel(path, request, answer, 5000); });
  bool served = false;
  for (int wait = 0; wait < 50 && !served; ++wait) {
    pollfd p{listener.Descriptor(), POLLIN, 0};
    if (poll(&p, 1, 100) == 1) served = listener.Serve([](const std::string& text) { return "took " + text; });
  }
  EXPECT_TRUE(served);
  sender.join();
  return answer;
}

TEST(LocalChannel, ARequestGetsItsAnswerAlsoInAFolderOfALongPath) {
  TempDrive drive('L');
  const std::string deep = std::string(70, 'f') + "\\" + std::string(70, 'g');
  std::filesystem::create_directories(drive.Host(std::string(70, 'f') + "/" + std::string(70, 'g')));
  for (const std::string& path : {drive.Path("plain.socket"), drive.Path(deep + "\\deep.socket")}) {
    SCOPED_TRACE(path);
    auto listener = LocalChannelListener::Listen(path);
    ASSERT_TRUE(listener);
    bool sent = false;
    EXPECT_EQ(RoundTrip(*listener, path, "C:\\a b.jpg", sent), "took C:\\a b.jpg");
    EXPECT_TRUE(sent);
    // An empty request is a request too.
    EXPECT_EQ(RoundTrip(*listener, path, "", sent), "took ");
  }
}

TEST(LocalChannel, ASocketLeftBehindIsTakenOverAndNobodyListeningIsAnError) {
  TempDrive drive('L');
  const std::string path = drive.Path("left.socket");
  std::string answer;
  EXPECT_FALSE(SendOverLocalChannel(path, "x", answer, 1000));
  {
    // A socket file whose process has gone.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string host = drive.Host("left.socket");
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", host.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  EXPECT_FALSE(SendOverLocalChannel(path, "x", answer, 1000));
  auto listener = LocalChannelListener::Listen(path);
  ASSERT_TRUE(listener);
  // A second listener at a live socket is refused.
  EXPECT_FALSE(LocalChannelListener::Listen(path));
  bool sent = false;
  EXPECT_EQ(RoundTrip(*listener, path, "again", sent), "took again");
  listener.reset();
  EXPECT_FALSE(std::filesystem::exists(drive.Host("left.socket")));
}

}  // namespace
