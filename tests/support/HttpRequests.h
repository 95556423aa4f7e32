#pragma once
// The request side of the HTTP stand-ins on 127.0.0.1: a request may arrive in several pieces,
// so its bytes are gathered until the head and the Content-Length bytes of body are all there,
// and only then handed on.

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <functional>
#include <memory>

namespace corvina::test {

// Calls `handle` on each whole request read from `socket`: its request line ("POST /x HTTP/1.1"),
// its body and the whole request as it came, head included.
inline void onHttpRequest(
    QTcpSocket* socket,
    std::function<void(const QByteArray& requestLine, const QByteArray& body, const QByteArray& whole)>
        handle)
{
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, handle = std::move(handle)] {
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer->left(end);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer->size() < end + 4 + length)
            return;
        const QByteArray whole = buffer->left(end + 4 + length);
        buffer->remove(0, whole.size());
        handle(head.left(head.indexOf('\r')), whole.mid(end + 4), whole);
    });
}

} // namespace corvina::test
