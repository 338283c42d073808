#pragma once
// Strict reader of the client's request framing: "POST " + path, then exactly the headers
// "Content-Length", "AppToken" and "User-Agent", an empty line, and a body of CR LF lines
// that starts with the four account lines. On the persistent channel a line "*" is a poll.
// Every rule that is broken is named, so a stand-in can log it and answer 400.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace devicesim {

// Bounds on what a peer may make the reader hold.
constexpr qsizetype kMaxLineBytes = 8192;
constexpr qint64 kMaxBodyBytes = 8 * 1024 * 1024;

struct SimRequest
{
    QString path;              // text after "POST ", e.g. "/iphone/status" or "setPC"
    qint64 contentLength = 0;  // as announced
    QString appToken;
    QString userAgent;
    QString username, password, sharedKey;
    int version = 0;
    int subVersion = -1;       // -1 when the version line carries none
    QStringList lines;         // body lines after the version line, without CR LF
    qint64 bodyBytes = 0;      // bytes the body took on the wire
    bool lengthInCharacters = false; // the announced length counted characters, not bytes

    // The value of the first body line "key=value" (after the account lines), or def.
    QString option(const QString &key, const QString &def = {}) const;
    // All values of lines "key=value", in order.
    QStringList options(const QString &key) const;
};

struct FramingResult
{
    enum Kind { NeedMore, Request, Poll, Error };
    Kind kind = NeedMore;
    SimRequest request;
    QString error;            // for Error: which rule was broken
    qsizetype consumed = 0;   // bytes of the buffer that the request or poll took
};

// Reads one request (or, with allowPoll, one poll line) from the start of buf.
// stalled: the peer has gone quiet; a request whose body is still short is then an error
// (its Content-Length announced more than was sent).
FramingResult parseRequest(const QByteArray &buf, bool allowPoll, bool stalled = false);

} // namespace devicesim
