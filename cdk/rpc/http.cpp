#include "cdk/rpc/http.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <utility>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/defer.hpp>
#include <boost/asio/dispatch.hpp>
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

// Easy handles kept between transfers; more run only while calls overlap.
constexpr std::size_t kIdleHandles = 8;

// The most a reply's Content-Length reserves ahead of its body: a larger
// body still arrives whole, growing as it comes.
constexpr std::uint64_t kMostReserved = std::uint64_t{64} << 20;

// libcurl's timeouts this far ahead come from the connect limit that
// stands for no limit (INT_MAX ms), counting down.
constexpr long kNoDeadlineMs = 24L * 60 * 60 * 1000;

// Rounds of libcurl's immediate timeout action run in a row before the
// rest is queued behind other work on the strand.
constexpr int kTimeoutRoundsInline = 8;

// The length of a "Content-Length:" header line (the name in any case), or
// none for any other line or a value that is not a decimal number.
std::optional<std::uint64_t> content_length_of(std::string_view line) {
  constexpr std::string_view kName = "content-length:";
  if (line.size() < kName.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < kName.size(); ++i) {
    const char c = line[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kName[i]) {
      return std::nullopt;
    }
  }
  line.remove_prefix(kName.size());
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!line.empty() && blank(line.front())) {
    line.remove_prefix(1);
  }
  while (!line.empty() && blank(line.back())) {
    line.remove_suffix(1);
  }
  if (line.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : line) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    // Saturates: anything past the cap reserves the cap.
    value = std::min(value * 10 + static_cast<std::uint64_t>(c - '0'), kMostReserved);
  }
  return value;
}

}  // namespace

// The awaiting operation's completion handler, whatever its type, with a
// claim of outstanding work on its executor for as long as it waits.
struct Completion {
  virtual ~Completion() = default;
  // Queues the handler with `outcome` on the handler's own executor.
  virtual void resume(HttpOutcome outcome) = 0;
};

template <class Handler>
struct CompletionOf final : Completion {
  explicit CompletionOf(Handler handler, const asio::any_io_executor& fallback)
      : handler(std::move(handler)),
        work(asio::prefer(asio::get_associated_executor(this->handler, fallback),
                          asio::execution::outstanding_work.tracked)) {}

  // Deferred, not posted: the caller resumes as a continuation of the strand
  // work that finished its transfer, on the same worker once that work
  // returns, instead of waking another worker to do it. Never run inline:
  // the strand may be inside libcurl's message loop.
  void resume(HttpOutcome outcome) override {
    auto target = work;
    asio::defer(target, [handler = std::move(handler), outcome = std::move(outcome),
                         work = std::move(work)]() mutable { std::move(handler)(std::move(outcome)); });
  }

  Handler handler;
  asio::any_io_executor work;
};

// One exchange in flight. Owned by the client's table while libcurl has it;
// the completion handler is moved out before it is invoked.
struct HttpClient::Transfer {
  std::string url_text;
  std::shared_ptr<const PreparedUrl> url;  // url_text prepared, once the strand has it
  std::string request_body;
  std::string response_body;
  bool headers_complete = false;  // the current reply's head has been read
  bool body_lost = false;         // the body could not be kept (out of memory)
  std::unique_ptr<Completion> completion;
  EasyHandle easy;  // lent by the client while libcurl has the transfer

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
    } else if (const auto length = content_length_of(line)) {
      // The body then grows in place instead of by doubling; a length the
      // reply does not keep only costs the reservation, which is capped.
      try {
        transfer->response_body.reserve(static_cast<std::size_t>(*length));
      } catch (...) {
        // Not reserving is no failure: the body grows as it arrives.
      }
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
  idle_handles_.clear();  // before the header list they point to
  curl_multi_cleanup(multi_);
  watches_.clear();
  timer_.cancel();
}

asio::awaitable<HttpOutcome> HttpClient::post_json(std::string url, std::string body) {
  auto transfer = std::make_shared<Transfer>();
  transfer->url_text = std::move(url);
  transfer->request_body = std::move(body);
  auto initiation = [self = shared_from_this(), transfer = std::move(transfer)](auto handler) mutable {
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
    // Dispatched: a worker that finds the strand free starts the transfer
    // itself, at once, instead of queueing it for another worker. The caller
    // has suspended by now, and its handler is never run from in here.
    auto* client = self.get();
    asio::dispatch(client->strand_, [self = std::move(self), transfer = std::move(transfer)]() mutable {
      self->start(std::move(transfer));
    });
  };
  return asio::async_initiate<const asio::use_awaitable_t<>, void(HttpOutcome)>(std::move(initiation),
                                                                                 asio::use_awaitable);
}

const HttpClient::PreparedOutcome& HttpClient::prepared(const std::string& url_text) {
  // A client asks for one URL over and over: it is parsed once.
  if (!prepared_ || prepared_text_ != url_text) {
    auto url = prepare_url(url_text);
    prepared_.reset();
    prepared_text_ = url_text;
    if (url) {
      prepared_.emplace(std::make_shared<const PreparedUrl>(std::move(*url)));
    } else {
      prepared_.emplace(std::unexpected(std::move(url.error())));
    }
  }
  return *prepared_;
}

// A handle from the free list, or a new one with the options that every
// request of this client shares. Its per-request options are set by start().
HttpClient::EasyHandle HttpClient::take_handle() {
  if (!idle_handles_.empty()) {
    EasyHandle easy = std::move(idle_handles_.back());
    idle_handles_.pop_back();
    return easy;
  }
  if (!headers_) {
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    // libcurl would otherwise hold large bodies back for a 100-continue.
    curl_slist* with_expect = headers ? curl_slist_append(headers, "Expect:") : nullptr;
    if (with_expect == nullptr) {
      curl_slist_free_all(headers);
      return nullptr;
    }
    headers_.reset(with_expect);
  }
  EasyHandle easy(curl_easy_init());
  if (!easy) {
    return nullptr;
  }
  CURL* handle = easy.get();
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers_.get());
  // An empty text turns libcurl's own environment lookup off: no host is
  // exempt from the proxy unless NO_PROXY names it.
  curl_easy_setopt(handle, CURLOPT_NOPROXY, proxies_.no_proxy ? proxies_.no_proxy->c_str() : "");
  curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // No time limit of our own: 0 would mean libcurl's 300 s, so the longest
  // it takes stands for none (the kernel's own connect limit is far shorter).
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(INT_MAX));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  return easy;
}

// A handle is fit for the next transfer whatever became of its last one
// (finished, failed or removed half way): libcurl starts every transfer
// afresh from the options, and start() sets each one that differs.
void HttpClient::give_back(EasyHandle easy) noexcept {
  if (!easy || idle_handles_.size() >= kIdleHandles) {
    return;
  }
  try {
    idle_handles_.push_back(std::move(easy));
  } catch (...) {
    // Out of memory: the handle goes instead.
  }
}

void HttpClient::start(std::shared_ptr<Transfer> transfer) {
  const PreparedOutcome& url = prepared(transfer->url_text);
  if (!url) {
    complete(std::move(transfer), std::unexpected(url.error()));
    return;
  }
  transfer->url = *url;
  EasyHandle easy = take_handle();
  if (!easy) {
    auto error = error_for_url(kSendError, transfer->url->display);
    complete(std::move(transfer), std::unexpected(std::move(error)));
    return;
  }
  CURL* handle = easy.get();
  Transfer* raw = transfer.get();
  const auto& proxy = proxies_.for_scheme(transfer->url->scheme);
  // Set anew for every transfer: a redirect of the handle's last transfer
  // leaves libcurl nothing to start from.
  curl_easy_setopt(handle, CURLOPT_URL, transfer->url->url.c_str());
  // An empty text turns libcurl's own environment lookup off: no proxy.
  curl_easy_setopt(handle, CURLOPT_PROXY, proxy ? proxy->c_str() : "");
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, raw->request_body.data());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(raw->request_body.size()));
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, raw);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, raw);
  curl_easy_setopt(handle, CURLOPT_PRIVATE, raw);
  transfer->easy = std::move(easy);

  transfers_.emplace(handle, transfer);
  if (curl_multi_add_handle(multi_, handle) != CURLM_OK) {
    transfers_.erase(handle);
    give_back(std::move(transfer->easy));
    auto error = error_for_url(kSendError, transfer->url->display);
    complete(std::move(transfer), std::unexpected(std::move(error)));
    return;
  }
  // Adding the handle asked for an immediate timeout action: it sends the
  // request now, on this worker.
  run_due_timeouts();
}

void HttpClient::cancel(const std::weak_ptr<Transfer>& target) {
  const auto transfer_alive = target.lock();
  if (!transfer_alive || !transfer_alive->easy) {
    return;  // finished meanwhile, or not started
  }
  CURL* easy = transfer_alive->easy.get();
  const auto found = transfers_.find(easy);
  if (found == transfers_.end() || found->second != transfer_alive) {
    return;
  }
  transfers_.erase(found);
  curl_multi_remove_handle(multi_, easy);
  give_back(std::move(transfer_alive->easy));
  complete(std::move(transfer_alive), std::unexpected(std::string("operation cancelled")));
  run_due_timeouts();
}

void HttpClient::complete(std::shared_ptr<Transfer> transfer, HttpOutcome outcome) {
  auto completion = std::move(transfer->completion);
  // The transfer goes before the caller resumes, which happens later, on
  // the caller's executor: never inside this strand's loop over libcurl's
  // messages.
  transfer.reset();
  completion->resume(std::move(outcome));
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
      redirects > 0 && effective != nullptr ? redact_url_password(effective) : transfer->url->display;
  curl_multi_remove_handle(multi_, easy);
  give_back(std::move(transfer->easy));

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
  run_due_timeouts();
}

// libcurl asks for an immediate timeout action (0 ms) from inside its own
// calls, where it must not be re-entered. Each strand function that calls
// libcurl runs it here, once that call has returned, rather than through a
// post that another worker would have to wake up for. A run of them that
// does not end goes to the back of the strand's queue.
void HttpClient::run_due_timeouts() {
  for (int round = 0; timeout_due_; ++round) {
    if (round == kTimeoutRoundsInline) {
      asio::post(strand_, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
          self->run_due_timeouts();
        }
      });
      return;
    }
    timeout_due_ = false;
    int running = 0;
    curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
    drain_messages();
  }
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
  run_due_timeouts();
  found = watches_.find(fd);
  if (found != watches_.end() && found->second->serial == serial) {
    arm(*found->second);
  }
}

// Starts a wait for each direction libcurl wants and none is pending for.
// Asio watches sockets edge-triggered, yet a wait that starts on an idle
// direction re-registers the socket with epoll (EPOLL_CTL_MOD), and the
// kernel then reports readiness that is there already: readiness that came
// while no wait was pending is not lost, and no probe of our own is needed.
void HttpClient::arm(Watch& watch) {
  for (const int direction : {CURL_POLL_IN, CURL_POLL_OUT}) {
    bool& pending = direction == CURL_POLL_IN ? watch.reading : watch.writing;
    if ((watch.wanted & direction) == 0 || pending) {
      continue;
    }
    pending = true;
    watch.descriptor.async_wait(direction == CURL_POLL_IN ? asio::posix::descriptor_base::wait_read
                                                          : asio::posix::descriptor_base::wait_write,
                                [weak = weak_from_this(), fd = watch.fd, serial = watch.serial,
                                 direction](const boost::system::error_code& error) {
                                  if (auto self = weak.lock()) {
                                    self->on_socket_ready(fd, serial, direction,
                                                          error && error != asio::error::operation_aborted,
                                                          error == asio::error::operation_aborted);
                                  }
                                });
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
  // 0 ms: run by the strand function whose libcurl call this is, once that
  // call returns (run_due_timeouts).
  timeout_due_ = timeout_ms == 0;
  // The connect limit that stands for none (CONNECTTIMEOUT_MS) is libcurl's
  // timeout for every transfer from its start: taken for what it stands
  // for, it spares arming and stopping the timer around each transfer (a
  // system call, and a worker woken for the stopped wait).
  if (timeout_ms <= 0 || timeout_ms >= kNoDeadlineMs) {
    if (timer_waiting_) {
      timer_waiting_ = false;
      ++timer_generation_;
      timer_.cancel();
    }
    return;
  }
  timer_.expires_after(std::chrono::milliseconds(timeout_ms));  // cancels a wait pending
  timer_waiting_ = true;
  timer_.async_wait([weak = weak_from_this(), generation = ++timer_generation_](
                        const boost::system::error_code& error) {
    auto self = weak.lock();
    // A wait stopped or replaced, even one that expired just before, is not
    // the one that counts.
    if (!self || error == asio::error::operation_aborted || generation != self->timer_generation_) {
      return;
    }
    self->timer_waiting_ = false;
    self->on_timeout();
  });
}

}  // namespace tavro::cdk::rpc
