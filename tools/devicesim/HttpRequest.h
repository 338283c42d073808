#pragma once
// One HTTP/1.1 request as the stand-in web servers (cloud, camera) read it, and their answers:
// one request a connection, answered and closed.

#include <QByteArray>
#include <QList>
#include <QString>

namespace devicesim {

struct HttpRequest
{
    QString method, target, path, query;
    QList<QByteArray> headers; // "Name: value" lines as sent
    QByteArray body;

    // The value of the first header of that name (any case), trimmed; empty when absent.
    QByteArray header(const QByteArray &name) const;
};

struct HttpParse
{
    enum Kind { NeedMore, Done, Error } kind = NeedMore;
    HttpRequest request;
    QString error;
};

// One HTTP/1.1 request from the start of buf; line, header and body sizes are bounded.
HttpParse parseHttpRequest(const QByteArray &buf);

// A whole answer that ends the connection: status line, Content-Type, Content-Length, the
// extra header lines (each ending in CR LF) and the body.
QByteArray httpAnswer(int status, const QByteArray &contentType, const QByteArray &body, const QByteArray &extraHeaders = {});

} // namespace devicesim
