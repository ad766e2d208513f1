#include "cdk/rpc/http.hpp"

#include <poll.h>

#include <climits>
#include <cstring>
#include <exception>
#include <utility>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "cdk/rpc/url.hpp"
#include "core/panic.hpp"

namespace tavro::cdk::rpc {

namespace {

constexpr std::string_view kSendError = "error sending request";
constexpr std::string_view kRedirectError = "error following redirect";

}  // namespace

// The awaiting operation's completion handler, whatever its type, with a
// claim of outstanding work on its executor for as long as it waits.
struct Completion {
  virtual ~Completion() = default;
  // Posts the handler with `outcome` to the handler's own executor.
  virtual void post(HttpOutcome outcome) = 0;
};

template <class Handler>
struct CompletionOf final : Completion {
  explicit CompletionOf(Handler handler, const asio::any_io_executor& fallback)
      : handler(std::move(handler)),
        work(asio::prefer(asio::get_associated_executor(this->handler, fallback),
                          asio::execution::outstanding_work.tracked)) {}

  void post(HttpOutcome outcome) override {
    auto target = work;
    asio::post(target, [handler = std::move(handler), outcome = std::move(outcome),
                        work = std::move(work)]() mutable { std::move(handler)(std::move(outcome)); });
  }

  Handler handler;
  asio::any_io_executor work;
};

// One exchange in flight. Owned by the client's table while libcurl has it;
// the completion handler is moved out before it is invoked.
struct HttpClient::Transfer {
  struct EasyDeleter {
    void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
  };
  struct HeadersDeleter {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
  };

  PreparedUrl url;
  std::string request_body;
  std::string response_body;
  bool headers_complete = false;  // the current reply's head has been read
  bool body_lost = false;         // the body could not be kept (out of memory)
  std::unique_ptr<Completion> completion;
  std::unique_ptr<curl_slist, HeadersDeleter> headers;
  std::unique_ptr<CURL, EasyDeleter> easy;  // last: it goes first, before what it points to

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) noexcept {
    auto* transfer = static_cast<Transfer*>(self);
    try {
      transfer->response_body.append(data, size * count);
      return size * count;
    } catch (...) {
      transfer->body_lost = true;
      return 0;  // aborts the transfer
    }
  }

  // Each reply's head arrives line by line; a new status line starts the
  // head of the next reply (after a redirect or an interim 1xx).
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self) noexcept {
    auto* transfer = static_cast<Transfer*>(self);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
      transfer->headers_complete = false;
    } else if (line == "\r\n" || line == "\n") {
      transfer->headers_complete = true;
    }
    return size * count;
  }
};

// A socket that libcurl asked us to watch. `serial` tells a completion for
// this watch from one for an earlier socket that had the same number.
struct HttpClient::Watch {
  Watch(const Strand& strand, int fd, std::uint64_t serial) : descriptor(strand), fd(fd), serial(serial) {}
  asio::posix::stream_descriptor descriptor;
  int fd;
  std::uint64_t serial;
  int wanted = 0;  // CURL_POLL_IN / CURL_POLL_OUT bits
  bool reading = false;
  bool writing = false;

  ~Watch() {
    boost::system::error_code ignored;
    descriptor.cancel(ignored);
    descriptor.release();  // libcurl owns and closes the socket
  }
};

std::shared_ptr<HttpClient> HttpClient::create(asio::any_io_executor executor, ProxySettings proxies) {
  return std::shared_ptr<HttpClient>(new HttpClient(std::move(executor), std::move(proxies)));
}

HttpClient::HttpClient(asio::any_io_executor executor, ProxySettings proxies)
    : strand_(asio::make_strand(std::move(executor))), proxies_(std::move(proxies)), timer_(strand_) {
  initialise_curl();
  multi_ = curl_multi_init();
  if (multi_ == nullptr) {
    core::panic("Failed to build HTTP client: out of memory");
  }
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &HttpClient::socket_callback);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &HttpClient::timer_callback);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

HttpClient::~HttpClient() {
  // Every transfer holds the client through its awaiting coroutine, so none
  // is left; the pooled connections are closed here, and libcurl reports
  // their sockets' removal through the callbacks before it closes them.
  for (auto& [easy, transfer] : transfers_) {
    curl_multi_remove_handle(multi_, easy);
  }
  transfers_.clear();
  curl_multi_cleanup(multi_);
  watches_.clear();
  timer_.cancel();
}

asio::awaitable<HttpOutcome> HttpClient::post_json(std::string url_text, std::string body) {
  auto self = shared_from_this();
  auto url = prepare_url(url_text);
  if (!url) {
    co_return std::unexpected(std::move(url.error()));
  }

  auto transfer = std::make_shared<Transfer>();
  transfer->url = std::move(*url);
  transfer->request_body = std::move(body);
  transfer->easy.reset(curl_easy_init());
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  // libcurl would otherwise hold large bodies back for a 100-continue.
  curl_slist* with_expect = headers ? curl_slist_append(headers, "Expect:") : nullptr;
  if (!transfer->easy || !with_expect) {
    curl_slist_free_all(headers);
    co_return std::unexpected(error_for_url(kSendError, transfer->url.display));
  }
  transfer->headers.reset(with_expect);

  CURL* easy = transfer->easy.get();
  Transfer* raw = transfer.get();
  const auto& proxy = proxies_.for_scheme(transfer->url.scheme);
  curl_easy_setopt(easy, CURLOPT_URL, transfer->url.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->request_body.data());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->request_body.size()));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers.get());
  // Empty texts turn libcurl's own environment lookups off: no proxy, and
  // no host exempt from the one given.
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy ? proxy->c_str() : "");
  curl_easy_setopt(easy, CURLOPT_NOPROXY, proxies_.no_proxy ? proxies_.no_proxy->c_str() : "");
  curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // No time limit of our own: 0 would mean libcurl's 300 s, so the longest
  // it takes stands for none (the kernel's own connect limit is far shorter).
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(INT_MAX));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, raw);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, raw);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, raw);

  auto initiation = [self, transfer](auto handler) mutable {
    auto slot = asio::get_associated_cancellation_slot(handler);
    if (slot.is_connected()) {
      // Holds the transfer weakly: a late signal, after the transfer is
      // gone, must not reach another transfer.
      slot.assign([weak = std::weak_ptr<HttpClient>(self),
                   target = std::weak_ptr<Transfer>(transfer)](asio::cancellation_type) {
        if (auto client = weak.lock()) {
          asio::post(client->strand_, [client, target] { client->cancel(target); });
        }
      });
    }
    transfer->completion = std::make_unique<CompletionOf<decltype(handler)>>(
        std::move(handler), asio::any_io_executor(self->strand_));
    asio::post(self->strand_, [self, transfer]() mutable { self->start(std::move(transfer)); });
  };
  co_return co_await asio::async_initiate<const asio::use_awaitable_t<>, void(HttpOutcome)>(
      std::move(initiation), asio::use_awaitable);
}

void HttpClient::start(std::shared_ptr<Transfer> transfer) {
  CURL* easy = transfer->easy.get();
  transfers_.emplace(easy, transfer);
  if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
    transfers_.erase(easy);
    auto error = error_for_url(kSendError, transfer->url.display);
    complete(std::move(transfer), std::unexpected(std::move(error)));
  }
}

void HttpClient::cancel(const std::weak_ptr<Transfer>& target) {
  const auto transfer_alive = target.lock();
  if (!transfer_alive) {
    return;  // finished meanwhile
  }
  CURL* easy = transfer_alive->easy.get();
  const auto found = transfers_.find(easy);
  if (found == transfers_.end() || found->second != transfer_alive) {
    return;
  }
  transfers_.erase(found);
  curl_multi_remove_handle(multi_, easy);
  complete(std::move(transfer_alive), std::unexpected(std::string("operation cancelled")));
}

void HttpClient::complete(std::shared_ptr<Transfer> transfer, HttpOutcome outcome) {
  auto completion = std::move(transfer->completion);
  // The transfer (and its easy handle) goes before the caller resumes. The
  // handler is posted, not run here, so that the caller never resumes inside
  // this strand's loop over libcurl's messages.
  transfer.reset();
  completion->post(std::move(outcome));
}

void HttpClient::finish(CURL* easy, int result) {
  const auto found = transfers_.find(easy);
  if (found == transfers_.end()) {
    return;
  }
  auto transfer = std::move(found->second);
  transfers_.erase(found);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  long redirects = 0;
  curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
  char* effective = nullptr;
  curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
  const std::string current_url =
      redirects > 0 && effective != nullptr ? redact_url_password(effective) : transfer->url.display;
  curl_multi_remove_handle(multi_, easy);

  const auto code = static_cast<CURLcode>(result);
  HttpOutcome outcome;
  if (code == CURLE_OK && status >= 100 && status <= 999 && !transfer->body_lost) {
    outcome = HttpResponse{.status = static_cast<std::uint16_t>(status),
                           .body = std::move(transfer->response_body)};
  } else if (code == CURLE_TOO_MANY_REDIRECTS ||
             (redirects > 0 && (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT))) {
    outcome = std::unexpected(error_for_url(kRedirectError, current_url));
  } else if (transfer->headers_complete && status >= 100 && status <= 999 &&
             (transfer->body_lost || code == CURLE_RECV_ERROR || code == CURLE_PARTIAL_FILE ||
              code == CURLE_WRITE_ERROR || code == CURLE_HTTP2_STREAM || code == CURLE_HTTP2 ||
              code == CURLE_BAD_CONTENT_ENCODING)) {
    // The head arrived; the body did not.
    outcome = HttpResponse{.status = static_cast<std::uint16_t>(status), .body = std::nullopt};
  } else {
    outcome = std::unexpected(error_for_url(kSendError, current_url));
  }
  complete(std::move(transfer), std::move(outcome));
}

void HttpClient::drain_messages() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg == CURLMSG_DONE) {
      // The message does not outlive the handle's removal: copy it first.
      CURL* easy = message->easy_handle;
      const int result = message->data.result;
      finish(easy, result);
    }
  }
}

void HttpClient::on_timeout() {
  int running = 0;
  curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
  drain_messages();
}

void HttpClient::on_socket_ready(int fd, std::uint64_t serial, int direction, bool failed, bool aborted) {
  auto found = watches_.find(fd);
  if (found == watches_.end() || found->second->serial != serial) {
    return;  // libcurl is done with that socket
  }
  Watch& watch = *found->second;
  (direction == CURL_POLL_IN ? watch.reading : watch.writing) = false;
  if (aborted || (watch.wanted & direction) == 0) {
    arm(watch);
    return;
  }
  const int event = failed ? CURL_CSELECT_ERR : (direction == CURL_POLL_IN ? CURL_CSELECT_IN : CURL_CSELECT_OUT);
  int running = 0;
  curl_multi_socket_action(multi_, fd, event, &running);
  drain_messages();
  found = watches_.find(fd);
  if (found != watches_.end() && found->second->serial == serial) {
    arm(*found->second);
  }
}

// Starts a wait for each direction libcurl wants and none is pending for.
// Asio watches sockets edge-triggered: readiness that arrived while no wait
// was pending would never be reported, so a socket that is ready already is
// handed to libcurl at once (posted) instead of waited for.
void HttpClient::arm(Watch& watch) {
  for (const int direction : {CURL_POLL_IN, CURL_POLL_OUT}) {
    bool& pending = direction == CURL_POLL_IN ? watch.reading : watch.writing;
    if ((watch.wanted & direction) == 0 || pending) {
      continue;
    }
    pending = true;
    pollfd probe{.fd = watch.fd, .events = static_cast<short>(direction == CURL_POLL_IN ? POLLIN : POLLOUT),
                 .revents = 0};
    auto on_ready = [weak = weak_from_this(), fd = watch.fd, serial = watch.serial,
                     direction](const boost::system::error_code& error) {
      if (auto self = weak.lock()) {
        self->on_socket_ready(fd, serial, direction, error && error != asio::error::operation_aborted,
                              error == asio::error::operation_aborted);
      }
    };
    if (::poll(&probe, 1, 0) > 0) {
      asio::post(strand_, [on_ready]() { on_ready({}); });
    } else {
      watch.descriptor.async_wait(direction == CURL_POLL_IN ? asio::posix::descriptor_base::wait_read
                                                            : asio::posix::descriptor_base::wait_write,
                                  on_ready);
    }
  }
}

int HttpClient::socket_callback(CURL*, curl_socket_t fd, int what, void* client, void*) noexcept {
  try {
    return static_cast<HttpClient*>(client)->on_socket_change(fd, what);
  } catch (...) {
    return -1;  // libcurl fails the transfers on this socket
  }
}

int HttpClient::on_socket_change(int fd, int what) {
  if (what == CURL_POLL_REMOVE) {
    watches_.erase(fd);
    return 0;
  }
  auto found = watches_.find(fd);
  if (found == watches_.end()) {
    auto watch = std::make_unique<Watch>(strand_, fd, next_watch_serial_++);
    watch->descriptor.assign(fd);
    found = watches_.emplace(fd, std::move(watch)).first;
  }
  Watch& watch = *found->second;
  const int wanted = what & (CURL_POLL_IN | CURL_POLL_OUT);
  const bool dropped = ((watch.wanted & ~wanted) & ((watch.reading ? CURL_POLL_IN : 0) |
                                                      (watch.writing ? CURL_POLL_OUT : 0))) != 0;
  watch.wanted = wanted;
  if (dropped) {
    // Stops the waits; their completions re-arm what is still wanted.
    boost::system::error_code ignored;
    watch.descriptor.cancel(ignored);
  }
  arm(watch);
  return 0;
}

int HttpClient::timer_callback(CURLM*, long timeout_ms, void* client) noexcept {
  try {
    static_cast<HttpClient*>(client)->on_timer_change(timeout_ms);
    return 0;
  } catch (...) {
    return -1;
  }
}

void HttpClient::on_timer_change(long timeout_ms) {
  timer_.cancel();
  if (timeout_ms < 0) {
    return;
  }
  auto on_expiry = [weak = weak_from_this()](const boost::system::error_code& error) {
    if (error == asio::error::operation_aborted) {
      return;
    }
    if (auto self = weak.lock()) {
      self->on_timeout();
    }
  };
  if (timeout_ms == 0) {
    asio::post(strand_, [on_expiry]() { on_expiry({}); });
    return;
  }
  timer_.expires_after(std::chrono::milliseconds(timeout_ms));
  timer_.async_wait(on_expiry);
}

}  // namespace tavro::cdk::rpc
