/*
 * Declares that page widget. Its layout entry points only schedule a repaint, and its website,
 * video, image and show or hide hooks do nothing.
 */
#pragma once
// A page view without cells: it shows the page's background and keeps the page's values
// fresh. Pages whose view is not built yet (and the empty start-up page) use it.

#include "IhovraPage.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class ThovraPageController;

class ThovraBlankPage : public QWidget, public IhovraPage
{
    Q_OBJECT
public:
    ThovraBlankPage(ThovraPageController *owner, ThovraPageComponent *pc);

    // Foreground and sp colours are only stored and returned. Unlike SetbgColor, setting them
    // schedules no repaint, and they are never painted.
    void SetfgColor(TColor c) override { m_fg = c; }
    void SetbgColor(TColor c) override;
    void SetspColor(TColor c) override { m_sp = c; }
    TColor GetfgColor() const override { return m_fg; }
    TColor GetbgColor() const override { return m_bg; }
    TColor GetspColor() const override { return m_sp; }

    void iconsVisibilityUpdate() override {}
    void RebuildPage() override { update(); }
    void doLayout(QObject *) override { update(); }
    void doLayoutFR() override { update(); }
    void doLayoutFR2() override { update(); }
    void doLayoutE(QObject *, bool forceRepaint) override;
    void GotoPage(ThovraPageComponent *pagecomponent) override;
    void GoneToPage(ThovraPageComponent *) override {}
    bool Confirm(QObject *Sender, const QString &msg) override;
    void setBGimage(const QImage &bmp, int mode) override;
    void DoResize(QObject *) override {}
    void DoRealign(QObject *) override {}
    void processStatusData(const QString &) override {}
    void RefreshValues(QObject *Sender) override;
    void RefreshImages() override {}
    void HideWebsites() override {}
    void ShowWebsites() override {}
    void pauseDemoVideo() override {}
    void showDemoVideo() override {}
    void willShow() override {}
    void willHide() override {}
    void didShow() override {}
    void userActive() override {}
    void removeAllSenders() override;
    // Answers false once the controller is gone; otherwise it answers whatever the controller
    // reports.
    bool isVis() override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    // Becomes null when the controller is destroyed, and every forward checks it first.
    QPointer<ThovraPageController> m_owner;
    // Not tracked, so the page component must outlive this page for RefreshValues to be valid.
    ThovraPageComponent *m_pc = nullptr;
    TColor m_fg = 0, m_bg = 0, m_sp = 0;
    QImage m_bgImage;
    // The default 0 selects the aspect-keeping fit in paintEvent.
    int m_bgMode = 0;
};
