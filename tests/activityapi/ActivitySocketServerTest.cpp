/*
 * Runs the activity socket server on real Unix sockets in a temporary folder. The fixture's
 * callbacks record requests and disconnects, and answer through a function that a test may
 * replace; tests pump the event loop until the recorded state is reached, then compare it with
 * what the client received. They cover line cutting, held requests, slow or vanished clients,
 * limits on bytes, connections and path length, stopping from callbacks, and who may use the
 * socket. Client ids start at 1 and go up with each accepted connection, so many checks name a
 * client by its number.
 */
#include "activityapi/ActivityConnection.h"
#include "activityapi/ActivitySocketServer.h"
#include "app/core/Log.h"

#include "SocketTestClient.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tavik;
using tavik::test::pumpFor;
using tavik::test::pumpUntil;
using tavik::test::SocketTestClient;
using ClientID = ActivitySocketServer::ClientID;

namespace {

QStringList apiLog(const LogCapture& logs)
{
    return logs.messages(QStringLiteral("activity-api"));
}

// lstat looks at a symbolic link itself, not its target. If the call fails, the zeroed struct
// gives mode 0, which no test expects, so a missing file fails the check. The mask drops the file
// type and keeps the permission bits.
mode_t modeOf(const QString& path)
{
    struct stat st{};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// True also for a symbolic link whose target is gone, since lstat does not follow it.
bool exists(const QString& path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Each test gets its own folder, log capture and recorders; the server is made only when a test
// asks for it. respond is looked up at every request and not copied into the server, so it has to
// be set before traffic arrives.
class ActivitySocketServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A server that records what it sees and answers through `respond` (by default "ok:" and
    // the line).
    ActivitySocketServer& makeServer(int maxClients = 32, const QString& at = {})
    {
        // Replaces a server made earlier in the same test. An empty at means the fixture's own
        // path.
        server = std::make_unique<ActivitySocketServer>(at.isEmpty() ? path : at, maxClients);
        server->setOnRequest([this](const QByteArray& line, ClientID id) {
            // Recorded before respond runs, so a callback that stops the server or replies at once
            // still leaves its line in requests.
            requests.emplace_back(line, id);
            return respond ? respond(line, id) : std::optional<QByteArray>("ok:" + line);
        });
        server->setOnDisconnect([this](ClientID id) { disconnects.push_back(id); });
        return *server;
    }

    std::vector<QByteArray> requestLines() const
    {
        std::vector<QByteArray> lines;
        for (const auto& r : requests)
            lines.push_back(r.first);
        return lines;
    }

    test::TempDir dir;
    // Built from dir, so dir has to be declared first. That order also destroys the folder after
    // the server whose socket lies in it.
    QString path = dir.file(QStringLiteral("notch.sock"));
    LogCapture logs;
    std::unique_ptr<ActivitySocketServer> server;
    // Returning no value holds the request: nothing is sent until the test calls reply() with the
    // client's id.
    std::function<std::optional<QByteArray>(const QByteArray&, ClientID)> respond;
    std::vector<std::pair<QByteArray, ClientID>> requests;
    std::vector<ClientID> disconnects;
};

} // namespace

TEST_F(ActivitySocketServerTest, CutsLinesSkipsBlankOnesAndAnswersALastLineBeforeTheClose)
{
    ASSERT_TRUE(makeServer().start());
    EXPECT_EQ(apiLog(logs), QStringList{QStringLiteral("Listening on ") + path});
    SocketTestClient client(path);
    ASSERT_TRUE(client.isConnected());
    // Between second and third come an empty line, one of spaces and a tab, and two of carriage
    // returns, none of which reaches the callback. Elsewhere whitespace is kept, so third arrives
    // with its carriage return. The text last has no newline; shutting the sending side is what
    // ends it.
    ASSERT_TRUE(client.write("first\nsecond\n\n \t \n\r\n\r\r\nthird\r\n  x \nlast"));
    client.shutdownWrite();
    ASSERT_TRUE(client.waitForClose());
    EXPECT_EQ(client.received(), "ok:first\nok:second\nok:third\r\nok:  x \nok:last\n");
    EXPECT_EQ(requestLines(), (std::vector<QByteArray>{"first", "second", "third\r", "  x ", "last"}));
    EXPECT_EQ(requests.front().second, 1);
    EXPECT_EQ(disconnects, std::vector<ClientID>{1});
}

TEST_F(ActivitySocketServerTest, EmptyAnswersAreBareNewlinesByDefault)
{
    // Made without makeServer(), so no request callback is set; each line is then answered with an
    // empty one.
    server = std::make_unique<ActivitySocketServer>(path, 32);
    ASSERT_TRUE(server->start());
    SocketTestClient client(path);
    ASSERT_TRUE(client.write("a\nb\n"));
    EXPECT_EQ(client.readLine(), "");
    EXPECT_EQ(client.readLine(), "");
}

TEST_F(ActivitySocketServerTest, HeldRequestsAreAnsweredLaterAndLaterLinesWait)
{
    respond = [](const QByteArray& line, ClientID) -> std::optional<QByteArray> {
        if (line.startsWith("hold"))
            return std::nullopt;
        return "ok:" + line;
    };
    ASSERT_TRUE(makeServer().start());
    SocketTestClient client(path);
    ASSERT_TRUE(client.write("hold one\nnext\n"));
    ASSERT_TRUE(pumpUntil([&] { return !requests.empty(); }));
    // Gives the server time to hand over next by mistake; it must stay queued while hold one is
    // unanswered.
    pumpFor(50);
    EXPECT_EQ(requestLines(), std::vector<QByteArray>{"hold one"});
    EXPECT_TRUE(client.received().isEmpty());

    // No client has id 99, so this answer goes nowhere and the held request stays held.
    EXPECT_FALSE(server->reply("nobody", 99));
    // Answering sends later and lets the queued line through, so both answers arrive in request
    // order.
    EXPECT_TRUE(server->reply("later", 1));
    EXPECT_EQ(client.readLine(), "later");
    EXPECT_EQ(client.readLine(), "ok:next");
    EXPECT_FALSE(server->reply("again", 1)); // nothing is held now

    // A client that leaves while held loses its request at once.
    ASSERT_TRUE(client.write("hold two\n"));
    // hold one and next came before, so the third request is hold two.
    ASSERT_TRUE(pumpUntil([&] { return requests.size() == 3; }));
    client.close();
    ASSERT_TRUE(pumpUntil([&] { return !disconnects.empty(); }));
    EXPECT_EQ(disconnects, std::vector<ClientID>{1});
    EXPECT_FALSE(server->reply("too late", 1));
}

TEST_F(ActivitySocketServerTest, AReplyFromInsideTheCallbackKeepsOrderWithoutDeepening)
{
    // A full buffer of lines queued behind a held request, then each answered with reply()
    // from inside its own callback. How far the stack reaches is measured in the callbacks.
    uintptr_t deepest = UINTPTR_MAX, shallowest = 0;
    // Runs once for hold, which stays held until the test replies, and once per queued letter,
    // which is answered here before the callback returns. Returning no value after that must not
    // hold the request again, or the queue would stop.
    respond = [&](const QByteArray& line, ClientID id) -> std::optional<QByteArray> {
        const char marker = 0;
        // The address of a local stands for the current stack depth. The starting values are the
        // extremes, so the first call sets both.
        deepest = std::min(deepest, uintptr_t(&marker));
        shallowest = std::max(shallowest, uintptr_t(&marker));
        if (line != "hold") {
            EXPECT_TRUE(server->reply("r:" + line, id));
        }
        return std::nullopt;
    };
    ASSERT_TRUE(makeServer().start());
    SocketTestClient client(path);
    QByteArray queued, expected = "first\n";
    // 32000 lines of two bytes make 64000 bytes, just under the 65536 that the server buffers
    // behind a held request.
    const int count = 32000;
    for (int i = 0; i < count; ++i) {
        const char letter = char('a' + i % 26);
        queued += letter;
        queued += '\n';
        expected += "r:";
        expected += letter;
        expected += '\n';
    }
    ASSERT_TRUE(client.write("hold\n" + queued));
    ASSERT_TRUE(client.waitUntilRead());
    EXPECT_EQ(requests.size(), 1u);
    // This one reply releases the whole queue. The full output is 6 bytes for first plus 32000
    // times 4, which is 128006.
    EXPECT_TRUE(server->reply("first", 1));
    ASSERT_TRUE(pumpUntil([&] { return client.received().size() >= expected.size(); }));
    EXPECT_EQ(client.received(), expected);
    EXPECT_EQ(int(requests.size()), count + 1);
    EXPECT_TRUE(disconnects.empty());
    // If each reply() ran the next callback from within itself, 32000 nested calls would have to
    // fit in 32 KiB, about one byte each. Staying below the bound shows that the lines are served
    // one after another and not nested.
    EXPECT_LT(shallowest - deepest, 32u * 1024);
}

TEST_F(ActivitySocketServerTest, AClientThatDoesNotReadPausesItsOwnLinesOnly)
{
    // 8 MiB is far more than a socket buffer takes by default, so the answer cannot leave in one
    // go while the client is not reading.
    const QByteArray big(8 << 20, 'x');
    respond = [&](const QByteArray& line, ClientID) -> std::optional<QByteArray> {
        return line == "big" ? big : "ok:" + line;
    };
    ASSERT_TRUE(makeServer().start());
    SocketTestClient slow(path);
    SocketTestClient other(path);
    slow.setReading(false);
    ASSERT_TRUE(slow.write("big\nsmall\n"));
    ASSERT_TRUE(pumpUntil([&] { return !requests.empty(); }));
    pumpFor(100);
    // small has been sent too, but it is not handed over while the answer to big is still waiting
    // to go out.
    EXPECT_EQ(requestLines(), std::vector<QByteArray>{"big"});

    // Others are served meanwhile.
    ASSERT_TRUE(other.write("hello\n"));
    EXPECT_EQ(other.readLine(), "ok:hello");

    slow.setReading(true);
    EXPECT_EQ(slow.readLine(), big);
    EXPECT_EQ(slow.readLine(), "ok:small");
    // hello is served between the two lines of the slow client, and the pause costs neither client
    // its connection.
    EXPECT_EQ(requestLines(), (std::vector<QByteArray>{"big", "hello", "small"}));
    EXPECT_TRUE(disconnects.empty());
}

TEST_F(ActivitySocketServerTest, WritesToClientsThatLeftFailQuietly)
{
    const QByteArray big(8 << 20, 'x');
    respond = [&](const QByteArray& line, ClientID) -> std::optional<QByteArray> {
        return line == "big" ? big : "ok:" + line;
    };
    ASSERT_TRUE(makeServer().start());

    // Gone with most of its answer unsent: the next write fails (no SIGPIPE kills us).
    {
        SocketTestClient client(path);
        // With reading off the kernel buffers fill up, so most of the answer is still in the
        // server when the client goes.
        client.setReading(false);
        ASSERT_TRUE(client.write("big\n"));
        ASSERT_TRUE(pumpUntil([&] { return requests.size() == 1; }));
        client.close();
        // Waiting here shows that the server noticed the loss, and keeps the disconnects in id
        // order for the last check.
        ASSERT_TRUE(pumpUntil([&] { return disconnects.size() == 1; }));
    }
    // Gone before its short answer was written.
    {
        SocketTestClient client(path);
        ASSERT_TRUE(client.write("quick\n"));
        client.close();
        ASSERT_TRUE(pumpUntil([&] { return disconnects.size() == 2; }));
    }
    // Only its sending side shut: it still gets the whole answer, then the close.
    {
        SocketTestClient client(path);
        ASSERT_TRUE(client.write("big\n"));
        // From here the server reads end of file, which must not be taken for a lost client while
        // an answer is still going out.
        client.shutdownWrite();
        ASSERT_TRUE(client.waitForClose());
        EXPECT_EQ(client.received(), big + '\n');
        ASSERT_TRUE(pumpUntil([&] { return disconnects.size() == 3; }));
    }
    // Each client is reported once, whichever way it left.
    EXPECT_EQ(disconnects, (std::vector<ClientID>{1, 2, 3}));
}

TEST_F(ActivitySocketServerTest, BufferedBytesAreBoundedWithOrWithoutAHeldRequest)
{
    respond = [](const QByteArray& line, ClientID) -> std::optional<QByteArray> {
        if (line == "hold")
            return std::nullopt;
        // Answers with the line's length, so a short answer proves that a long line came through
        // whole.
        return "ok:" + QByteArray::number(line.size());
    };
    ASSERT_TRUE(makeServer().start());
    const qsizetype limit = ActivitySocketServer::kMaxBufferedBytes;

    // Exactly the limit without a newline is kept; the line is still served.
    SocketTestClient atLimit(path);
    ASSERT_TRUE(atLimit.write(QByteArray(limit, 'a')));
    ASSERT_TRUE(atLimit.waitUntilRead());
    pumpFor(20);
    EXPECT_TRUE(disconnects.empty());
    // This newline is byte 65537 on the connection, yet it ends the line and does not push it over
    // the limit.
    ASSERT_TRUE(atLimit.write("\n"));
    EXPECT_EQ(atLimit.readLine(), "ok:65536");

    // One byte more drops the client.
    SocketTestClient over(path);
    ASSERT_TRUE(over.write(QByteArray(limit + 1, 'b')));
    ASSERT_TRUE(over.waitForClose());
    EXPECT_EQ(disconnects, std::vector<ClientID>{2});
    EXPECT_TRUE(logs.contains(QStringLiteral("Client 2 sent a line over 65536 bytes; disconnecting"), QStringLiteral("activity-api")));

    // While a request is held: the limit counts whole lines waiting behind it.
    SocketTestClient waitingAtLimit(path);
    // Once hold is taken, x and its newline are 2 bytes and the rest 65534, which makes exactly
    // 65536.
    ASSERT_TRUE(waitingAtLimit.write("hold\nx\n" + QByteArray(limit - 2, 'c')));
    ASSERT_TRUE(waitingAtLimit.waitUntilRead());
    pumpFor(20);
    EXPECT_EQ(disconnects, std::vector<ClientID>{2});
    EXPECT_TRUE(server->reply("done", 3));
    EXPECT_EQ(waitingAtLimit.readLine(), "done");
    // x is one byte long, hence ok:1. The c bytes have no newline yet and so are no request.
    EXPECT_EQ(waitingAtLimit.readLine(), "ok:1");

    SocketTestClient waitingOver(path);
    // One byte more than before: 2 plus 65535 is 65537, and the client is dropped although its
    // request is still held.
    ASSERT_TRUE(waitingOver.write("hold\nx\n" + QByteArray(limit - 1, 'd')));
    ASSERT_TRUE(waitingOver.waitForClose());
    EXPECT_EQ(disconnects, (std::vector<ClientID>{2, 4}));
    EXPECT_TRUE(logs.contains(QStringLiteral("Client 4 sent over 65536 bytes while waiting; disconnecting"), QStringLiteral("activity-api")));
    // Dropping the client drops its held request too, so there is nothing left to answer.
    EXPECT_FALSE(server->reply("late", 4));
}

TEST_F(ActivitySocketServerTest, ConnectionsOverTheLimitAreClosedAndTakeNoID)
{
    ASSERT_TRUE(makeServer(2).start());
    SocketTestClient first(path), second(path);
    ASSERT_TRUE(pumpUntil([&] { return server->clientCount() == 2; }));
    SocketTestClient third(path);
    // The kernel completes a connection before the server accepts it, so even a surplus client
    // sees itself connected; the close comes afterwards.
    ASSERT_TRUE(third.isConnected());
    ASSERT_TRUE(third.waitForClose());
    EXPECT_TRUE(third.received().isEmpty());
    // The two accepted clients took 1 and 2. The surplus one left the counter at 3 and caused no
    // disconnect call.
    EXPECT_EQ(server->nextID(), 3);
    EXPECT_TRUE(disconnects.empty());
    EXPECT_TRUE(requests.empty());

    first.close();
    ASSERT_TRUE(pumpUntil([&] { return disconnects.size() == 1; }));
    SocketTestClient fourth(path);
    ASSERT_TRUE(fourth.write("hi\n"));
    EXPECT_EQ(fourth.readLine(), "ok:hi");
    // With first gone there is room again, and the new client takes the id that the refused one
    // did not use up.
    EXPECT_EQ(requests.back().second, 3);
    EXPECT_EQ(apiLog(logs).size(), 1); // only "Listening on …"
}

// With no descriptor left, waiting connections are closed rather than left to keep the listener
// readable (the loop would spin on them); serving resumes once descriptors are free.
TEST_F(ActivitySocketServerTest, OutOfDescriptorsWaitingConnectionsAreClosedAndServingResumes)
{
    ASSERT_TRUE(makeServer().start());
    // Both connections wait in the listener's backlog, where the accepting end needs no descriptor
    // yet. That nextID() is still 1 afterwards shows that neither was accepted before the
    // shortage.
    SocketTestClient first(path), second(path);
    ASSERT_TRUE(first.isConnected() && second.isConnected());

    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit original = limit;
    // A low limit keeps the filling short, at no more than 4096 descriptors. Only the soft limit
    // changes, so it can be raised back afterwards.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 4096);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> filler;
    // Takes every free descriptor until open() fails, so that none is left for accepting.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        filler.push_back(fd);
    // Saved at once, because the calls that follow may change errno.
    const int openError = errno;
    // Stored here and checked later. An ASSERT at this point would leave the function with the
    // descriptors used up and the limit lowered, and later tests in the process would suffer.
    const bool closed = first.waitForClose() && second.waitForClose();
    for (const int fd : filler)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &original);

    ASSERT_EQ(openError, EMFILE);
    EXPECT_TRUE(closed);
    EXPECT_EQ(server->clientCount(), 0);
    EXPECT_EQ(server->nextID(), 1);
    // One message per refused connection, with the reason in the system's own words.
    EXPECT_EQ(apiLog(logs).count(QStringLiteral("Refused a connection on %1: %2").arg(path, QString::fromLocal8Bit(strerror(EMFILE)))), 2);

    SocketTestClient third(path);
    ASSERT_TRUE(third.write("hi\n"));
    EXPECT_EQ(third.readLine(), "ok:hi");
}

TEST_F(ActivitySocketServerTest, StopDropsEveryClientAndIDsAreNeverReused)
{
    respond = [](const QByteArray& line, ClientID) -> std::optional<QByteArray> {
        if (line == "hold")
            return std::nullopt;
        return "ok:" + line;
    };
    ASSERT_TRUE(makeServer().start());
    ASSERT_TRUE(server->start()); // a second start opens nothing more
    EXPECT_EQ(apiLog(logs).count(QStringLiteral("Listening on ") + path), 1);
    SocketTestClient held(path), idle(path);
    ASSERT_TRUE(held.write("hold\n"));
    // held connected first and is client 1, idle is client 2. Both must be accepted before stop(),
    // or they would get no disconnect call.
    ASSERT_TRUE(pumpUntil([&] { return requests.size() == 1 && server->clientCount() == 2; }));

    server->stop();
    // Checked without pumping the loop, so the disconnect calls have to be made inside stop()
    // itself.
    EXPECT_EQ(disconnects, (std::vector<ClientID>{1, 2}));
    EXPECT_FALSE(server->isListening());
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(server->reply("late", 1));
    EXPECT_TRUE(held.waitForClose());
    EXPECT_TRUE(idle.waitForClose());
    server->stop(); // harmless
    EXPECT_EQ(disconnects.size(), 2u);

    ASSERT_TRUE(server->start());
    SocketTestClient again(path);
    ASSERT_TRUE(again.write("x\n"));
    EXPECT_EQ(again.readLine(), "ok:x");
    // Ids 1 and 2 went to the clients before the stop, and a restart does not set the counter
    // back.
    EXPECT_EQ(requests.back().second, 3);
}

TEST_F(ActivitySocketServerTest, StopFromInsideACallback)
{
    respond = [this](const QByteArray& line, ClientID) -> std::optional<QByteArray> {
        // Drops the very client whose line is being handled. The answer returned afterwards is
        // thrown away, and the second line of that client is not handed over.
        server->stop();
        return "unsent";
    };
    ASSERT_TRUE(makeServer().start());
    SocketTestClient a(path), b(path);
    ASSERT_TRUE(pumpUntil([&] { return server->clientCount() == 2; }));
    ASSERT_TRUE(a.write("first\nsecond\n"));
    ASSERT_TRUE(a.waitForClose());
    ASSERT_TRUE(b.waitForClose());
    EXPECT_TRUE(a.received().isEmpty());
    EXPECT_EQ(requestLines(), std::vector<QByteArray>{"first"});
    EXPECT_EQ(disconnects, (std::vector<ClientID>{1, 2}));
    EXPECT_FALSE(exists(path));

    // And started again from inside the disconnect callback: the new socket stays.
    ASSERT_TRUE(server->start());
    // Takes the place of the recording callback, so disconnects no longer grows. The request
    // callback still stops the server, which reports c as gone, and start() then runs while stop()
    // is under way. If stop() removed the socket file after that call, it would delete the new
    // one.
    server->setOnDisconnect([this](ClientID) { server->start(); });
    SocketTestClient c(path);
    ASSERT_TRUE(c.write("x\n"));
    ASSERT_TRUE(c.waitForClose());
    EXPECT_TRUE(server->isListening());
    EXPECT_TRUE(exists(path));
    SocketTestClient d(path);
    EXPECT_TRUE(d.isConnected());
}

TEST_F(ActivitySocketServerTest, TheProbeLeavesALiveCopyAloneAndReplacesAStaleSocket)
{
    ASSERT_TRUE(makeServer().start());
    // A probe that connects means that the path is served, so the second server gives up without
    // touching the socket file.
    ActivitySocketServer second(path, 32);
    EXPECT_FALSE(second.start());
    EXPECT_TRUE(logs.contains(QStringLiteral("Another copy of Tavik serves %1; not listening").arg(path), QStringLiteral("activity-api")));
    EXPECT_TRUE(exists(path));
    SocketTestClient client(path);
    ASSERT_TRUE(client.write("still here\n"));
    EXPECT_EQ(client.readLine(), "ok:still here");

    // A socket file that nobody serves any more is replaced.
    const QString stalePath = dir.file(QStringLiteral("stale.sock"));
    {
        // Binding creates the file, and closing the socket does not remove it. Nothing listens
        // there, so a connection is refused, which marks the file as stale.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        strcpy(address.sun_path, QFile::encodeName(stalePath).constData());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    ActivitySocketServer fresh(stalePath, 32);
    ASSERT_TRUE(fresh.start());
    SocketTestClient freshClient(stalePath);
    ASSERT_TRUE(freshClient.write("x\n"));
    // fresh has no request callback, so its answer is a bare newline.
    EXPECT_EQ(freshClient.readLine(), "");
}

TEST_F(ActivitySocketServerTest, AHungCopyWithAFullBacklogIsDetectedWithoutWaiting)
{
    // A listener that never accepts, its backlog filled.
    const int hung = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, QFile::encodeName(path).constData());
    ASSERT_EQ(::bind(hung, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Even with a backlog of 0 a connection can wait, so the loop below connects until the kernel
    // says that the queue is full.
    ASSERT_EQ(::listen(hung, 0), 0);
    std::vector<int> queued;
    for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        queued.push_back(fd);
        // A non-blocking socket gets EAGAIN from a full Unix backlog, where a blocking connect()
        // would wait for an accept() that never comes. The descriptor is already in queued, so the
        // failed one is closed as well.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            break;
        }
    }
    ActivityConnection::Failure failure;
    EXPECT_FALSE(ActivityConnection::connect(path, &failure).has_value());
    // Busy is a failure of its own: somebody holds the socket but does not take connections, so
    // the file is not stale.
    EXPECT_EQ(failure, ActivityConnection::Failure::Busy);

    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(makeServer().start());
    // start() meets the same full backlog and has to return promptly. The path counts as served,
    // so its file is kept.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(logs.contains(QStringLiteral("Another copy of Tavik serves %1; not listening").arg(path), QStringLiteral("activity-api")));
    EXPECT_TRUE(exists(path));
    for (const int fd : queued)
        ::close(fd);
    ::close(hung);
}

TEST_F(ActivitySocketServerTest, OnlyAStaleSocketOfOurOwnIsRemoved)
{
    const QString target = dir.file(QStringLiteral("precious"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    const QString link = dir.file(QStringLiteral("link.sock"));
    ASSERT_TRUE(QFile::link(target, link));
    QDir().mkpath(dir.file(QStringLiteral("folder.sock")));

    // A plain file, a link to it and a folder each occupy the path without being sockets.
    // Listening fails with the usual message for an address in use, as nothing is cleared away
    // first.
    for (const QString& at : {target, link, dir.file(QStringLiteral("folder.sock"))}) {
        // Emptied on each pass, so that the comparison below can be with the whole log.
        logs.clear();
        ActivitySocketServer server(at, 32);
        EXPECT_FALSE(server.start()) << at.toStdString();
        EXPECT_EQ(apiLog(logs), QStringList{QStringLiteral("Can't listen on %1: Address already in use").arg(at)});
        EXPECT_TRUE(exists(at));
    }
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The link points to this file, so its text also shows that nothing was written or deleted
    // through the link.
    EXPECT_EQ(file.readAll(), "keep me");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST_F(ActivitySocketServerTest, FoldersAreMadePrivateTheSocketIsOwnerOnlyAndDescriptorsCloseOnExec)
{
    // Neither a nor b exists yet, so start() has to create both.
    const QString nested = dir.file(QStringLiteral("a/b/notch.sock"));
    ASSERT_TRUE(makeServer(32, nested).start());
    EXPECT_EQ(modeOf(dir.file(QStringLiteral("a"))), 0700u);
    EXPECT_EQ(modeOf(dir.file(QStringLiteral("a/b"))), 0700u);
    EXPECT_EQ(modeOf(nested), 0600u);
    // Uses lstat again, so a link to a socket would not pass.
    EXPECT_TRUE(S_ISSOCK([&] {
        struct stat st{};
        ::lstat(QFile::encodeName(nested).constData(), &st);
        return st.st_mode;
    }()));

    // An existing folder keeps its mode.
    const QString open = dir.file(QStringLiteral("open"));
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    ActivitySocketServer other(open + QStringLiteral("/x.sock"), 32);
    ASSERT_TRUE(other.start());
    EXPECT_EQ(modeOf(open), 0755u);

    // Every socket of the process (listeners, accepted clients, the probe) is close-on-exec.
    SocketTestClient client(nested);
    ASSERT_TRUE(client.write("x\n"));
    // An answer proves that the connection was accepted, so the server's end of it is open when
    // the sockets are counted.
    ASSERT_TRUE(client.readLine().has_value());
    // The caller owns this descriptor and has to close it. It comes back in blocking mode, as the
    // second check below requires.
    const std::optional<int> probe = ActivityConnection::connect(nested);
    ASSERT_TRUE(probe.has_value());
    EXPECT_TRUE(::fcntl(*probe, F_GETFD) & FD_CLOEXEC);
    EXPECT_FALSE(::fcntl(*probe, F_GETFL) & O_NONBLOCK);
    ::close(*probe);
    int sockets = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    ASSERT_NE(fds, nullptr);
    // /proc/self/fd has one entry per open descriptor. The names . and .. give 0 from atoi and are
    // skipped together with the standard streams.
    while (dirent* entry = ::readdir(fds)) {
        const int fd = atoi(entry->d_name);
        struct stat st{};
        // Also left out are the descriptor behind this listing, the test client's own end and
        // whatever is not a socket.
        if (fd <= 2 || fd == dirfd(fds) || fd == client.fd() || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        ++sockets;
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;
    }
    ::closedir(fds);
    EXPECT_GE(sockets, 3); // two listeners and the accepted client
}

TEST_F(ActivitySocketServerTest, PathsOf104BytesOrMoreCannotListen)
{
    const QString base = dir.path() + QStringLiteral("/");
    // Subtracts the folder and the 5 bytes of .sock from the wanted length. With a 20-byte base,
    // 103 gives 78 letters: 20 + 78 + 5.
    const auto pathOf = [&](int bytes) { return base + QString(bytes - int(base.toUtf8().size()) - 5, u'p') + QStringLiteral(".sock"); };
    // Leaves at least 9 letters of filler and keeps the count from going negative.
    ASSERT_LT(base.toUtf8().size(), 90);
    // Linux has room for 108 bytes in a Unix socket address, so the bound tested here is tighter
    // than the system's.
    const QString fits = pathOf(103), tooLong = pathOf(104);
    ASSERT_EQ(fits.toUtf8().size(), 103);
    ASSERT_EQ(tooLong.toUtf8().size(), 104);

    ASSERT_TRUE(makeServer(32, fits).start());
    const std::optional<int> fd = ActivityConnection::connect(fits);
    EXPECT_TRUE(fd.has_value());
    if (fd)
        ::close(*fd);

    ActivitySocketServer server(tooLong, 32);
    EXPECT_FALSE(server.start());
    EXPECT_TRUE(logs.contains(QStringLiteral("Can't listen on %1: File name too long").arg(tooLong), QStringLiteral("activity-api")));
    EXPECT_FALSE(exists(tooLong));
    EXPECT_FALSE(ActivityConnection::connect(tooLong).has_value());
    // Counted in UTF-8 bytes, not characters.
    const QString wide = base + QString((104 - int(base.toUtf8().size())) / 2, QChar(0x00E9));
    ASSERT_GE(wide.toUtf8().size(), 103);
    ASSERT_LT(wide.size(), 104);
    EXPECT_FALSE(ActivitySocketServer(wide + QStringLiteral("ee"), 32).start());
}

TEST_F(ActivitySocketServerTest, APeerOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "Running a client as another user needs root; skipped.";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // Built beside this test; CTest names it.
    const QString peer = qEnvironmentVariable("TAVIK_SOCKET_PEER",
        QCoreApplication::applicationDirPath() + QStringLiteral("/tavik_socket_peer"));
    ASSERT_TRUE(QFileInfo(peer).isExecutable()) << peer.toStdString();

    // Reachable by that user: the socket in a 0755 folder, made 0666 for this test.
    const QString folder = dir.file(QStringLiteral("shared"));
    // The other user needs access to every folder on the way, and connecting to a Unix socket
    // takes write permission on its file. With those granted, the refusal has to come from the
    // server's look at who is calling.
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    const QString at = folder + QStringLiteral("/notch.sock");
    ASSERT_TRUE(makeServer(32, at).start());
    ::chmod(QFile::encodeName(at).constData(), 0666);

    QProcess client;
    client.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                                QStringLiteral("--clear-groups"), peer, at, QStringLiteral("hello")});
    // Pumps the loop instead of blocking on the process, because the server needs the loop to
    // refuse the connection while the peer waits.
    ASSERT_TRUE(pumpUntil([&] { return client.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
    EXPECT_EQ(client.readAllStandardOutput(), "closed:\n");
    // A refused peer leaves a log message and nothing more: no request, no disconnect call and no
    // id used.
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(disconnects.empty());
    EXPECT_EQ(server->clientCount(), 0);
    EXPECT_EQ(server->nextID(), 1);
    EXPECT_TRUE(logs.contains(QStringLiteral("Refused a connection from user %1 on %2").arg(nobody->pw_uid).arg(at), QStringLiteral("activity-api")));

    // Our own user is served, and takes the first id.
    SocketTestClient own(at);
    ASSERT_TRUE(own.write("mine\n"));
    EXPECT_EQ(own.readLine(), "ok:mine");
    EXPECT_EQ(requests.back().second, 1);
}
