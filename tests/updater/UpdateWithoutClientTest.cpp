// The update fetch built to load an HTTP client library that does not exist: the request
// reports what failed as a connection error, and addresses are still kept or refused.
#include <gtest/gtest.h>

#include <string>

#include "updater/UpdateFetch.h"

using namespace updater;

TEST(UpdateWithoutClient, TheRequestNamesTheLibraryThatCouldNotBeLoaded) {
  for (const char* address : {"https://updates.example.org/u.xml", "http://127.0.0.1:9/u.xml"}) {
    try {
      HttpGet(address, FetchOptions{});
      ADD_FAILURE() << address << ": no error";
    } catch (const UpdateConnectionError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(FENRIK_HTTP_CLIENT_LIBRARY), std::string::npos) << what;
      EXPECT_NE(what.find("could not be loaded"), std::string::npos) << what;
    }
  }
  // A refused address is refused as ever, before any library is wanted.
  try {
    HttpGet("ftp://updates.example.org/u.xml", FetchOptions{});
    ADD_FAILURE() << "ftp: no error";
  } catch (const UpdateConnectionError& e) {
    EXPECT_NE(std::string(e.what()).find("refused address"), std::string::npos) << e.what();
  }
}

// The library reads each of these addresses the same.
TEST(UpdateWithoutClient, AddressesAreReadPlainly) {
  struct Case {
    const char* address;
    ServerAddressKind kind;
    const char* host;
  };
  const Case cases[] = {{"HTTPS://Updates.Example.org:8443/x?y=1", ServerAddressKind::Https, "Updates.Example.org"},
                        {"https://user:secret@updates.example.org/x", ServerAddressKind::Https, "updates.example.org"},
                        {"https://updates.example.org#part", ServerAddressKind::Https, "updates.example.org"},
                        {"http://127.0.0.1:8080/x", ServerAddressKind::LoopbackHttp, "127.0.0.1"},
                        {"http://[::1]:81/x", ServerAddressKind::LoopbackHttp, "[::1]"},
                        {"http://127.0.0.1@192.0.2.1/x", ServerAddressKind::Refused, "192.0.2.1"},
                        {"http://127.0.0.1.example.org/x", ServerAddressKind::Refused, "127.0.0.1.example.org"},
                        {"http://localhost/x", ServerAddressKind::Refused, "localhost"},
                        {"ftp://updates.example.org/x", ServerAddressKind::Refused, "updates.example.org"},
                        {"https://", ServerAddressKind::Refused, ""},
                        {"updates.example.org/x", ServerAddressKind::Refused, ""},
                        {"not an address", ServerAddressKind::Refused, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(CheckServerAddress(c.address), c.kind) << c.address;
    EXPECT_EQ(AddressHost(c.address), c.host) << c.address;
  }
}
