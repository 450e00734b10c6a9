/*
 * Gives each test its own folder under the platform's temporary directory and deletes it when the
 * TempDir is destroyed, with helpers to write and read fixture files. Setup problems throw, while
 * cleanup ignores errors so that the destructor does not throw on them.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>

#include "platform/platform.h"
#include "util/paths.h"

namespace tollvane::test {
namespace fs = std::filesystem;

namespace {
// Clears the read-only mark on each entry, because it can block deletion on Windows. One entry's
// failure is swallowed so that the rest are still handled; a missing root ends the loop at once.
void make_writable_tree(const fs::path& root) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        try {
            platform::set_read_only(it->path(), false);
        } catch (...) {
        }
    }
}
}  // namespace

TempDir::TempDir(const std::string& label) {
    // Shared by the whole process, so two folders with equal label, random part and time still
    // differ. That matters because create_directories accepts a folder that already exists.
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string name = "tollvane-test-" + label + "-" + std::to_string(rd() % 100000) + "-" +
                             std::to_string(stamp % 1000000) + "-" + std::to_string(counter++);
    path_ = platform::temp_dir() / path_from_utf8(name);
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    make_writable_tree(path_);
    fs::remove_all(path_, ec);
}

fs::path TempDir::operator/(const std::string& utf8_relative) const { return path_ / path_from_utf8(utf8_relative); }

void write_file(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One check covers both a failed open and a failed write, as either leaves the stream in a
    // failed state.
    if (!out) throw std::runtime_error("cannot write fixture " + path_to_utf8(path));
}

std::string read_file(const fs::path& path) { return platform::read_file(path); }

fs::path testdata_dir() {
    auto v = platform::get_env("TOLLVANE_TESTDATA");
    if (!v || v->empty()) return {};
    fs::path p = path_from_utf8(*v);
    std::error_code ec;
    // A path that is not a folder gives the same empty result as an unset variable.
    return fs::is_directory(p, ec) ? p : fs::path();
}

}  // namespace tollvane::test
