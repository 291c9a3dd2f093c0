#include "platform/icmp_echo.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/loopback.h"
#include "support/network_namespace.h"

namespace qvr::platform {
namespace {

using qvr::test::loopback;
using std::chrono::milliseconds;

// Runs the echo in a private network namespace with only loopback up, where
// the kernel can be told to ignore echo requests. Returns the child's verdict
// (0 answered, 1 silent), or -1 when namespaces are not available here.
int echoInSilentNamespace(const char* address, bool ignoreEchos) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (!qvr::test::enterLoopbackNamespace(ignoreEchos)) ::_exit(3);
    ::_exit(echoAnswers(address, milliseconds(300)) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
  return WEXITSTATUS(status);
}

TEST(IcmpEcho, LoopbackAnswers) {
  if (!echoAnswers("127.0.0.1")) GTEST_SKIP() << "no ICMP socket available (not root, no ping group)";
  EXPECT_TRUE(echoAnswers(loopback(9)));
  EXPECT_TRUE(echoAnswers("localhost"));
}

TEST(IcmpEcho, IPv6LoopbackAnswers) {
  if (!echoAnswers("127.0.0.1")) GTEST_SKIP() << "no ICMP socket available";
  if (::access("/proc/net/if_inet6", F_OK) != 0) GTEST_SKIP() << "no IPv6";
  EXPECT_TRUE(echoAnswers("::1"));
}

TEST(IcmpEcho, EmptyAddressIsOffline) {
  EXPECT_FALSE(echoAnswers(""));
}

TEST(IcmpEcho, SilentHostIsOfflineAfterTheTimeout) {
  if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
  const int answered = echoInSilentNamespace("127.0.0.1", false);
  if (answered < 0) GTEST_SKIP() << "network namespaces not available";
  EXPECT_EQ(answered, 0);
  // With echos ignored a raw socket still sees our own request on loopback;
  // it must not be taken for the reply.
  EXPECT_EQ(echoInSilentNamespace("127.0.0.1", true), 1);
}

}  // namespace
}  // namespace qvr::platform
