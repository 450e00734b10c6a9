#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace tollvane::test {

// A fresh, empty folder per test, removed afterwards (read-only files included).
class TempDir {
public:
    explicit TempDir(const std::string& label = "t");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& utf8_relative) const;

private:
    std::filesystem::path path_;
};

// Test fixture with `dir` ready.
class TempDirTest : public ::testing::Test {
protected:
    TempDir dir;
};

// Small file helpers for fixtures; text is written byte for byte.
void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);

// Folder of the shared real-world data, from TOLLVANE_TESTDATA; empty when absent.
std::filesystem::path testdata_dir();

}  // namespace tollvane::test
