#pragma once
// Round trips between PostgreSQL clients and their server, counted from outside: a
// proxy on loopback passes every byte between a client and the server's socket and
// counts the messages after which a client waits for the server's answer (Sync,
// ending a batch of the extended protocol, and Query, a statement of the simple one).
#include <QByteArray>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace Tabrix::Bench {

class RoundTripCounter : public QObject {
public:
    explicit RoundTripCounter(const QString &serverSocket)
        : m_serverSocket(serverSocket)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection())
                pass(client);
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    qint64 count() const { return m_count; }

private:
    // The client's messages as they come: first untyped ones (an SSL or GSS
    // request, then the startup message), then each a type byte and its length.
    struct Stream {
        QByteArray pending;
        bool started = false;
    };

    void pass(QTcpSocket *client)
    {
        auto *server = new QLocalSocket(client);
        auto *stream = new Stream;
        connect(client, &QObject::destroyed, [stream] { delete stream; });
        server->connectToServer(m_serverSocket);
        connect(client, &QTcpSocket::readyRead, this, [=, this] {
            const QByteArray bytes = client->readAll();
            server->write(bytes);
            stream->pending += bytes;
            countMessages(*stream);
        });
        connect(server, &QLocalSocket::readyRead, client, [=] { client->write(server->readAll()); });
        connect(client, &QTcpSocket::disconnected, server, [=] {
            server->disconnectFromServer();
            client->deleteLater();
        });
        connect(server, &QLocalSocket::disconnected, client, [=] { client->disconnectFromHost(); });
    }

    void countMessages(Stream &s)
    {
        for (;;) {
            const int head = s.started ? 5 : 8;
            if (s.pending.size() < head)
                return;
            const auto *bytes = reinterpret_cast<const uchar *>(s.pending.constData());
            const qint64 length = s.started ? qFromBigEndian<quint32>(bytes + 1) + 1 : qFromBigEndian<quint32>(bytes);
            if (s.pending.size() < length)
                return;
            if (!s.started) {
                const quint32 code = qFromBigEndian<quint32>(bytes + 4);
                s.started = code != 80877103 && code != 80877104; // past an SSL or GSS request
            } else if (bytes[0] == 'S' || bytes[0] == 'Q') {
                ++m_count;
            }
            s.pending.remove(0, length);
        }
    }

    QString m_serverSocket;
    QTcpServer m_server;
    qint64 m_count = 0;
};

} // namespace Tabrix::Bench
