#pragma once
// The device search: "Searching hovras" goes to the search address (by default the limited
// broadcast address) and port; devices answer "Here I am - <name>" or "Here I am # <port>-<name>"
// to the sender. Only the first answer is kept. What is found is only offered to the user;
// nothing here writes it into an account.

#include <QHostAddress>
#include <QObject>
#include <functional>
#include <memory>

class QUdpSocket;

struct SearchAnswer
{
    bool valid = false;
    QString name;
    int port = 2199;
};

class DeviceSearch : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kSearchPort = 2198;

    explicit DeviceSearch(QObject *parent = nullptr);
    ~DeviceSearch() override;

    // Binds listenPort (0: any free port; when the port is taken, any free one) and sends the
    // search from it. False, and the search stays off, when no port can be bound.
    bool start(const QHostAddress &address, quint16 port, quint16 listenPort);
    void stop();
    bool isListening() const;
    quint16 localPort() const;

    // Reads one datagram; not valid when it is no device's answer.
    static SearchAnswer parseAnswer(const QByteArray &datagram);

    // The first device that answered.
    bool found() const { return m_found; }
    QString foundAddress() const { return m_address; }
    QString foundName() const { return m_name; }
    int foundPort() const { return m_port; }
    // Answers received, the ignored later ones included.
    int answerCount() const { return m_answers; }
    std::function<void()> onFound;

private:
    void readAnswers();

    std::unique_ptr<QUdpSocket> m_socket;
    bool m_found = false;
    QString m_address;
    QString m_name;
    int m_port = 0;
    int m_answers = 0;
};
