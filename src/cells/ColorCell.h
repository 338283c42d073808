#pragma once
// The colour cell: an RGB light whose red, green and blue are separate objects ("5.010",
// 0..255 each). It shows a swatch of the colour; a click opens the colour popup. Picks go out
// as one multi-send at most every 500 ms, the final colour follows; status values shortly after
// the user's own pick are ignored.

#include "BaseCell.h"

#include <QTimer>

class ColorSwatch;

class ColorCell : public BaseCell
{
    Q_OBJECT
public:
    ColorCell(QWidget *owner, PageComponent *pc);
    ~ColorCell() override;

    void setExtra(const QString &e) override;
    void selectCell(QObject *Sender) override;
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override;
    void refreshValues() override;
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;
    void statusRouting(QStringList &statusGroups, QStringList &groupAddresses, bool &allStatus,
                       bool &allGroupAddresses) const override;

    // The swatch shows the item's red, green and blue.
    void setLinkedItem(SceneListItem *item) override;
    // A colour picked in the popup.
    void onColorChange(Rgba c);
    // The 250 ms tick: the final colour of a series of picks.
    void colorTimerTick();
    // Sets the swatch without sending.
    void setToColor(Rgba c);
    Rgba color() const { return m_color; }

    qint64 lastManualSend = 0;
    qint64 lastValueSend = -1;
    QTimer colorTimer;
    bool colorChangedManually = false;
    bool doNotSend = false;
    QString RSt, GSt, BSt;
    QString RSe, GSe, BSe;
    int ext = 2;
    ColorSwatch *swatch = nullptr;

    static constexpr qint64 kSendEveryMs = 500;
    static constexpr qint64 kEchoWindowMs = 1000;

private:
    void sendColor(Rgba c);
    void storeChannels(Rgba c);
    Rgba m_color = 0xFF000000;
};

// The swatch at the cell's right end: a circle (classic) or a rounded square (design one).
class ColorSwatch : public QWidget
{
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget *parent);
    void setColor(Rgba c);
    Rgba color() const { return m_color; }
    void setRounded(bool square, double radius);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    Rgba m_color = 0xFF000000;
    bool m_square = false;
    double m_radius = 0;
};
