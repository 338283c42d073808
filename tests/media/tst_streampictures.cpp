// A camera's answer read on its stream's thread, without a network: which pictures are decoded
// when several wait in the socket, still pictures however framed, and the formats decoded.
#include "StreamPictures.h"

#include <QBuffer>
#include <QTest>

// Kind must be a metatype to be used as a data column and fetched with QFETCH.
Q_DECLARE_METATYPE(StreamPictures::Kind)

namespace {

// Encodes a filled RGB32 image into memory in the given format; if the format cannot be written,
// the bytes stay empty, which formats() checks before decoding.
QByteArray pictureOf(QSize size, QColor colour, const char *format)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

// A 1 x 1 white GIF (Qt writes none).
const QByteArray kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
                      "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                      43);

// Frames one picture as a multipart part under boundary b, the boundary named by the content types
// below, with a Content-Length equal to the picture's size.
QByteArray part(const QByteArray &picture)
{
    return "--b\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(picture.size()) + "\r\n\r\n" +
           picture + "\r\n";
}

} // namespace

class TestStreamPictures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onlyTheNewestOfThoseWaitingIsDecoded();
    void aPictureHeldBackIsDecodedWhenNothingMoreWaits();
    void stillPictures_data();
    void stillPictures();
    void answersThatAreNoPicture_data();
    void answersThatAreNoPicture();
    void formats_data();
    void formats();
};

void TestStreamPictures::onlyTheNewestOfThoseWaitingIsDecoded()
{
    // Twenty pictures in the socket at once, read in slices of 256 KiB: one decode, the last.
    QByteArray body;
    QList<QByteArray> pictures;
    for (int i = 0; i < 20; ++i) {
        // Each hue (i * 15) makes every picture different, and the 30000 zero bytes make the body
        // span more than two 256 KiB slices.
        pictures << pictureOf(QSize(320, 240), QColor::fromHsv(i * 15, 255, 255), "PNG") + QByteArray(30000, '\0');
        body += part(pictures.last());
    }
    QVERIFY(body.size() > 2 * 256 * 1024);
    // A length of -1 means the answer gave none, and the multipart type makes this a stream.
    StreamPictures s("multipart/x-mixed-replace; boundary=b", -1);
    QCOMPARE(s.kind(), StreamPictures::Kind::Stream);
    QList<QByteArray> due;
    constexpr qsizetype slice = 256 * 1024;
    for (qsizetype at = 0; at < body.size(); at += slice) {
        // more is false only for the final slice, so only there may a picture be handed out, and
        // it is the newest complete one.
        const bool more = at + slice < body.size();
        if (auto p = s.take(body.mid(at, slice), more, false))
            due << *p;
    }
    QCOMPARE(due.size(), 1);
    QCOMPARE(due.first(), pictures.last());
    // 20 pictures arrived and one was decoded, so 19 were passed over.
    QCOMPARE(s.skipped(), 19);
    QVERIFY(!s.failed());
}

void TestStreamPictures::aPictureHeldBackIsDecodedWhenNothingMoreWaits()
{
    const QByteArray one = part(QByteArray(100, 'a')), two = part(QByteArray(100, 'b'));
    // The boundary parameter here has no space after the semicolon, unlike the first test.
    StreamPictures s("multipart/x-mixed-replace;boundary=b", -1);
    // A picture and the start of the next: more waits, nothing yet.
    QVERIFY(!s.take(one + two.left(20), true, false));
    // The rest of the second, nothing more waiting: only the second.
    const auto due = s.take(two.mid(20), false, false);
    QVERIFY(due);
    QCOMPARE(*due, QByteArray(100, 'b'));
    // A picture complete while nothing waits is due at once; an empty piece brings nothing.
    QCOMPARE(s.take(one, false, false).value_or(QByteArray()), QByteArray(100, 'a'));
    QVERIFY(!s.take(QByteArray(), false, false));
    // The first picture was held back and then passed over when the second completed, hence
    // exactly one skip.
    QCOMPARE(s.skipped(), 1);
}

void TestStreamPictures::stillPictures_data()
{
    QTest::addColumn<qint64>("length"); // -1: none
    QTest::addColumn<qsizetype>("piece");
    QTest::addColumn<bool>("endsWithBody"); // the last piece comes with "complete"
    QTest::newRow("with a length, in one piece") << qint64(5000) << qsizetype(5000) << false;
    QTest::newRow("with a length, in pieces") << qint64(5000) << qsizetype(700) << false;
    QTest::newRow("without one, in pieces, then the end") << qint64(-1) << qsizetype(700) << true;
    QTest::newRow("without one, in one piece with the end") << qint64(-1) << qsizetype(5000) << true;
}

void TestStreamPictures::stillPictures()
{
    QFETCH(qint64, length);
    QFETCH(qsizetype, piece);
    QFETCH(bool, endsWithBody);
    const QByteArray picture(5000, 'j');
    StreamPictures s("image/jpeg", length);
    QCOMPARE(s.kind(), StreamPictures::Kind::Still);
    QList<QByteArray> due;
    for (qsizetype at = 0; at < picture.size(); at += piece) {
        // With pieces of 700, the eighth piece starts at 4900 and holds the last 100 bytes, so
        // last is true only for it.
        const bool last = at + piece >= picture.size();
        // Whether more waits does not matter for a still picture: it is the only one.
        if (auto p = s.take(picture.mid(at, piece), !last, last && endsWithBody))
            due << *p;
    }
    // With a length, the picture is due as soon as all its bytes are in, so a later empty take
    // that completes the answer must bring no second copy.
    if (!endsWithBody)
        QVERIFY(!s.take(QByteArray(), false, true));
    // Every row expects the whole picture exactly once, however it was cut.
    QCOMPARE(due, QList<QByteArray>{picture});
}

void TestStreamPictures::answersThatAreNoPicture_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<StreamPictures::Kind>("kind");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("failed");
    using K = StreamPictures::Kind;
    // Refused answers are not counted as failed: only the still and stream rows below set failed.
    QTest::newRow("a page") << QByteArray("text/html; charset=utf-8") << qint64(10) << K::Refused << QByteArray("<p>hi</p>") << false;
    QTest::newRow("no type") << QByteArray() << qint64(-1) << K::Refused << QByteArray("x") << false;
    QTest::newRow("an image type no camera sends") << QByteArray("image/tiff") << qint64(10) << K::Refused << QByteArray("II*") << false;
    // A declared length above kMaxStill is enough to fail, before the body grows that large.
    QTest::newRow("a still picture too large") << QByteArray("image/jpeg") << qint64(StreamPictures::kMaxStill + 1) << K::Still << QByteArray("x") << true;
    // Without a length, the body itself passing kMaxStill makes it fail.
    QTest::newRow("a still picture growing too large") << QByteArray("image/png") << qint64(-1) << K::Still
                                                       << QByteArray(StreamPictures::kMaxStill + 1, 'p') << true;
    // A part header whose Content-Length is too large fails the stream.
    QTest::newRow("a stream's part too large") << QByteArray("multipart/x-mixed-replace;boundary=b") << qint64(-1) << K::Stream
                                               << QByteArray("--b\r\nContent-Length: 99999999999\r\n\r\n") << true;
}

void TestStreamPictures::answersThatAreNoPicture()
{
    QFETCH(QByteArray, contentType);
    QFETCH(qint64, length);
    QFETCH(StreamPictures::Kind, kind);
    QFETCH(QByteArray, body);
    QFETCH(bool, failed);
    StreamPictures s(contentType, length);
    QCOMPARE(s.kind(), kind);
    QVERIFY(!s.take(body, false, true));
    QCOMPARE(s.failed(), failed);
    if (kind == StreamPictures::Kind::Refused)
        QCOMPARE(s.refusedType(), contentType.isEmpty() ? QByteArray("(none)") : contentType.split(';').first());
}

void TestStreamPictures::formats_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<StreamPictures::Kind>("kind");
    QTest::addColumn<QSize>("size"); // decoded; empty: not decoded
    using K = StreamPictures::Kind;
    const QSize full(64, 48);
    // All five are the same green 64 x 48 picture, differing only in encoding.
    const QByteArray jpeg = pictureOf(full, Qt::green, "JPG"), png = pictureOf(full, Qt::green, "PNG"),
                     bmp = pictureOf(full, Qt::green, "BMP"), ppm = pictureOf(full, Qt::green, "PPM"),
                     xpm = pictureOf(full, Qt::green, "XPM");
    QTest::newRow("stream: JPEG") << jpeg << K::Stream << full;
    // A stream decodes JPEG parts only, while a still picture also takes PNG, BMP and GIF.
    QTest::newRow("stream: PNG is no part of a stream") << png << K::Stream << QSize();
    QTest::newRow("stream: BMP is no part of a stream") << bmp << K::Stream << QSize();
    QTest::newRow("still: JPEG") << jpeg << K::Still << full;
    QTest::newRow("still: PNG") << png << K::Still << full;
    QTest::newRow("still: BMP") << bmp << K::Still << full;
    QTest::newRow("still: GIF") << kGif << K::Still << QSize(1, 1);
    QTest::newRow("still: PPM is no camera's") << ppm << K::Still << QSize();
    QTest::newRow("still: XPM is no camera's") << xpm << K::Still << QSize();
    // A cut-off JPEG is not decoded, so the image stays null.
    QTest::newRow("still: a JPEG's start only") << jpeg.left(40) << K::Still << QSize();
}

void TestStreamPictures::formats()
{
    QFETCH(QByteArray, bytes);
    QFETCH(StreamPictures::Kind, kind);
    QFETCH(QSize, size);
    QVERIFY(!bytes.isEmpty());
    // An empty target size decodes at the camera's full size.
    const DecodedPicture full = decodeCameraPicture(bytes, kind, QSize());
    if (!size.isValid()) {
        QVERIFY(full.image.isNull());
        return;
    }
    QCOMPARE(full.image.size(), size);
    QCOMPARE(full.cameraSize, size);
    // Scaled down for a small view, the camera's own size still told.
    const DecodedPicture small = decodeCameraPicture(bytes, kind, QSize(32, 32));
    QCOMPARE(small.cameraSize, size);
    QVERIFY(small.image.width() <= 32 && small.image.height() <= 32);
}

QTEST_MAIN(TestStreamPictures)
#include "tst_streampictures.moc"
