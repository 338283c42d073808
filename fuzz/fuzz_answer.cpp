// The head of a device's answer: status line, server line and header lines.
#include "hovraProtocol.h"

#include <QList>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> lines = raw.split('\n');
    if (lines.isEmpty())
        return 0;
    hovraProtocol::statusCodeOfLine(QString::fromUtf8(lines.first()));
    hovraProtocol::AnswerHead head;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        hovraProtocol::isAcceptedBanner(line);
        hovraProtocol::parseHeaderLine(line, head);
        hovraProtocol::persistentAcknowledge(line);
    }
    hovraProtocol::parseChannelAnswer(raw);
    return 0;
}
