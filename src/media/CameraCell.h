#pragma once
// A camera component on a page: its name above and the camera frame below, as tall as the
// cameras' proportions ask for the cell's width. Status and group values change nothing.

#include "BaseCell.h"

class CameraFrame;

class CameraCell : public BaseCell
{
    Q_OBJECT
public:
    CameraCell(QWidget *owner, PageComponent *pc);
    ~CameraCell() override;

    void setExtra(const QString &e) override;
    void doLayout(QObject *Sender) override;
    void processGroupString(const QString &, const QString &, const QString &) override {}
    void processStatusString(const QString &, const QString &, const QString &) override {}
    void statusRouting(QStringList &, QStringList &, bool &allStatus, bool &allGroupAddresses) const override
    {
        allStatus = false;
        allGroupAddresses = false;
    }
    void willHide() override;
    void didShow() override;
    void pauseDemoVideo() override;
    void showDemoVideo() override;

    // The cell shows no camera (its proportions say none): no frame is made.
    bool onlyIntercom() const { return m_onlyIntercom; }
    CameraFrame *frame() const { return m_frame; }
    // The cell's height for a width, by the component's proportions.
    static int heightFor(int width, double ratio, bool named, int extraHeight);

private:
    bool m_onlyIntercom = false;
    bool m_inLayout = false;
    CameraFrame *m_frame = nullptr;
};

// Registers the camera kind with the list page's factory and the floor plan's widgets.
void registerCameraCells();
