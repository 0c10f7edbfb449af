// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

// Failures nobody expects during normal use. They travel up to the run's boundary (the worker
// thread, or a slot body), where the application shows them in its one error report, so each
// carries the exact text the user sees. On the way only two places catch one: saving the settings
// file, which turns it into the error that names the file it could not write, and the run's count
// of missing cards, which counts as far as the card loop can go; the loop then meets it itself.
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
