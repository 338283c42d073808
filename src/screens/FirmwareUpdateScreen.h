#pragma once
// FirmwareUpdateScreen: whether the maker has newer firmware for the device of the current
// account and, on request, its installation with the device's progress.
//
// Checking (the device's version and serial number, then the cloud's offer) ends in "up to
// date", "update offered" or a failure. An update is started on the device and its status
// asked for at a steady pace until it reports 100 % (or a request fails after progress was
// reported: the device restarts), or until a deadline. The device then restarts; the screen
// asks for its version until it answers with a new one, and shows it. Closing the screen drops
// everything it still waits for.

#include "Controller.h"
#include "DeadlineTimer.h"

#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

struct FirmwareUpdateHooks
{
    // The screen closed (its "Close").
    std::function<void()> onDone;
};

class FirmwareUpdateScreen : public QWidget, public IAnswerReceiver
{
    Q_OBJECT
public:
    enum class State {
        Closed,
        Checking,     // the device's version, then the cloud's offer
        UpToDate,
        Offered,      // the update button shows
        CheckFailed,  // the device or the cloud could not tell
        NotPossible,  // a demonstration has no device to update
        Updating,     // started; the status is asked at a steady pace
        Restarting,   // finished (or the device went away after progress): waiting for it
        Finished,     // the device is back with its new version
        Failed,       // the update never reported progress, or it ran past its deadline
    };

    // The pace of the status requests (each is a new connection to a device that is busy
    // flashing) and of the version requests while the device restarts.
    static constexpr qint64 kPollIntervalMs = 2000;
    // An update that has not reached 100 % after this long has failed.
    static constexpr qint64 kUpdateDeadlineMs = 15 * 60 * 1000;
    // How long the device may take to come back after the update.
    static constexpr qint64 kRestartDeadlineMs = 5 * 60 * 1000;

    explicit FirmwareUpdateScreen(Controller &controller, QWidget *parent = nullptr);
    ~FirmwareUpdateScreen() override;

    // Every show starts again from checking.
    void formShow();
    FirmwareUpdateHooks hooks;

    void answerReceived(int toDo, bool ok, int statusCode, const QString &text, const QByteArray &data, int nid,
                        const QString &snid) override;

    // ---- State (tests) ----
    State state() const { return m_state; }
    int currentVersion() const { return m_currentVersion; }
    int availableVersion() const { return m_availableVersion; }
    int progress() const { return m_progress; }
    // A request to the device is on its way.
    bool waiting() const { return m_waiting; }
    // Runs what is due on Clock (a test that moved the clock calls it instead of waiting).
    void pollTimers();

    // ---- Controls ----
    QLabel *titleLabel = nullptr;
    QLabel *messageLabel = nullptr;
    QLabel *detailLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QPushButton *updateButton = nullptr;
    QPushButton *closeButton = nullptr;

    // ---- Actions (buttons; tests call them too) ----
    void updateClicked();
    void closeClicked();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    struct AvailabilityReceiver;

    void showTexts(const QString &message, const QString &detail);
    void setState(State s);
    void versionAnswered(const QString &text);
    void versionFailed(int statusCode);
    void availabilityAnswered(int httpStatus, const QString &body);
    void statusAnswered(const QString &text);
    void updateFailed();
    void startRestartWait();
    void tick();
    void unregister();

    Controller &m_d;
    State m_state = State::Closed;
    int m_currentVersion = 0;
    int m_availableVersion = 0;
    int m_progress = 0;
    // The version before the update, to tell the restarted device by its new one.
    int m_versionBefore = 0;
    bool m_waiting = false;
    // This show asked the cloud (an answer to an earlier show's question is not taken).
    bool m_availabilityAsked = false;
    qint64 m_deadline = 0;
    DeadlineTimer m_timer;
};
