#include "Integrations.h"

#include "ListPage.h"
#include "PlayerCell.h"
#include "PlayerControls.h"
#include "WeatherCell.h"
#include "WeatherView.h"

void registerIntegrations()
{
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
}

QWidget *makeCompactPlayer(QWidget *parent, PageComponent *pc)
{
    return new PlayerControls(parent, pc, {false, false});
}

QWidget *makeWeatherView(QWidget *parent, PageComponent *pc)
{
    return new WeatherView(parent, pc);
}
