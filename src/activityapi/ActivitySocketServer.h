#pragma once

#include "activityapi/LineFramer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace tavik {

// A newline-framed request/response server on a Unix-domain stream socket, on the main loop.
// Each non-blank line goes to onRequest; its answer goes back as one line. Answering nothing
// holds the request until reply(). Only peers of this process's own user are served.
//
// Callbacks may call reply(), stop() and start(), but must not destroy the server (use
// deleteLater()).
class ActivitySocketServer final : public QObject {
    Q_OBJECT

public:
    using ClientID = qint64;
    // The answer bytes (without the newline), or nothing to hold the request.
    using RequestHandler = std::function<std::optional<QByteArray>(const QByteArray& line, ClientID client)>;
    using DisconnectHandler = std::function<void(ClientID client)>;

    // Bytes a client may have buffered without them being handled.
    static constexpr qsizetype kMaxBufferedBytes = 65536;
    static constexpr int kBacklog = 16;

    ActivitySocketServer(const QString& path, int maxClients, QObject* parent = nullptr);
    // Closes every descriptor without calling back; the socket file stays for the next start.
    ~ActivitySocketServer() override;

    // "NOTCH_SOCKET" when set and not empty, else "Tavik/notch.sock" in the data folder.
    static QString defaultPath();

    const QString& path() const { return path_; }
    int maxClients() const { return maxClients_; }

    // Initially every line is answered with empty bytes, and a disconnect does nothing.
    void setOnRequest(RequestHandler handler) { onRequest_ = std::move(handler); }
    void setOnDisconnect(DisconnectHandler handler) { onDisconnect_ = std::move(handler); }

    // Whether the server listens afterwards.
    bool start();
    // Stops listening, drops every client (calling onDisconnect for each) and removes the
    // socket file.
    void stop();
    // Answers a held request; false when the client is gone or has no held request.
    bool reply(const QByteArray& answer, ClientID client);

    // The process that connected the client (as the kernel saw it at connect time).
    std::optional<qint64> peerProcess(ClientID client) const;

    bool isListening() const { return listener_ != nullptr; }
    int clientCount() const { return int(clients_.size()); }
    ClientID nextID() const { return nextID_; }

private:
    struct Client;

    Client* find(ClientID id) const;
    void acceptClients();
    bool peerIsOwnUser(int fd, qint64* pid);
    void readClient(ClientID id);
    void processReceived(ClientID id);
    void handleLine(const QByteArray& line, ClientID id);
    void send(QByteArray answer, ClientID id);
    void waitForWritable(ClientID id);
    void flushUnsent(ClientID id);
    void dropClient(ClientID id);
    void closeListener();
    void openSpareDescriptor();
    bool refuseWithSpareDescriptor(int error);

    const QString path_;
    const int maxClients_;
    RequestHandler onRequest_;
    DisconnectHandler onDisconnect_;
    int listenFd_ = -1;
    // Held while listening, to give up for refusing a connection when no descriptor is left.
    int spareFd_ = -1;
    std::unique_ptr<QSocketNotifier> listener_;
    std::map<ClientID, std::unique_ptr<Client>> clients_;
    ClientID nextID_ = 1;
};

} // namespace tavik
