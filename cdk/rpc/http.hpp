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
#include <vector>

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
  struct EasyCleanup {
    void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
  };
  struct ListCleanup {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
  };
  using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
  using PreparedOutcome = std::expected<std::shared_ptr<const PreparedUrl>, std::string>;
  using Strand = asio::strand<asio::any_io_executor>;

  HttpClient(asio::any_io_executor executor, ProxySettings proxies);

  // Everything below runs on strand_.
  void start(std::shared_ptr<Transfer> transfer);
  void cancel(const std::weak_ptr<Transfer>& target);
  void on_timeout();
  void on_socket_ready(int fd, std::uint64_t serial, int direction, bool failed, bool aborted);
  void run_due_timeouts();
  void drain_messages();
  void finish(CURL* easy, int result);
  void arm(Watch& watch);
  void complete(std::shared_ptr<Transfer> transfer, HttpOutcome outcome);
  const PreparedOutcome& prepared(const std::string& url_text);
  EasyHandle take_handle();
  void give_back(EasyHandle easy) noexcept;

  // libcurl's callbacks: they touch Asio objects only, never libcurl.
  static int socket_callback(CURL* easy, int fd, int what, void* client, void* socket_data) noexcept;
  static int timer_callback(CURLM* multi, long timeout_ms, void* client) noexcept;
  int on_socket_change(int fd, int what);
  void on_timer_change(long timeout_ms);

  Strand strand_;
  ProxySettings proxies_;
  CURLM* multi_ = nullptr;
  // libcurl's one timeout: due at once, or waited for by timer_.
  bool timeout_due_ = false;
  asio::steady_timer timer_;
  bool timer_waiting_ = false;
  std::uint64_t timer_generation_ = 0;  // of the wait that counts
  std::unordered_map<int, std::unique_ptr<Watch>> watches_;
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> transfers_;
  std::uint64_t next_watch_serial_ = 1;
  // Easy handles between transfers, with the options every request shares
  // already set; the request headers they all point to.
  std::unique_ptr<curl_slist, ListCleanup> headers_;
  std::vector<EasyHandle> idle_handles_;
  // The last URL text prepared, and what it gave.
  std::string prepared_text_;
  std::optional<PreparedOutcome> prepared_;
};

}  // namespace tavro::cdk::rpc
