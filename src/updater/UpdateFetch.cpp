#include "updater/UpdateFetch.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

namespace updater {

namespace {

void InitialiseCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlParts {
  std::string scheme;
  std::string host;
};

bool SplitAddress(const std::string& address, UrlParts& parts) {
  InitialiseCurl();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return false;
  const auto get = [&](CURLUPart part, std::string& out) {
    char* text = nullptr;
    if (curl_url_get(url.get(), part, &text, 0) != CURLUE_OK || !text) return false;
    out = text;
    curl_free(text);
    return true;
  };
  if (!get(CURLUPART_SCHEME, parts.scheme)) return false;
  if (!get(CURLUPART_HOST, parts.host)) parts.host.clear();
  return true;
}

bool IsLoopbackHost(std::string host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
  return false;
}

struct Body {
  std::string bytes;
  std::size_t maxBytes = 0;
  bool tooLarge = false;
};

std::size_t Append(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t n = size * count;
  if (body->bytes.size() + n > body->maxBytes) {
    body->tooLarge = true;
    return 0;  // ends the transfer
  }
  body->bytes.append(data, n);
  return n;
}

// Transfers under way, for the program's end. Never destroyed: a worker may still be finishing
// while the program's static objects go.
struct Transfers {
  std::atomic<bool> aborting{false};
  std::mutex mutex;
  std::condition_variable ended;
  int active = 0;
};
Transfers& TheTransfers() {
  static Transfers* transfers = new Transfers;
  return *transfers;
}

class TransferUnderWay {
 public:
  TransferUnderWay() {
    std::lock_guard<std::mutex> lock(TheTransfers().mutex);
    ++TheTransfers().active;
  }
  ~TransferUnderWay() {
    std::lock_guard<std::mutex> lock(TheTransfers().mutex);
    --TheTransfers().active;
    TheTransfers().ended.notify_all();
  }
  TransferUnderWay(const TransferUnderWay&) = delete;
  TransferUnderWay& operator=(const TransferUnderWay&) = delete;
};

int Progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return TheTransfers().aborting ? 1 : 0; }

// A peer that closes the connection while it is written to raises SIGPIPE in the writing
// thread, which would end the program: it is held back for the transfer and taken away after.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
  }
  ~SigpipeBlock() {
    const timespec none{0, 0};
    while (sigtimedwait(&m_pipe, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t m_pipe;
  sigset_t m_previous;
};

}  // namespace

FetchOptions& DefaultFetchOptions() {
  static FetchOptions options;
  return options;
}

ServerAddressKind CheckServerAddress(const std::string& address) {
  UrlParts parts;
  if (!SplitAddress(address, parts) || parts.host.empty()) return ServerAddressKind::Refused;
  if (parts.scheme == "https") return ServerAddressKind::Https;
  if (parts.scheme == "http" && IsLoopbackHost(parts.host)) return ServerAddressKind::LoopbackHttp;
  return ServerAddressKind::Refused;
}

std::string AddressHost(const std::string& address) {
  UrlParts parts;
  return SplitAddress(address, parts) ? parts.host : std::string();
}

std::string EscapeQueryValue(const std::string& value) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string HttpGet(const std::string& address, const FetchOptions& options) {
  const ServerAddressKind kind = CheckServerAddress(address);
  if (kind == ServerAddressKind::Refused)
    throw UpdateConnectionError("refused address (only https is used): " + AddressHost(address));
  if (TheTransfers().aborting) throw UpdateConnectionError("the program is closing");
  const TransferUnderWay underWay;
  InitialiseCurl();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) throw UpdateConnectionError("the HTTP client could not be started");
  Body body;
  body.maxBytes = options.maxBytes;
  char error[CURL_ERROR_SIZE] = {0};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, kind == ServerAddressKind::Https ? "https" : "http");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.caFile.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, options.totalTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
  CURLcode code;
  {
    SigpipeBlock noSigpipe;
    code = curl_easy_perform(c);
  }
  const std::string host = AddressHost(address);
  if (body.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
    throw UpdateConnectionError("the reply of " + host + " is larger than " + std::to_string(options.maxBytes) + " bytes");
  if (code != CURLE_OK)
    throw UpdateConnectionError(host + ": " + (error[0] ? std::string(error) : std::string(curl_easy_strerror(code))));
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) throw UpdateConnectionError(host + " answered with HTTP status " + std::to_string(status));
  return std::move(body.bytes);
}

void AbortUpdateTransfers(std::chrono::milliseconds wait) {
  Transfers& t = TheTransfers();
  t.aborting = true;
  std::unique_lock<std::mutex> lock(t.mutex);
  t.ended.wait_for(lock, wait, [&t] { return t.active == 0; });
}

}  // namespace updater
