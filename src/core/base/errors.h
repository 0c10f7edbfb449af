// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

// Failures nobody expects during normal use. They are never caught on the way up: the
// application shows them in its one error report, so each carries the exact text the user sees.
namespace tarvelin {

class ETarvelinError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An inbox line whose key has no value token after it.
class EListError : public ETarvelinError {
  public:
    explicit EListError(long index);
};

// Reading a file that could not be opened.
class EInOutError : public ETarvelinError {
  public:
    EInOutError() : ETarvelinError("File not open") {}
};

class EFOpenError : public ETarvelinError {
  public:
    explicit EFOpenError(const std::string& path);
};

class EFCreateError : public ETarvelinError {
  public:
    explicit EFCreateError(const std::string& path);
};

class EWriteError : public ETarvelinError {
  public:
    EWriteError() : ETarvelinError("Stream write error") {}
};

} // namespace tarvelin
