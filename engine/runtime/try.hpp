// The one way a failure is passed on: a function that can fail returns std::expected, and its
// callers hand a failure up with TRY or TRY_ASSIGN instead of testing and re-wrapping it by hand.
// Plain standard C++ (no statement expressions), so that GCC and the clang of the fuzz build both
// take it. Lives at the bottom of the layers so that every layer can use it.
#pragma once
#include <expected>
#include <utility>

// Evaluates an expression that gives a std::expected; if it holds a failure, returns that failure
// from the enclosing function (whose std::expected may carry another value type). One statement:
// safe as the body of an if or a loop.
#define TRY(...)                                              \
  do {                                                        \
    if (auto try_result_ = (__VA_ARGS__); !try_result_)       \
      return std::unexpected(std::move(try_result_).error()); \
  } while (false)

// Evaluates an expression that gives a std::expected; on success moves its value into `lhs` (a
// new variable, `auto x`, or an existing place, `form.alt`), otherwise returns the failure from the
// enclosing function. Declares a variable in the enclosing scope: write braces around it where it
// is the body of an if or a loop.
#define TRY_ASSIGN(lhs, ...) TRY_ASSIGN_IMPL_(TRY_CONCAT_(try_result_, __LINE__), lhs, __VA_ARGS__)

#define TRY_CONCAT_INNER_(a, b) a##b
#define TRY_CONCAT_(a, b) TRY_CONCAT_INNER_(a, b)
#define TRY_ASSIGN_IMPL_(result, lhs, ...)                        \
  auto result = (__VA_ARGS__);                                    \
  if (!result) return std::unexpected(std::move(result).error()); \
  lhs = std::move(*result)
