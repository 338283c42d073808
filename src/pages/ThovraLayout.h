#pragma once
// The visible interface of an account: a panel filling the main window's content area with
// the frame tree of the layout document. It refreshes the shown values every 3 seconds,
// routes the device's status text down the frames, opens pages in the right frame (asking
// for a page's PIN first), shows one page stack over everything on request, and turns the
// alert records of the status text into alerts.

#include "DomusController.h"

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QTimer;
class ThovraAlert;
class ThovraFrame;
class ThovraFrameInfo;
class ThovraPageComponent;
class ThovraPages;

class ThovraLayout : public QWidget, public IhovraLayoutTarget, public IhovraAnswerReceiver
{
    Q_OBJECT
public:
    // bFrame: the frame tree to build (none: no frames); pci: the root page node, which must
    // outlive the layout (the controller's page tree).
    ThovraLayout(QWidget *owner, const ThovraFrameInfo *bFrame, ThovraPageComponent *pci);
    ~ThovraLayout() override;

    static constexpr int kRefreshMs = 3000;

    ThovraFrame *frame = nullptr;
    ThovraPageComponent *MainPageComponent = nullptr;
    bool killedphase = false;
    int snapshotfailedcount = 0;
    int lastsnapshotcam = 0;
    int lastsnapid = -1;
    QPointer<ThovraPages> currentFSpage;
    QPointer<ThovraFrame> currentFSframe;
    QTimer *refreshTimer() const { return refreshtimer.get(); }
    QWidget *topPanel() const { return FGpanel; }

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
    void Rescale();
    void iconsVisibilityUpdate();
    void RefreshImages();
    void HideWebsites();
    void ShowWebsites();
    void pauseDemoVideo();
    void showDemoVideo();

    void RefreshValues(QObject *Sender = nullptr);
    void processStatusData(const QString &S) override;
    void processAlert(int AlertID, int diftime, const QString &Value, int snapshotid, int snapshotcam);
    // The message of an alert definition with its placeholders filled in.
    static QString alertMessage(const QString &message, const QString &value, const QDateTime &at);
    // Seconds an alert with this maxEvery must wait before it fires again.
    static int maxEverySeconds(int maxEvery);

    ThovraPageComponent *getPageComponent(int pnr);
    void GotoPage(ThovraPages *sender, ThovraPageComponent *pagecomponent, int target);
    void gotoPages(const std::vector<ThovraPageComponent *> &gp);
    void GotoPageNr(int i);
    void returnToPage();
    bool setPreferFullView(ThovraPages *page, bool yn);
    QWidget *getTopFrame();
    void hideTopFrame();

    void snapshotfailed(int snapid);
    void snapshotsucces(int snapid, const QByteArray &data);
    void getSnapShotDelayed();

    void changeKilledPhase(bool nkp);
    void toggleKilledPhase() { changeKilledPhase(!killedphase); }
    void appWillClose();

    // IhovraLayoutTarget
    bool hasPages() const override;
    void resetVisEnToAppOpen() override;
    void refreshAllValues() override { RefreshValues(nullptr); }
    void refreshImages() override { RefreshImages(); }
    // IhovraAnswerReceiver: the alert snapshot.
    void answerReceived(int toDo, bool ok, int statusCode, const QString &text, const QByteArray &data, int nid,
                        const QString &snid) override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void startRefreshTimer();
    void openAlertTarget(ThovraPageComponent *target);

    std::unique_ptr<QTimer> refreshtimer;
    QWidget *FGpanel = nullptr;
};
