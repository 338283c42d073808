#pragma once
// One account: a controller device reached directly or through the relay, its credentials,
// relay token state, trusted device certificate, profile choice and display preferences.

#include <QString>
#include <functional>
#include <mutex>
#include <vector>

class StreamReader;

struct ProfileItem
{
    int Id = 0;
    QString Name;
};

class Settings
{
public:
    Settings() = default;
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;

    QString LocalHost;
    QString RemoteHost;
    int LocalPort = 2199;
    int RemotePort = 2199;
    QString Username;
    QString Password;
    QString SharedKey;
    QString accountName;
    QString SN;
    QString MD5;
    int Profile = 0;
    std::vector<ProfileItem> profiles;
    qint64 alertSinceWhen = 0;
    bool useTunnel = false;
    qint64 hashValidto = 0;
    bool nextNewHash = true;
    qint64 cliID = 0;
    QString tunnelHashId;
    int tunnelDeviceId = 0;
    int tunnelHashVersion = 0;
    QString tunnelHost;
    int tunnelPort = 0;
    QString appCertificate;
    int manMVC = -1;
    int MVC = -1;
    QString AppToken;
    int returnToPage = 0;
    int returnToPageTime = 60;
    int designType = 1;
    int designColorScheme = 1;
    bool autoDarkMode = false;
    bool deviceHasSEMSetup = false;
    bool mainConfigSEMEnabled = true;
    int preferedDesign = -2;

    // "host:port" (the colon at the second position or later, a port after it) sets both;
    // anything else is the host with port 2199. Bracketed IPv6 "[addr]:port" and bare IPv6
    // addresses are taken as such.
    void setLocal(const QString &host);
    void setRemote(const QString &host);

    // The account record, always in the newest layout.
    void saveToStream(QByteArray &out) const;
    // Reads one record of any known layout. On failure returns false with an error text;
    // the fields read so far are set.
    bool loadFromStream(StreamReader &in, QString *error = nullptr);

    // A relay token for one connection; ec 0 on success (98 HTTP failure, 99 bad answer,
    // a service error code, or -1 when no digest can be made).
    // stop: asked while the cloud is awaited; true gives up (ec 97, no token).
    QString getNewTunnelHash(bool forceNew, int &ec, const std::function<bool()> &stop = {});
    // Where the last relay token sends a connection, read together under the relay lock.
    struct RelayTarget
    {
        QString host;
        int port = 0;
        int deviceId = 0;
        qint64 clientId = 0;
    };
    RelayTarget relayTarget();

    // Fetches the device certificate fingerprint from the maker's cloud into appCertificate.
    // Returns true when appCertificate was set.
    bool getNewAppCert();

    // The body of the relay token and certificate requests.
    QString cloudRequestBody() const;

    // Field scrambling of the settings file.
    static QString scramble(const QString &text, int field);
    static QString unscramble(const QString &hex, int field);

private:
    std::mutex m_tunnelMutex; // relay fields may be used by several connection threads at once
};

// Splits "host:port" text; see Settings::setLocal.
void splitHostPort(const QString &text, QString &host, int &port);
