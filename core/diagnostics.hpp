#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A small diagnostics facade: levelled events and log records with a target,
// and spans with named fields. Nothing is installed by default, so with no
// subscriber every check costs one relaxed atomic load and nothing is built.
namespace tavro::core::diag {

enum class Level : std::uint8_t { Error = 1, Warn, Info, Debug, Trace };

std::string_view level_name(Level level) noexcept;

struct Field {
  std::string name;
  std::string value;
};

enum class RecordKind : std::uint8_t {
  Event,      // a structured event with fields
  Log,        // a plain log line
  SpanOpen,   // a span was made (fields are its fields)
  SpanEnter,
  SpanExit,
  SpanClose,
};

struct Record {
  RecordKind kind;
  Level level;
  std::string_view target;
  std::string_view message;  // event or log text, or the span's name
  const std::vector<Field>* fields;
  std::uint64_t span_id;  // 0 outside spans
};

class Subscriber {
 public:
  virtual ~Subscriber() = default;
  // The most verbose level this subscriber may want; checked before `enabled`.
  virtual Level max_level() const noexcept = 0;
  virtual bool enabled(Level level, std::string_view target) const noexcept = 0;
  virtual void record(const Record& record) noexcept = 0;
};

// Installs `subscriber` process-wide (nullptr removes it); returns the previous one.
std::shared_ptr<Subscriber> set_subscriber(std::shared_ptr<Subscriber> subscriber);

bool enabled(Level level, std::string_view target) noexcept;

void event(Level level, std::string_view target, std::string_view message,
           std::vector<Field> fields = {});
void log(Level level, std::string_view target, std::string_view message);

// A span: made only when a subscriber wants it, entered and exited around the
// work it covers, closed when destroyed. An empty span does nothing.
class Span {
 public:
  Span() noexcept;
  static Span open(Level level, std::string_view target, std::string_view name,
                   std::vector<Field> fields = {});
  Span(Span&& other) noexcept;
  Span& operator=(Span&& other) noexcept;
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;
  ~Span();

  explicit operator bool() const noexcept { return state_ != nullptr; }
  void enter() const noexcept;
  void exit() const noexcept;

  class Entered {
   public:
    explicit Entered(const Span& span) noexcept : span_(span) { span_.enter(); }
    ~Entered() { span_.exit(); }
    Entered(const Entered&) = delete;
    Entered& operator=(const Entered&) = delete;

   private:
    const Span& span_;
  };

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A subscriber that keeps every record at or above `level` in memory, for tests.
// Installing it replaces the current subscriber until the capture is destroyed.
class Capture {
 public:
  struct Entry {
    RecordKind kind;
    Level level;
    std::string target;
    std::string message;
    std::vector<Field> fields;
    std::uint64_t span_id;
  };

  explicit Capture(Level level = Level::Trace, std::string target_prefix = {});
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<Entry> entries() const;

 private:
  class Sink;
  std::shared_ptr<Sink> sink_;
  std::shared_ptr<Subscriber> previous_;
};

}  // namespace tavro::core::diag
