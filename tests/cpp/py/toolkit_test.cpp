/*
 * Exposes small C++ types and free functions to the embedded interpreter through the toolkit's
 * ClassBuilder and py::function. It then checks from Python how arguments convert, how binding
 * errors read, which docstrings and signatures appear, and how the resulting classes behave.
 * Counter uses most member kinds, while Sealed has no constructor and only a class attribute.
 * SetUpTestSuite defines everything once in the shared namespace. Each test then evaluates
 * expressions through outcome, which gives either the repr of the result or "Type: message" of the
 * error raised. Conversion errors also name the parameter being processed. Separate tests check
 * the exclusive and shared borrows taken around argument conversion, and the translation of C++
 * panics and bad_alloc into Python errors.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "core/panic.hpp"
#include "embedded_python.hpp"
#include "py/toolkit/toolkit.hpp"

namespace {

using namespace tavro;
using py::testing::define;
using py::testing::exec;
using py::testing::outcome;

// A small class exercising every kind of member.
struct Counter {
  // Unsigned, so Python values below zero or at 2**64 and above are refused by conversion before
  // reaching add or set.
  std::uint64_t value = 0;

  // Returns the Python type for Counter. The type is built on the first call and cached
  // afterwards.
  static PyTypeObject* python_type();

  // Serves as the Python constructor, so Counter(5) yields value 5.
  static Counter create(std::uint64_t start) { return Counter{start}; }
  std::uint64_t get() const { return value; }
  // Unsigned addition wraps modulo 2**64 if the sum overflows.
  void add(std::uint64_t amount) { value += amount; }
  void set(std::uint64_t next) { value = next; }
  static Counter zero() { return Counter{}; }
  std::string text() const { return std::to_string(value); }
};

// A free function whose first parameter takes the place of self when it is registered as a method.
// The unused parameter gives the method a required argument, which the reentrancy test uses as its
// conversion hook under a shared borrow.
std::uint64_t twice(const Counter& counter, std::uint32_t unused) {
  (void)unused;
  return counter.value * 2;
}

PyTypeObject* Counter::python_type() {
  // The static cache runs the builder lambda once, so later calls return the same PyTypeObject.
  static py::TypeCache cache;
  return cache.get([] {
    // The signature string supplies the text signature shown by inspect, and the string argument
    // becomes __doc__.
    return py::ClassBuilder<Counter>::constructible<"Counter(start)", &Counter::create>("A counter.")
        .method<"get($self)", &Counter::get>("The value")
        .method<"add($self, amount)", &Counter::add>("Add to the value")
        .method<"twice($self, unused)", &twice>("Twice the value")
        .method<"is_zero($self)", [](const Counter& counter) { return counter.value == 0; }>("Is it zero")
        .property<&Counter::get, &Counter::set>("value", "The value")
        .static_method<"zero()", &Counter::zero>("A counter at zero")
        .weak_references()
        .str<&Counter::text>()
        .repr<[](const Counter& counter) { return "Counter(" + counter.text() + ")"; }>()
        .build();
  });
}

// A class Python cannot call.
struct Sealed {
  static PyTypeObject* python_type();
};

PyTypeObject* Sealed::python_type() {
  static py::TypeCache cache;
  return cache.get([] {
    // not_constructible gives no Python constructor, so Sealed() raises TypeError, and no text
    // signature.
    return py::ClassBuilder<Sealed>::not_constructible("Sealed", "Made only here.")
        .class_attribute("Only", [](PyTypeObject* type) { return py::wrap_in_type(type, Sealed{}); })
        .build();
  });
}

// The echo functions return their input unchanged, so each outcome shows only the conversion in
// and the conversion back out.
std::uint32_t echo_u32(std::uint32_t value) { return value; }
std::uint64_t echo_u64(std::uint64_t value) { return value; }
std::int64_t echo_i64(std::int64_t value) { return value; }
double echo_f64(double value) { return value; }
bool echo_bool(bool value) { return value; }
std::string echo_text(std::string value) { return value; }
py::ByteVector echo_bytes(py::ByteVector value) { return value; }
// BytesOnly accepts only a bytes object; bytearray and list are refused.
py::ByteVector echo_bytes_only(py::BytesOnly value) { return value.bytes; }
// SecretBytes accepts the same inputs as ByteVector, including a list of small ints, and refuses
// str.
core::SecretBytes echo_secret(core::SecretBytes value) { return value; }
std::size_t secret_text_length(py::SecretText text) { return text.view().size(); }
std::optional<std::string> echo_optional(std::string first, std::optional<std::string> second) {
  // Absent or None second gives None; ('a', 'b') gives 'ab'.
  return second ? std::optional(first + *second) : std::nullopt;
}
std::uint64_t counter_value(const Counter& counter) { return counter.value; }
Sealed make_sealed() { return Sealed{}; }
std::vector<std::uint64_t> echo_list(std::vector<std::uint64_t> values) { return values; }
// Starts from extra's value when given. For counters 9 and 1 plus extra 10 the result is 20.
std::uint64_t sum_counters(std::vector<Counter> counters, std::optional<Counter> extra) {
  std::uint64_t sum = extra ? extra->value : 0;
  for (const Counter& counter : counters) sum += counter.value;
  return sum;
}
// The panic reaches Python as PanicException, which the last test shows is not an Exception
// subclass.
void stop() { core::panic("invariant broken"); }
// Surfaces as MemoryError with an empty message.
void exhaust() { throw std::bad_alloc(); }

const py::FunctionDef echo_u32_function = py::function<"echo_u32(value)", &echo_u32>("u32");
const py::FunctionDef echo_u64_function = py::function<"echo_u64(value)", &echo_u64>("u64");
const py::FunctionDef echo_i64_function = py::function<"echo_i64(value)", &echo_i64>("i64");
const py::FunctionDef echo_f64_function = py::function<"echo_f64(value)", &echo_f64>("f64");
const py::FunctionDef echo_bool_function = py::function<"echo_bool(flag)", &echo_bool>("bool");
const py::FunctionDef echo_text_function = py::function<"echo_text(text)", &echo_text>("str");
const py::FunctionDef echo_bytes_function = py::function<"echo_bytes(data)", &echo_bytes>("bytes-like");
const py::FunctionDef echo_bytes_only_function =
    py::function<"echo_bytes_only(data)", &echo_bytes_only>("bytes only");
const py::FunctionDef echo_secret_function = py::function<"echo_secret(seed)", &echo_secret>("secret bytes");
const py::FunctionDef secret_text_length_function =
    py::function<"secret_text_length(password)", &secret_text_length>("secret text");
const py::FunctionDef echo_optional_function =
    py::function<"echo_optional(first, second=None)", &echo_optional>("An optional parameter.");
const py::FunctionDef counter_value_function =
    py::function<"counter_value(counter)", &counter_value>("An instance parameter.");
const py::FunctionDef echo_list_function = py::function<"echo_list(values)", &echo_list>("A list.");
const py::FunctionDef sum_counters_function =
    py::function<"sum_counters(counters, extra=None)", &sum_counters>("A list of instances.");
const py::FunctionDef make_sealed_function = py::function<"make_sealed()", &make_sealed>("A sealed value.");
const py::FunctionDef stop_function = py::function<"stop()", &stop>("Panics.");
const py::FunctionDef exhaust_function = py::function<"exhaust()", &exhaust>("Runs out of memory.");

class Toolkit : public ::testing::Test {
 protected:
  // Runs once per suite. The functions and both classes stay defined for every test below.
  static void SetUpTestSuite() {
    for (const py::FunctionDef* definition :
         {&echo_u32_function, &echo_u64_function, &echo_i64_function, &echo_f64_function, &echo_bool_function,
          &echo_text_function, &echo_bytes_function, &echo_bytes_only_function, &echo_secret_function, &secret_text_length_function, &echo_optional_function,
          &counter_value_function, &echo_list_function, &sum_counters_function, &make_sealed_function, &stop_function, &exhaust_function}) {
      // Each function is registered under the name parsed from its signature string.
      define(definition->name().c_str(), py::make_module_function(*definition, py::testing::scratch_module()));
    }
    define("Counter", py::Ref::borrow(reinterpret_cast<PyObject*>(Counter::python_type())));
    define("Sealed", py::Ref::borrow(reinterpret_cast<PyObject*>(Sealed::python_type())));
  }
};

// One expression to evaluate and the exact outcome string expected from it.
struct Case {
  const char* expression;
  const char* expected;
};

void expect_outcomes(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    // Streams the expression so a failing case names itself in the report.
    EXPECT_EQ(outcome(c.expression), c.expected) << c.expression;
  }
}

// bool is accepted as an int, so True gives 1, while float and str are refused. Each bound is
// checked on both sides: the largest value passes and one past it raises OverflowError.
TEST_F(Toolkit, ConvertsIntegersWithTheirRanges) {
  expect_outcomes({
      {"echo_u32(4294967295)", "4294967295"},
      {"echo_u32(True)", "1"},
      {"echo_u32(2**32)", "OverflowError: out of range integral type conversion attempted | while processing 'value'"},
      {"echo_u32(-1)", "OverflowError: out of range integral type conversion attempted | while processing 'value'"},
      {"echo_u64(2**64 - 1)", "18446744073709551615"},
      {"echo_u64(2**64)", "OverflowError: out of range integral type conversion attempted | while processing 'value'"},
      {"echo_u64(-1)", "OverflowError: out of range integral type conversion attempted | while processing 'value'"},
      {"echo_u64(1.0)",
       "TypeError: argument 'value': 'float' object cannot be interpreted as an integer | while processing 'value'"},
      {"echo_u64('1')",
       "TypeError: argument 'value': 'str' object cannot be interpreted as an integer | while processing 'value'"},
      {"echo_i64(-2**63)", "-9223372036854775808"},
      {"echo_i64(2**63)", "OverflowError: out of range integral type conversion attempted | while processing 'value'"},
      {"echo_i64(False)", "0"},
  });
}

// bool is strict and refuses 1 and None. A float parameter takes an int and returns 2.0.
TEST_F(Toolkit, ConvertsFloatsBoolsAndText) {
  expect_outcomes({
      {"echo_f64(2)", "2.0"},
      {"echo_f64(0.5)", "0.5"},
      {"echo_f64('x')", "TypeError: argument 'value': must be real number, not str | while processing 'value'"},
      {"echo_bool(True)", "True"},
      {"echo_bool(1)", "TypeError: argument 'flag': 'int' object cannot be converted to 'bool' | while processing 'flag'"},
      {"echo_bool(None)",
       "TypeError: argument 'flag': 'NoneType' object cannot be converted to 'bool' | while processing 'flag'"},
      {"echo_text('h\\u00e9') == 'h\\u00e9'", "True"},
      {"echo_text(b'x')", "TypeError: argument 'text': 'bytes' object cannot be converted to 'str' | while processing 'text'"},
  });
}

// Any sequence of ints in 0..255 converts to bytes. A str is refused even though it is a sequence,
// and a bare int is refused as not a Sequence.
TEST_F(Toolkit, ConvertsByteStrings) {
  expect_outcomes({
      {"echo_bytes(b'\\x01\\x02')", "b'\\x01\\x02'"},
      {"echo_bytes(bytearray(b'ab'))", "b'ab'"},
      {"echo_bytes([0, 255])", "b'\\x00\\xff'"},
      {"echo_bytes((1, True))", "b'\\x01\\x01'"},
      {"echo_bytes([])", "b''"},
      {"echo_bytes('ab')",
       "TypeError: argument 'data': 'str' object cannot be extracted as a sequence | while processing 'data'"},
      {"echo_bytes([256])", "OverflowError: out of range integral type conversion attempted | while processing 'data'"},
      {"echo_bytes([-1])", "OverflowError: out of range integral type conversion attempted | while processing 'data'"},
      {"echo_bytes([1.0])",
       "TypeError: argument 'data': 'float' object cannot be interpreted as an integer | while processing 'data'"},
      {"echo_bytes(5)", "TypeError: argument 'data': 'int' object cannot be converted to 'Sequence' | while processing 'data'"},
      {"echo_bytes_only(b'ab')", "b'ab'"},
      {"echo_secret(b'ab')", "b'ab'"},
      {"echo_secret([1, 2])", "b'\\x01\\x02'"},
      {"echo_secret('ab')",
       "TypeError: argument 'seed': 'str' object cannot be extracted as a sequence | while processing 'seed'"},
      {"echo_secret([1, 256])", "OverflowError: out of range integral type conversion attempted | while processing 'seed'"},
      {"secret_text_length('h\\u00e9')", "3"},
      {"secret_text_length(b'x')",
       "TypeError: argument 'password': 'bytes' object cannot be converted to 'str' | while processing 'password'"},
      {"echo_bytes_only(bytearray(b'ab'))",
       "TypeError: argument 'data': 'bytearray' object cannot be converted to 'bytes' | while processing 'data'"},
      {"echo_bytes_only([1])", "TypeError: argument 'data': 'list' object cannot be converted to 'bytes' | while processing 'data'"},
  });
}

// Binding errors reuse CPython's wording and carry no "while processing" suffix, since no argument
// was being converted.
TEST_F(Toolkit, BindsPositionalAndKeywordArguments) {
  expect_outcomes({
      {"echo_optional('a', 'b')", "'ab'"},
      {"echo_optional(second='b', first='a')", "'ab'"},
      {"echo_optional('a')", "None"},
      {"echo_optional('a', None)", "None"},
      {"echo_optional()", "TypeError: echo_optional() missing 1 required positional argument: 'first'"},
      {"echo_optional('a', 'b', 'c')", "TypeError: echo_optional() takes 2 positional arguments but 3 were given"},
      {"echo_optional('a', first='b')", "TypeError: echo_optional() got multiple values for argument 'first'"},
      {"echo_optional('a', third='b')", "TypeError: echo_optional() got an unexpected keyword argument 'third'"},
      {"make_sealed(1)", "TypeError: make_sealed() takes 0 positional arguments but 1 was given"},
      {"echo_u32(value=7)", "7"},
      {"Counter()", "TypeError: Counter() missing 1 required positional argument: 'start'"},
      {"Counter(1).twice()", "TypeError: Counter.twice() missing 1 required positional argument: 'unused'"},
  });
}

// The text signature comes from the signature string minus the name. inspect drops $self when the
// method is bound.
TEST_F(Toolkit, DocstringsCarryTheTextSignature) {
  exec("import inspect");
  expect_outcomes({
      {"echo_optional.__text_signature__", "'(first, second=None)'"},
      {"echo_optional.__doc__", "'An optional parameter.'"},
      {"str(inspect.signature(echo_optional))", "'(first, second=None)'"},
      {"Counter.__text_signature__", "'(start)'"},
      {"Counter.__doc__", "'A counter.'"},
      {"str(inspect.signature(Counter))", "'(start)'"},
      {"Counter.add.__text_signature__", "'($self, amount)'"},
      {"str(inspect.signature(Counter(1).add))", "'(amount)'"},
      {"Counter.zero.__text_signature__", "'()'"},
      {"Sealed.__text_signature__", "None"},
      {"Sealed.__doc__", "'Made only here.'"},
  });
}

// The built classes are final, have no __dict__, live in module 'builtins', and compare by
// identity.
TEST_F(Toolkit, ClassesHaveTheRequiredShape) {
  exec("import weakref");
  expect_outcomes({
      {"(Counter.__name__, Counter.__qualname__, Counter.__module__)", "('Counter', 'Counter', 'builtins')"},
      {"(repr(Counter), repr(Sealed))", "(\"<class 'Counter'>\", \"<class 'Sealed'>\")"},
      {"Counter.__bases__", "(<class 'object'>,)"},
      {"type('Sub', (Counter,), {})", "TypeError: type 'Counter' is not an acceptable base type"},
      {"setattr(Counter(1), 'foo', 1)", "AttributeError: 'Counter' object has no attribute 'foo'"},
      {"hasattr(Counter(1), '__dict__')", "False"},
      {"weakref.ref(Counter(1)) is not None", "True"},
      {"(Counter.__weakrefoffset__ > 0, Sealed.__weakrefoffset__, Counter.__dictoffset__)", "(True, 0, 0)"},
      {"weakref.ref(make_sealed())", "TypeError: cannot create weak reference to 'Sealed' object"},
      {"Sealed()", "TypeError: cannot create 'Sealed' instances"},
      {"type(make_sealed()) is Sealed", "True"},
      {"type(Sealed.Only) is Sealed and Sealed.Only is Sealed.Only", "True"},
      {"Counter(1) == Counter(1)", "False"},
  });
}

TEST_F(Toolkit, MethodsPropertiesAndInstances) {
  // Starts at 5, adds 3, then sets through the property: 8 + 1 = 9.
  exec("c = Counter(5)\nc.add(3)\nc.value = c.value + 1");
  expect_outcomes({
      {"c.get()", "9"},
      {"(str(c), repr(c))", "('9', 'Counter(9)')"},
      {"c.twice(0)", "18"},
      {"Counter.zero().get()", "0"},
      {"(Counter.zero().is_zero(), c.is_zero())", "(True, False)"},
      {"counter_value(c)", "9"},
      {"counter_value(Sealed)",
       "TypeError: argument 'counter': 'type' object cannot be converted to 'Counter' | while processing 'counter'"},
      {"echo_list((1, 2))", "[1, 2]"},
      {"echo_list('12')",
       "TypeError: argument 'values': 'str' object cannot be extracted as a sequence | while processing 'values'"},
      {"echo_list([1, -1])", "OverflowError: out of range integral type conversion attempted | while processing 'values'"},
      {"sum_counters([c, Counter(1)], Counter(10))", "20"},
      {"sum_counters([c, 1])",
       "TypeError: argument 'counters': 'int' object cannot be converted to 'Counter' | while processing 'counters'"},
      {"setattr(c, 'value', -1)",
       "OverflowError: out of range integral type conversion attempted | while processing 'value'"},
      {"setattr(c, 'value', 'x')",
       "TypeError: argument 'value': 'str' object cannot be interpreted as an integer | while processing 'value'"},
      {"delattr(c, 'value')", "AttributeError: can't delete attribute"},
  });
}

// add changes its object, so it takes an exclusive borrow before converting 'amount'.
// Sneaky.__index__ then calls get on that same object and fails, and the value stays 1.
TEST_F(Toolkit, BorrowsTheObjectBeforeConvertingArguments) {
  // __index__ runs while add() holds its object exclusively.
  exec(R"(
class Sneaky:
    def __init__(self, counter):
        self.counter = counter
    def __index__(self):
        return self.counter.get()
reentrant = Counter(1)
)");
  expect_outcomes({
      {"reentrant.add(Sneaky(reentrant))", "RuntimeError: Already mutably borrowed | while processing 'amount'"},
      {"reentrant.get()", "1"},
      // A reading method lets another reader in.
      {"reentrant.twice(Sneaky(reentrant))", "2"},
      {"Counter(2).add(Sneaky(reentrant))", "None"},
  });
}

TEST_F(Toolkit, NoCppExceptionCrossesTheBarrier) {
  expect_outcomes({
      {"stop()", "PanicException: invariant broken"},
      {"exhaust()", "MemoryError: "},
      {"isinstance(type(__import__('sys').exc_info()), type)", "True"},
  });
  // Checks that PanicException passes an except Exception clause and is caught only as
  // BaseException.
  exec(R"(
try:
    stop()
except Exception:
    raise AssertionError('a native stop is not an ordinary Exception')
except BaseException as stopped:
    assert type(stopped).__name__ == 'PanicException'
)");
}

TEST(TypeCache, CreatesTheTypeOnce) {
  // Two calls return the same pointer because TypeCache builds the type once.
  EXPECT_EQ(Counter::python_type(), Counter::python_type());
}

}  // namespace
