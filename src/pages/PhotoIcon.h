#pragma once
// One cell node on a floor-plan page: an on/off picture on an optional background, a text
// read-out of a value, a picture by itself, or an embedded widget (camera, chart, browser,
// weather, player, energy overview). The page places and sizes the icon on its plan, routes
// values to it and hears its presses; the icon decides how it looks and turns values into
// pictures and texts.
//
// Icons paint themselves in one pass (background shape, picture, dim indicator, text): a page of
// hundreds of icons costs no child widgets except the embedded ones. Device text is drawn as
// plain text.
//
// Embedded widgets come from the layer that knows them: registerWidgetKind(kind, maker). A kind
// without a maker shows a placeholder with the node's name, so a configuration naming a widget
// this build lacks still shows where it sits.

#include "Controller.h"
#include "PhotoIconOptions.h"
#include "Records.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class PageComponent;

// What a widget maker gets besides the node.
struct PhotoWidgetContext
{
    Rgba fgColor = 0;
    // A web icon's address (already checked to be http or https), empty for other kinds.
    QString address;
};

// An embedded widget as the icon holds it. The widget is the icon's child (the icon owns it);
// the callbacks must not outlive it (capture a QPointer to it).
struct PhotoIconWidget
{
    QWidget *widget = nullptr;
    // Valid: the icon takes this size in pixels instead of fractions of the plan.
    QSize pixelSize;
    // Background behind the widget: 0 none, 3 the cell shape.
    int backgroundType = 0;
    // Values the page routes to the widget's icon (id, value, pass or request tag).
    std::function<void(const QString &id, const QString &value, int tag)> onValue;
    std::function<void()> onHide;
    std::function<void()> onShow;
    std::function<void(bool show)> onShowWebsite;
    // Set: the widget asks the device for its values itself (with its own limits) instead of
    // the page asking for the node's group.
    std::function<void()> onRequestValues;
};
using PhotoWidgetMaker = std::function<PhotoIconWidget(QWidget *icon, PageComponent *pc, const PhotoWidgetContext &ctx)>;

class PhotoIcon : public QWidget, public IAnswerReceiver
{
    Q_OBJECT
public:
    // Widget kinds: "camera", "graph", "url", "weatherinfo", "sonos" (compact player) and
    // "semelement" (energy overview). A later registration replaces an earlier one.
    static void registerWidgetKind(const QString &kind, PhotoWidgetMaker maker);
    static bool hasWidgetKind(const QString &kind);

    // isize, ifontsize: the page's size factors; defaults: the page node.
    PhotoIcon(QWidget *page, PageComponent *pci, double isize, double ifontsize, PageComponent *defaults);
    ~PhotoIcon() override;

    PageComponent *pc = nullptr;
    PhotoIconOptions::Form form = PhotoIconOptions::Form::Icon;
    bool istext = false;
    bool isicon = true;
    bool firsttime = true;
    // How many passes of a status record the icon reads (the page sets it).
    int statusPasses = 1;
    bool noswitchonoff = false;
    bool alignright = false;
    bool sizeset = false;
    double posx = 0, posy = 0, poss = 100, fontsize = 100, sizex = 0, sizey = 0;
    // The displayed width of the plan (the page sets it at each layout).
    double lenX = 0;
    // The embedded widget is sized in pixels (player, weather view, overview).
    bool pixelSized() const { return m_widget.pixelSize.isValid(); }

    void doLayoutIcon();

    // ---- Values --------------------------------------------------------------------------
    void setFValue(double v);
    void setIValue(int v, int tag);
    void setOnOff(bool on);
    void setOnOff2(bool on, int pictureNumber);
    void setDimTo(int d);
    // Keeps a dimmer's level in its node, writing only when it changed.
    void storeDimLevel(int d);
    void setStringValue(const QString &s);
    void setBGRGBColor(int r, int g, int b);
    // A fetched album picture; empty bytes clear it.
    void parseImage(const QByteArray &data);
    void tickTime();
    // The album picture the device fetched.
    void answerReceived(int toDo, bool ok, int statusCode, const QString &text, const QByteArray &data, int nid,
                        const QString &snid) override;
    // Passes a value to the embedded widget, if any.
    // The widget asked for its values itself: false when the page asks for it.
    bool requestWidgetValues();
    void widgetValue(const QString &id, const QString &value, int tag);

    void willHide();
    void didShow();
    void hideWebsites();
    void showWebsites();

    // What the icon shows (tests and the page).
    QString text() const { return m_text; }
    bool onOff() const { return m_onoff; }
    int dimStatus() const { return m_dimstatus; }
    Rgba backgroundColor() const { return m_bgColor; }
    int backgroundType() const { return m_bgtype; }
    QImage shownPicture() const { return m_onoff && !m_pic1.isNull() ? m_pic1 : m_pic0; }
    QString shownPictureName() const { return m_onoff && !m_pic1Name.isEmpty() ? m_pic1Name : m_pic0Name; }
    QWidget *embeddedWidget() const { return m_widget.widget; }
    bool clockRunning() const { return m_clock.isActive(); }
    int rtcIconState() const { return m_rtcIconState; }

    // The press and long press (1 s) the page hears.
    std::function<void(PhotoIcon *icon, bool longPress)> onClick;
    static constexpr int kLongPressMs = 1000;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    void makeText(PageComponent *defaults);
    void makePictures(PageComponent *defaults);
    void makeWidget(PageComponent *defaults);
    QImage picture(const PhotoIconOptions::PictureCode &code, QString *name) const;
    QImage tinted(QImage img, Rgba c) const;
    void showText(const QString &t);
    void showClock();
    void longPress();
    bool designOne() const;

    QString m_kind;
    bool m_onoff = false;
    bool m_islight = false;
    bool m_whiteicon = false;
    bool m_hasdimstatus = false;
    int m_dimstatus = 0;
    int m_bgtype = 1;
    Rgba m_bgColor = 0xFF00AFED;
    Rgba m_bgColor2 = 0xFF00577F;
    Rgba m_textColor = 0xFFFFFFFF;
    Rgba m_pageBgColor = 0;
    int m_decimals = 1;
    QString m_units, m_preunits;
    double m_factor = 1, m_shift = 0;
    int m_rgbr = 0, m_rgbg = 0, m_rgbb = 0;
    QString m_baseText;
    bool m_knxtext = false;
    int m_rtcIconState = 0, m_rtcHeatCoolState = 0, m_showEcoType = 1;
    qint64 m_timevalue = 0;
    QString m_timeformat;
    bool m_timetick = true;
    QString m_albumAddress;
    QImage m_pic0, m_pic1;
    QString m_pic0Name, m_pic1Name;
    QString m_text;
    bool m_hasFValue = false;
    double m_lastFValue = 0;
    int m_storedDim = -1;
    bool m_mdown = false;
    QTimer m_longTimer;
    QTimer m_clock;
    PhotoIconWidget m_widget;
    QPointer<QWidget> m_placeholder;
};
