#include "LayoutFactory.h"

#include "Controller.h"
#include "Layout.h"
#include "AlertFrame.h"
#include "CameraFrame.h"

#include <memory>

QWidget *makeLayoutWidget(Controller &controller)
{
    if (!controller.layoutFrame)
        return nullptr;
    auto layout = std::make_unique<Layout>(nullptr, controller.layoutFrame.get(), controller.basePage.get());
    auto *alerts = new AlertFrame(layout.get()); // owned by the layout
    layout->alertHooks.showMessage = [alerts](const QString &message, bool withImage) {
        if (withImage)
            alerts->showMessageWithIcon(message);
        else
            alerts->showMessage(message);
    };
    layout->alertHooks.setImage = [alerts](const QImage &image) { alerts->setImage(image); };
    // An alert is not to be missed behind a camera shown full screen.
    layout->alertHooks.leaveCameraFullScreen = [] { CameraFrame::leaveFullScreen(); };
    return layout.release();
}
