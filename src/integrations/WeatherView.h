#pragma once
// The weather of a "weatherinfo" component: the current temperature and weather picture, in
// the extended layout also minimum and maximum, wind (vane, Beaufort number, direction,
// speed) or rain, and optionally four forecasts (every three hours or the next four days).
// The report and its numbers are WeatherReport's; this widget places and paints them. It is
// made from a page component, so a list page's cell and a photo page's icon host the same
// thing: the host routes status records to processStatusString and calls refreshValues.

#include "Controller.h"
#include "Records.h"
#include "StatusRouter.h"
#include "WeatherReport.h"

#include <QRect>
#include <QWidget>
#include <array>

class PageComponent;

class WeatherView : public QWidget, public IValueCell, public IStatusTarget
{
    Q_OBJECT
public:
    WeatherView(QWidget *parent, PageComponent *pc);
    ~WeatherView() override;

    // Options of the component (resets every option first).
    void setExtra(const QString &e);
    const WeatherOptions &options() const { return m_options; }
    // Takes a report text (nothing is redrawn for a repeat).
    void takeReport(const QString &text);
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override;
    void processGroupString(const QString &, const QString &, const QString &) override {}
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;
    // Asks the device for the report, unless one with current data is fresh.
    void refreshValues();
    // Text and picture colour in the classic design (the host's).
    void setFgColor(Rgba c);
    // The height a host gives the view: one row (compact) or two (extended), plus one for the
    // forecast.
    int preferredHeight() const;
    static int rowHeight();
    // The report shown (tests).
    const WeatherReport &report() const { return m_report; }
    // What the view shows now, as texts and picture names.
    struct Slot
    {
        QString picture, line1, line2;
    };
    struct Shown
    {
        bool error = false;
        QString picture;
        QString temperature, minimum, maximum;
        bool vane = false;
        double vaneRotation = 0;
        QString vanePicture;
        QString beaufort, direction, speed;
        bool forecast = false;
        std::array<Slot, 4> forecastSlots;
    };
    const Shown &shown() const { return m_shown; }
    // The rectangle of forecast slot k (0..3) in view coordinates (tests).
    QRect slotRect(int k) const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void updateViewData();
    QString pictureFor(const QString &code) const;
    Rgba textColor() const;
    qint64 nowSeconds() const;

    PageComponent *m_component = nullptr;
    QString m_statusGroup;
    QString m_name;
    WeatherOptions m_options;
    WeatherReport m_report;
    Shown m_shown;
    Rgba m_fgColor = 0xFF000000;
};
