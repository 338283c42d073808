#pragma once
// One HTTP/1.1 request against a camera, the device's web server, an image address or the
// maker's cloud, made on its own thread with a QSslSocket (plain or TLS, directly or through
// the relay: the relay's handshake runs in the clear before TLS, which rules out
// QNetworkAccessManager). Redirects and one authentication challenge are followed inside the
// call. The owner hears exactly one completion, success or failure, on the thread that
// started the call, unless it cancelled or destroyed the call first; after that nothing of the
// call ever runs on the owner's objects.

#include "CertificateCheck.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

// Outcome of a call (HttpResult::status).
namespace HttpStatus {
constexpr int Ok = 1;            // a 2xx answer was read completely
constexpr int Stopped = -1;      // cancelled, or the relay token could not be had
constexpr int NoHost = -2;       // the address names no host
constexpr int Connect = -3;      // no connection (TCP, TLS or relay handshake)
constexpr int Status = -4;       // an answer other than 2xx (after redirects and one challenge)
constexpr int Malformed = -6;    // no status line, or a head or chunk that breaks the rules or limits
constexpr int Body = -7;         // the body did not arrive completely (or is larger than allowed)
constexpr int Refused = -8;      // the request itself is refused: scheme, control characters, relay target too long
constexpr int Redirects = -9;    // more redirects than allowed, or one that would downgrade https
constexpr int Certificate = -10; // the peer's certificate is not trusted
constexpr int TimedOut = -11;    // connect or read time-out
} // namespace HttpStatus

// The relay route to the call's target.
struct HttpRelay
{
    QString host;
    quint16 port = 0;
    quint32 deviceId = 0;
    quint64 clientId = 0;
    // Hands out the relay token (64 hexadecimal characters); called on the call's thread
    // before the relay is reached. An empty token ends the call with HttpStatus::Stopped and
    // relayError set to error.
    std::function<QString(int &error, const std::function<bool()> &stop)> token;
    // Where the token just handed out sends the connection (the relay's host and port and the
    // ids the connect block names); called after token, on the call's thread. Unset: the
    // fields above.
    std::function<void(HttpRelay &relay)> route;
};

// How a relayed call failed at the relay (HttpResult::relayFailure).
enum class RelayFailure {
    None,
    Token,     // no token could be had
    Refused,   // the relay answered "#": the target cannot be reached through it
    Handshake, // any other answer, or the relay could not be reached
};

enum class HttpTrust {
    System, // the system's authorities plus HttpCallOptions::extraCaFile; host name checked
    Device, // an address the user configured for the device or a camera: the device's pinning rules
};

// Where a piece of a stream's body stands (HttpCallOptions::onStreamBytes).
struct HttpStreamPiece
{
    bool moreWaiting = false; // further bytes have arrived and wait to be read
    bool complete = false;    // the body ended (its length, its last chunk, the connection's end)
};

struct HttpCallOptions
{
    QUrl url;                // http or https; anything else is refused
    QByteArray method;       // empty: GET, or POST when there is a body
    QByteArray body;         // sent as is (the caller encodes it)
    QByteArray contentType = "application/x-www-form-urlencoded";
    QString username, password; // answer a Digest challenge, or a Basic one (never Basic in clear to another host)
    HttpTrust trust = HttpTrust::System;
    QString extraCaFile;         // PEM, System trust only
    CertificateExpectation device; // Device trust only
    std::optional<HttpRelay> relay;
    int connectTimeoutMs = 10000;
    int readTimeoutMs = 30000;   // longest silence while the answer is awaited or read
    qint64 maxBody = 64 * 1024 * 1024;
    int maxRedirects = 5;
    int maxRelayWaits = 30;
    // A stream (a camera's pictures): the body of a 2xx answer is handed over on the call's
    // thread as it arrives instead of being kept: onStreamHead once with the answer's whole
    // Content-Type value and its Content-Length (-1 without one), then onStreamBytes with each
    // piece (chunks already joined), saying whether more bytes already wait to be read and
    // whether the body ended with it (then also without bytes). Either returning false ends
    // the call with HttpStatus::Ok. maxBody then bounds only other answers; readTimeoutMs
    // still ends a stream that falls silent.
    std::function<bool(const QByteArray &contentType, qint64 contentLength)> onStreamHead;
    std::function<bool(const QByteArray &bytes, const HttpStreamPiece &piece)> onStreamBytes;
};

struct HttpResult
{
    int status = HttpStatus::Stopped;
    int httpCode = 0;          // numeric status of the last answer, 0 before one
    QByteArray contentType;    // media type without parameters, lower case
    QByteArray charset;        // the charset parameter, lower case; empty when none
    QByteArray body;           // as received (chunks joined)
    bool bodyIsText = false;   // text/*, application/xml, application/json and +xml/+json types
    QString text;              // the body decoded with its charset (UTF-8 when none) when bodyIsText
    QUrl finalUrl;             // after redirects
    int relayError = 0;        // the relay's "EC" code, or the token request's error
    RelayFailure relayFailure = RelayFailure::None;
    bool ok() const { return status == HttpStatus::Ok; }
};

class HttpCall
{
public:
    explicit HttpCall(HttpCallOptions options);
    // Cancels a call still running; its completion is never delivered.
    ~HttpCall();
    HttpCall(const HttpCall &) = delete;
    HttpCall &operator=(const HttpCall &) = delete;

    // Runs once, on the thread that called start(), with the call's result. The call may be
    // destroyed from inside it.
    std::function<void(HttpCall &call, const HttpResult &result)> onFinished;

    // Starts the request on its own thread; a call is started once.
    void start();
    // Asks the request to stop (its socket is closed within one wait slice on its own thread,
    // never waited for here) and drops the completion. Cheap, any number of times.
    void cancel();
    bool running() const;
    const HttpCallOptions &options() const;

    // Waits (at most ms in all) for the threads of calls that were cancelled or destroyed
    // while running; called once at shutdown. True when none is left.
    static bool waitForAll(int ms);
    // Threads of calls still running or winding down (tests).
    static int threadsAlive();

private:
    struct State;
    std::shared_ptr<State> m_state;
};
