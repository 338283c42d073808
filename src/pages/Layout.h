#pragma once
// The visible interface of an account: a panel filling the main window's content area with
// the frame tree of the layout document. It refreshes the shown values every 3 seconds,
// routes the device's status text down the frames, opens pages in the right frame (asking
// for a page's PIN first), shows one page stack over everything on request, and turns the
// alert records of the status text into alerts.

#include "Controller.h"

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QTimer;
class Alert;
class Frame;
class FrameInfo;
class PageComponent;
class PageStack;

class Layout : public QWidget, public ILayoutTarget, public IAnswerReceiver
{
    Q_OBJECT
public:
    // bFrame: the frame tree to build (none: no frames); pci: the root page node, which must
    // outlive the layout (the controller's page tree).
    Layout(QWidget *owner, const FrameInfo *bFrame, PageComponent *pci);
    ~Layout() override;

    static constexpr int kRefreshMs = 3000;

    Frame *frame = nullptr;
    PageComponent *mainPageComponent = nullptr;
    bool killedPhase = false;
    int snapshotFailedCount = 0;
    int lastSnapshotCamera = 0;
    int lastSnapshotId = -1;
    QPointer<PageStack> currentFSpage;
    QPointer<Frame> currentFSframe;
    QTimer *refreshTimer() const { return m_refreshTimer.get(); }
    QWidget *topPanel() const { return m_foregroundPanel; }

    // What the alert frame (and the shell) do with an alert; unset hooks do nothing.
    struct AlertHooks
    {
        // The message to show; withImage: it will show a camera snapshot (setImage follows).
        std::function<void(const QString &message, bool withImage)> showMessage;
        std::function<void(const QImage &image)> setImage;
        // A camera picture shown full screen leaves full screen.
        std::function<void()> leaveCameraFullScreen;
    };
    AlertHooks alertHooks;

    void doLayout();
    void doLayoutE();
    void rescale();
    void iconsVisibilityUpdate() override;
    void refreshImages() override;
    void hideWebsites();
    void showWebsites();
    void pauseDemoVideo();
    void showDemoVideo();

    void refreshValues(QObject *Sender = nullptr);
    void processStatusData(const QString &S) override;
    void processAlert(int alertId, int diffTime, const QString &Value, int snapshotId, int snapshotCamera);
    // The message of an alert definition with its placeholders filled in.
    static QString alertMessage(const QString &message, const QString &value, const QDateTime &at);
    // Seconds an alert with this maxEvery must wait before it fires again.
    static int maxEverySeconds(int maxEvery);

    PageComponent *getPageComponent(int pnr);
    // Opens a page, after its PIN when it has one (asked without blocking).
    void gotoPage(PageStack *sender, PageComponent *pageComponent, int target);
    void gotoPages(const std::vector<PageComponent *> &gp);
    void gotoPageNr(int i);
    void returnToPage();
    bool setPreferFullView(PageStack *page, bool yn);
    QWidget *getTopFrame();
    void hideTopFrame();

    void snapshotFailed(int snapid);
    void snapshotSucceeded(int snapid, const QByteArray &data);
    void getSnapShotDelayed();

    void changeKilledPhase(bool nkp);
    void toggleKilledPhase() { changeKilledPhase(!killedPhase); }
    void appWillClose();

    // ILayoutTarget
    bool hasPages() const override;
    void resetVisEnToAppOpen() override;
    void refreshAllValues() override { refreshValues(nullptr); }
    // IAnswerReceiver: the alert snapshot.
    void answerReceived(int toDo, bool ok, int statusCode, const QString &text, const QByteArray &data, int nid,
                        const QString &snid) override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // Opens a page whose PIN, if any, was entered.
    void openPage(PageStack *sender, PageComponent *pageComponent, int target);
    void startRefreshTimer();
    void openAlertTarget(PageComponent *target);

    std::unique_ptr<QTimer> m_refreshTimer;
    QWidget *m_foregroundPanel = nullptr;
};
