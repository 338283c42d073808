#pragma once
// What a person sees of a widget: the pixels its window last put on the screen, and whether an
// area of a picture holds drawn ink (a text, an icon) rather than plain background.

#include "BaseCell.h"
#include "ListPage.h"
#include "PageComponent.h"
#include "PageController.h"
#include "PageHeader.h"
#include "PageStack.h"
#include "TextLabel.h"

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QVariantAnimation>
#include <QWidget>

// The area of w as the screen shows it now: the window's last flushed frame, not a fresh
// rendering, so a value that was set without a repaint does not show here.
inline QImage shownOnScreen(const QWidget *w)
{
    const QWidget *top = w->window();
    const QPoint at = w->mapTo(top, QPoint());
    return top->screen()->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height()).toImage();
}

// Pixels of the area that stand out clearly from its most common colour (the background of a
// text or picture); the soft edges of glyphs count only where they differ by minDistance.
inline int inkPixels(const QImage &image, const QRect &area, int minDistance = 96)
{
    const QRect r = area & image.rect();
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    int ink = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QRgb c = it.key();
        const int d = qAbs(qRed(c) - qRed(background)) + qAbs(qGreen(c) - qGreen(background)) +
                      qAbs(qBlue(c) - qBlue(background));
        if (d >= minDistance)
            ink += it.value();
    }
    return ink;
}

// Where a cell draws one of its labels, in the coordinates of in (the cell or a widget around it).
inline QRect labelArea(const BaseCell *cell, const CellLabel &label, const QWidget *in)
{
    const QRect r = label.geometry.marginsRemoved(label.margins);
    return cell == in ? r : r.translated(cell->mapTo(in, QPoint()));
}

// A label as the picture shows it: there is text (ink) where the cell lays the label out.
inline bool labelDrawn(const QImage &shot, const BaseCell *cell, const CellLabel &label, const QWidget *in)
{
    return !label.text.isEmpty() && inkPixels(shot, labelArea(cell, label, in)) >= 8;
}

// Where a switch drawn in area of image shows its white knob: "on" at the right end of the
// track, "off" at the left. The knob is a circle two pixels inside the track, as high as the
// track less four.
inline QString switchLook(const QImage &image, const QRect &area)
{
    if (image.isNull() || !image.rect().contains(area))
        return QStringLiteral("not in the picture");
    const int knob = area.height() - 6;
    const int y = area.top() + area.height() / 2;
    const bool left = image.pixel(area.left() + 3 + knob / 2, y) == 0xFFFFFFFFu;
    const bool right = image.pixel(area.right() - 3 - knob / 2, y) == 0xFFFFFFFFu;
    return left == right ? QStringLiteral("unclear") : right ? QStringLiteral("on") : QStringLiteral("off");
}

// Every shown list page is past its delayed start (which places its cells once more).
inline bool pagesSettled(const QWidget *root)
{
    for (const ListPage *p : root->findChildren<ListPage *>())
        if (p->isVisible() && !p->dodi)
            return false;
    return true;
}

// The shown stack whose top page is pc, once every slide in root has ended (a page opened
// while a slide runs is dropped); none until then.
inline PageStack *stackShowingPage(const QWidget *root, const PageComponent *pc)
{
    PageStack *found = nullptr;
    for (PageStack *s : root->findChildren<PageStack *>()) {
        if (!s->isVisible())
            continue;
        if (s->animating)
            return nullptr;
        if (s->lastController() && s->lastController()->pc == pc)
            found = s;
    }
    return found;
}

// Runs the slides of the stacks in root to their end now, as if their time had passed (their
// end tasks still run later, as they would).
inline void endRunningSlides(const QWidget *root)
{
    for (QVariantAnimation *a : root->findChildren<QVariantAnimation *>())
        if (a->state() == QAbstractAnimation::Running && a->parent() && a->parent()->inherits("PageController"))
            a->setCurrentTime(a->duration());
}

// The title the header of a stack's top page shows.
inline QString shownTitle(const PageStack *stack)
{
    const TextLabel *title = stack->lastController()->pageHeader->findChild<TextLabel *>();
    return title ? title->text() : QString();
}
