/*
 * Registers the two integration kinds with the list page's cell factory and the photo page's
 * widget factory, and also hands out the compact player and weather view as plain widgets.
 * registerIntegrations first installs the list cells (PlayerCell, WeatherCell) and then the
 * photo-icon widgets. Each photo widget description carries the widget, a pixel size, a background
 * type and two callbacks that pass status values and refresh requests on to the widget.
 */
#include "Integrations.h"

#include "Design.h"
#include "PhotoIcon.h"

#include <QPointer>

#include "ListPage.h"
#include "PlayerCell.h"
#include "PlayerControls.h"
#include "WeatherCell.h"
#include "WeatherView.h"

namespace {
// On a floor plan the compact player and the weather view sit in their icons. The page hands a
// widget icon every pass of a status record; the widgets read the first.
void registerPhotoWidgets()
{
    PhotoIcon::registerWidgetKind(QStringLiteral("sonos"), [](QWidget *icon, PageComponent *pc, const PhotoWidgetContext &) {
        auto *player = new PlayerControls(icon, pc, {false, false});
        // The callbacks hold a QPointer, so a value or refresh that arrives after the icon has
        // destroyed the player is dropped instead of reaching a freed widget.
        QPointer<PlayerControls> guard(player);
        PhotoIconWidget w;
        w.widget = player;
        w.pixelSize = QSize(280, 130);
        w.backgroundType = 3;
        w.onValue = [guard](const QString &id, const QString &value, int tag) {
            // Only records with tag 0 are passed on; records with any other tag are ignored here.
            if (guard && tag == 0)
                guard->processStatusString(id, value, QString());
        };
        w.onRequestValues = [guard] {
            if (guard)
                guard->refreshValues();
        };
        return w;
    });
    PhotoIcon::registerWidgetKind(QStringLiteral("weatherinfo"), [](QWidget *icon, PageComponent *pc,
                                                                    const PhotoWidgetContext &ctx) {
        auto *view = new WeatherView(icon, pc);
        // With design type 1 the view keeps its own colour; in any other design it takes the
        // icon's foreground colour from the context.
        if (Design::getDesignType() != 1)
            view->setFgColor(ctx.fgColor);
        QPointer<WeatherView> guard(view);
        PhotoIconWidget w;
        w.widget = view;
        // The width is fixed at 350 while the height follows whatever the view reports as its
        // preferred height.
        w.pixelSize = QSize(350, view->preferredHeight());
        w.backgroundType = 3;
        w.onValue = [guard](const QString &id, const QString &value, int tag) {
            if (guard && tag == 0)
                guard->processStatusString(id, value, QString());
        };
        w.onRequestValues = [guard] {
            if (guard)
                guard->refreshValues();
        };
        return w;
    });
}
} // namespace

void registerIntegrations()
{
    // The function-local flag makes every call after the first return at once, so each kind is
    // registered only once.
    static bool done = false;
    if (done)
        return;
    done = true;
    ListPage::registerCellKind(QStringLiteral("sonos"), [](QWidget *owner, PageComponent *pc, bool) -> BaseCell * {
        return new PlayerCell(owner, pc);
    });
    ListPage::registerCellKind(QStringLiteral("weatherinfo"),
                               [](QWidget *owner, PageComponent *pc, bool) -> BaseCell * {
                                   return new WeatherCell(owner, pc);
                               });
    registerPhotoWidgets();
}

QWidget *makeCompactPlayer(QWidget *parent, PageComponent *pc)
{
    return new PlayerControls(parent, pc, {false, false});
}

QWidget *makeWeatherView(QWidget *parent, PageComponent *pc)
{
    return new WeatherView(parent, pc);
}
