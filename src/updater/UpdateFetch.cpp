#include "updater/UpdateFetch.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>

namespace updater {

namespace {

// The HTTP client library is loaded at the first request, not linked: only the updater uses it,
// and a batch run would otherwise pay for loading it and the two dozen libraries it needs.
#ifndef FENRIK_HTTP_CLIENT_LIBRARY
#define FENRIK_HTTP_CLIENT_LIBRARY "libcurl.so.4"
#endif

// The library's functions the updater calls, each named once: the member `x` is curl_x.
#define FENRIK_CURL_FUNCTIONS(F) \
  F(global_init) F(url) F(url_cleanup) F(url_set) F(url_get) F(free) F(easy_init) F(easy_cleanup) \
  F(easy_setopt) F(easy_perform) F(easy_strerror) F(easy_getinfo)

// All null while `failure` says why the library is not there.
struct Curl {
#define FENRIK_CURL_MEMBER(name) decltype(&curl_##name) name = nullptr;
  FENRIK_CURL_FUNCTIONS(FENRIK_CURL_MEMBER)
#undef FENRIK_CURL_MEMBER
  std::string failure;
};

Curl LoadCurl() {
  Curl curl;
  const char* const file = FENRIK_HTTP_CLIENT_LIBRARY;
  // Never closed: the library stays for the program's life, as a linked one would.
  void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    curl.failure = std::string("the HTTP client library ") + file + " could not be loaded: " + (why ? why : "unknown error");
    return curl;
  }
  bool complete = true;
  const auto take = [&](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
    if (!function && complete) {
      complete = false;
      curl.failure = std::string("the HTTP client library ") + file + " has no function " + name;
    }
  };
#define FENRIK_CURL_TAKE(name) take(curl.name, "curl_" #name);
  FENRIK_CURL_FUNCTIONS(FENRIK_CURL_TAKE)
#undef FENRIK_CURL_TAKE
  if (!complete) {
    const std::string failure = curl.failure;
    curl = Curl{};
    curl.failure = failure;
    return curl;
  }
  curl.global_init(CURL_GLOBAL_DEFAULT);
  return curl;
}

// The loaded library, or nothing with the reason in failure.
const Curl& TheCurl() {
  static const Curl curl = LoadCurl();
  return curl;
}

struct UrlParts {
  std::string scheme;
  std::string host;
};

// Without the HTTP client library nothing is asked, and the scheme and host are read plainly:
// the servers are kept or refused as with the library, and the request then reports what failed.
bool SplitAddressPlainly(const std::string& address, UrlParts& parts) {
  const std::size_t separator = address.find("://");
  if (separator == std::string::npos || separator == 0) return false;
  parts.scheme = address.substr(0, separator);
  std::transform(parts.scheme.begin(), parts.scheme.end(), parts.scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::size_t start = separator + 3;
  std::string host = address.substr(start, address.find_first_of("/?#", start) - start);
  const std::size_t at = host.rfind('@');
  if (at != std::string::npos) host.erase(0, at + 1);
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    host = close == std::string::npos ? std::string() : host.substr(0, close + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  parts.host = host;
  return true;
}

bool SplitAddress(const std::string& address, UrlParts& parts) {
  const Curl& curl = TheCurl();
  if (!curl.url) return SplitAddressPlainly(address, parts);
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl.url(), curl.url_cleanup);
  if (!url || curl.url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return false;
  const auto get = [&](CURLUPart part, std::string& out) {
    char* text = nullptr;
    if (curl.url_get(url.get(), part, &text, 0) != CURLUE_OK || !text) return false;
    out = text;
    curl.free(text);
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
  const Curl& lib = TheCurl();
  if (!lib.easy_init) throw UpdateConnectionError(lib.failure);
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(lib.easy_init(), lib.easy_cleanup);
  if (!curl) throw UpdateConnectionError("the HTTP client could not be started");
  Body body;
  body.maxBytes = options.maxBytes;
  char error[CURL_ERROR_SIZE] = {0};
  CURL* c = curl.get();
  // An option the library does not take (an older version) would leave the request without
  // its restriction, to https or to the peer's checked certificate, say: nothing is sent then.
  const auto set = [&](CURLoption option, const char* name, auto value) {
    const CURLcode result = lib.easy_setopt(c, option, value);
    if (result != CURLE_OK)
      throw UpdateConnectionError(std::string("the HTTP client library refused the option ") + name + ": " +
                                  lib.easy_strerror(result));
  };
#define SET_OPTION(option, value) set(option, #option, value)
  SET_OPTION(CURLOPT_URL, address.c_str());
  SET_OPTION(CURLOPT_PROTOCOLS_STR, kind == ServerAddressKind::Https ? "https" : "http");
  SET_OPTION(CURLOPT_FOLLOWLOCATION, 1L);
  SET_OPTION(CURLOPT_MAXREDIRS, 5L);
  SET_OPTION(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  SET_OPTION(CURLOPT_SSL_VERIFYPEER, 1L);
  SET_OPTION(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty()) SET_OPTION(CURLOPT_CAINFO, options.caFile.c_str());
  SET_OPTION(CURLOPT_NOSIGNAL, 1L);
  SET_OPTION(CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
  SET_OPTION(CURLOPT_TIMEOUT, options.totalTimeoutSeconds);
  SET_OPTION(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
  SET_OPTION(CURLOPT_WRITEFUNCTION, &Append);
  SET_OPTION(CURLOPT_WRITEDATA, &body);
  SET_OPTION(CURLOPT_ERRORBUFFER, error);
  SET_OPTION(CURLOPT_NOPROGRESS, 0L);
  SET_OPTION(CURLOPT_XFERINFOFUNCTION, &Progress);
#undef SET_OPTION
  CURLcode code;
  {
    SigpipeBlock noSigpipe;
    code = lib.easy_perform(c);
  }
  const std::string host = AddressHost(address);
  if (body.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
    throw UpdateConnectionError("the reply of " + host + " is larger than " + std::to_string(options.maxBytes) + " bytes");
  if (code != CURLE_OK)
    throw UpdateConnectionError(host + ": " + (error[0] ? std::string(error) : std::string(lib.easy_strerror(code))));
  long status = 0;
  lib.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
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
