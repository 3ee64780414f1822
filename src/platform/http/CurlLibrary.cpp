// libcurl is loaded the first time the program makes an HTTP exchange, not
// when it starts: the library and the ones it brings (TLS, Kerberos, LDAP,
// SSH, IDN, HTTP/2) were a large part of the launch and of the idle memory
// of a tray that may never go online. The program is not linked against
// it; these are the libcurl functions it calls, each forwarding to the
// library loaded on first use (see libraries/LazyLibrary.h). A libcurl call the program starts
// making needs its forwarder here (the link fails and names it otherwise).
//
// Without the library every call fails the way libcurl reports a failure
// (CURLE_FAILED_INIT, CURLM_INTERNAL_ERROR, a null handle), and the
// exchange reports a transport error.
#include "platform/libraries/LazyLibrary.h"

#include <curl/curl.h>

#include <cstdarg>

namespace {

const platform::LazyLibrary &curlLibrary() {
  static const platform::LazyLibrary library("libcurl.so.4", "HTTP is not available");
  return library;
}

template <typename F> F *curlFunction(const char *name) {
  return curlLibrary().function<F>(name);
}

} // namespace

// The names are in parentheses where curl.h may define a macro of the same
// name (its argument type checks).

CURLcode(curl_global_init)(long flags) {
  static const auto fn = curlFunction<decltype(curl_global_init)>("curl_global_init");
  return fn ? fn(flags) : CURLE_FAILED_INIT;
}

CURL *(curl_easy_init)() {
  static const auto fn = curlFunction<decltype(curl_easy_init)>("curl_easy_init");
  return fn ? fn() : nullptr;
}

void(curl_easy_cleanup)(CURL *handle) {
  static const auto fn = curlFunction<decltype(curl_easy_cleanup)>("curl_easy_cleanup");
  if (fn)
    fn(handle);
}

void(curl_easy_reset)(CURL *handle) {
  static const auto fn = curlFunction<decltype(curl_easy_reset)>("curl_easy_reset");
  if (fn)
    fn(handle);
}

CURLcode(curl_easy_setopt)(CURL *handle, CURLoption option, ...) {
  static const auto fn = curlFunction<decltype(curl_easy_setopt)>("curl_easy_setopt");
  if (!fn)
    return CURLE_FAILED_INIT;
  // The option's number tells the type of its one argument, as libcurl
  // itself reads it.
  va_list args;
  va_start(args, option);
  CURLcode code;
  if (option < CURLOPTTYPE_OBJECTPOINT)
    code = fn(handle, option, va_arg(args, long));
  else if (option < CURLOPTTYPE_FUNCTIONPOINT)
    code = fn(handle, option, va_arg(args, void *));
  else if (option < CURLOPTTYPE_OFF_T)
    code = fn(handle, option, va_arg(args, void (*)()));
  else if (option < CURLOPTTYPE_BLOB)
    code = fn(handle, option, va_arg(args, curl_off_t));
  else
    code = fn(handle, option, va_arg(args, void *));
  va_end(args);
  return code;
}

CURLcode(curl_easy_getinfo)(CURL *handle, CURLINFO info, ...) {
  static const auto fn = curlFunction<decltype(curl_easy_getinfo)>("curl_easy_getinfo");
  if (!fn)
    return CURLE_FAILED_INIT;
  // Every piece of information is written through a pointer.
  va_list args;
  va_start(args, info);
  const CURLcode code = fn(handle, info, va_arg(args, void *));
  va_end(args);
  return code;
}

curl_slist *(curl_slist_append)(curl_slist *list, const char *text) {
  static const auto fn = curlFunction<decltype(curl_slist_append)>("curl_slist_append");
  return fn ? fn(list, text) : nullptr;
}

void(curl_slist_free_all)(curl_slist *list) {
  static const auto fn = curlFunction<decltype(curl_slist_free_all)>("curl_slist_free_all");
  if (fn)
    fn(list);
}

CURLM *(curl_multi_init)() {
  static const auto fn = curlFunction<decltype(curl_multi_init)>("curl_multi_init");
  return fn ? fn() : nullptr;
}

CURLMcode(curl_multi_cleanup)(CURLM *multi) {
  static const auto fn = curlFunction<decltype(curl_multi_cleanup)>("curl_multi_cleanup");
  return fn ? fn(multi) : CURLM_INTERNAL_ERROR;
}

CURLMcode(curl_multi_add_handle)(CURLM *multi, CURL *handle) {
  static const auto fn = curlFunction<decltype(curl_multi_add_handle)>("curl_multi_add_handle");
  return fn ? fn(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode(curl_multi_remove_handle)(CURLM *multi, CURL *handle) {
  static const auto fn =
      curlFunction<decltype(curl_multi_remove_handle)>("curl_multi_remove_handle");
  return fn ? fn(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode(curl_multi_perform)(CURLM *multi, int *running) {
  static const auto fn = curlFunction<decltype(curl_multi_perform)>("curl_multi_perform");
  return fn ? fn(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode(curl_multi_poll)(CURLM *multi, curl_waitfd extra[], unsigned int extraCount,
                           int timeoutMs, int *ready) {
  static const auto fn = curlFunction<decltype(curl_multi_poll)>("curl_multi_poll");
  return fn ? fn(multi, extra, extraCount, timeoutMs, ready) : CURLM_INTERNAL_ERROR;
}

CURLMcode(curl_multi_wakeup)(CURLM *multi) {
  static const auto fn = curlFunction<decltype(curl_multi_wakeup)>("curl_multi_wakeup");
  return fn ? fn(multi) : CURLM_INTERNAL_ERROR;
}

CURLMsg *(curl_multi_info_read)(CURLM *multi, int *left) {
  static const auto fn = curlFunction<decltype(curl_multi_info_read)>("curl_multi_info_read");
  return fn ? fn(multi, left) : nullptr;
}
