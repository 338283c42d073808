#pragma once
// The popup windows of the main window: a management screen's content shown over the pages on
// a dim layer. A newer popup window can stack over the shown one, which comes back when the
// newer one closes. The layer never owns a screen's content: on closing, the content goes back
// to the parent it had when it was shown.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QScrollArea;

struct PopupWindowInfo
{
    QPointer<QWidget> window;
    QWidget *formerParent = nullptr;
    bool backgroundCanClose = false;
    bool bggrey = false;
};

class PopupWindows : public QWidget
{
    Q_OBJECT
public:
    explicit PopupWindows(QWidget *parent = nullptr);
    ~PopupWindows() override;

    void popupWindow(QWidget *item) { popupWindow2(item, true, false, true); }
    // usePanelBackground: the framed window style; backgroundCanclose: a click on the dim layer
    // closes it; closeOthers: close the shown ones first, else stack over the shown one.
    void popupWindow2(QWidget *item, bool usePanelBackground, bool backgroundCanclose, bool closeOthers);
    // Closes item when it is the one shown.
    void closepopupWindow2(QWidget *item);
    void closePopupWindow();
    // Closes every popup window, stacked ones included.
    void closeAll();

    // A message popup is shown too: the dim layer is lighter and the popup stays in front.
    std::function<bool()> isMessagePopupShown;
    // Called after a window came to the front: what must stay above it (a message popup) is
    // raised again.
    std::function<void()> keepInFront;

    QWidget *shownWindow() const { return m_shown.window; }
    int popupWindowCount() const { return int(m_prevpopupwindows.size()); }
    bool shownFramed() const { return m_shown.bggrey; }
    QWidget *windowPanel() const { return m_panel; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    void showInfo(const PopupWindowInfo &info);
    void takeOut(PopupWindowInfo &info);
    void place();

    PopupWindowInfo m_shown;
    std::vector<PopupWindowInfo> m_prevpopupwindows;
    QWidget *m_panel = nullptr;
    QScrollArea *m_scroll = nullptr;
};
