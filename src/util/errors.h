#pragma once

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tollvane {

// Every failure the program reports has a stable kind name, because the user sees "{kind}: {message}".
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    virtual const char* kind() const noexcept { return "Error"; }
};

class ValueError : public Error {
public:
    using Error::Error;
    const char* kind() const noexcept override { return "ValueError"; }
};

// Text that is not valid UTF-8.
class UnicodeDecodeError : public ValueError {
public:
    using ValueError::ValueError;
    const char* kind() const noexcept override { return "UnicodeDecodeError"; }
};

// JSON text that does not parse.
class JSONDecodeError : public ValueError {
public:
    using ValueError::ValueError;
    const char* kind() const noexcept override { return "JSONDecodeError"; }
};

// config.toml cannot be changed safely; the message is a complete sentence for the user.
class ConfigError : public Error {
public:
    using Error::Error;
    const char* kind() const noexcept override { return "ConfigError"; }
};

// A failed system call on a file or folder. `code` is the system's error number (errno, or the
// Windows error code on Windows), 0 when the failure did not come from the system.
class OSError : public Error {
public:
    OSError(const std::string& message, int code = 0) : Error(message), code_(code) {}
    const char* kind() const noexcept override { return "OSError"; }
    int code() const noexcept { return code_; }

private:
    int code_;
};

class PermissionError : public OSError {
public:
    using OSError::OSError;
    const char* kind() const noexcept override { return "PermissionError"; }
};

class FileNotFoundError : public OSError {
public:
    using OSError::OSError;
    const char* kind() const noexcept override { return "FileNotFoundError"; }
};

class FileExistsError : public OSError {
public:
    using OSError::OSError;
    const char* kind() const noexcept override { return "FileExistsError"; }
};

class IsADirectoryError : public OSError {
public:
    using OSError::OSError;
    const char* kind() const noexcept override { return "IsADirectoryError"; }
};

class NotADirectoryError : public OSError {
public:
    using OSError::OSError;
    const char* kind() const noexcept override { return "NotADirectoryError"; }
};

class TimeoutError : public OSError {
public:
    using OSError::OSError;
    const char* kind() const noexcept override { return "TimeoutError"; }
};

// The kind name of any exception: ours, std::filesystem errors mapped like system errors, else a
// generic name for the standard library's own exceptions.
std::string error_kind(const std::exception& e);
std::string error_kind(const std::exception_ptr& e);

// "{kind}: {message}", the form every failure text of the program uses.
std::string error_text(const std::exception& e);
std::string error_text(const std::exception_ptr& e);

// The message part alone (for std::filesystem errors, the same text error_text shows).
std::string error_message(const std::exception& e);

// Throws the OSError kind that matches a generic errno value, with the message
// "[Errno {code}] {description}: '{path}'".
[[noreturn]] void throw_errno(int code, const std::filesystem::path& path);

// Turns a std::filesystem error into our kinds (called where the standard library throws).
[[noreturn]] void rethrow_filesystem_error(const std::filesystem::filesystem_error& e);

}  // namespace tollvane
