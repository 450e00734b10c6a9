/*
 * Carries forwarded requests over QtNetwork on one private thread and hands each reply to its
 * Receiver piece by piece. Public calls just post work to that thread's event loop, so the pool,
 * the list of running calls and the request states need no lock. Qt's signals lead to deliver(),
 * which sends the head, then one piece, and waits until more() asks for the next. The end goes out
 * once Qt has finished and no bytes are left to hand over. The end and a cancel both pass through
 * release(), which gives the manager's slot back.
 */
#include "router/qt_relay.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>
#include <map>
#include <vector>

#include "secrets/secrets.h"
#include "util/paths.h"

namespace tollvane::router {
namespace {

// Qt keeps at most six HTTP/1.1 connections per host and manager and queues the rest; concurrent
// streams must not wait behind each other, so each manager carries at most this many requests.
constexpr int REQUESTS_PER_MANAGER = 6;
// What Qt reads ahead of a client that is slow to take the reply; beyond it, the relay waits.
constexpr qint64 READ_AHEAD_BYTES = 256 * 1024;

// Proxies as the system configures them, for the router's managers only.
class SystemProxies : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        return QNetworkProxyFactory::systemProxyForQuery(query);
    }
};

// An error that ends the transfer itself (the connection, the proxy, the framing) rather than one Qt
// derives from an HTTP status, after which the body is whole.
bool cuts_transfer(QNetworkReply::NetworkError code) {
    // Qt numbers its errors in groups: below 100 the connection, 101 to 199 the proxy, from 201
    // the content, from 401 the server. A 404 arrives as ContentNotFoundError, 203, so it cuts
    // nothing and its body still counts as whole. The two protocol errors lie above 200 and are
    // therefore named.
    const int value = static_cast<int>(code);
    return (value >= 1 && value < 200) || code == QNetworkReply::ProtocolUnknownError ||
           code == QNetworkReply::ProtocolFailure;
}

// `running` is raised in begin() and lowered in release(); a call that skipped either would leave
// the slot count wrong for good.
struct Pooled {
    std::unique_ptr<QNetworkAccessManager> manager;
    int running = 0;
};

// One request's state; touched on the relay thread only.
struct CallState {
    std::shared_ptr<Receiver> receiver;
    // Null until begin() has run and again after release().
    QNetworkReply* reply = nullptr;
    Pooled* pooled = nullptr;
    bool head_sent = false;
    bool piece_out = false;  // a piece was handed over and not yet taken
    bool reply_done = false;
    // Set by the end or by a cancel, whichever comes first; work still queued for the call checks
    // it and does nothing.
    bool ended = false;
    // Cleared when the transfer was cut or failed before a status came.
    bool complete = true;
    bool tls = false;
    std::string error;
};

}  // namespace

// What lives behind QtRelay. Once the thread runs, the pool, the running list and the watcher are
// touched only by work that runs on `context`.
struct QtRelay::Side {
    QThread thread;
    QObject* context = nullptr;  // lives on `thread`
    // Held by pointer, so that CallState::pooled stays valid when the vector grows.
    std::vector<std::unique_ptr<Pooled>> pool;
    std::vector<std::shared_ptr<CallState>> running;
    QFileSystemWatcher* watcher = nullptr;

    template <typename F>
    void post(F&& work) {
        // Queued even when the caller is already on the relay thread, so a receiver that calls
        // more() from inside data() does not re-enter deliver(). Work posted from one thread runs
        // in the order it was posted: start() comes before a later cancel().
        QMetaObject::invokeMethod(context, std::forward<F>(work), Qt::QueuedConnection);
    }

    Pooled& manager() {
        // The first manager with a free slot is taken: with six requests running, the seventh
        // opens a second manager. Managers are created here, on the relay thread, because a
        // QObject belongs to the thread that makes it. They stay in the pool until the relay is
        // destroyed.
        for (auto& pooled : pool)
            if (pooled->running < REQUESTS_PER_MANAGER) return *pooled;
        auto pooled = std::make_unique<Pooled>();
        pooled->manager = std::make_unique<QNetworkAccessManager>();
        // The manager takes ownership of the factory.
        pooled->manager->setProxyFactory(new SystemProxies);
        pool.push_back(std::move(pooled));
        return *pool.back();
    }

    void send_head(CallState& call) {
        if (call.head_sent || !call.reply) return;
        // Not valid before the reply's header has arrived, nor when the connection failed first;
        // the head is then left unsent.
        const QVariant status = call.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) return;
        call.head_sent = true;
        Headers headers;
        for (const auto& [name, value] : call.reply->rawHeaderPairs())
            headers.emplace_back(name.toStdString(), value.toStdString());
        call.receiver->head(status.toInt(), std::move(headers));
    }

    // Hands over the next piece, or the end once every piece was taken.
    void deliver(const std::shared_ptr<CallState>& call) {
        if (call->ended) return;
        send_head(*call);
        // One piece is out at a time. While it waits to be written, Qt fills its buffer up to the
        // read-ahead limit and stops reading, which slows the relay down to the client's pace.
        if (call->piece_out) return;
        if (call->head_sent && call->reply->bytesAvailable() > 0) {
            call->piece_out = true;
            call->receiver->data(call->reply->read(READ_AHEAD_BYTES).toStdString());
            return;
        }
        // Nothing to read, but the transfer goes on: the next readyRead leads back here.
        if (!call->reply_done) return;
        call->ended = true;
        // A reply that finished without a status is reported as incomplete.
        call->receiver->end(call->complete && call->head_sent, call->error, call->tls);
        release(call);
    }

    void release(const std::shared_ptr<CallState>& call) {
        call->receiver.reset();
        if (call->reply) {
            // Disconnecting also frees the handlers, which hold shared pointers to this call. The
            // reply is deleted later because release() can run inside one of its own signals.
            call->reply->disconnect();
            call->reply->deleteLater();
            call->reply = nullptr;
        }
        if (call->pooled) --call->pooled->running;
        call->pooled = nullptr;
        std::erase(running, call);
    }

    void begin(const Forward& request, const std::shared_ptr<CallState>& call) {
        if (call->ended) return;  // cancelled before it began
        QNetworkRequest out(QUrl(QString::fromStdString(request.url)));
        // A redirect goes back to the client as it is, so the key is not sent on to wherever it
        // points.
        out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        // Managers are shared between requests, so a cookie from one reply must not turn up in
        // another request.
        out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        for (const auto& [name, value] : request.headers)
            out.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        Pooled& pooled = manager();
        ++pooled.running;
        call->pooled = &pooled;
        const QByteArray verb = QByteArray::fromStdString(request.method);
        QNetworkReply* reply = request.body.empty() && verb == "GET"
                                   ? pooled.manager->get(out)
                                   : pooled.manager->sendCustomRequest(out, verb, QByteArray::fromStdString(request.body));
        // Without a limit Qt would take in the whole reply, however slowly the client reads.
        reply->setReadBufferSize(READ_AHEAD_BYTES);
        call->reply = reply;
        running.push_back(call);
        // Lets the head go out as soon as it is there, before any body byte.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, context, [this, call] {
            if (!call->ended) send_head(*call);
        });
        QObject::connect(reply, &QNetworkReply::readyRead, context, [this, call] { deliver(call); });
        QObject::connect(reply, &QNetworkReply::finished, context, [this, call] {
            if (call->ended || !call->reply) return;
            const QNetworkReply::NetworkError code = call->reply->error();
            // An HTTP error status whose head went out is an ordinary reply. Without a head there
            // is nothing to pass on, so any error is a failure.
            if (code != QNetworkReply::NoError && (cuts_transfer(code) || !call->head_sent)) {
                call->complete = false;
                call->tls = code == QNetworkReply::SslHandshakeFailedError;
                call->error = scrub_secrets(call->reply->errorString().toStdString());
            }
            // Bytes may still be buffered now; deliver() hands those over first and ends the call
            // after the last more().
            call->reply_done = true;
            deliver(call);
        });
    }

    void cancel(const std::shared_ptr<CallState>& call) {
        if (call->ended) return;
        // Set before abort(), which emits finished() at once; otherwise that handler would report
        // an end to a receiver that should hear nothing more.
        call->ended = true;
        if (call->reply) call->reply->abort();
        release(call);
    }
};

namespace {

// The listener's handle on one call. It refers to Side, so it must not be used after the QtRelay
// is gone. Using it after the call has ended is harmless, as the shared state then says so.
class QtCall : public RelayCall {
public:
    QtCall(QtRelay::Side& side, std::shared_ptr<CallState> state) : side_(side), state_(std::move(state)) {}
    void more() override {
        // Captures the state and not `this`, so the handle may be dropped before the work runs.
        side_.post([side = &side_, state = state_] {
            state->piece_out = false;
            side->deliver(state);
        });
    }
    void cancel() override {
        side_.post([side = &side_, state = state_] { side->cancel(state); });
    }

private:
    QtRelay::Side& side_;
    std::shared_ptr<CallState> state_;
};

}  // namespace

QtRelay::QtRelay() : side_(std::make_unique<Side>()) {
    side_->thread.setObjectName(QStringLiteral("tollvane-relay"));
    side_->context = new QObject;
    side_->context->moveToThread(&side_->thread);
    side_->thread.start();
}

QtRelay::~QtRelay() {
    // Replies, managers and the watcher have to be destroyed on their own thread while its loop
    // still runs, so this waits for that. It would deadlock if the destructor ran on the relay
    // thread.
    QMetaObject::invokeMethod(
        side_->context,
        [side = side_.get()] {
            // Walks a copy, since cancel() erases from `running`.
            for (const auto& call : std::vector(side->running)) side->cancel(call);
            delete side->watcher;
            side->watcher = nullptr;
            side->pool.clear();
        },
        Qt::BlockingQueuedConnection);
    side_->thread.quit();
    side_->thread.wait();
    // Possible from this thread only because the other one has ended.
    delete side_->context;
}

std::shared_ptr<RelayCall> QtRelay::start(const Forward& request, std::shared_ptr<Receiver> receiver) {
    auto state = std::make_shared<CallState>();
    state->receiver = std::move(receiver);
    // The request is copied into the work, so the caller's may go as soon as start() returns.
    side_->post([side = side_.get(), request, state] { side->begin(request, state); });
    return std::make_shared<QtCall>(*side_, state);
}

void QtRelay::watch(const std::filesystem::path& file, std::function<void()> changed) {
    const QString file_text = QString::fromStdString(path_to_utf8(file));
    const QString folder_text = QString::fromStdString(path_to_utf8(file.parent_path()));
    side_->post([side = side_.get(), file_text, folder_text, changed = std::move(changed)] {
        if (!side->watcher) side->watcher = new QFileSystemWatcher(side->context);
        QFileSystemWatcher* watcher = side->watcher;
        // A file that does not exist cannot be watched. The folder's signal tells when it appears,
        // and `seen` then adds it.
        watcher->addPath(folder_text);
        watcher->addPath(file_text);
        const auto seen = [watcher, file_text, changed] {
            // A file replaced by a rename leaves the watch list; it is watched again under its name.
            if (!watcher->files().contains(file_text)) watcher->addPath(file_text);
            changed();
        };
        QObject::connect(watcher, &QFileSystemWatcher::fileChanged, side->context, seen);
        QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, side->context, seen);
    });
}

}  // namespace tollvane::router
