#pragma once
// What a camera's HTTP answer holds, read on the stream's thread: the JPEG pictures of a
// multipart/x-mixed-replace stream, or one still picture (with a length, in chunks or up to
// the end of the connection). Of the pictures that arrived while more bytes still wait in the
// socket only the newest is decoded: the older ones are stale before they could be shown.
// Pictures are decoded only in the formats a camera sends (JPEG in a stream; JPEG, PNG, BMP or
// GIF as a still picture), never by whichever image plug-in claims the bytes. Pure: no
// network, testable and fuzzable.

#include "MultipartReader.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

class StreamPictures
{
public:
    enum class Kind { Stream, Still, Refused };

    // From the answer's whole Content-Type value and its Content-Length (-1: none).
    StreamPictures(const QByteArray &contentType, qint64 length);

    Kind kind() const { return m_kind; }
    // The media type of an answer that holds no picture ("(none)" when it named none).
    QByteArray refusedType() const { return m_refusedType; }

    // Takes the next piece of the body. moreWaiting: further bytes are already waiting to be
    // read; complete: the body ended (by its length, its last chunk or the connection's end).
    // Returns the picture to decode now, if one is due: the newest complete one, once no more
    // bytes wait (a still picture once it is whole).
    std::optional<QByteArray> take(const QByteArray &bytes, bool moreWaiting, bool complete);
    // Pictures passed over because a newer one arrived before they were decoded.
    int skipped() const { return m_skipped; }
    // Reading must stop: the stream broke its rules or a still picture is too large.
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }

    static constexpr qsizetype kMaxStill = 16 * 1024 * 1024;

private:
    Kind m_kind = Kind::Refused;
    QByteArray m_refusedType;
    std::optional<MultipartReader> m_reader;
    std::optional<QByteArray> m_newest; // complete, not yet decoded
    qint64 m_stillLength = -1;
    QByteArray m_still;
    bool m_stillTaken = false;
    int m_skipped = 0;
    QString m_error;
};

struct DecodedPicture
{
    QImage image;      // null when the bytes are no picture of the formats allowed
    QSize cameraSize;  // the picture's own size, before it was scaled down
};

// Decodes a picture of a stream (JPEG only) or a still picture (JPEG, PNG, BMP or GIF, told by
// its first bytes), scaled down to fit size (aspect kept; never enlarged; invalid: full size).
DecodedPicture decodeCameraPicture(const QByteArray &bytes, StreamPictures::Kind kind, QSize size);
