#pragma once
// Real web servers for tests and benchmarks on loopback: lighttpd and apache2 run in the
// foreground with sites and configurations of their own written into a scratch folder, with
// a test authority and certificates made by the openssl program. Nothing here listens beyond
// 127.0.0.1.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace webservers {

// The user every protected area knows, in the realm "IP Camera".
inline const QString kUser = QStringLiteral("anna");
inline const QString kPassword = QStringLiteral("s3cret ö");
inline const QByteArray kRealm = "IP Camera";

// A port on 127.0.0.1 that nothing listened on a moment ago.
quint16 freePort();

struct TestCertificates
{
    QString caFile;              // the authority (PEM)
    QString serverCert, serverKey; // for 127.0.0.1 and localhost, by the authority
    QString otherCert, otherKey;   // for other.invalid only, by the same authority
    QByteArray serverSha256;     // of the server certificate
};
// Makes an authority and two server certificates under dir with the openssl program.
bool makeCertificates(const QString &dir, TestCertificates &out, QString *error);

// A server program in the foreground; stopped (and waited for) with its object.
class ServerProcess
{
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Starts the program and waits until the port takes connections.
    bool start(const QString &program, const QStringList &arguments, quint16 port, QString *error);
    void stop();
    bool running() const;

private:
    std::unique_ptr<QProcess> m_process;
};

inline const QString kLighttpd = QStringLiteral("/usr/sbin/lighttpd");
inline const QString kApache = QStringLiteral("/usr/sbin/apache2");
bool installed(const QString &program);

// A lighttpd site: /index.txt (UTF-8 text), /latin1.txt (ISO-8859-1 text), /pic.jpg
// (binary), /digest/ (Digest), /basic/ (Basic), /digest/echo.sh (the method and the body
// back), /cgi/chunks.sh (an answer without length, so lighttpd sends it in chunks), redirects
// /old/rel, /old/abs, /old/digest (302) and /down (https to http), /up (http to https);
// plain on port, TLS on tlsPort (the server certificate) and on otherPort (a certificate for
// another name).
struct LighttpdSite
{
    QString dir;
    quint16 port = 0, tlsPort = 0, otherPort = 0;
    QByteArray picture; // the bytes of /pic.jpg
    QString configFile;
};
bool writeLighttpdSite(const QString &dir, const TestCertificates &certs, LighttpdSite &site, QString *error);
QStringList lighttpdArguments(const LighttpdSite &site);

// An apache2 site: /cam/a.txt behind Digest in the realm "IP Camera".
struct ApacheSite
{
    QString dir;
    quint16 port = 0;
    QString configFile;
};
bool writeApacheSite(const QString &dir, ApacheSite &site, QString *error);
QStringList apacheArguments(const ApacheSite &site);

} // namespace webservers
