/*
 * Serves newline-separated requests on a Unix socket to processes of the same user, driven by
 * socket notifiers. Bytes go from readClient into the client's framer, processReceived takes out
 * one line at a time, handleLine passes it to the request handler, and send writes the answer.
 * While an answer is held or only partly written, the client's next lines wait. Callbacks may drop
 * clients or stop the server, so clients are looked up by id again after a callback instead of
 * keeping a pointer.
 */
#include "activityapi/ActivitySocketServer.h"

#include "activityapi/ActivityConnection.h"
#include "activityapi/UnixSocketAddress.h"
#include "app/core/Log.h"

#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavik {

namespace {

const Logger& log()
{
    static const Logger logger = makeLogger("activity-api");
    return logger;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(::strerror(error));
}

// mkdir -p with 0700 for every folder it makes; folders that exist keep their modes.
void makeFolders(const QByteArray& socketPath)
{
    // A bare file name, or a file directly under the root, has no folder to make.
    const qsizetype slash = socketPath.lastIndexOf('/');
    if (slash <= 0)
        return;
    const QByteArray folder = socketPath.left(slash);
    // For "/a/b/notch.sock" this makes "/a" and then "/a/b"; starting at 1 skips the root slash.
    // Results are ignored, because a folder that exists also makes mkdir fail and a folder still
    // absent makes the later bind fail.
    for (qsizetype i = 1; i <= folder.size(); ++i)
        if (i == folder.size() || folder[i] == '/')
            ::mkdir(folder.left(i).constData(), 0700);
}

} // namespace

// The state of one connection, owned by clients_ and destroyed to close it.
struct ActivitySocketServer::Client {
    explicit Client(int descriptor) : fd(descriptor) {}
    ~Client()
    {
        // The notifiers go first: a descriptor is closed only once nothing watches it.
        writer.reset();
        reader.reset();
        ::close(fd);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const int fd;
    // 0 when the peer's process is not known.
    qint64 peerPID = 0;
    std::unique_ptr<QSocketNotifier> reader;
    std::unique_ptr<QSocketNotifier> writer; // only while `unsent` is not empty
    // Input not handled yet: whole lines waiting their turn and perhaps the start of another.
    LineFramer received;
    // The tail of an answer that the socket would not take yet.
    QByteArray unsent;
    bool isReadingPaused = false;
    // Set from just before the handler runs until its answer is given; reply() is refused without
    // it.
    bool isAwaitingAnswer = false;
    // The peer has ended its input, and the client goes once its answer is out.
    bool isFinished = false;
    bool isProcessing = false; // a processReceived pass is on the stack
};

ActivitySocketServer::ActivitySocketServer(const QString& path, int maxClients, QObject* parent)
    : QObject(parent)
    , path_(path)
    , maxClients_(maxClients)
    , onRequest_([](const QByteArray&, ClientID) { return std::optional<QByteArray>(QByteArray()); })
    , onDisconnect_([](ClientID) {})
{
}

ActivitySocketServer::~ActivitySocketServer()
{
    // Bypasses dropClient, so no disconnect callback runs during destruction. The socket file
    // stays behind unless stop() ran; a later start() removes such a leftover.
    clients_.clear();
    closeListener();
}

QString ActivitySocketServer::defaultPath()
{
    const QString fromEnvironment = qEnvironmentVariable("NOTCH_SOCKET");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tavik/notch.sock");
}

ActivitySocketServer::Client* ActivitySocketServer::find(ClientID id) const
{
    const auto it = clients_.find(id);
    return it == clients_.end() ? nullptr : it->second.get();
}

bool ActivitySocketServer::start()
{
    if (listener_)
        return true;
    const QByteArray file = path_.toUtf8();
    makeFolders(file);

    struct stat existing;
    // lstat looks at a symbolic link itself, so a link fails the socket test below and is not
    // removed.
    if (::lstat(file.constData(), &existing) == 0) {
        ActivityConnection::Failure failure;
        // Either a connection or a full backlog shows a live server. connect sets the failure on
        // entry, so it is readable whatever the outcome.
        if (const std::optional<int> probe = ActivityConnection::connect(path_, &failure); probe || failure == ActivityConnection::Failure::Busy) {
            if (probe)
                ::close(*probe);
            log().error("Another copy of Tavik serves %{public}s; not listening", path_);
            return false;
        }
        // The path may come from the environment: only a stale socket of our own user goes.
        if (!S_ISSOCK(existing.st_mode) || existing.st_uid != ::geteuid()) {
            // No system call has failed at this point, so the reason is given as a fixed error
            // code.
            log().error("Can't listen on %{public}s: %{public}s", path_, errorText(EADDRINUSE));
            return false;
        }
        ::unlink(file.constData());
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        log().error("Can't make a socket: %{public}s", errorText(errno));
        return false;
    }
    sockaddr_un address;
    int error = 0;
    // A path that fits no socket address gets an error code chosen for the log: EINVAL when it is
    // empty or holds a NUL, otherwise ENAMETOOLONG.
    if (!detail::makeUnixAddress(path_, address))
        error = file.isEmpty() || file.contains('\0') ? EINVAL : ENAMETOOLONG;
    else if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, kBacklog) != 0)
        error = errno;
    if (error != 0) {
        log().error("Can't listen on %{public}s: %{public}s", path_, errorText(error));
        ::close(fd);
        return false;
    }
    ::chmod(file.constData(), 0600);

    listenFd_ = fd;
    openSpareDescriptor();
    // A set listener_ also marks the server as running, which start() and stop() test.
    listener_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(listener_.get(), &QSocketNotifier::activated, this, [this] { acceptClients(); });
    log().info("Listening on %{public}s", path_);
    return true;
}

// The notifier goes before the descriptor it watches. Both descriptors return to -1, so a repeated
// call closes nothing twice.
void ActivitySocketServer::closeListener()
{
    listener_.reset();
    if (listenFd_ >= 0)
        ::close(listenFd_);
    listenFd_ = -1;
    if (spareFd_ >= 0)
        ::close(spareFd_);
    spareFd_ = -1;
}

// Holds one descriptor in reserve for refuseWithSpareDescriptor to give up. A failed open leaves
// -1, and the next call tries again.
void ActivitySocketServer::openSpareDescriptor()
{
    if (spareFd_ < 0)
        spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// Returns true when a waiting connection was taken and closed, so the accept loop can go on; false
// ends that loop. The error comes as an argument because the calls made here can overwrite errno.
bool ActivitySocketServer::refuseWithSpareDescriptor(int error)
{
    // Out of descriptors, a waiting connection keeps the listener readable: without taking it
    // off the queue the event loop would spin until a descriptor frees.
    if (spareFd_ < 0)
        return false;
    ::close(spareFd_);
    spareFd_ = -1;
    // The descriptor just freed lets this accept succeed; closing the connection frees it again
    // for a new spare.
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    openSpareDescriptor();
    if (fd < 0)
        return false;
    log().error("Refused a connection on %{public}s: %{public}s", path_, errorText(error));
    return true;
}

void ActivitySocketServer::stop()
{
    if (!listener_)
        return;
    closeListener();
    // Before any callback runs, so that a callback that starts the server again keeps its file.
    ::unlink(path_.toUtf8().constData());
    // The ids are copied because dropClient erases from clients_ and its callback may change the
    // map too. An id that is gone by its turn is skipped there.
    std::vector<ClientID> ids;
    for (const auto& entry : clients_)
        ids.push_back(entry.first);
    for (const ClientID id : ids)
        dropClient(id);
}

bool ActivitySocketServer::peerIsOwnUser(int fd, qint64* pid)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    // The kernel records these credentials when the peer connects, so they do not depend on
    // anything the client sends. If they can't be read, the connection is refused and logged as
    // user -1.
    const bool known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer;
    *pid = known ? qint64(peer.pid) : 0;
    if (known && peer.uid == ::geteuid())
        return true;
    log().error("Refused a connection from user %ld on %{public}s", known ? long(peer.uid) : -1L, path_);
    return false;
}

std::optional<qint64> ActivitySocketServer::peerProcess(ClientID id) const
{
    const Client* client = find(id);
    if (!client || client->peerPID <= 0)
        return std::nullopt;
    return client->peerPID;
}

void ActivitySocketServer::acceptClients()
{
    // A spare given up to an earlier refusal is taken back once descriptors are free again.
    openSpareDescriptor();
    // One notifier signal can stand for several connections, so the queue is emptied here.
    while (listenFd_ >= 0) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // EMFILE is the process's own limit and ENFILE the system's. Other errors, such as
            // EAGAIN on an empty queue, end the loop; the notifier fires again if a connection
            // still waits.
            if ((errno == EMFILE || errno == ENFILE) && refuseWithSpareDescriptor(errno))
                continue;
            return;
        }
        qint64 peerPID = 0;
        // The user check comes first, so another user's attempt is logged even when the server is
        // full. With a limit of 2, a third connection is closed without an answer.
        if (!peerIsOwnUser(fd, &peerPID) || int(clients_.size()) >= maxClients_) {
            ::close(fd);
            continue;
        }
        // Ids count up, unlike descriptor numbers, which the system reuses. A late reply for a
        // dropped client therefore doesn't reach a newer one.
        const ClientID id = nextID_++;
        auto client = std::make_unique<Client>(fd);
        client->peerPID = peerPID;
        client->reader = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(client->reader.get(), &QSocketNotifier::activated, this, [this, id] { readClient(id); });
        clients_.emplace(id, std::move(client));
    }
}

void ActivitySocketServer::readClient(ClientID id)
{
    Client* client = find(id);
    if (!client)
        return;
    // One read per signal gives other clients their turn; the notifier fires again for what is
    // left.
    char buffer[4096];
    const ssize_t n = ::recv(client->fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n > 0) {
        client->received.append(QByteArrayView(buffer, n));
        processReceived(id);
        return;
    }
    // End of input, or a read error.
    if (client->isAwaitingAnswer) {
        // A client that goes away while its request is held loses the request.
        dropClient(id);
        return;
    }
    // Set before the last line is handled, so that flushUnsent drops the client after a partly
    // written answer has drained.
    client->isFinished = true;
    // Input left without a closing newline is handled as a line.
    if (!client->received.isEmpty())
        handleLine(client->received.takeAll(), id);
    // The handler or a failed write may have dropped the client. If the handler holds this last
    // line, nothing is unsent and the client is dropped too.
    client = find(id);
    if (client && client->unsent.isEmpty())
        dropClient(id);
    // Otherwise it stays until its answer has drained.
}

void ActivitySocketServer::processReceived(ClientID id)
{
    Client* client = find(id);
    if (!client)
        return;
    // A reply from inside onRequest lands here while the outer pass for the same client is
    // still on the stack; that pass goes on with the next line, so lines stay in order and
    // the stack stays flat however many lines are queued.
    if (!client->isProcessing) {
        client->isProcessing = true;
        while ((client = find(id))) {
            // Stops while output is backed up or an answer is held; flushUnsent or reply() calls
            // this method again to resume.
            if (!client->unsent.isEmpty() || client->isAwaitingAnswer)
                break;
            std::optional<QByteArray> line = client->received.takeLine();
            if (!line)
                break;
            handleLine(*line, id);
        }
        // The client was dropped during the pass, and its isProcessing flag went with it.
        if (!client)
            return;
        client->isProcessing = false;
    }
    // Measured after the pass, so complete lines already handled don't count. Without a newline,
    // the unfinished line alone has passed the limit.
    if (client->received.size() > kMaxBufferedBytes) {
        if (!client->received.hasNewline()) {
            log().error("Client %ld sent a line over %ld bytes; disconnecting", id, kMaxBufferedBytes);
            dropClient(id);
        } else if (client->isAwaitingAnswer) {
            log().error("Client %ld sent over %ld bytes while waiting; disconnecting", id, kMaxBufferedBytes);
            dropClient(id);
        }
        // With output backed up, reading is paused and the buffer cannot grow.
    }
}

void ActivitySocketServer::handleLine(const QByteArray& line, ClientID id)
{
    // Blank lines are skipped without an answer.
    if (LineFramer::isBlank(line))
        return;
    Client* client = find(id);
    if (!client)
        return;
    // Set before the call, so that the handler may answer through reply() from inside it.
    client->isAwaitingAnswer = true;
    // A copy, so that a callback that installs a new handler does not destroy itself.
    const RequestHandler handler = onRequest_;
    // An empty handler gives an empty answer, as the default one does. A handler that returns
    // nothing holds the request for a later reply().
    std::optional<QByteArray> answer = handler ? handler(line, id) : std::optional<QByteArray>(QByteArray());
    if (!answer)
        return; // held, unless reply() ran meanwhile
    client = find(id);
    if (!client)
        return;
    client->isAwaitingAnswer = false;
    send(std::move(*answer), id);
}

void ActivitySocketServer::send(QByteArray answer, ClientID id)
{
    Client* client = find(id);
    if (!client)
        return;
    answer.append('\n');
    const std::optional<qsizetype> written = writeAll(answer, client->fd);
    if (!written) {
        dropClient(id);
        return;
    }
    if (*written == answer.size())
        return;
    // If the socket took 6 bytes of a 10-byte answer, the last 4 are kept.
    client->unsent = answer.mid(*written);
    waitForWritable(id);
}

void ActivitySocketServer::waitForWritable(ClientID id)
{
    Client* client = find(id);
    if (!client)
        return;
    // A client that doesn't read its answers is not read from either, which keeps its input from
    // piling up here.
    if (!client->isReadingPaused) {
        client->reader->setEnabled(false);
        client->isReadingPaused = true;
    }
    if (client->writer)
        return;
    // A write notifier fires for as long as the socket has room, so one is made only when bytes
    // are waiting.
    client->writer = std::make_unique<QSocketNotifier>(client->fd, QSocketNotifier::Write);
    connect(client->writer.get(), &QSocketNotifier::activated, this, [this, id] { flushUnsent(id); });
}

void ActivitySocketServer::flushUnsent(ClientID id)
{
    Client* client = find(id);
    if (!client)
        return;
    const std::optional<qsizetype> written = writeAll(client->unsent, client->fd);
    if (!written) {
        dropClient(id);
        return;
    }
    client->unsent.remove(0, *written);
    if (!client->unsent.isEmpty())
        return;
    client->writer.reset();
    if (client->isFinished) {
        dropClient(id);
        return;
    }
    client->reader->setEnabled(true);
    client->isReadingPaused = false;
    // Lines received before the pause are still in the framer, and no new input need arrive to set
    // them going.
    processReceived(id);
}

// Answers a held request. Returns false when the client is gone or has no request open, so a late
// or second reply sends nothing.
bool ActivitySocketServer::reply(const QByteArray& answer, ClientID id)
{
    Client* client = find(id);
    if (!client || !client->isAwaitingAnswer)
        return false;
    client->isAwaitingAnswer = false;
    send(answer, id);
    // Goes on with lines queued behind the held one, unless an outer pass is already doing so.
    processReceived(id);
    return true;
}

void ActivitySocketServer::dropClient(ClientID id)
{
    const auto it = clients_.find(id);
    if (it == clients_.end())
        return;
    // Removed from the map and closed before the callback runs, so a callback that replies to this
    // id is refused and may change clients_ freely. An id already gone returns above, which keeps
    // it to one callback per client.
    std::unique_ptr<Client> client = std::move(it->second);
    clients_.erase(it);
    client.reset();
    // Copied for the same reason as the handler in handleLine.
    const DisconnectHandler handler = onDisconnect_;
    if (handler)
        handler(id);
}

} // namespace tavik
