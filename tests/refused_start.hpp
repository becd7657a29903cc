#pragma once

// A start hook for spline::platform::Resources that refuses one thread start as the system
// does when it has no more threads: the k-th start through it, counted from 1 over every
// thread that uses it (and its copies), fails with std::errc::resource_unavailable_try_again;
// every other one goes ahead.

#include <atomic>
#include <memory>
#include <system_error>

#include "platform/resources.hpp"

inline spline::platform::Resources::StartHook refusingStart(int k) {
  auto left = std::make_shared<std::atomic<int>>(k);
  return [left] {
    if (left->fetch_sub(1) == 1) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                              "cannot start a thread");
    }
  };
}
