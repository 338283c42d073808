// The head of a device's answer: status line, server line and header lines.
#include "Protocol.h"

#include <QList>
#include <cstdint>

// The first line goes to the status-code reader. Each later line goes to the banner, header and
// acknowledgement readers, all filling one AnswerHead. Last, the whole input goes to the
// channel-answer reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> lines = raw.split('\n');
    if (lines.isEmpty())
        return 0;
    Protocol::statusCodeOfLine(QString::fromUtf8(lines.first()));
    Protocol::AnswerHead head;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        Protocol::isAcceptedBanner(line);
        Protocol::parseHeaderLine(line, head);
        Protocol::persistentAcknowledge(line);
    }
    Protocol::parseChannelAnswer(raw);
    return 0;
}
