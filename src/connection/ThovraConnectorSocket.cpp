/*
 * Blocking device client driven from a connection thread. connectTcp opens a QSslSocket, with one
 * retry on older TLS versions, and checkPeer accepts the device by certificate fingerprint.
 * ConnectTunl first negotiates with a relay over plain TCP, then starts TLS on the same socket.
 * POST writes a request and, unless the connection is persistent, parses the status line, banner
 * and headers; readBuffer then reads ContentLength body bytes. Incoming bytes collect in m_in,
 * which the read helpers share and xDisconnect clears. Every wait is cut into kSliceMs slices that
 * check stopped(), so CloseCon, which only sets flags, ends them at the next slice.
 */
#include "ThovraConnectorSocket.h"

#include <QDeadlineTimer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>

std::atomic<int> deviceFirmwareVersion{0};

using namespace hovraProtocol;

ThovraConnectorSocket::ThovraConnectorSocket() = default;

ThovraConnectorSocket::~ThovraConnectorSocket()
{
    if (m_sock)
        m_sock->abort();
}

void ThovraConnectorSocket::log(const QString &s)
{
    if (onLog)
        onLog(s);
}

// The error number is kept, while the socket and any buffered input are dropped.
void ThovraConnectorSocket::fail(int error)
{
    ErrorNr = error;
    xDisconnect();
}

void ThovraConnectorSocket::xDisconnect()
{
    if (m_sock) {
        m_sock->abort();
        m_sock.reset();
    }
    m_in.clear();
    m_connected = false;
}

// Both parts are needed: the flag set after a successful connect, and a socket that is still
// connected.
bool ThovraConnectorSocket::alive() const
{
    return m_connected && m_sock && m_sock->state() == QAbstractSocket::ConnectedState;
}

void ThovraConnectorSocket::CloseCon()
{
    // m_closing makes closing() refuse new connects and POSTs. m_stop lets running waits end at
    // their next slice.
    m_closing = true;
    m_stop = true;
}

// ---- Connecting ---------------------------------------------------------------------------

namespace {
QSslConfiguration tlsConfiguration(bool legacy)
{
    QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
    // Devices present their own certificates; which one is trusted is decided by the
    // fingerprint check after the handshake, not by a chain.
    cfg.setPeerVerifyMode(QSslSocket::VerifyNone);
    if (legacy) {
        // Old devices speak only TLS 1.0 or 1.1, which the system's OpenSSL refuses by default.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        cfg.setProtocol(QSsl::TlsV1_0OrLater);
        QT_WARNING_POP
        cfg.setBackendConfigurationOption("MinProtocol", QByteArray("TLSv1"));
        cfg.setBackendConfigurationOption("MaxProtocol", QByteArray("TLSv1.2"));
        // SECLEVEL=0 lets OpenSSL accept the small keys and old ciphers of those devices.
        cfg.setBackendConfigurationOption("CipherString", QByteArray("DEFAULT:@SECLEVEL=0"));
    } else {
        cfg.setProtocol(QSsl::TlsV1_2);
    }
    return cfg;
}

// This matches on the error text only. An error mentioning "unsupported protocol" counts as a
// refusal; a bad certificate does not.
bool isProtocolRefusal(const QString &error)
{
    const QString e = error.toLower();
    return e.contains(QLatin1String("protocol")) || e.contains(QLatin1String("version"));
}
} // namespace

bool ThovraConnectorSocket::connectTcp(bool encrypted, bool legacyTls)
{
    // Each attempt starts with a new socket and an empty m_in, including the legacy retry.
    xDisconnect();
    m_sock = std::make_unique<QSslSocket>();
    m_sock->setSslConfiguration(tlsConfiguration(legacyTls));
    m_sock->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (encrypted)
        m_sock->connectToHostEncrypted(Host, Port);
    else
        m_sock->connectToHost(Host, Port);
    QDeadlineTimer deadline(connectTimeoutMs);
    while (m_sock->state() != QAbstractSocket::ConnectedState) {
        if (stopped() || deadline.hasExpired())
            return false;
        // A slice that simply timed out loops again. Another error that leaves the socket
        // unconnected, such as a refused connection, gives up before the deadline.
        if (!m_sock->waitForConnected(kSliceMs) && m_sock->error() != QAbstractSocket::SocketTimeoutError &&
            m_sock->state() == QAbstractSocket::UnconnectedState)
            return false;
    }
    return !encrypted || startTls(legacyTls);
}

bool ThovraConnectorSocket::startTls(bool)
{
    // In the relay path the socket is still plain, so encryption starts here. After
    // connectToHostEncrypted the mode is already a client mode, and the loop only waits.
    if (!m_sock->isEncrypted() && m_sock->mode() == QSslSocket::UnencryptedMode)
        m_sock->startClientEncryption();
    QDeadlineTimer deadline(handshakeTimeoutMs);
    while (!m_sock->isEncrypted()) {
        if (stopped() || deadline.hasExpired())
            return false;
        if (!m_sock->waitForEncrypted(kSliceMs)) {
            // A slice that ends while still connected without a handshake failure loops again; a
            // dropped connection or failed handshake ends the attempt.
            if (m_sock->state() != QAbstractSocket::ConnectedState ||
                m_sock->error() == QAbstractSocket::SslHandshakeFailedError)
                return false;
        }
    }
    return checkPeer();
}

bool ThovraConnectorSocket::checkPeer()
{
    const QSslCertificate cert = m_sock->peerCertificate();
    if (cert.isNull()) {
        sslfail = true;
        return false;
    }
    // The decision uses the SHA-256 digest and the issuer, against the stored fingerprint, the
    // typed validation code and the maker's values.
    const CertificateDecision d =
        checkDeviceCertificate(cert.digest(QCryptographicHash::Sha256), issuerLine(cert),
                               {CertStr, typedValidationCode, makerIssuer(), makerFingerprint()});
    // Every decision is reported, including refused ones, so the account can store what was
    // learnt.
    if (onCertificate)
        onCertificate(d);
    // A newly trusted fingerprint replaces CertStr, so later connects of this socket accept the
    // device directly.
    if (d.trustNow)
        CertStr = d.fingerprint;
    if (!d.accept) {
        sslfail = true;
        log(QStringLiteral("Device certificate not trusted"));
    }
    return d.accept;
}

bool ThovraConnectorSocket::ConnectSSL()
{
    sslfail = false;
    if (closing())
        return false;
    ErrorNr = ConError::None;
    m_stop = false;
    bool ok = connectTcp(true, false);
    // The retry is made only when a TLS 1.2 handshake was refused for its protocol version. It is
    // skipped for a stop or a certificate rejection, which sslfail marks.
    if (!ok && !stopped() && !sslfail && m_sock && m_sock->error() == QAbstractSocket::SslHandshakeFailedError &&
        isProtocolRefusal(m_sock->errorString())) {
        log(QStringLiteral("TLS 1.2 refused, trying the older protocol versions"));
        ok = connectTcp(true, true);
    }
    if (!ok) {
        // A certificate rejection was already logged by checkPeer.
        if (m_sock && !sslfail)
            log(QStringLiteral("Connect failed: ") + m_sock->errorString());
        fail(ConError::Connect);
        return false;
    }
    m_connected = true;
    return true;
}

bool ThovraConnectorSocket::relayHandshake()
{
    const QByteArray block = relayConnectBlock(hash, relayDeviceId, clientId);
    // Each reply is two bytes. WA means wait: two filler bytes follow and the block is sent again.
    // OK means go on. EC is followed by a three-byte code.
    for (int waits = 0;;) {
        QByteArray answer;
        if (!writeRaw(block) || !readExact(answer, 2, handshakeTimeoutMs)) {
            if (!stopped()) {
                log(QStringLiteral("hovraConnectorSocket Error raised, with message : relay closed the connection"));
                ErrorNr = ConError::RelayAnswer;
            }
            return false;
        }
        if (answer == "WA") {
            QByteArray filler;
            if (!readExact(filler, 2, handshakeTimeoutMs))
                return false;
            if (++waits >= kMaxRelayWaits)
                return true; // the device never came; TLS will fail
            QThread::msleep(15);
            continue;
        }
        if (answer == "OK")
            return true;
        if (answer == "EC") {
            QByteArray code;
            if (!readExact(code, 3, handshakeTimeoutMs))
                return false;
            bool ok = false;
            const int ec = code.toInt(&ok);
            // Example: EC followed by 042 gives ErrorNr 42. A code that is not a number gives
            // RelayAnswer.
            ErrorNr = ok ? ec : ConError::RelayAnswer;
            return false;
        }
        ErrorNr = ConError::RelayAnswer;
        return false;
    }
}

bool ThovraConnectorSocket::ConnectTunl(const QString &ihash, bool persistant)
{
    hash = ihash;
    sslfail = false;
    if (closing())
        return false;
    ErrorNr = ConError::None;
    m_stop = false;
    if (!connectTcp(false, false)) {
        fail(ConError::Connect);
        return false;
    }
    if (!relayHandshake()) {
        // Some failures leave ErrorNr unset, for example a timed-out filler or code read. These
        // are reported as Connect.
        if (ErrorNr == ConError::None)
            ErrorNr = ConError::Connect;
        fail(ErrorNr);
        return false;
    }
    // A stop asked for during the relay exchange ends the attempt here without recording an error.
    if (stopped())
        return false;
    if (!startTls(false)) {
        fail(ConError::Connect);
        return false;
    }
    m_connected = true;
    // A one-shot tunnel skips the setPC exchange.
    return !persistant || persistentHandshake();
}

bool ThovraConnectorSocket::ConnectPersistant()
{
    return ConnectSSL() && persistentHandshake();
}

bool ThovraConnectorSocket::persistentHandshake()
{
    // setPC is sent while Persistant is still false, so POST reads its full answer head. Only
    // later POSTs return as soon as they are written.
    if (!POST(QStringLiteral("setPC"), 2, -1, std::nullopt))
        return false;
    Persistant = true;
    QString line;
    if (!readLine(line, answerTimeoutMs)) {
        fail(ConError::Persistent);
        return false;
    }
    // A negative result means the device refused persistent mode; any other value is its firmware
    // version.
    const int version = persistentAcknowledge(line);
    if (version < 0) {
        fail(ConError::Persistent);
        return false;
    }
    firmwareversion = version;
    return true;
}

// ---- Requests -----------------------------------------------------------------------------

bool ThovraConnectorSocket::POST(const QString &command, int version, int subVersion,
                                 const std::optional<QStringList> &options)
{
    if (closing())
        return false;
    m_stop = false;
    ErrorNr = ConError::None;
    Readline.clear();
    ContentType.clear();
    // With no token, GETNEW is the value compared against, so a header that echoes it back is not
    // taken as a new token.
    const QString sentToken = AppToken.isEmpty() ? QStringLiteral("GETNEW") : AppToken;
    if (!writeRaw(buildRequest(command, {Username, Password, SharedKey, AppToken}, version, subVersion, options))) {
        fail(ConError::Send);
        return false;
    }
    // In persistent mode the answer is not read here but by whoever handles the stream.
    if (Persistant)
        return true;
    if (!waitReadable(answerTimeoutMs)) {
        fail(ConError::NoAnswer);
        return false;
    }
    ErrorNr = ConError::Reading;
    QString line;
    if (!readLine(line, answerTimeoutMs)) {
        fail(ConError::Read);
        return false;
    }
    Readline = line;
    StatusCode = statusCodeOfLine(line);
    // Example: a status line with 401 fails as Status. Only 200 to 299 goes on to the banner.
    if (StatusCode < 200 || StatusCode > 299) {
        fail(ConError::Status);
        return false;
    }
    if (!readLine(line, answerTimeoutMs)) {
        fail(ConError::Read);
        return false;
    }
    if (!isAcceptedBanner(line)) {
        log(QStringLiteral("Unknown server: ") + line.left(80));
        fail(ConError::Banner);
        return false;
    }
    AnswerHead head;
    for (;;) {
        if (!readLine(line, answerTimeoutMs)) {
            fail(ConError::Read);
            return false;
        }
        // An empty line ends the headers; a one-character line is also taken as the end.
        if (line.size() <= 1)
            break;
        parseHeaderLine(line, head);
    }
    // A negative length, meaning one that could not be read, fails the answer just as an oversized
    // one does.
    if (head.contentLength < 0 || head.contentLength > kMaxContentLength) {
        log(QStringLiteral("Answer too large or unreadable length"));
        fail(ConError::Read);
        return false;
    }
    ContentType = head.contentType;
    ContentLength = head.contentLength;
    if (head.hasToken && !head.appToken.isEmpty() && head.appToken != sentToken) {
        AppToken = head.appToken;
        if (onNewAppToken)
            onNewAppToken(head.appToken);
    }
    ErrorNr = ConError::None;
    return true;
}

// ---- Reading and writing ------------------------------------------------------------------

bool ThovraConnectorSocket::waitReadable(int ms)
{
    // This returns true as soon as bytes are buffered. Bytes waiting on the socket are moved into
    // m_in first.
    QDeadlineTimer deadline(ms);
    while (!stopped()) {
        if (!m_in.isEmpty())
            return true;
        if (!m_sock)
            return false;
        if (m_sock->bytesAvailable() > 0) {
            m_in += m_sock->readAll();
            continue;
        }
        if (m_sock->state() != QAbstractSocket::ConnectedState || deadline.hasExpired())
            return false;
        // Each wait is the smaller of one slice and the time left, and at least 1 ms. Example:
        // with 30 ms left and a longer slice, it waits 30 ms.
        m_sock->waitForReadyRead(int(qMin<qint64>(kSliceMs, qMax<qint64>(1, deadline.remainingTime()))));
    }
    return false;
}

bool ThovraConnectorSocket::readLine(QString &line, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Example: buffered HTTP/1.1 200 OK followed by CRLF yields the line without CR or LF, and
        // the rest stays in m_in.
        const int lf = m_in.indexOf('\n');
        if (lf >= 0) {
            QByteArray raw = m_in.left(lf);
            m_in.remove(0, lf + 1);
            if (raw.endsWith('\r'))
                raw.chop(1);
            line = QString::fromUtf8(raw);
            return true;
        }
        // Without a line feed, the buffer may grow only up to kMaxLineLength before the read
        // fails.
        if (m_in.size() > kMaxLineLength)
            return false;
        if (m_sock && m_sock->bytesAvailable() > 0) {
            m_in += m_sock->readAll();
            continue;
        }
        if (stopped() || !m_sock || m_sock->state() != QAbstractSocket::ConnectedState || deadline.hasExpired())
            return false;
        m_sock->waitForReadyRead(int(qMin<qint64>(kSliceMs, qMax<qint64>(1, deadline.remainingTime()))));
    }
}

bool ThovraConnectorSocket::readExact(QByteArray &out, qsizetype n, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_in.size() < n) {
        if (m_sock && m_sock->bytesAvailable() > 0) {
            // This reads the missing bytes plus up to 64 KiB more. Extra bytes stay in m_in for
            // the next read.
            m_in += m_sock->read(n - m_in.size() + 65536);
            continue;
        }
        if (stopped() || !m_sock || m_sock->state() != QAbstractSocket::ConnectedState || deadline.hasExpired())
            return false;
        m_sock->waitForReadyRead(int(qMin<qint64>(kSliceMs, qMax<qint64>(1, deadline.remainingTime()))));
    }
    // On failure out is left unchanged, and m_in keeps whatever part arrived.
    out = m_in.left(n);
    m_in.remove(0, n);
    return true;
}

QByteArray ThovraConnectorSocket::readBuffer()
{
    QByteArray out;
    if (closing())
        return out;
    // The length comes from the last POST's header. On failure the result is empty and ErrorNr is
    // Read.
    if (!readExact(out, ContentLength, answerTimeoutMs))
        ErrorNr = ConError::Read;
    return out;
}

QString ThovraConnectorSocket::readCompleteBufferUTF8()
{
    return QString::fromUtf8(readBuffer());
}

QByteArray ThovraConnectorSocket::readAvailable()
{
    if (m_sock && m_sock->bytesAvailable() > 0)
        m_in += m_sock->readAll();
    QByteArray out;
    // The caller receives everything buffered, and m_in is left empty.
    out.swap(m_in);
    return out;
}

bool ThovraConnectorSocket::writeRaw(const QByteArray &bytes)
{
    if (stopped() || !m_sock || m_sock->state() != QAbstractSocket::ConnectedState)
        return false;
    // A write that accepts fewer bytes than given counts as a failure. After that, the loop waits
    // until the bytes are flushed, within handshakeTimeoutMs.
    if (m_sock->write(bytes) != bytes.size())
        return false;
    QDeadlineTimer deadline(handshakeTimeoutMs);
    while (m_sock->bytesToWrite() > 0) {
        if (stopped() || deadline.hasExpired() || m_sock->state() != QAbstractSocket::ConnectedState)
            return false;
        m_sock->waitForBytesWritten(kSliceMs);
    }
    return true;
}

bool ThovraConnectorSocket::writeln(const QString &s)
{
    // CRLF is appended to the UTF-8 text.
    return writeRaw(s.toUtf8() + "\r\n");
}
