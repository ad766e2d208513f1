/*
 * Tests that py::block_on runs an awaitable operation to completion for a Python call and hands
 * its outcome back to Python. greet and stop_on_worker are bound into the scratch module once per
 * suite, and each test evaluates a Python expression and compares its text outcome. The expected
 * texts show three things: the operation resumes on a thread other than the caller's, a cdk
 * failure reaches Python as a TavroException in bracket form, and a panic inside the operation
 * surfaces as PanicException while later calls still work.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/panic.hpp"
#include "embedded_python.hpp"
#include "py/runtime.hpp"
#include "py/tavro_exception.hpp"
#include "py/toolkit/toolkit.hpp"

namespace {

using namespace tavro;
namespace asio = boost::asio;
using py::testing::define;
using py::testing::outcome;

// The operation owns its argument; no Python object goes in.
asio::awaitable<cdk::Result<std::string>> greet_later(std::string name, std::thread::id caller) {
  // The timer makes the coroutine really suspend, so it resumes wherever the executor runs it
  // rather than finishing inline on the calling thread.
  asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(2));
  co_await timer.async_wait(asio::use_awaitable);
  // An empty name is the failure case; the rpc error built here is expected to read
  // "[Network:2001] connection reset" in Python.
  if (name.empty()) {
    co_return cdk::fail(cdk::TavroError::rpc({std::nullopt, 0, "connection reset"}));
  }
  // Comparing thread ids records where the coroutine resumed; every test expects "from a worker".
  co_return "hello " + name + (std::this_thread::get_id() == caller ? " from the caller" : " from a worker");
}

// The co_return only makes this function a coroutine returning awaitable<int>; the panic is the
// behaviour under test.
asio::awaitable<int> stops() {
  core::panic("state lost on a worker");
  co_return 0;
}

// The caller's thread id is taken here, on the thread running the Python call, before block_on
// hands the operation to the runtime.
std::string greet(std::string name) { return py::convert_result(py::block_on(greet_later(std::move(name), std::this_thread::get_id()))); }
void stop_on_worker() { py::block_on(stops()); }

const py::FunctionDef greet_function = py::function<"greet(name)", &greet>("Blocks on the runtime.");
const py::FunctionDef stop_on_worker_function = py::function<"stop_on_worker()", &stop_on_worker>("Panics there.");

class BlockingBridge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Runs once for the whole suite, so both functions exist in the scratch module before any test
    // evaluates an expression.
    for (const py::FunctionDef* definition : {&greet_function, &stop_on_worker_function}) {
      define(definition->name().c_str(), py::make_module_function(*definition, py::testing::scratch_module()));
    }
  }
};

TEST_F(BlockingBridge, ReturnsTheOperationsValue) {
  EXPECT_EQ(outcome("greet('ann')"), "'hello ann from a worker'");
  EXPECT_EQ(outcome("greet('bob')"), "'hello bob from a worker'");
}

TEST_F(BlockingBridge, ACdkFailureIsTheBracketForm) {
  EXPECT_EQ(outcome("greet('')"), "TavroException: [Network:2001] connection reset");
}

TEST_F(BlockingBridge, AStopOnAWorkerReachesPythonAsAPanic) {
  EXPECT_EQ(outcome("stop_on_worker()"), "PanicException: state lost on a worker");
  // A second call after the panic checks that the runtime still serves operations.
  EXPECT_EQ(outcome("greet('again')"), "'hello again from a worker'");
}

}  // namespace
