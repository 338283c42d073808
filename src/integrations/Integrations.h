#pragma once
// The integrations' kinds of cell and their embeddable widgets.

#include <QWidget>

class PageComponent;

// Registers the "sonos" (player cell) and "weatherinfo" (weather cell) kinds with the list
// page's factory. Called once at start, before the first page is built.
void registerIntegrations();

// Self-contained widgets for hosts other than list pages (photo page icons): each is made
// from its page component, takes status records through IStatusTarget::processStatusString
// (a dynamic_cast of the widget), and asks the device in refreshValues().
QWidget *makeCompactPlayer(QWidget *parent, PageComponent *pc);
QWidget *makeWeatherView(QWidget *parent, PageComponent *pc);
