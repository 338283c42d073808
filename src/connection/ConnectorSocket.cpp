/*
 * A blocking client over one QSslSocket. connectSsl opens TLS directly, while connectTunnel opens
 * plain TCP to a relay, runs the relay exchange and then starts TLS on the same socket.
 * persistentHandshake switches the link into persistent mode. post writes one request and, outside
 * that mode, reads the status line, banner and headers. Incoming bytes gather in m_in, which
 * readLine, readExact, readBuffer and readAvailable all consume, so after post the body must be
 * read with readBuffer before the next request. closeConnection only sets flags, and every wait
 * loops in kSliceMs slices and tests stopped() between them.
 */
#include "ConnectorSocket.h"

#include <QDeadlineTimer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>

std::atomic<int> deviceFirmwareVersion{0};

using namespace Protocol;

ConnectorSocket::ConnectorSocket() = default;

ConnectorSocket::~ConnectorSocket()
{
    if (m_sock)
        m_sock->abort();
}

void ConnectorSocket::log(const QString &s)
{
    if (onLog)
        onLog(s);
}

// Records the error and drops the socket together with any buffered input, so no later read sees
// half an answer. errorNr stays for the caller to read.
void ConnectorSocket::fail(int error)
{
    errorNr = error;
    closeSocket();
}

void ConnectorSocket::closeSocket()
{
    if (m_sock) {
        // abort closes at once and discards unsent data, so no wait is left hanging on a close.
        m_sock->abort();
        m_sock.reset();
    }
    m_in.clear();
    m_connected = false;
}

bool ConnectorSocket::alive() const
{
    // m_connected is set only after a full connect, so a socket still in its relay exchange or TLS
    // handshake is not alive even in ConnectedState.
    return m_connected && m_sock && m_sock->state() == QAbstractSocket::ConnectedState;
}

// Touches no socket and only sets flags, so it can run while another thread is inside a wait.
// m_closing also refuses later connects and posts, since connectSsl, connectTunnel and post reset
// only m_stop.
void ConnectorSocket::closeConnection()
{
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
        cfg.setBackendConfigurationOption("CipherString", QByteArray("DEFAULT:@SECLEVEL=0"));
    } else {
        // Outside the legacy path only TLS 1.2 is offered.
        cfg.setProtocol(QSsl::TlsV1_2);
    }
    return cfg;
}

bool isProtocolRefusal(const QString &error)
{
    // Matches the error text by words, ignoring case, to tell a version refusal from other
    // handshake failures. For example, a text containing "wrong version number" matches.
    const QString e = error.toLower();
    return e.contains(QLatin1String("protocol")) || e.contains(QLatin1String("version"));
}
} // namespace

bool ConnectorSocket::connectTcp(bool encrypted, bool legacyTls)
{
    // Each attempt starts from a fresh socket and an empty m_in; the legacy retry relies on this.
    closeSocket();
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
        // A SocketTimeoutError only means the slice ran out. A different error with the socket
        // back in UnconnectedState is a real failure and ends the attempt before the deadline.
        if (!m_sock->waitForConnected(kSliceMs) && m_sock->error() != QAbstractSocket::SocketTimeoutError &&
            m_sock->state() == QAbstractSocket::UnconnectedState)
            return false;
    }
    // An encrypted connect reaches ConnectedState before the handshake ends, so startTls still has
    // to wait for encryption.
    return !encrypted || startTls(legacyTls);
}

bool ConnectorSocket::startTls(bool)
{
    // On the tunnel path the socket was opened unencrypted, so client encryption starts here. On
    // the direct path it is already in client mode, and the handshake is only awaited.
    if (!m_sock->isEncrypted() && m_sock->mode() == QSslSocket::UnencryptedMode)
        m_sock->startClientEncryption();
    QDeadlineTimer deadline(handshakeTimeoutMs);
    while (!m_sock->isEncrypted()) {
        if (stopped() || deadline.hasExpired())
            return false;
        // A slice that ends without encryption stops the loop only if the link dropped or the
        // handshake was refused; a plain timeout tries again.
        if (!m_sock->waitForEncrypted(kSliceMs)) {
            if (m_sock->state() != QAbstractSocket::ConnectedState ||
                m_sock->error() == QAbstractSocket::SslHandshakeFailedError)
                return false;
        }
    }
    return checkPeer();
}

bool ConnectorSocket::checkPeer()
{
    const QSslCertificate cert = m_sock->peerCertificate();
    if (cert.isNull()) {
        sslFailed = true;
        return false;
    }
    // Trust is decided from the SHA-256 fingerprint and issuer line, checked against the stored
    // certificateText, the typed validation code and the maker's issuer and fingerprint. The
    // decision is reported whether or not it is accepted.
    const CertificateDecision d =
        checkDeviceCertificate(cert.digest(QCryptographicHash::Sha256), issuerLine(cert),
                               {certificateText, typedValidationCode, makerIssuer(), makerFingerprint()});
    if (onCertificate)
        onCertificate(d);
    // Later checks on this object compare against the newly trusted fingerprint.
    if (d.trustNow)
        certificateText = d.fingerprint;
    if (!d.accept) {
        sslFailed = true;
        log(QStringLiteral("Device certificate not trusted"));
    }
    return d.accept;
}

bool ConnectorSocket::connectSsl()
{
    sslFailed = false;
    if (closing())
        return false;
    errorNr = ConError::None;
    m_stop = false;
    bool ok = connectTcp(true, false);
    // The legacy retry happens only after a version-type handshake refusal. It is skipped after a
    // stop or a rejected certificate, since sslFailed is set then.
    if (!ok && !stopped() && !sslFailed && m_sock && m_sock->error() == QAbstractSocket::SslHandshakeFailedError &&
        isProtocolRefusal(m_sock->errorString())) {
        log(QStringLiteral("TLS 1.2 refused, trying the older protocol versions"));
        ok = connectTcp(true, true);
    }
    if (!ok) {
        if (m_sock && !sslFailed)
            log(QStringLiteral("Connect failed: ") + m_sock->errorString());
        fail(ConError::Connect);
        return false;
    }
    m_connected = true;
    return true;
}

bool ConnectorSocket::relayHandshake()
{
    const QByteArray block = relayConnectBlock(hash, relayDeviceId, clientId);
    for (int waits = 0;;) {
        QByteArray answer;
        if (!writeRaw(block) || !readExact(answer, 2, handshakeTimeoutMs)) {
            // A failure caused by closeConnection leaves errorNr unset and logs nothing.
            if (!stopped()) {
                // Stored name: the log line support tools look for.
                log(QStringLiteral("hovraConnectorSocket Error raised, with message : relay closed the connection"));
                errorNr = ConError::RelayAnswer;
            }
            return false;
        }
        // WA is followed by two filler bytes, after which the block is sent again. After
        // kMaxRelayWaits of these, the exchange counts as done.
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
        // EC carries a three-byte code that becomes errorNr when it parses as a number, and
        // RelayAnswer otherwise.
        if (answer == "EC") {
            QByteArray code;
            if (!readExact(code, 3, handshakeTimeoutMs))
                return false;
            bool ok = false;
            const int ec = code.toInt(&ok);
            errorNr = ok ? ec : ConError::RelayAnswer;
            return false;
        }
        errorNr = ConError::RelayAnswer;
        return false;
    }
}

bool ConnectorSocket::connectTunnel(const QString &ihash, bool persistent)
{
    hash = ihash;
    sslFailed = false;
    if (closing())
        return false;
    errorNr = ConError::None;
    m_stop = false;
    if (!connectTcp(false, false)) {
        fail(ConError::Connect);
        return false;
    }
    if (!relayHandshake()) {
        // A relay failure without a code of its own counts as ConError::Connect.
        if (errorNr == ConError::None)
            errorNr = ConError::Connect;
        fail(errorNr);
        return false;
    }
    // A stop that arrives after the relay agreed returns false without setting an error.
    if (stopped())
        return false;
    if (!startTls(false)) {
        fail(ConError::Connect);
        return false;
    }
    m_connected = true;
    // One-shot tunnels skip the persistent handshake.
    return !persistent || persistentHandshake();
}

bool ConnectorSocket::connectPersistent()
{
    return connectSsl() && persistentHandshake();
}

bool ConnectorSocket::persistentHandshake()
{
    if (!post(QStringLiteral("setPC"), 2, -1, std::nullopt))
        return false;
    // Set after setPC is written, so its acknowledgement is read here rather than by post. Later
    // posts return as soon as they have written.
    persistent = true;
    QString line;
    if (!readLine(line, answerTimeoutMs)) {
        fail(ConError::Persistent);
        return false;
    }
    // A negative version means the acknowledgement was not accepted.
    const int version = persistentAcknowledge(line);
    if (version < 0) {
        fail(ConError::Persistent);
        return false;
    }
    firmwareVersion = version;
    return true;
}

// ---- Requests -----------------------------------------------------------------------------

bool ConnectorSocket::post(const QString &command, int version, int subVersion,
                                 const std::optional<QStringList> &options)
{
    if (closing())
        return false;
    m_stop = false;
    errorNr = ConError::None;
    Readline.clear();
    ContentType.clear();
    // With no stored token, the answer's token is compared against "GETNEW", so any non-empty
    // token it carries counts as new.
    const QString sentToken = AppToken.isEmpty() ? QStringLiteral("GETNEW") : AppToken;
    if (!writeRaw(buildRequest(command, {Username, Password, SharedKey, AppToken}, version, subVersion, options))) {
        fail(ConError::Send);
        return false;
    }
    if (persistent)
        return true;
    if (!waitReadable(answerTimeoutMs)) {
        fail(ConError::NoAnswer);
        return false;
    }
    errorNr = ConError::Reading;
    QString line;
    if (!readLine(line, answerTimeoutMs)) {
        fail(ConError::Read);
        return false;
    }
    Readline = line;
    statusCode = statusCodeOfLine(line);
    // For example, a status line whose code is 404 fails with Status, and Readline still holds
    // that line for the caller.
    if (statusCode < 200 || statusCode > 299) {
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
        // readLine strips CR, so the blank line that ends the header is empty. A line of one
        // character also ends it.
        if (line.size() <= 1)
            break;
        parseHeaderLine(line, head);
    }
    // Lengths outside 0 to kMaxContentLength are refused before readBuffer could try to read that
    // many bytes.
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
    errorNr = ConError::None;
    return true;
}

// ---- Reading and writing ------------------------------------------------------------------

bool ConnectorSocket::waitReadable(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!stopped()) {
        // Returns as soon as any byte is buffered, without consuming it. Socket data is moved into
        // m_in first so that readLine finds it.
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
        // Waits at most kSliceMs, so a stop is seen within a slice. The lower bound of 1 keeps an
        // expired deadline, or the -1 of a forever deadline, from reaching waitForReadyRead.
        m_sock->waitForReadyRead(int(qMin<qint64>(kSliceMs, qMax<qint64>(1, deadline.remainingTime()))));
    }
    return false;
}

bool ConnectorSocket::readLine(QString &line, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // A line ends at LF, and a CR before it is dropped. Bytes after the line stay in m_in for
        // the next read.
        const int lf = m_in.indexOf('\n');
        if (lf >= 0) {
            QByteArray raw = m_in.left(lf);
            m_in.remove(0, lf + 1);
            if (raw.endsWith('\r'))
                raw.chop(1);
            line = QString::fromUtf8(raw);
            return true;
        }
        // Once more than kMaxLineLength bytes are buffered with no LF, it fails and leaves them
        // unconsumed.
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

bool ConnectorSocket::readExact(QByteArray &out, qsizetype n, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_in.size() < n) {
        if (m_sock && m_sock->bytesAvailable() > 0) {
            // Reads only the bytes still missing plus up to 65536 more per call; any surplus stays
            // in m_in.
            m_in += m_sock->read(n - m_in.size() + 65536);
            continue;
        }
        if (stopped() || !m_sock || m_sock->state() != QAbstractSocket::ConnectedState || deadline.hasExpired())
            return false;
        m_sock->waitForReadyRead(int(qMin<qint64>(kSliceMs, qMax<qint64>(1, deadline.remainingTime()))));
    }
    out = m_in.left(n);
    m_in.remove(0, n);
    return true;
}

QByteArray ConnectorSocket::readBuffer()
{
    QByteArray out;
    if (closing())
        return out;
    // Uses ContentLength from the last post. On failure errorNr becomes Read, nothing is consumed
    // and the result is empty.
    if (!readExact(out, ContentLength, answerTimeoutMs))
        errorNr = ConError::Read;
    return out;
}

QString ConnectorSocket::readCompleteBufferUTF8()
{
    return QString::fromUtf8(readBuffer());
}

QByteArray ConnectorSocket::readAvailable()
{
    // Never waits: it takes whatever is already buffered and leaves m_in empty.
    if (m_sock && m_sock->bytesAvailable() > 0)
        m_in += m_sock->readAll();
    QByteArray out;
    out.swap(m_in);
    return out;
}

bool ConnectorSocket::writeRaw(const QByteArray &bytes)
{
    if (stopped() || !m_sock || m_sock->state() != QAbstractSocket::ConnectedState)
        return false;
    // A short write counts as failure. Otherwise it waits until Qt's write buffer has drained, so
    // true means every byte was handed to the socket.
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

bool ConnectorSocket::writeln(const QString &s)
{
    return writeRaw(s.toUtf8() + "\r\n");
}
