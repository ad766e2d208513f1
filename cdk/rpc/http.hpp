#pragma once

// An HTTP client over libcurl's multi-socket interface, driven by Asio: one
// multi handle (and so one connection pool) per client, all of its libcurl
// calls serialised on one strand, each request an Asio operation that the
// awaiting coroutine resumes from on its own executor.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <curl/curl.h>

#include "cdk/rpc/proxy.hpp"
#include "cdk/rpc/url.hpp"

namespace tavro::cdk::rpc {

namespace asio = boost::asio;

// The final reply of an exchange. `body` is none when the status line and
// headers arrived but the body could not be read whole.
struct HttpResponse {
  std::uint16_t status = 0;
  std::optional<std::string> body;
};

// A reply, or the HTTP client's error text ("error sending request for url
// (http://host/)", "builder error", ...).
using HttpOutcome = std::expected<HttpResponse, std::string>;

class HttpClient : public std::enable_shared_from_this<HttpClient> {
 public:
  // Panics with "Failed to build HTTP client: ..." when libcurl cannot be set up.
  static std::shared_ptr<HttpClient> create(asio::any_io_executor executor, ProxySettings proxies);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // POSTs `body` to `url` with content type application/json and returns the
  // final reply after up to 10 redirects. No time limit applies; cancelling
  // the awaiting operation abandons the exchange.
  asio::awaitable<HttpOutcome> post_json(std::string url, std::string body);

 private:
  struct Transfer;
  struct Watch;
  using Strand = asio::strand<asio::any_io_executor>;

  HttpClient(asio::any_io_executor executor, ProxySettings proxies);

  // Everything below runs on strand_.
  void start(std::shared_ptr<Transfer> transfer);
  void cancel(const std::weak_ptr<Transfer>& target);
  void on_timeout();
  void on_socket_ready(int fd, std::uint64_t serial, int direction, bool failed, bool aborted);
  void drain_messages();
  void finish(CURL* easy, int result);
  void arm(Watch& watch);
  void complete(std::shared_ptr<Transfer> transfer, HttpOutcome outcome);

  // libcurl's callbacks: they touch Asio objects only, never libcurl.
  static int socket_callback(CURL* easy, int fd, int what, void* client, void* socket_data) noexcept;
  static int timer_callback(CURLM* multi, long timeout_ms, void* client) noexcept;
  int on_socket_change(int fd, int what);
  void on_timer_change(long timeout_ms);

  Strand strand_;
  ProxySettings proxies_;
  CURLM* multi_ = nullptr;
  asio::steady_timer timer_;
  std::unordered_map<int, std::unique_ptr<Watch>> watches_;
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> transfers_;
  std::uint64_t next_watch_serial_ = 1;
};

}  // namespace tavro::cdk::rpc
