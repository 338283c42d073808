/*
 * Sends one UDP search datagram from a freshly bound socket and reads the answers that come back
 * to it. start() always drops any earlier socket first, so the search is off until a bind succeeds
 * and a target is given. readAnswers() runs on each readyRead, passes every datagram through
 * parseAnswer(), counts the valid ones and keeps the sender, name and port of the first. onFound
 * fires once, when that first answer arrives.
 */
#include "DeviceSearch.h"

#include "Log.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>

DeviceSearch::DeviceSearch(QObject *parent) : QObject(parent) {}

DeviceSearch::~DeviceSearch() = default;

bool DeviceSearch::start(const QHostAddress &address, quint16 port, quint16 listenPort)
{
    // A second start() drops the earlier socket, and with it any answers not yet read.
    stop();
    auto socket = std::make_unique<QUdpSocket>();
    // A broadcast on the local network never goes through a proxy (asking the system for one
    // would only cost time at start-up).
    socket->setProxy(QNetworkProxy::NoProxy);
    // The wanted port is tried first; if that fails, a free port is tried only when a fixed port
    // was asked for, since with 0 the first bind already asked for any free port.
    if (!socket->bind(QHostAddress::AnyIPv4, listenPort, QUdpSocket::DefaultForPlatform) &&
        (listenPort == 0 || !socket->bind(QHostAddress::AnyIPv4, 0))) {
        writeLog(QStringLiteral("Device search: no port to listen on"));
        return false;
    }
    // The target is checked after binding, so on this path the bound socket is destroyed on return
    // and isListening() stays false.
    if (address.isNull() || port == 0)
        return false;
    connect(socket.get(), &QUdpSocket::readyRead, this, &DeviceSearch::readAnswers);
    m_socket = std::move(socket);
    m_socket->writeDatagram(QByteArrayLiteral("Searching hovras\n"), address, port);
    return true;
}

void DeviceSearch::stop()
{
    m_socket.reset();
}

bool DeviceSearch::isListening() const
{
    return m_socket && m_socket->state() == QAbstractSocket::BoundState;
}

quint16 DeviceSearch::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

SearchAnswer DeviceSearch::parseAnswer(const QByteArray &datagram)
{
    SearchAnswer a;
    if (datagram.contains("Tobrik") || !datagram.startsWith("Here I am"))
        return a;
    // Only the text up to the first newline is read, and a trailing carriage return is cut from
    // it.
    QString line = QString::fromUtf8(datagram.left(datagram.indexOf('\n') < 0 ? datagram.size() : datagram.indexOf('\n')));
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    static const QString named = QStringLiteral("Here I am - ");
    static const QString numbered = QStringLiteral("Here I am # ");
    if (line.startsWith(numbered)) {
        const QString rest = line.mid(numbered.size());
        const qsizetype dash = rest.indexOf(QLatin1Char('-'));
        const QString portText = dash < 0 ? rest : rest.left(dash);
        bool ok = false;
        const int port = portText.trimmed().toInt(&ok);
        // A port the account could not use makes the answer worthless.
        if (!ok || port < 1 || port > 65535)
            return a;
        a.port = port;
        a.name = dash < 0 ? QString() : rest.mid(dash + 1);
    } else if (line.startsWith(named)) {
        a.name = line.mid(named.size());
    }
    a.valid = true;
    return a;
}

void DeviceSearch::readAnswers()
{
    // The loop drains every queued datagram in one call; a datagram longer than 4096 bytes is cut
    // to that size before parsing.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram(4096);
        const SearchAnswer a = parseAnswer(d.data());
        if (!a.valid)
            continue;
        // Valid answers are counted even after the first one is kept; invalid ones are not
        // counted.
        ++m_answers;
        if (m_found)
            continue;
        m_found = true;
        QHostAddress sender = d.senderAddress();
        bool isV4 = false;
        const quint32 v4 = sender.toIPv4Address(&isV4);
        m_address = isV4 ? QHostAddress(v4).toString() : sender.toString();
        m_name = a.name;
        m_port = a.port;
        writeLog(QStringLiteral("Device search: found ") + m_address);
        if (onFound)
            onFound();
    }
}
