#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

class QLockFile;

namespace tollvane {

// The single-instance rule on systems without the named Windows mutex: a lock file in the store folder,
// held for the life of the process, and a local socket (in the user's runtime folder) on which a later
// start asks the holder to raise its window. The rule guards the store, so it is per store folder: two
// copies of the program with their own store folders may run side by side. The lock records its owner's
// process id, so the lock of an instance that crashed is taken over.
class LocalSingleInstance {
public:
    explicit LocalSingleInstance(const std::filesystem::path& store_folder);
    ~LocalSingleInstance();
    LocalSingleInstance(const LocalSingleInstance&) = delete;
    LocalSingleInstance& operator=(const LocalSingleInstance&) = delete;

    // True when this process now holds the lock, and also when the lock cannot be used at all (a folder
    // that is not writable): a start is never refused because the rule cannot be enforced.
    bool acquire();

    // For a second start, with a QApplication in place: asks the running instance to raise its window.
    // The first instance listens only once its window exists, so this tries again until `timeout_ms`
    // has passed. True when the running instance confirmed.
    bool ask_running_to_raise(int timeout_ms);

    // For the instance holding the lock, once its QApplication exists: answers every request by calling
    // `raise` on the user-interface thread. The server belongs to the application object and ends with it.
    // Does nothing when the lock could not be used.
    void serve(std::function<void()> raise);

private:
    QString server_name() const;

    QString lock_path_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace tollvane
