#pragma once

#include <Python.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "py/toolkit/borrow.hpp"
#include "py/toolkit/convert.hpp"
#include "py/toolkit/errors.hpp"
#include "py/toolkit/instance.hpp"
#include "py/toolkit/text_signature.hpp"

// The shims that stand between the interpreter's calling conventions and the
// typed C++ functions of the bindings: bind arguments to parameters, convert
// each by the C++ parameter type, call, convert the result, all inside the
// barrier.
namespace tavro::py::detail {

template <class... T>
struct TypeList {
  static constexpr std::size_t size = sizeof...(T);
};

// What a callable looks like: result, receiver (for member functions) and
// parameters.
template <class F>
struct CallableTraits;

template <class R, class... A>
struct CallableTraits<R (*)(A...)> {
  using Result = R;
  using Params = TypeList<A...>;
  using Receiver = void;
};
template <class R, class... A>
struct CallableTraits<R (*)(A...) noexcept> : CallableTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...)> {
  using Result = R;
  using Params = TypeList<A...>;
  using Receiver = C&;
};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...) noexcept> : CallableTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...) const> {
  using Result = R;
  using Params = TypeList<A...>;
  using Receiver = const C&;
};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...) const noexcept> : CallableTraits<R (C::*)(A...) const> {};

// A captureless lambda behaves as the free function it converts to.
template <class Call>
struct LambdaTraits;
template <class R, class C, class... A>
struct LambdaTraits<R (C::*)(A...) const> {
  using Result = R;
  using Params = TypeList<A...>;
  using Receiver = void;
};
template <class F>
  requires requires { &F::operator(); }
struct CallableTraits<F> : LambdaTraits<decltype(&F::operator())> {};

// How one C++ parameter type is obtained from its Python argument: a holder
// that lives for the call, and the value passed on.
template <class P>
struct ArgFor {
  using Value = std::remove_cvref_t<P>;
  static_assert(ConvertibleFromPython<Value>, "no FromPython conversion for this parameter type");
  using Holder = Value;
  static Holder make(PyObject* object) { return FromPython<Value>::convert(object); }
  static decltype(auto) pass(Holder& holder) {
    if constexpr (std::is_lvalue_reference_v<P>) {
      return static_cast<P>(holder);
    } else {
      return std::move(holder);
    }
  }
};

template <BoundClass T>
[[noreturn]] void raise_not_instance(PyObject* object) {
  raise_cannot_convert(object, T::python_type()->tp_name);
}

// An instance of a bound class, read: `const T&` (or T by value, a copy).
template <BoundClass T>
struct SharedArg {
  using Holder = SharedBorrow<T>;
  static Holder make(PyObject* object) {
    Instance<T>* instance = instance_of<T>(object);
    if (instance == nullptr) raise_not_instance<T>(object);
    return Holder(instance->borrow, instance->value());
  }
};
template <BoundClass T>
struct ArgFor<const T&> : SharedArg<T> {
  static const T& pass(SharedBorrow<T>& holder) { return holder.get(); }
};
template <BoundClass T>
struct ArgFor<T> : SharedArg<T> {
  static T pass(SharedBorrow<T>& holder) { return holder.get(); }
};
// An instance of a bound class, changed: `T&`.
template <BoundClass T>
struct ArgFor<T&> {
  using Holder = ExclusiveBorrow<T>;
  static Holder make(PyObject* object) {
    Instance<T>* instance = instance_of<T>(object);
    if (instance == nullptr) raise_not_instance<T>(object);
    return Holder(instance->borrow, instance->value());
  }
  static T& pass(Holder& holder) { return holder.get(); }
};
// An instance of a bound class or None: `const T*`.
template <BoundClass T>
struct ArgFor<const T*> {
  using Holder = std::optional<SharedBorrow<T>>;
  static Holder make(PyObject* object) {
    if (object == nullptr || object == Py_None) return std::nullopt;
    return SharedArg<T>::make(object);
  }
  static const T* pass(Holder& holder) { return holder ? &holder->get() : nullptr; }
};

// Converts one argument; a failure gets the parameter's note.
template <class P>
typename ArgFor<P>::Holder convert_argument(PyObject* object, const Signature::Parameter& parameter) {
  try {
    return ArgFor<P>::make(object);
  } catch (const ErrorAlreadySet&) {
    annotate_argument_error(parameter.name);
    throw;
  }
}

template <class R, class Call>
Ref call_and_convert(Call&& call) {
  if constexpr (std::is_void_v<R>) {
    call();
    return none();
  } else {
    return to_python(call());
  }
}

// Converts the arguments in parameter order (a braced list guarantees it),
// then calls `Impl` with the receiver (if any) and the converted values.
template <auto Impl, class... Receiver, class... P, std::size_t... I>
Ref invoke(const Signature& signature, PyObject** slots, TypeList<P...>, std::index_sequence<I...>,
           Receiver&... receiver) {
  std::tuple<typename ArgFor<P>::Holder...> holders{
      convert_argument<P>(slots[I], signature.parameters[I])...};
  using R = typename CallableTraits<decltype(Impl)>::Result;
  return call_and_convert<R>(
      [&]() -> decltype(auto) {
        return std::invoke(Impl, receiver..., ArgFor<P>::pass(std::get<I>(holders))...);
      });
}

// The interpreter stores every calling convention as PyCFunction.
template <class Function>
PyCFunction as_pycfunction(Function* function) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

template <class Params, FixedString Sig>
constexpr void check_arity() {
  static_assert(Params::size == count_parameters(Sig.view()),
                "the text signature and the C++ function take different numbers of parameters");
}

template <auto Make, class T, class... P, std::size_t... I>
Ref invoke_constructor(PyTypeObject* type, const Signature& signature, PyObject** slots, TypeList<P...>,
                       std::index_sequence<I...>) {
  std::tuple<typename ArgFor<P>::Holder...> holders{
      convert_argument<P>(slots[I], signature.parameters[I])...};
  T value = std::invoke(Make, ArgFor<P>::pass(std::get<I>(holders))...);
  return wrap_in_type<T>(type, std::move(value));
}

template <class List>
struct SplitFirst {
  using Head = void;
  using Tail = TypeList<>;
};
template <class H, class... T>
struct SplitFirst<TypeList<H, T...>> {
  using Head = H;
  using Tail = TypeList<T...>;
};

// The receiver of a method: the object of a member function, or the first
// parameter of a free function. `const T&` borrows the object shared, `T&`
// exclusively.
template <auto Impl>
struct MethodParts {
  using Traits = CallableTraits<decltype(Impl)>;
  static constexpr bool kMember = !std::is_void_v<typename Traits::Receiver>;
  using Receiver = std::conditional_t<kMember, typename Traits::Receiver,
                                      typename SplitFirst<typename Traits::Params>::Head>;
  using Params = std::conditional_t<kMember, typename Traits::Params,
                                    typename SplitFirst<typename Traits::Params>::Tail>;
  using Class = std::remove_cvref_t<Receiver>;
  static_assert(std::is_lvalue_reference_v<Receiver>,
                "a method takes its object as const T& (reading) or T& (changing)");
  static_assert(BoundClass<Class>, "a method's object must be a bound class");
};

// The borrow a method takes on its own object, before any argument is converted.
template <class Receiver>
auto borrow_receiver(PyObject* self) {
  using T = std::remove_cvref_t<Receiver>;
  auto* instance = Instance<T>::from(self);
  if constexpr (std::is_const_v<std::remove_reference_t<Receiver>>) {
    return SharedBorrow<T>(instance->borrow, instance->value());
  } else {
    return ExclusiveBorrow<T>(instance->borrow, instance->value());
  }
}

// One parsed signature per shim, made on its first call (under the
// interpreter lock).
template <FixedString Sig, class Owner>
const Signature& signature_of() {
  static const Signature signature = [] {
    if constexpr (std::is_void_v<Owner>) {
      return Signature::parse(Sig.view(), {});
    } else {
      return Signature::parse(Sig.view(), Owner::python_type()->tp_name);
    }
  }();
  return signature;
}

// METH_FASTCALL | METH_KEYWORDS entry for a module function or static method.
template <FixedString Sig, auto Impl, class Owner = void>
PyObject* function_shim(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  using Traits = CallableTraits<decltype(Impl)>;
  using Params = typename Traits::Params;
  static_assert(std::is_void_v<typename Traits::Receiver>, "a function is a free function");
  check_arity<Params, Sig>();
  return barrier([&] {
    const Signature& signature = signature_of<Sig, Owner>();
    PyObject* slots[Params::size + 1] = {};
    bind_vectorcall(signature, args, nargs, kwnames, slots);
    return invoke<Impl>(signature, slots, Params{}, std::make_index_sequence<Params::size>{});
  });
}

// METH_FASTCALL | METH_KEYWORDS entry for a method: borrow, bind, convert, call.
template <FixedString Sig, auto Impl>
PyObject* method_shim(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  using Parts = MethodParts<Impl>;
  using Params = typename Parts::Params;
  check_arity<Params, Sig>();
  return barrier([&] {
    auto borrow = borrow_receiver<typename Parts::Receiver>(self);
    const Signature& signature = signature_of<Sig, typename Parts::Class>();
    PyObject* slots[Params::size + 1] = {};
    bind_vectorcall(signature, args, nargs, kwnames, slots);
    auto& receiver = borrow.get();
    return invoke<Impl>(signature, slots, Params{}, std::make_index_sequence<Params::size>{}, receiver);
  });
}

// tp_new: the constructor makes the C++ value; the instance is allocated
// only once it exists.
template <FixedString Sig, auto Make, class T>
PyObject* new_shim(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  using Traits = CallableTraits<decltype(Make)>;
  using Params = typename Traits::Params;
  static_assert(std::is_same_v<std::remove_cvref_t<typename Traits::Result>, T>,
                "a constructor returns the class's value");
  check_arity<Params, Sig>();
  return barrier([&] {
    const Signature& signature = signature_of<Sig, void>();
    PyObject* slots[Params::size + 1] = {};
    bind_tuple_and_dict(signature, args, kwargs, slots);
    return invoke_constructor<Make, T>(type, signature, slots, Params{},
                                       std::make_index_sequence<Params::size>{});
  });
}

// Getter of a property: a `R (T::*)() const` member, a `R (*)(const T&)`
// function or a data member `R T::*`.
template <class T, auto Get>
PyObject* getter_shim(PyObject* self, void*) noexcept {
  return barrier([&] {
    auto* instance = Instance<T>::from(self);
    SharedBorrow<T> borrow(instance->borrow, instance->value());
    if constexpr (std::is_member_object_pointer_v<decltype(Get)>) {
      return to_python(borrow.get().*Get);
    } else {
      return to_python(std::invoke(Get, borrow.get()));
    }
  });
}

// tp_repr / tp_str: a `std::string (T::*)() const` member or a function of `const T&`.
template <class T, auto Text>
PyObject* text_slot_shim(PyObject* self) noexcept {
  return barrier([&] {
    auto* instance = Instance<T>::from(self);
    SharedBorrow<T> borrow(instance->borrow, instance->value());
    return to_python(std::invoke(Text, borrow.get()));
  });
}

// Setter of a property: a `void (T::*)(V)` member or a `void (*)(T&, V)`
// function. `closure` is the property's name, for the argument error.
template <class T, auto Set>
int setter_shim(PyObject* self, PyObject* value, void* closure) noexcept {
  using Value = std::remove_cvref_t<typename SplitFirst<typename MethodParts<Set>::Params>::Head>;
  return barrier_status([&] {
    if (value == nullptr) {
      raise(PyExc_AttributeError, "can't delete attribute");
    }
    auto* instance = Instance<T>::from(self);
    ExclusiveBorrow<T> borrow(instance->borrow, instance->value());
    Value converted = [&] {
      try {
        return FromPython<Value>::convert(value);
      } catch (const ErrorAlreadySet&) {
        annotate_argument_error(static_cast<const char*>(closure));
        throw;
      }
    }();
    std::invoke(Set, borrow.get(), std::move(converted));
  });
}

}  // namespace tavro::py::detail
