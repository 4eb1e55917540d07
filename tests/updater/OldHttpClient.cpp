// An HTTP client library as an older version behaves: it takes every option but the protocol
// lists, and counts the transfers asked of it instead of making them. Everything else is the
// installed library's, which this one loads.
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>

extern "C" {

__attribute__((visibility("default"))) int fenrik_test_transfers = 0;

__attribute__((visibility("default"))) CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  if (option == CURLOPT_PROTOCOLS_STR || option == CURLOPT_REDIR_PROTOCOLS_STR) return CURLE_UNKNOWN_OPTION;
  using Real = CURLcode (*)(CURL*, CURLoption, ...);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "curl_easy_setopt"));
  va_list args;
  va_start(args, option);
  CURLcode result;
  // The option's number tells the type of its value.
  if (option < CURLOPTTYPE_OBJECTPOINT) result = real(handle, option, va_arg(args, long));
  else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_OFF_T + 10000)
    result = real(handle, option, va_arg(args, curl_off_t));
  else result = real(handle, option, va_arg(args, void*));
  va_end(args);
  return result;
}

__attribute__((visibility("default"))) CURLcode curl_easy_perform(CURL*) {
  ++fenrik_test_transfers;
  return CURLE_COULDNT_CONNECT;
}
}
