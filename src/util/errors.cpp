/*
 * Gives exceptions a kind name and a message, and turns error numbers and std::filesystem errors
 * into the program's own exception classes. One mapping from error code to kind name serves both
 * directions: naming an exception that was caught, and choosing which class to throw. The
 * exception_ptr overloads rethrow what they hold to get a reference, then hand it to the plain
 * overloads.
 */
#include "util/errors.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "util/paths.h"

namespace tollvane {
namespace {

// Comparing with std::errc goes through the code's category, so a Windows system code matches as
// well as an errno value. The throwing functions below compare these names as text; a name spelled
// differently here would end in their plain OSError.
const char* kind_for_condition(const std::error_code& ec) {
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) return "PermissionError";
    if (ec == std::errc::no_such_file_or_directory) return "FileNotFoundError";
    if (ec == std::errc::file_exists) return "FileExistsError";
    if (ec == std::errc::is_a_directory) return "IsADirectoryError";
    if (ec == std::errc::not_a_directory) return "NotADirectoryError";
    if (ec == std::errc::timed_out) return "TimeoutError";
    return "OSError";
}

// Built from the code and paths instead of what(), so the layout matches throw_errno. A rename
// that fails with code 2 ends in ": 'a' -> 'b'"; an empty path is left out.
std::string filesystem_message(const std::filesystem::filesystem_error& e) {
    std::string msg = "[Errno " + std::to_string(e.code().value()) + "] " + e.code().message();
    if (!e.path1().empty()) msg += ": '" + path_to_utf8(e.path1()) + "'";
    if (!e.path2().empty()) msg += " -> '" + path_to_utf8(e.path2()) + "'";
    return msg;
}

}  // namespace

std::string error_kind(const std::exception& e) {
    if (auto* ours = dynamic_cast<const Error*>(&e)) return ours->kind();
    if (auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) return kind_for_condition(fs->code());
    if (auto* sys = dynamic_cast<const std::system_error*>(&e)) return kind_for_condition(sys->code());
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "MemoryError";
    if (dynamic_cast<const std::out_of_range*>(&e)) return "IndexError";
    if (dynamic_cast<const std::invalid_argument*>(&e)) return "ValueError";
    // std::out_of_range and std::invalid_argument derive from std::logic_error, so this test has
    // to follow theirs or they would lose their own names.
    if (dynamic_cast<const std::logic_error*>(&e)) return "LogicError";
    return "RuntimeError";
}

std::string error_message(const std::exception& e) {
    if (auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) return filesystem_message(*fs);
    return e.what();
}

std::string error_text(const std::exception& e) { return error_kind(e) + ": " + error_message(e); }

// The pointer must hold an exception: rethrowing a null exception_ptr is undefined behaviour.
std::string error_kind(const std::exception_ptr& p) {
    try {
        std::rethrow_exception(p);
    } catch (const std::exception& e) {
        return error_kind(e);
    } catch (...) {
        return "UnknownError";
    }
}

std::string error_text(const std::exception_ptr& p) {
    try {
        std::rethrow_exception(p);
    } catch (const std::exception& e) {
        return error_text(e);
    } catch (...) {
        return "UnknownError: (no message)";
    }
}

void throw_errno(int code, const std::filesystem::path& path) {
    std::string msg = "[Errno " + std::to_string(code) + "] " + std::generic_category().message(code) + ": '" +
                      path_to_utf8(path) + "'";
    // The number is an errno value, so it needs the generic category; the system category would
    // read it as a Windows error code on Windows.
    const std::error_code ec(code, std::generic_category());
    const std::string kind = kind_for_condition(ec);
    if (kind == "PermissionError") throw PermissionError(msg, code);
    if (kind == "FileNotFoundError") throw FileNotFoundError(msg, code);
    if (kind == "FileExistsError") throw FileExistsError(msg, code);
    if (kind == "IsADirectoryError") throw IsADirectoryError(msg, code);
    if (kind == "NotADirectoryError") throw NotADirectoryError(msg, code);
    if (kind == "TimeoutError") throw TimeoutError(msg, code);
    throw OSError(msg, code);
}

void rethrow_filesystem_error(const std::filesystem::filesystem_error& e) {
    const std::string msg = filesystem_message(e);
    // This number belongs to the error's own category, so on Windows it can be a system code
    // instead of an errno value.
    const int code = e.code().value();
    const std::string kind = kind_for_condition(e.code());
    if (kind == "PermissionError") throw PermissionError(msg, code);
    if (kind == "FileNotFoundError") throw FileNotFoundError(msg, code);
    if (kind == "FileExistsError") throw FileExistsError(msg, code);
    if (kind == "IsADirectoryError") throw IsADirectoryError(msg, code);
    if (kind == "NotADirectoryError") throw NotADirectoryError(msg, code);
    throw OSError(msg, code);
}

}  // namespace tollvane
