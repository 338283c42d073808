#pragma once
// AlertLogScreen: the alerts the device has recorded, newest first under a "Clear log" row. An
// entry with a camera snapshot shows the snapshot's picture on click, over the list, with a
// spinning indicator until it came. "Clear log" makes later fetches ask only for alerts after
// that moment (the device keeps its log).

#include "Controller.h"
#include "DocumentParsers.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class ActivitySpinner;
class AlertLogModel;
class QListView;
class QPushButton;
class SnapshotView;

struct AlertLogHooks
{
    // The screen closed with its "OK".
    std::function<void()> onDone;
};

class AlertLogScreen : public QWidget, public IAnswerReceiver
{
    Q_OBJECT
public:
    explicit AlertLogScreen(Controller &controller, QWidget *parent = nullptr);
    ~AlertLogScreen() override;

    // Every show asks the device again (for the entries after the last clearing).
    void formShow();
    AlertLogHooks hooks;

    // The fetch of the log failed (its success arrives as the controller's document event).
    void answerReceived(int toDo, bool ok, int statusCode, const QString &text, const QByteArray &data, int nid,
                        const QString &snid) override;

    // ---- State (tests) ----
    AlertLogModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    bool loading() const;
    bool snapshotShown() const;
    bool spinnerShown() const;
    // The snapshot whose picture the overlay waits for or shows (0 for none).
    int awaitedSnapshot() const { return m_awaited; }
    QImage shownPicture() const;

    // ---- Controls ----
    QPushButton *okButton = nullptr;

    // ---- Actions (rows and buttons; tests call them too) ----
    void rowClicked(int row);
    void clearLog();
    void hideSnapshot();
    void okClicked();

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    struct LogReceiver;
    struct SnapshotReceiver;

    void logLoaded(std::shared_ptr<AlertLogDocument> doc);
    void fetch();
    void snapshotLoaded(int snapshot, const QByteArray &data);
    void layoutControls();
    void registerEvents();
    void unregisterEvents();

    Controller &m_d;
    bool m_open = false;
    int m_awaited = 0;
    AlertLogModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_overlay = nullptr;
    SnapshotView *m_picture = nullptr;
    ActivitySpinner *m_spinner = nullptr;
};
