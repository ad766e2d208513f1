// Times the hand-over of a node reply to Python: a "getSignaturesForAddress"
// reply of 1,000 and 10,000 entries read into records as the client reads it,
// the records made into Python objects straight from their field tables and,
// for comparison, through their JSON value tree, and the same reply text
// given to orjson.loads (the peer a Python user would reach for, when it is
// installed). Prints microseconds per reply and nanoseconds per entry; an
// argument runs only the measures whose names contain it.
//
//   cmake -S . -B build/bench -G Ninja -DTAVRO_BUILD_BENCH=ON
//   cmake --build build/bench --target tavro_py_results_bench && build/bench/bench/tavro_py_results_bench

#include <Python.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cdk/rpc/reply.hpp"
#include "cdk/types/transaction.hpp"
#include "py/toolkit/json_form_to_py.hpp"
#include "py/toolkit/json_to_py.hpp"
#include "sdk/keypair.hpp"

namespace {

using namespace tavro;

const char* only = nullptr;

template <class Work>
void measure(const char* name, std::size_t entries, std::size_t iterations, Work&& work) {
  if (only != nullptr && std::strstr(name, only) == nullptr) {
    return;
  }
  work();  // warm up
  // The fastest of five rounds: a machine shared with other work only ever
  // slows a round down.
  double each = 0;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < iterations; ++i) {
      work();
    }
    const double mean = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(iterations);
    each = round == 0 ? mean : std::min(each, mean);
  }
  std::printf("%-52s %6zu entries %10.1f us %8.1f ns/entry\n", name, entries, each,
              each * 1000.0 / static_cast<double>(entries));
}

std::string signatures_reply(std::size_t entries) {
  const std::string signature = sdk::Keypair::generate().sign_message(std::vector<std::uint8_t>{1}).to_string();
  std::string text = R"({"jsonrpc":"2.0","result":[)";
  for (std::size_t i = 0; i < entries; ++i) {
    text += (i ? "," : "");
    text += R"({"signature":")" + signature + R"(","blockHeight":)" + std::to_string(12345678 + i) +
            R"(,"blockTime":)" + std::to_string(1700000000 + i) + R"(,"err":null})";
  }
  return text + R"(],"id":1})";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    only = argv[1];
  }
  Py_InitializeEx(0);
  py::Ref orjson = py::Ref::steal(PyImport_ImportModule("orjson"));
  py::Ref loads = orjson ? py::Ref::steal(PyObject_GetAttrString(orjson.get(), "loads")) : py::Ref();
  PyErr_Clear();

  using Infos = std::vector<cdk::types::SignatureInfo>;
  for (const std::size_t entries : {std::size_t{1000}, std::size_t{10000}}) {
    const cdk::rpc::HttpResponse reply{200, signatures_reply(entries)};
    const std::size_t iterations = 50000 / entries;
    const Infos infos = *cdk::rpc::result_in_one_pass<Infos>(reply);

    measure("reply read into records", entries, iterations,
            [&] { (void)cdk::rpc::result_in_one_pass<Infos>(reply); });
    measure("records to Python, straight from the field tables", entries, iterations,
            [&] { (void)py::json_form_to_py(infos); });
    measure("records to Python, through the JSON value tree", entries, iterations,
            [&] { (void)py::json_value_to_py(cdk::types::SignatureInfo::list_to_json(infos)); });
    measure("reply read into records, then straight to Python", entries, iterations,
            [&] { (void)py::json_form_to_py(*cdk::rpc::result_in_one_pass<Infos>(reply)); });
    if (loads) {
      py::Ref body = py::Ref::steal(
          PyBytes_FromStringAndSize(reply.body->data(), static_cast<Py_ssize_t>(reply.body->size())));
      measure("orjson.loads of the reply text", entries, iterations,
              [&] { (void)py::Ref::steal(PyObject_CallOneArg(loads.get(), body.get())); });
    }
  }
  return 0;
}
