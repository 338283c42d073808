/*
 * Declares BlankPage, which implements IPage as a QWidget. Most IPage hooks are empty, or only
 * schedule a repaint because there are no cells to lay out. Navigation and confirmation go to the
 * owning PageController, and value refreshes go to the PageComponent.
 */
#pragma once
// A page view without cells: it shows the page's background and keeps the page's values
// fresh. Pages whose view is not built yet (and the empty start-up page) use it.

#include "IPage.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class PageController;

// The colours and the background image live only in this object; the hooks for websites, videos,
// icons and visibility do nothing here.
class BlankPage : public QWidget, public IPage
{
    Q_OBJECT
public:
    BlankPage(PageController *owner, PageComponent *pc);

    // The foreground and separator colours are stored and returned but never drawn, because this
    // page has no cells or separators.
    void setFgColor(Rgba c) override { m_fg = c; }
    void setBgColor(Rgba c) override;
    void setSpColor(Rgba c) override { m_sp = c; }
    Rgba getFgColor() const override { return m_fg; }
    Rgba getBgColor() const override { return m_bg; }
    Rgba getSpColor() const override { return m_sp; }

    void iconsVisibilityUpdate() override {}
    // Every layout request only repaints, since the whole view is the background.
    void rebuildPage() override { update(); }
    void doLayout(QObject *) override { update(); }
    void doLayoutFR() override { update(); }
    void doLayoutFR2() override { update(); }
    void doLayoutE(QObject *, bool forceRepaint) override;
    void gotoPage(PageComponent *pageComponent) override;
    void goneToPage(PageComponent *) override {}
    void confirm(QObject *Sender, const QString &msg, std::function<void(bool)> then) override;
    void setBGimage(const QImage &bmp, int mode) override;
    void doResize(QObject *) override {}
    void doRealign(QObject *) override {}
    void processStatusData(const QString &) override {}
    void refreshValues(QObject *Sender) override;
    void refreshImages() override {}
    void hideWebsites() override {}
    void showWebsites() override {}
    void pauseDemoVideo() override {}
    void showDemoVideo() override {}
    void willShow() override {}
    void willHide() override {}
    void didShow() override {}
    void userActive() override {}
    void removeAllSenders() override;
    bool isVis() override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    // A QPointer becomes null if the controller is destroyed; gotoPage, confirm and isVis all
    // check it before use.
    QPointer<PageController> m_owner;
    // Not owned by this page: refreshValues forwards to it when it is not null.
    PageComponent *m_pc = nullptr;
    // All three colours start at 0 until the controller sets them.
    Rgba m_fg = 0, m_bg = 0, m_sp = 0;
    QImage m_bgImage;
    // Mode 0 falls into the default case of paintEvent, which fits the image while keeping its
    // proportions.
    int m_bgMode = 0;
};
