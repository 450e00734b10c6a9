#include "app/qt_single_instance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>

#include "util/paths.h"

namespace tollvane {

namespace {

const QByteArray RAISE_REQUEST = QByteArrayLiteral("raise\n");
const QByteArray RAISE_DONE = QByteArrayLiteral("raised\n");

}  // namespace

LocalSingleInstance::LocalSingleInstance(const std::filesystem::path& store_folder)
    : lock_path_(QString::fromStdString(path_to_utf8(store_folder / "tollvane.lock"))) {}

LocalSingleInstance::~LocalSingleInstance() = default;

bool LocalSingleInstance::acquire() {
    lock_ = std::make_unique<QLockFile>(lock_path_);
    // Only a dead owner makes the lock stale, never its age: the program runs for days.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return true;
    return lock_->error() != QLockFile::LockFailedError;
}

QString LocalSingleInstance::server_name() const {
    // One socket per store folder; the runtime folder belongs to the user alone.
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(lock_path_).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString name = QStringLiteral("tollvane-") + QString::fromLatin1(digest);
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : runtime + QStringLiteral("/") + name;
}

bool LocalSingleInstance::ask_running_to_raise(int timeout_ms) {
    const QString name = server_name();
    const QDeadlineTimer deadline(timeout_ms);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(static_cast<int>(std::min<qint64>(500, deadline.remainingTime())))) {
            socket.write(RAISE_REQUEST);
            socket.flush();
            QByteArray reply;
            while (!reply.contains('\n') && !deadline.hasExpired() &&
                   socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                reply += socket.readAll();
            if (reply == RAISE_DONE) return true;
        }
        QThread::msleep(100);
    }
    return false;
}

void LocalSingleInstance::serve(std::function<void()> raise) {
    // Without the lock the socket may be another instance's: leave it alone.
    if (!lock_ || !lock_->isLocked()) return;
    auto* server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = server_name();
    // We hold the lock, so a socket file left by a crashed instance is stale.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) return;
    QObject::connect(server, &QLocalServer::newConnection, server, [server, raise = std::move(raise)] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, raise] {
                // The request carries no data worth trusting: any complete line only raises the window.
                if (!socket->canReadLine()) return;
                socket->readAll();
                raise();
                socket->write(RAISE_DONE);
                socket->flush();
                socket->disconnectFromServer();
            });
        }
    });
}

}  // namespace tollvane
