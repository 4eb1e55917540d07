// The update fetch with an HTTP client library that does not take the protocol lists (as an
// older version): the request fails and names the option, and nothing is sent.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "updater/UpdateFetch.h"

using namespace updater;

TEST(UpdateOldClient, ARefusedOptionFailsTheRequestBeforeAnythingIsSent) {
  for (const char* address : {"https://updates.example.org/u.xml", "http://127.0.0.1:9/u.xml"}) {
    try {
      HttpGet(address, FetchOptions{});
      ADD_FAILURE() << address << ": no error";
    } catch (const UpdateConnectionError& e) {
      EXPECT_NE(std::string(e.what()).find("refused the option CURLOPT_PROTOCOLS_STR"), std::string::npos) << e.what();
    }
  }
  void* library = dlopen(FENRIK_HTTP_CLIENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto* transfers = static_cast<const int*>(dlsym(library, "fenrik_test_transfers"));
  ASSERT_NE(transfers, nullptr);
  EXPECT_EQ(*transfers, 0);
}
