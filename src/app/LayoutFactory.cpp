#include "LayoutFactory.h"

#include "DomusController.h"
#include "ThovraLayout.h"
#include "hovraAlertFrame.h"

#include <memory>

QWidget *makeLayoutWidget(TDomus &domus)
{
    if (!domus.layoutFrame)
        return nullptr;
    auto layout = std::make_unique<ThovraLayout>(nullptr, domus.layoutFrame.get(), domus.basePage.get());
    auto *alerts = new ThovraAlertFrame(layout.get()); // owned by the layout
    layout->alertHooks.showMessage = [alerts](const QString &message, bool withImage) {
        if (withImage)
            alerts->ShowMessageWI(message);
        else
            alerts->ShowMessage(message);
    };
    layout->alertHooks.setImage = [alerts](const QImage &image) { alerts->setImage(image); };
    return layout.release();
}
