#include "ui/outside_watch.h"

#include <QStringList>
#include <system_error>

#include "util/paths.h"

namespace fs = std::filesystem;

namespace tollvane {

namespace {

// Codex and editors write in bursts (a temporary file, a rename, a second file).
constexpr int QUIET_MS = 300;
// A switch or a dialog is in the way: look again a little later.
constexpr int RETRY_MS = 700;

}  // namespace

OutsideWatch::OutsideWatch(QObject* parent, Calls calls) : QObject(parent), calls_(std::move(calls)) {
    quiet_.setSingleShot(true);
    connect(&quiet_, &QTimer::timeout, this, [this] { settled(); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { changed(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { changed(); });
}

void OutsideWatch::rearm() {
    QStringList wanted;
    for (const fs::path& place : calls_.places()) {
        std::error_code ec;
        if (fs::exists(place, ec)) wanted << QString::fromStdString(path_to_utf8(place));
    }
    // A file replaced by a rename is no longer watched, and one that did not exist yet may exist now.
    QStringList stale;
    for (const QString& path : watcher_.files() + watcher_.directories()) {
        if (!wanted.contains(path)) stale << path;
    }
    if (!stale.isEmpty()) watcher_.removePaths(stale);
    QStringList fresh;
    const QStringList watched = watcher_.files() + watcher_.directories();
    for (const QString& path : wanted) {
        if (!watched.contains(path)) fresh << path;
    }
    if (!fresh.isEmpty()) watcher_.addPaths(fresh);
}

void OutsideWatch::changed() { quiet_.start(QUIET_MS); }

void OutsideWatch::settled() {
    if (!calls_.ready()) {
        quiet_.start(RETRY_MS);
        return;
    }
    calls_.notice();
    rearm();
}

}  // namespace tollvane
