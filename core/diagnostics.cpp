/*
 * Sends diagnostics to one process-wide subscriber held in a mutex-guarded shared_ptr. Its maximum
 * level is cached in an atomic, so calls above it return after one relaxed load. Each entry point
 * checks that cached level first, then copies the subscriber under the lock and asks its enabled
 * before building a Record. The Record borrows the caller's strings and fields only for the record
 * call. Spans keep a reference to the subscriber that accepted them, and Capture installs an
 * in-memory sink for its lifetime and restores the previous subscriber.
 */
#include "core/diagnostics.hpp"

#include <atomic>
#include <mutex>
#include <utility>

namespace tavro::core::diag {
namespace {

// 0 while no subscriber is installed; otherwise the subscriber's max level.
std::atomic<std::uint8_t> g_max_level{0};
// Span ids start at 1 because 0 marks records made outside any span.
std::atomic<std::uint64_t> g_next_span_id{1};

std::mutex& subscriber_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Subscriber>& subscriber_slot() {
  static std::shared_ptr<Subscriber> slot;
  return slot;
}

// Returns a copy, so the subscriber stays alive through a record call even if set_subscriber
// replaces it concurrently.
std::shared_ptr<Subscriber> current_subscriber() {
  std::lock_guard lock(subscriber_mutex());
  return subscriber_slot();
}

// Level values start at 1, so the cached 0 rejects every level while no subscriber is installed.
bool level_admitted(Level level) noexcept {
  return static_cast<std::uint8_t>(level) <= g_max_level.load(std::memory_order_relaxed);
}

}  // namespace

std::string_view level_name(Level level) noexcept {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "?";
}

std::shared_ptr<Subscriber> set_subscriber(std::shared_ptr<Subscriber> subscriber) {
  std::lock_guard lock(subscriber_mutex());
  // Stored under the same lock as the slot, so concurrent installs cannot leave one subscriber's
  // level cached alongside another subscriber in the slot.
  g_max_level.store(subscriber ? static_cast<std::uint8_t>(subscriber->max_level()) : 0,
                    std::memory_order_relaxed);
  return std::exchange(subscriber_slot(), std::move(subscriber));
}

bool enabled(Level level, std::string_view target) noexcept {
  if (!level_admitted(level)) {
    return false;
  }
  auto subscriber = current_subscriber();
  return subscriber && subscriber->enabled(level, target);
}

void event(Level level, std::string_view target, std::string_view message,
           std::vector<Field> fields) {
  if (!level_admitted(level)) {
    return;
  }
  if (auto subscriber = current_subscriber(); subscriber && subscriber->enabled(level, target)) {
    // fields points at this call's parameter, so the Record is valid only until record returns; a
    // subscriber that keeps data must copy it, as the Capture sink does.
    subscriber->record({RecordKind::Event, level, target, message, &fields, 0});
  }
}

void log(Level level, std::string_view target, std::string_view message) {
  if (!level_admitted(level)) {
    return;
  }
  if (auto subscriber = current_subscriber(); subscriber && subscriber->enabled(level, target)) {
    // A shared empty vector keeps fields non-null for Log records.
    static const std::vector<Field> no_fields;
    subscriber->record({RecordKind::Log, level, target, message, &no_fields, 0});
  }
}

struct Span::State {
  std::shared_ptr<Subscriber> subscriber;
  Level level;
  std::string target;
  std::string name;
  std::vector<Field> fields;
  std::uint64_t id;

  void emit(RecordKind kind) const noexcept {
    subscriber->record({kind, level, target, name, &fields, id});
  }
};

Span Span::open(Level level, std::string_view target, std::string_view name,
                std::vector<Field> fields) {
  Span span;
  if (!level_admitted(level)) {
    return span;
  }
  auto subscriber = current_subscriber();
  if (!subscriber || !subscriber->enabled(level, target)) {
    return span;
  }
  // The span keeps the subscriber that admitted it, so its later enter, exit and close records
  // still go there after the process-wide subscriber changes.
  span.state_ = std::make_unique<State>(State{std::move(subscriber), level, std::string(target),
                                              std::string(name), std::move(fields),
                                              g_next_span_id.fetch_add(1)});
  span.state_->emit(RecordKind::SpanOpen);
  return span;
}

Span::Span() noexcept = default;
Span::Span(Span&& other) noexcept = default;

// The span being overwritten is closed first, so replacing a live span still emits its close
// record.
Span& Span::operator=(Span&& other) noexcept {
  if (this != &other) {
    if (state_) {
      state_->emit(RecordKind::SpanClose);
    }
    state_ = std::move(other.state_);
  }
  return *this;
}

Span::~Span() {
  if (state_) {
    state_->emit(RecordKind::SpanClose);
  }
}

void Span::enter() const noexcept {
  if (state_) {
    state_->emit(RecordKind::SpanEnter);
  }
}

void Span::exit() const noexcept {
  if (state_) {
    state_->emit(RecordKind::SpanExit);
  }
}

class Capture::Sink : public Subscriber {
 public:
  Sink(Level level, std::string prefix) : level_(level), prefix_(std::move(prefix)) {}

  Level max_level() const noexcept override { return level_; }
  bool enabled(Level level, std::string_view target) const noexcept override {
    return level <= level_ && target.starts_with(prefix_);
  }
  void record(const Record& record) noexcept override {
    try {
      std::lock_guard lock(mutex_);
      // Copies the borrowed views and fields into owned strings, since the Record outlives none of
      // them.
      entries_.push_back({record.kind, record.level, std::string(record.target),
                          std::string(record.message), *record.fields, record.span_id});
    } catch (...) {
      // Diagnostics never make an operation fail.
    }
  }
  std::vector<Entry> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  Level level_;
  std::string prefix_;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

// sink_ is declared before previous_, so it is already built when set_subscriber installs it;
// swapping those members would install a null subscriber.
Capture::Capture(Level level, std::string target_prefix)
    : sink_(std::make_shared<Sink>(level, std::move(target_prefix))),
      previous_(set_subscriber(sink_)) {}

Capture::~Capture() { set_subscriber(std::move(previous_)); }

std::vector<Capture::Entry> Capture::entries() const { return sink_->entries(); }

}  // namespace tavro::core::diag
