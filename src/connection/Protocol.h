#pragma once
// The device's request protocol as bytes: request framing, the head of an answer (status
// line, server banner, headers), the relay's connect block, and the framing of the
// persistent channel. Pure functions and small state machines, so every reader of the
// peer's bytes can be tested and fuzzed without a network.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace Protocol {

struct Credentials
{
    QString username, password, sharedKey, appToken;
};

// Bytes the body of a request will have: the four fixed lines and the option lines (or one
// empty line), each with CR LF.
qint64 contentLength(const Credentials &c, int version, int subVersion, const std::optional<QStringList> &options);
// One complete request; an empty app token is sent as "GETNEW".
QByteArray buildRequest(const QString &command, const Credentials &c, int version, int subVersion,
                        const std::optional<QStringList> &options);

// The status code of an answer's first line (stray text before "HTTP" is dropped), or -1.
int statusCodeOfLine(const QString &line);
// The two server lines devices answer with.
bool isAcceptedBanner(const QString &line);

struct AnswerHead
{
    bool hasToken = false;
    QString appToken;
    QString contentType;
    qint64 contentLength = 0;
};
// Applies one header line to the head.
void parseHeaderLine(const QString &line, AnswerHead &head);
// Larger bodies are refused: no device document comes near this.
constexpr qint64 kMaxContentLength = 64 * 1024 * 1024;
// Longest line accepted while reading an answer's head.
constexpr int kMaxLineLength = 64 * 1024;

// The 244-byte block that opens a relay connection: token halves, the relay device number,
// the client number and the fixed target text.
QByteArray relayConnectBlock(const QString &token, quint32 relayDeviceId, quint64 clientId);
// The same block for another target behind the relay (a camera, the device's web server):
// the target text "host port", each byte as two upper-case hexadecimal digits from offset 44,
// then "0" where it fits. Nothing for a target longer than kMaxRelayTarget bytes.
std::optional<QByteArray> relayConnectBlock(const QString &token, quint32 relayDeviceId, quint64 clientId,
                                            const QByteArray &target);
constexpr int kRelayBlockSize = 244;
constexpr int kMaxRelayTarget = 100;

// Reads "Persistant OK <version>": the firmware version, 2005000 when none is readable,
// or -1 when the line does not acknowledge the channel.
int persistentAcknowledge(const QString &line);
constexpr int kDefaultFirmwareVersion = 2005000;

// One command answer taken from the channel.
struct ChannelAnswer
{
    bool hasCode = false;
    bool malformed = false; // a code that is not a number: the channel cannot go on
    int code = 0;
    bool simuPlayback = false;
    QString body;
};
ChannelAnswer parseChannelAnswer(const QByteArray &result);

// Splits the persistent channel's byte stream into results. Every answer and status block
// ends with the end marker; "NEXTCOMMAND" right after a marker (or at the start of the
// channel) says the device is ready. Bytes may arrive in any pieces.
class ChannelFramer
{
public:
    enum class Kind { Status, Answer };
    struct Result
    {
        Kind kind;
        QByteArray text; // a status block without its "#"
    };

    void append(const QByteArray &bytes);
    // The next complete result, if any.
    std::optional<Result> next();
    // True once after the device said it is ready.
    bool takeReady();
    // After a poll the device either starts a status block with "#" or answers with a line
    // that carries no news; such a line is dropped.
    void expectPollAnswer() { m_pollPending = true; }
    bool pollPending() const { return m_pollPending; }
    // Gives up waiting for the answer of a poll (a device may answer "no news" with silence).
    void cancelPoll() { m_pollPending = false; }
    // True once after a poll was answered by a line without news.
    bool takePollDone()
    {
        const bool d = m_pollDone;
        m_pollDone = false;
        return d;
    }
    qsizetype buffered() const { return m_buffer.size(); }

    // Data without an end marker grows no further than this; past it the channel is broken.
    static constexpr qsizetype kMaxBuffered = kMaxContentLength + 1024 * 1024;
    bool overflow() const { return m_overflow; }

    static const QByteArray &endMarker();

private:
    void consumeBoundary();
    QByteArray m_buffer;
    bool m_atBoundary = true;   // nothing of a result has arrived since the last marker
    bool m_dropSection = false; // a "§" right after the marker is part of it
    bool m_ready = false;
    bool m_pollPending = false;
    bool m_pollDone = false;
    bool m_overflow = false;
};

} // namespace Protocol
