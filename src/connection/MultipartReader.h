#pragma once
// The pictures of a camera's multipart/x-mixed-replace stream, read from the body in whatever
// pieces the socket delivers. A part is delimited by its Content-Length header (any case: some
// cameras and ffmpeg write "Content-length"), or, without one, by the next boundary line of
// the stream's Content-Type. Lines, headers and parts are bounded; past a bound the reader
// fails and reads nothing more (the caller reconnects). Pure: no network, fuzzable.

#include <QByteArray>
#include <QString>
#include <deque>
#include <optional>

class MultipartReader
{
public:
    // boundary: the Content-Type's boundary parameter (without the leading "--"); may be empty
    // when every part carries its length.
    explicit MultipartReader(QByteArray boundary = {}, qsizetype maxPart = kDefaultMaxPart);

    // The boundary parameter of a Content-Type value ("multipart/x-mixed-replace;
    // boundary=--myboundary" or quoted), without a leading "--"; empty when there is none.
    static QByteArray boundaryOf(const QByteArray &contentType);

    void append(const QByteArray &bytes);
    // The next complete picture, oldest first (the reader keeps them all until taken: the
    // caller decides which to drop).
    std::optional<QByteArray> next();
    // Pictures complete and not yet taken.
    qsizetype pending() const { return qsizetype(m_ready.size()); }

    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }

    static constexpr qsizetype kDefaultMaxPart = 16 * 1024 * 1024;
    static constexpr qsizetype kMaxLine = 8 * 1024;
    static constexpr int kMaxHeaders = 64;

private:
    void parse();
    bool readHeaderLine();
    bool readByLength();
    bool readByBoundary();
    void fail(const QString &why);
    void finishPart(QByteArray picture);

    enum class State { Headers, Body };
    QByteArray m_boundaryLine; // "--" + boundary, empty when none
    qsizetype m_maxPart;
    QByteArray m_buffer;
    qsizetype m_pos = 0;  // parsed up to here in m_buffer
    qsizetype m_scan = 0; // a part read up to its boundary: searched up to here
    State m_state = State::Headers;
    qint64 m_length = -1; // of the part being read, -1 unknown
    int m_headers = 0;
    bool m_sawHeader = false; // a header or boundary line of the coming part was read
    std::deque<QByteArray> m_ready;
    QString m_error;
};
