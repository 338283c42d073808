#pragma once
// HTTP/1.1 as bytes, for HttpCall: the request, the answer's head and body (read in any
// pieces), the challenges of WWW-Authenticate and the Digest and Basic answers to them.
// Pure functions and small state machines without a network, so every reader of a peer's
// bytes can be tested and fuzzed on its own.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

class QUrl;

namespace HttpMessage {

// Header lines an answer head (or a chunked body's trailer) may have.
constexpr int kMaxHeaderLines = 100;
// Longest chunk-size line (the size and its extensions).
constexpr int kMaxChunkLine = 4096;
// Significant hexadecimal digits of a chunk size: up to 2^60 - 1, more than any body.
constexpr int kMaxChunkDigits = 15;
// Interim (1xx) answers skipped before the final one.
constexpr int kMaxInterimAnswers = 8;

// ---- The request --------------------------------------------------------------------------

struct Request
{
    QByteArray method;        // a token: letters, digits and !#$%&'*+-.^_`|~
    QString host;             // without brackets for an IPv6 literal
    int port = 80;
    bool tls = false;
    QByteArray target;        // path and query, as sent ("/" when empty)
    QByteArray contentType;   // sent with a body
    QByteArray body;
    QByteArray authorization; // the value of the Authorization line; empty: none
};

// The request target of an address: its encoded path (at least "/") and query.
QByteArray requestTarget(const QUrl &url);
// The Host line's value: the host (bracketed when IPv6), with ":port" unless the scheme's own.
QByteArray hostField(const QString &host, int port, bool tls);
// True when the text holds CR, LF or NUL.
bool hasLineBreak(QByteArrayView text);
// The complete request, or nothing when a part would break the request's lines (CR, LF or
// NUL in the method, host, target, content type or authorization, or a method that is not
// a token).
std::optional<QByteArray> buildRequest(const Request &r);

// ---- The answer ---------------------------------------------------------------------------

struct Head
{
    int code = 0;
    QByteArray reason;
    QList<std::pair<QByteArray, QByteArray>> fields; // names lower case, values trimmed
    QByteArray mediaType;      // lower case, without parameters
    QByteArray charset;        // lower case, unquoted; empty when none
    qint64 contentLength = -1; // -1: none
    bool chunked = false;
    QByteArray location;
    QList<QByteArray> authenticate; // each WWW-Authenticate line

    // The first field of that (lower-case) name.
    QByteArray value(QByteArrayView name) const;
};

// Reads a status line "HTTP/1.x NNN reason"; false when it is none.
bool parseStatusLine(QByteArrayView line, int &code, QByteArray &reason);
// Splits "type/subtype; charset=..." into the lower-case media type and charset.
void parseContentType(QByteArrayView value, QByteArray &mediaType, QByteArray &charset);
// text/*, application/xml, application/json and the +xml and +json types.
bool isTextType(QByteArrayView mediaType);
// The body as text: the charset when it is known, UTF-8 otherwise.
QString decodeText(const QByteArray &body, const QByteArray &charset);

// Collects one line from pieces of input: bytes up to and including the next LF.
class LineCollector
{
public:
    // Takes bytes from the front of in; true once a line is complete (then line() holds it
    // without its CR LF or LF). Beyond max bytes the line has overflowed.
    bool take(QByteArrayView &in, qsizetype max);
    const QByteArray &line() const { return m_line; }
    bool overflow() const { return m_overflow; }
    void clear() { m_line.clear(); m_complete = false; }

private:
    QByteArray m_line;
    bool m_complete = false;
    bool m_overflow = false;
};

// The body of a chunked answer: chunks, the last chunk, the trailer (skipped).
class ChunkDecoder
{
public:
    enum class State { Size, Data, DataEnd, Trailer, Done, Malformed, TooLarge };
    explicit ChunkDecoder(qint64 maxBody) : m_maxBody(maxBody) {}
    // Decodes bytes from the front of in into out; stops at the end of the body (what is left
    // in in follows it) or at a fault.
    void feed(QByteArrayView &in, QByteArray &out);
    State state() const { return m_state; }
    bool finished() const { return m_state == State::Done || m_state >= State::Malformed; }

private:
    State m_state = State::Size;
    qint64 m_maxBody;
    qint64 m_total = 0;
    qint64 m_left = 0; // bytes of the current chunk still to come
    int m_trailerLines = 0;
    LineCollector m_line;
};

// One answer read in any pieces: interim answers skipped, the head, then the body by its
// length, in chunks, or up to the end of the connection. Every limit is checked as the bytes
// arrive, so the result is the same whatever the pieces.
class AnswerReader
{
public:
    enum class State { Head, Body, Done, Failed };
    enum class Fault { None, Malformed, TooLarge, Incomplete };
    // noBody: the answer to a HEAD request.
    explicit AnswerReader(qint64 maxBody, bool noBody = false) : m_maxBody(maxBody), m_noBody(noBody) {}

    void feed(QByteArrayView bytes);
    // The peer closed the connection: a body read up to the end is complete, anything else
    // unfinished fails.
    void finish();
    State state() const { return m_state; }
    Fault fault() const { return m_fault; }
    bool finished() const { return m_state == State::Done || m_state == State::Failed; }
    const Head &head() const { return m_head; }
    const QByteArray &body() const { return m_body; }
    // A stream: the body of a 2xx answer has no size limit, and the caller takes what arrived
    // with takeBody() as it goes (set before feeding).
    void setStreaming(bool on) { m_streaming = on; }
    QByteArray takeBody();

private:
    enum class BodyMode { None, Length, Chunked, ToClose };
    void fail(Fault f);
    bool headLine(const QByteArray &line);
    void headDone();
    void feedBody(QByteArrayView &in);

    qint64 m_maxBody;
    bool m_noBody;
    State m_state = State::Head;
    Fault m_fault = Fault::None;
    Head m_head;
    QByteArray m_body;
    qint64 m_bodyTotal = 0; // body bytes read, also those taken
    bool m_streaming = false;
    LineCollector m_line;
    bool m_statusSeen = false;
    int m_lines = 0;
    int m_interim = 0;
    BodyMode m_mode = BodyMode::None;
    ChunkDecoder m_chunks{0};
};

// ---- Authentication -----------------------------------------------------------------------

struct Challenge
{
    QByteArray scheme; // lower case
    QList<std::pair<QByteArray, QByteArray>> params; // names lower case, values unquoted
    QByteArray token68;

    // The first parameter of that (lower-case) name; empty when none.
    QByteArray param(QByteArrayView name) const;
    bool has(QByteArrayView name) const;
};

// Every challenge of one WWW-Authenticate value ("Basic realm=\"x\", Digest realm=..."). A
// challenge broken by bad syntax (an unclosed quoted string, a stray character) ends the
// list; those before it stand.
QList<Challenge> parseChallenges(QByteArrayView value);

struct AuthRequest
{
    QByteArray method;
    QByteArray uri; // the request target
    QByteArray body;
    QString username, password;
    QByteArray cnonce; // the client nonce; newClientNonce() when empty
    quint32 nc = 1;
};

// A client nonce: 16 random hexadecimal digits.
QByteArray newClientNonce();
// The Authorization value for a Digest challenge with MD5 or MD5-sess (qop auth, auth-int
// when only that is offered, or none as in RFC 2069), or nothing for another algorithm or
// an unusable challenge.
std::optional<QByteArray> digestAuthorization(const Challenge &c, const AuthRequest &r);
// "Basic " and the Base64 of the UTF-8 "user:password".
QByteArray basicAuthorization(const QString &username, const QString &password);
// The answer to the challenges: the first usable Digest, else Basic (when offered and
// allowed), else nothing.
std::optional<QByteArray> authorizationFor(const QList<Challenge> &challenges, const AuthRequest &r, bool allowBasic);

} // namespace HttpMessage
