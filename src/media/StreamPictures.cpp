/*
 * Sorts a camera's HTTP answer by its media type into a multipart stream, a still picture or a
 * refusal, and then gathers the body through take(). A stream's parts go through the
 * MultipartReader, and only the newest complete part is kept until no more bytes wait. A still
 * picture is gathered up to its length or to the body's end, and it is handed out once. Errors
 * stick: once failed() is true, every take() returns nothing. decodeCameraPicture then reads the
 * bytes with one fixed Qt image handler, checks the size the header announces and scales the
 * picture down to fit the size asked for.
 */
#include "StreamPictures.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>

namespace {

// The largest width or height decodeCameraPicture accepts. It is checked from the header before
// any pixel is read, and a picture wider or taller gives an empty DecodedPicture.
constexpr int kLargestSide = 16384;

QByteArray mediaTypeOf(const QByteArray &contentType)
{
    // Drops the parameters after the first ';', trims and lowercases: "Multipart/X-Mixed-Replace;
    // boundary=x" becomes "multipart/x-mixed-replace". split always yields at least one element,
    // so an empty value gives an empty media type.
    return contentType.split(';').constFirst().trimmed().toLower();
}

bool isStillType(const QByteArray &media)
{
    static const QByteArray types[] = {"image/jpeg", "image/jpg",  "image/pjpeg",  "image/png",
                                       "image/gif",  "image/bmp", "image/x-bmp", "image/x-ms-bmp"};
    // An exact match against the listed types only, so any other image type, such as "image/webp",
    // ends as Refused.
    return std::find(std::begin(types), std::end(types), media) != std::end(types);
}

// The still picture's format by its signature, among the four a camera sends.
const char *stillFormat(const QByteArray &bytes)
{
    if (bytes.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "gif";
    if (bytes.startsWith("BM"))
        return "bmp";
    return nullptr;
}

} // namespace

StreamPictures::StreamPictures(const QByteArray &contentType, qint64 length)
{
    const QByteArray media = mediaTypeOf(contentType);
    // The kind is fixed here and never changes afterwards. For a Refused answer only its media
    // type is recorded, and take() returns nothing for it.
    if (media == "multipart/x-mixed-replace") {
        m_kind = Kind::Stream;
        // The boundary comes from the whole Content-Type, because mediaTypeOf has already cut the
        // parameters away.
        m_reader.emplace(MultipartReader::boundaryOf(contentType));
    } else if (isStillType(media)) {
        m_kind = Kind::Still;
        m_stillLength = length;
        // An announced length over the limit fails at once, so no byte is gathered for it. A
        // length of -1 (none) never trips this.
        if (length > kMaxStill)
            m_error = QStringLiteral("a still picture larger than %1 bytes").arg(kMaxStill);
    } else {
        m_refusedType = media.isEmpty() ? QByteArray("(none)") : media;
    }
}

std::optional<QByteArray> StreamPictures::take(const QByteArray &bytes, bool moreWaiting, bool complete)
{
    if (failed())
        return std::nullopt;
    if (m_kind == Kind::Still) {
        // A still picture is handed out once; bytes arriving after that are ignored.
        if (m_stillTaken)
            return std::nullopt;
        m_still += bytes;
        // The gathered bytes are checked as well, which catches answers without a length and
        // answers sending more than they announced. The buffer is freed, and failed() stays true
        // from then on.
        if (m_still.size() > kMaxStill) {
            m_error = QStringLiteral("a still picture larger than %1 bytes").arg(kMaxStill);
            m_still.clear();
            return std::nullopt;
        }
        // Whole by its length, or (without one) once the body ended.
        const bool whole = m_stillLength >= 0 ? m_still.size() >= m_stillLength : complete;
        // An empty body never yields a picture, not even when it is complete, as with a
        // Content-Length of 0.
        if (!whole || m_still.isEmpty())
            return std::nullopt;
        m_stillTaken = true;
        QByteArray picture;
        picture.swap(m_still);
        return picture;
    }
    if (m_kind != Kind::Stream)
        return std::nullopt;
    m_reader->append(bytes);
    // Drains every complete part. Each part that replaces an undecoded one counts as skipped:
    // three parts in one read give one picture and add two to skipped().
    while (auto picture = m_reader->next()) {
        if (m_newest)
            ++m_skipped;
        m_newest = std::move(picture);
    }
    // A broken stream also drops the picture it still holds, so nothing from that stream is
    // decoded after the error.
    if (m_reader->failed()) {
        m_error = m_reader->error();
        m_newest.reset();
        return std::nullopt;
    }
    // Bytes still waiting may hold a newer picture: decoding this one would be wasted.
    if (moreWaiting && !complete)
        return std::nullopt;
    // The swap hands out the newest picture and leaves m_newest empty, so the same picture is
    // never returned twice.
    std::optional<QByteArray> due;
    due.swap(m_newest);
    return due;
}

DecodedPicture decodeCameraPicture(const QByteArray &bytes, StreamPictures::Kind kind, QSize size)
{
    // A stream's parts decode only as JPEG, and a still picture's format comes from its first
    // bytes. Refused, or a signature that is not recognised, gives an empty result.
    const char *format = kind == StreamPictures::Kind::Stream ? "jpeg"
                         : kind == StreamPictures::Kind::Still ? stillFormat(bytes)
                                                               : nullptr;
    if (!format)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Only the handler of that format reads the bytes: no other plug-in is asked.
    reader.setAutoDetectImageFormat(false);
    // No orientation transform is applied, so the picture is shown as its pixels are stored.
    reader.setAutoTransform(false);
    // size() reads only the header, so an empty or oversized picture is refused before any
    // decoding.
    const QSize full = reader.size();
    if (full.isEmpty() || full.width() > kLargestSide || full.height() > kLargestSide)
        return {};
    // The picture is scaled only when one of its sides exceeds the box: 1920x1080 into 640x480
    // gives 640x360. expandedTo keeps at least 1x1 for extreme aspect ratios.
    if (size.isValid() && !size.isEmpty() && (full.width() > size.width() || full.height() > size.height()))
        reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return {std::move(image), full};
}
