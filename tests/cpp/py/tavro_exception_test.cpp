/*
 * Exercises the ways a C++ operation can raise TavroException into Python, and checks the
 * exception type itself. A coded form carries code, message and category attributes, while the
 * mapped-result form and the form built from a code carry only their formatted text. Each raising
 * function is bound into the embedded interpreter once per suite. A Python helper, caught, then
 * returns the exception object, so the tests can read its args and attributes through outcome. The
 * last two tests cover exec_module's refusal of a non-module object and the identity of the shared
 * runtime.
 */
#include <gtest/gtest.h>

#include "embedded_python.hpp"
#include "py/registry.hpp"
#include "py/runtime.hpp"
#include "py/tavro_exception.hpp"
#include "py/toolkit/toolkit.hpp"

namespace {

using namespace tavro;
using py::testing::define;
using py::testing::exec;
using py::testing::outcome;

// The three raising forms as an operation would use them.
void raise_coded(std::string message, std::uint32_t code) { throw py::new_err_with_code(std::move(message), code); }

// Picks one of three cdk::TavroError kinds by name and passes a failed Result through
// convert_result. The rpc, keyring and password kinds are expected to show as [Network:2001],
// [Wallet:3006] and [Internal:9001].
void raise_mapped(std::string kind, std::string text) {
  const cdk::TavroError error = kind == "rpc"       ? cdk::TavroError::rpc({std::nullopt, -32601, text})
                                : kind == "keyring" ? cdk::TavroError::keyring(text)
                                                    : cdk::TavroError::password(text);
  // The result holds an error, so convert_result throws here and the function returns nothing.
  py::convert_result(cdk::Result<int>(std::unexpected(error)));
}

// The success path of convert_result, which hands back the held value unchanged; -5 comes back as
// -5.
std::int64_t passes_value(std::int64_t value) { return py::convert_result(cdk::Result<std::int64_t>(value)); }

void raise_from_code(std::uint32_t code, std::string message, std::optional<std::string> details) {
  // The code is narrowed to 16 bits before the call, and the codes used below (1004, 5004) fit
  // without change.
  throw py::create_exception_from_code(static_cast<std::uint16_t>(code), std::move(message), std::move(details));
}

// The template string gives the Python name and parameter names, and the call argument becomes the
// function's docstring.
const py::FunctionDef raise_coded_function = py::function<"raise_coded(message, code)", &raise_coded>("(a)");
const py::FunctionDef raise_mapped_function = py::function<"raise_mapped(kind, text)", &raise_mapped>("(b)");
const py::FunctionDef passes_value_function = py::function<"passes_value(value)", &passes_value>("(b) passes");
const py::FunctionDef raise_from_code_function =
    py::function<"raise_from_code(code, message, details)", &raise_from_code>("(c)");

class TavroExceptionForms : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so every test shares these names in the interpreter namespace.
  static void SetUpTestSuite() {
    for (const py::FunctionDef* definition :
         {&raise_coded_function, &raise_mapped_function, &passes_value_function, &raise_from_code_function}) {
      // Each function is bound to the scratch module and published under the name taken from its
      // signature string.
      define(definition->name().c_str(), py::make_module_function(*definition, py::testing::scratch_module()));
    }
    // Borrowed, unlike the fresh dict below, because the test does not own the type object.
    define("TavroException", py::Ref::borrow(reinterpret_cast<PyObject*>(py::tavro_exception_type())));
    // caught returns the raised TavroException. It raises AssertionError when the call returns
    // normally, and any other exception type propagates to outcome.
    exec(R"(
def caught(call, *args):
    try:
        call(*args)
    except TavroException as error:
        return error
    raise AssertionError('nothing raised')
)");
  }
};

TEST_F(TavroExceptionForms, TheTypeIsAPlainExceptionOfItsOwnModule) {
  EXPECT_EQ(outcome("(TavroException.__module__, TavroException.__name__, TavroException.__qualname__)"),
            "('tavro_py_cdk', 'TavroException', 'TavroException')");
  // The type adds no base beyond Exception and no docstring.
  EXPECT_EQ(outcome("TavroException.__bases__ == (Exception,) and TavroException.__doc__ is None"), "True");
}

TEST_F(TavroExceptionForms, CodedFormCarriesItsAttributes) {
  // The category reads 'Unknown' for code 1002 in this coded form.
  exec("coded = caught(raise_coded, 'Invalid hash length: must be 32 bytes, got 3', 1002)");
  EXPECT_EQ(outcome("(str(coded), coded.args, coded.code, coded.message, coded.category)"),
            "('Invalid hash length: must be 32 bytes, got 3', ('Invalid hash length: must be 32 bytes, got 3',), "
            "1002, 'Invalid hash length: must be 32 bytes, got 3', 'Unknown')");
  // The largest 32-bit value survives into the code attribute, so the code is kept at full uint32
  // width.
  EXPECT_EQ(outcome("caught(raise_coded, 'x', 2**32 - 1).code"), "4294967295");
}

TEST_F(TavroExceptionForms, MappedFormHasOnlyItsText) {
  exec("mapped = caught(raise_mapped, 'rpc', 'rate limit timeout')");
  EXPECT_EQ(outcome("mapped.args"), "('[Network:2001] rate limit timeout',)");
  // The mapped form's text already includes the bracketed kind and code, so it has no separate
  // code attribute.
  EXPECT_EQ(outcome("mapped.code"), "AttributeError: 'TavroException' object has no attribute 'code'");
  EXPECT_EQ(outcome("str(caught(raise_mapped, 'keyring', 'Invalid mnemonic: word count'))"),
            "'[Wallet:3006] Invalid mnemonic: word count'");
  EXPECT_EQ(outcome("str(caught(raise_mapped, 'password', 'Invalid password'))"),
            "'[Internal:9001] Password error: Invalid password'");
  // A successful Result leaves no exception behind and returns its value.
  EXPECT_EQ(outcome("passes_value(-5)"), "-5");
}

TEST_F(TavroExceptionForms, CodeFormAppendsDetails) {
  // Details, when present, are appended in parentheses after the message.
  EXPECT_EQ(outcome("caught(raise_from_code, 5004, 'Deploy failed', 'buffer missing').args"),
            "('[Program:5004] Deploy failed (buffer missing)',)");
  EXPECT_EQ(outcome("caught(raise_from_code, 1004, 'Bad program', None).args"), "('[InvalidInput:1004] Bad program',)");
  // Like the mapped form, an exception built from a code exposes no code attribute.
  EXPECT_EQ(outcome("hasattr(caught(raise_from_code, 1004, 'x', None), 'code')"), "False");
}

TEST(ExecModule, RefusesAnObjectThatIsNotAModule) {
  // PyDict_New returns a new reference, which steal takes over.
  py::Ref not_a_module = py::Ref::steal(PyDict_New());
  // A non-module argument fails with -1 and leaves a TypeError set, which describe_current_error
  // reads.
  EXPECT_EQ(py::exec_module(not_a_module.get()), -1);
  EXPECT_EQ(py::testing::describe_current_error(), "TypeError: 'dict' object cannot be converted to 'module'");
}

TEST(SharedRuntime, IsReachedThroughTheBindingLayer) {
  // Two calls give the same address, so one runtime instance is shared.
  EXPECT_EQ(&py::get_shared_runtime(), &py::get_shared_runtime());
}

}  // namespace
