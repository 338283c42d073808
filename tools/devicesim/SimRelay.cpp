/*
 * Runs a loopback TCP relay. SimRelay accepts clients and gives each socket to a RelayConnection.
 * The connection buffers 244-byte connect blocks, parses each with parseTunnelBlock and asks
 * SimRelay::check whether its token comes, through tunnelToken, from a base that issueTokenBase
 * handed out for the block's device. A passing block is answered "WA.." while the connection's
 * waits last. After that the connection opens a socket to the registered device port, or to a
 * loopback target the block names, answers "OK" and copies bytes both ways. Used tokens are
 * remembered relay-wide in m_usedTokens, and each refusal is logged, signalled and written back as
 * "EC" plus a code.
 */
#include "SimRelay.h"

#include "Constants.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QtEndian>

namespace devicesim {

namespace {
// The target text a device connection carries; it names no address to connect to.
const QString kDeviceTarget = QStringLiteral("127.0.0.1 2199");
} // namespace

// Fixed layout: bytes 0..15 and 20..35 form the token, 16..19 the little-endian device number,
// 36..43 the little-endian client number, and 44 to the first NUL (or the block's end) the target
// text in hexadecimal. On any error, valid stays false and error says why.
TunnelBlock parseTunnelBlock(const QByteArray &block)
{
    TunnelBlock b;
    if (block.size() != kTunnelBlockSize) {
        b.error = QStringLiteral("connect block of %1 bytes").arg(block.size());
        return b;
    }
    // QByteArray::toHex writes lower case, so the token is always 64 lower-case characters. This
    // matches the case tunnelToken produces.
    b.token = QString::fromLatin1(block.mid(0, 16).toHex() + block.mid(20, 16).toHex());
    b.deviceId = qFromLittleEndian<quint32>(block.constData() + 16);
    b.clientId = qFromLittleEndian<quint64>(block.constData() + 36);
    QByteArray hex;
    for (int i = 44; i < kTunnelBlockSize && block.at(i) != '\0'; ++i)
        hex += block.at(i);
    // An odd-length text is accepted only when its last character is "0", which is dropped. For
    // example, "410" becomes "41" and decodes to "A", while "411" is refused.
    if (hex.size() % 2 == 1) {
        if (!hex.endsWith('0')) {
            b.error = QStringLiteral("target text is not closed by \"0\"");
            return b;
        }
        hex.chop(1);
    }
    // Only upper-case digits pass here, although QByteArray::fromHex would also accept lower case.
    for (char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            b.error = QStringLiteral("target text holds a character that is no upper-case hexadecimal digit");
            return b;
        }
    b.target = QString::fromLatin1(QByteArray::fromHex(hex));
    b.valid = true;
    return b;
}

// Hashes the marker, the counter in decimal, the marker again and the raw bytes of the base, then
// returns the SHA-256 digest as 64 lower-case hexadecimal characters. fromHex accepts the
// upper-case bases that issueTokenBase returns.
QString tunnelToken(const QString &baseHex, int counter)
{
    QByteArray input;
    input += hovra::kTunnelMarker;
    input += QByteArray::number(counter);
    input += hovra::kTunnelMarker;
    input += QByteArray::fromHex(baseHex.toLatin1());
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

// One client of the relay: the handshake, then the byte pipe to the device.
class RelayConnection : public QObject
{
public:
    // The client socket is reparented to this connection, so deleteLater in end() frees it too.
    // The number of waits is copied when the connection is accepted, so a later setWaits only
    // affects new connections.
    RelayConnection(SimRelay &relay, QTcpSocket *client, int id)
        : QObject(&relay), m_relay(relay), m_client(client), m_waitsLeft(relay.m_waits)
    {
        client->setParent(this);
        m_peer = QStringLiteral("#%1 %2:%3").arg(id).arg(client->peerAddress().toString()).arg(client->peerPort());
        connect(client, &QTcpSocket::readyRead, this, [this] { onClientRead(); });
        connect(client, &QTcpSocket::disconnected, this, [this] { end(); });
    }

private:
    void onClientRead()
    {
        const QByteArray data = m_client->readAll();
        // Once linked, client bytes go straight to the device and are not buffered or parsed.
        if (m_linked) {
            m_target->write(data);
            return;
        }
        m_buf += data;
        // Handles every whole block already buffered, so a client may send several blocks in one
        // write. For example, after a "WA.." it may resend the same block with the same token,
        // which m_tokens lets through. The loop stops as soon as link() begins. Bytes after that
        // block stay in m_buf and are flushed once the target connects.
        while (!m_linking && m_buf.size() >= kTunnelBlockSize) {
            const TunnelBlock b = parseTunnelBlock(m_buf.left(kTunnelBlockSize));
            m_buf.remove(0, kTunnelBlockSize);
            QString why;
            const int code = m_relay.check(b, why, m_tokens);
            if (code) {
                m_relay.log(QStringLiteral("%1 refused: %2 -> EC%3").arg(m_peer, why).arg(code, 3, 10, QLatin1Char('0')));
                Q_EMIT m_relay.refused(why, code);
                // Always three digits: 7 is sent as "EC007", and 1234 as "EC234".
                m_client->write("EC" + QByteArray::number(code).rightJustified(3, '0').right(3));
                m_client->disconnectFromHost();
                return;
            }
            if (m_waitsLeft > 0) {
                --m_waitsLeft;
                m_client->write("WA..");
                continue;
            }
            link(b);
        }
        // More than four unparsed blocks' worth of data (976 bytes) while not linking aborts the
        // client.
        if (!m_linking && m_buf.size() > 4 * kTunnelBlockSize)
            m_client->abort();
    }

    void link(const TunnelBlock &b)
    {
        m_linking = true;
        m_deviceId = b.deviceId;
        // The port registered for the block's device; check() has already refused unregistered
        // devices with 404.
        quint16 port = m_relay.m_devices.value(b.deviceId);
        QString host = QStringLiteral("127.0.0.1");
        // Other targets (cameras, web servers reached through the relay) are followed, but
        // only on this machine.
        if (b.target != kDeviceTarget) {
            const QString h = b.target.section(QLatin1Char(' '), 0, 0);
            const int p = b.target.section(QLatin1Char(' '), 1).toInt();
            const QHostAddress a(h == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : h);
            if (!a.isLoopback() || p <= 0 || p > 65535) {
                refuse(QStringLiteral("target \"%1\" is not on this machine").arg(b.target), 404);
                return;
            }
            host = a.toString();
            port = quint16(p);
        }
        m_target = new QTcpSocket(this); // owned by this connection
        // "OK" is written only once the device socket is connected, so the client never gets "OK"
        // for an unreachable device.
        connect(m_target, &QTcpSocket::connected, this, [this, host, port] {
            m_relay.log(QStringLiteral("%1 linked to device %2 at %3:%4").arg(m_peer).arg(m_deviceId).arg(host).arg(port));
            m_client->write("OK");
            m_linked = true;
            if (!m_buf.isEmpty())
                m_target->write(m_buf);
            m_buf.clear();
            Q_EMIT m_relay.linked(m_deviceId);
        });
        connect(m_target, &QTcpSocket::readyRead, this, [this] { m_client->write(m_target->readAll()); });
        // Errors before the link exists refuse the client with 503. Errors after it are left to
        // the disconnected handler.
        connect(m_target, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (!m_linked)
                refuse(QStringLiteral("device unreachable: %1").arg(m_target->errorString()), 503);
        });
        // A device that closes after linking closes the client as well, which in turn runs end().
        connect(m_target, &QTcpSocket::disconnected, this, [this] {
            if (m_linked)
                m_client->disconnectFromHost();
        });
        m_target->connectToHost(host, port);
    }

    void refuse(const QString &why, int code)
    {
        m_relay.log(QStringLiteral("%1 refused: %2 -> EC%3").arg(m_peer, why).arg(code));
        Q_EMIT m_relay.refused(why, code);
        m_client->write("EC" + QByteArray::number(code));
        m_client->disconnectFromHost();
    }

    // Can be reached more than once, from the client's disconnected signal. The flag makes the
    // teardown run only once. deleteLater defers destruction until control returns to the event
    // loop.
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        if (m_target)
            m_target->disconnectFromHost();
        deleteLater();
    }

    SimRelay &m_relay;
    QTcpSocket *m_client;           // child of this object
    QTcpSocket *m_target = nullptr; // child of this object
    QString m_peer;
    QByteArray m_buf;
    QSet<QString> m_tokens;
    int m_waitsLeft;
    quint32 m_deviceId = 0;
    bool m_linking = false;
    bool m_linked = false;
    bool m_ended = false;
};

SimRelay::SimRelay(std::function<void(const QString &)> log, QObject *parent)
    : QObject(parent), m_log(std::move(log))
{
    // Each pending connection is turned into a RelayConnection by accept().
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &SimRelay::accept);
}

bool SimRelay::listen(quint16 port, QString *error)
{
    // Binds to the loopback address only. Port 0 lets the system pick a free port, which port()
    // then reports.
    if (!m_server.listen(QHostAddress::LocalHost, port)) {
        if (error)
            *error = QStringLiteral("relay port %1: %2").arg(port).arg(m_server.errorString());
        return false;
    }
    return true;
}

void SimRelay::registerDevice(quint32 deviceId, quint16 port)
{
    m_devices.insert(deviceId, port);
}

// Makes 32 random bytes and shows them as 64 upper-case hexadecimal characters. The base is
// remembered with its device, so check() only accepts tokens derived from it for that device
// number.
QString SimRelay::issueTokenBase(quint32 deviceId)
{
    QByteArray bytes(32, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    const QString base = QString::fromLatin1(bytes.toHex()).toUpper();
    m_bases.insert(base, deviceId);
    log(QStringLiteral("issued token base %1... for device %2").arg(base.left(8)).arg(deviceId));
    return base;
}

// The tests run in order, and the first failure decides the code. A forced error comes first, then
// a malformed block (400), then a token not derived from any of this device's bases with counters
// 0..31 (401), then a token already used by another connection (401), then an unregistered device
// (404).
int SimRelay::check(const TunnelBlock &b, QString &why, QSet<QString> &usedInConnection)
{
    if (m_forcedError) {
        why = QStringLiteral("told to refuse");
        return m_forcedError;
    }
    if (!b.valid) {
        why = b.error;
        return 400;
    }
    bool known = false;
    // Tries every base issued for the device with every counter in the window. That is up to 32
    // SHA-256 hashes per base, stopping at the first match.
    for (auto it = m_bases.cbegin(); it != m_bases.cend() && !known; ++it) {
        if (it.value() != b.deviceId)
            continue;
        for (int n = 0; n < kTunnelCounterWindow && !known; ++n)
            known = tunnelToken(it.key(), n) == b.token;
    }
    if (!known) {
        why = QStringLiteral("token %1... matches no base issued for device %2").arg(b.token.left(8)).arg(b.deviceId);
        return 401;
    }
    // A token repeated within the same connection passes, so blocks resent after "WA.." are
    // accepted. A token seen in any other connection is refused.
    if (m_usedTokens.contains(b.token) && !usedInConnection.contains(b.token)) {
        why = QStringLiteral("token %1... was used before").arg(b.token.left(8));
        return 401;
    }
    if (!m_devices.contains(b.deviceId)) {
        why = QStringLiteral("no device registered as %1").arg(b.deviceId);
        return 404;
    }
    // Recorded only after every test passes, so refused blocks do not use up a token.
    m_usedTokens.insert(b.token);
    usedInConnection.insert(b.token);
    return 0;
}

void SimRelay::accept()
{
    // Drains every waiting connection. Each RelayConnection is a child of the relay and lives
    // until its own end() or the relay's destruction, and connections are numbered from 1 upward
    // for the log.
    while (m_server.hasPendingConnections()) {
        QTcpSocket *s = m_server.nextPendingConnection();
        auto *c = new RelayConnection(*this, s, m_nextConnection++); // owned by this (QObject parent)
        Q_UNUSED(c);
    }
}

void SimRelay::log(const QString &line) const
{
    // Without a sink, log lines are dropped. With one, every line gets the prefix "relay ".
    if (m_log)
        m_log(QStringLiteral("relay ") + line);
}

} // namespace devicesim
