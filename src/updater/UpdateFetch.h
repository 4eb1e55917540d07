#pragma once
// One HTTP GET of an update server address, safe by default: only https with the peer's
// certificate and host name verified (plain http only to a loopback address, for local
// servers), redirects only to https, only a 2xx reply is read, and at most 1 MiB of it.
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace updater {

// A server that could not be asked or whose reply is not taken: no connection, a refused
// address, a certificate that does not verify, a status other than 2xx, a reply too large.
class UpdateConnectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FetchOptions {
  std::string caFile;  // certificates (PEM) trusted instead of the system's; empty: the system's
  long connectTimeoutSeconds = 20;
  long totalTimeoutSeconds = 60;
  std::size_t maxBytes = std::size_t(1) << 20;
};
// The options every update request uses.
FetchOptions& DefaultFetchOptions();

enum class ServerAddressKind { Https, LoopbackHttp, Refused };
// https is taken; http only with a numeric loopback host (127.0.0.0/8 or ::1); anything else,
// and any text that is no address, is refused.
ServerAddressKind CheckServerAddress(const std::string& address);
// The host of an address ("" when it has none or cannot be read).
std::string AddressHost(const std::string& address);
// value with every character outside the unreserved set (letters, digits, "-._~")
// percent-encoded from its UTF-8 bytes.
std::string EscapeQueryValue(const std::string& value);

// The body of a 2xx reply; UpdateConnectionError with the reason otherwise.
std::string HttpGet(const std::string& address, const FetchOptions& options);

// The program is closing: transfers under way end at once with UpdateConnectionError, later
// ones do not start. Waits at most `wait` for those under way to end.
void AbortUpdateTransfers(std::chrono::milliseconds wait);

}  // namespace updater
