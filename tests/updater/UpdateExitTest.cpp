// The program's end while an update check still waits for its server: the transfer ends at
// once and no new one starts. A program of its own, because the ending holds for the process.
#include <gtest/gtest.h>

#include <future>

#include "TestHttpsServer.h"
#include "updater/UpdateFetch.h"

using namespace updater;
using namespace updater_test;

TEST(UpdateExit, TransfersUnderWayEndWhenTheProgramCloses) {
  TestHttpsServer server;
  server.SetHandler([](const std::string&) { return Reply{200, "<SoftwareUpdates/>", {}, true}; });
  FetchOptions options;
  options.caFile = server.CaFile();
  options.totalTimeoutSeconds = 600;
  auto waiting = std::async(std::launch::async, [&] { return HttpGet(server.BaseUrl() + "/u.xml", options); });
  ASSERT_TRUE(server.WaitForRequests(1));
  AbortUpdateTransfers(std::chrono::seconds(60));
  // Ended by the closing program, not by the server (which holds its reply until released).
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_THROW(waiting.get(), UpdateConnectionError);
  EXPECT_THROW(HttpGet(server.BaseUrl() + "/u.xml", options), UpdateConnectionError);
  EXPECT_EQ(server.Targets().size(), 1u);
  server.Release();
}
