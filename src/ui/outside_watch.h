#pragma once

// Watches the places another program may write (Codex's home, the store's folder) and, once they have
// been quiet for a moment, lets the window look at what changed.

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <vector>

namespace tollvane {

class OutsideWatch : public QObject {
public:
    struct Calls {
        // The files and folders to watch now; they change when the Codex home does.
        std::function<std::vector<std::filesystem::path>()> places;
        // Whether the window can take a refresh now (no switch running, no dialog open).
        std::function<bool()> ready;
        // Looks at the files and refreshes what changed.
        std::function<void()> notice;
    };

    OutsideWatch(QObject* parent, Calls calls);

    // Watches the places as they are now.
    void rearm();

private:
    void changed();
    void settled();

    Calls calls_;
    QFileSystemWatcher watcher_;
    QTimer quiet_;
};

}  // namespace tollvane
