#include "SceneList.h"

#include "BaseCell.h"
#include "BlindsPopup.h"
#include "ColorCell.h"
#include "DimmerCell.h"
#include "Dialogs.h"
#include "Helpers.h"
#include "PageCell.h"
#include "SceneCells.h"
#include "SendValueCell.h"
#include "SwitchCell.h"
#include "Translator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

constexpr Rgba kDeleteMark = 0xFFFF0000;

} // namespace

SceneList::SceneList(QWidget *parent, bool partList) : QScrollArea(parent), m_partList(partList)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    m_container = new QWidget;
    m_container->setAttribute(Qt::WA_TranslucentBackground);
    setWidget(m_container);
    viewport()->setAutoFillBackground(false);
    m_rebuildTimer.setSingleShot(true);
    connect(&m_rebuildTimer, &QTimer::timeout, this, [this] { rebuildNow(); });
}

SceneList::~SceneList()
{
    if (BlindsPopup *f = BlindsPopup::existing(); f && f->onBlindsChange) {
        // The popup may edit one of this list's items: it stops reporting here.
        f->onBlindsChange = nullptr;
    }
}

void SceneList::setItems(const QList<SceneListItem *> &items)
{
    m_items = items;
    m_current = items;
    m_previous.clear();
    clearDeleteItem();
    rebuild();
}

void SceneList::clear()
{
    m_rebuildTimer.stop();
    m_items.clear();
    m_current.clear();
    m_previous.clear();
    m_deleteItem = nullptr;
    m_deleteCell = nullptr;
    for (Entry &e : m_cells)
        delete e.cell.data();
    m_cells.clear();
    delete m_backCell.data();
    m_backCell = nullptr;
    m_container->resize(viewport()->width(), 0);
}

void SceneList::rebuild(int delayMs)
{
    // A later request does not put off an earlier one that is due sooner.
    if (m_rebuildTimer.isActive() && m_rebuildTimer.remainingTime() <= delayMs)
        return;
    m_rebuildTimer.start(delayMs);
}

void SceneList::setToMainItem()
{
    m_current = m_items;
    m_previous.clear();
    rebuild();
}

void SceneList::goBackList()
{
    if (m_previous.empty())
        return;
    m_current = m_previous.back();
    m_previous.pop_back();
    rebuild();
}

void SceneList::selectedPageCell(SceneListItem *group)
{
    if (!group || !shows(group))
        return;
    m_previous.push_back(m_current);
    m_current = group->subs;
    rebuild(250);
}

QString SceneList::blindText(const SceneListItem &item)
{
    QString t = QString::number(item.ival()) + QLatin1Char('%');
    if (item.options & 2)
        t += QStringLiteral(" / ") + QString::number(item.rval()) + QChar(0x00B0);
    return t;
}

void SceneList::sceneItemSelected(SceneListItem *item)
{
    if (!item || item->rtype != 36 || !shows(item))
        return;
    BlindsPopup *f = BlindsPopup::instance(this);
    f->setName(item->name);
    // The ids only say which controls to show: without a parent cell nothing is sent.
    f->init(1, (item->options & 2) ? 1 : 0);
    QPointer<SceneList> self(this);
    f->onBlindsChange = [self, item](int which, int v) {
        if (!self || !self->shows(item))
            return;
        if (which == 1)
            item->setIval(qBound(0, v, 100));
        else
            item->setRval(qBound(-90, v, 90));
        if (self->preview)
            item->preview();
        self->rebuild(250);
    };
    f->showOver(this);
    f->setValue(1, qBound(0, item->ival(), 100));
    f->setValue(2, qBound(-90, item->rval(), 90));
    f->scheduleInit();
}

// ---- Delete mode ---------------------------------------------------------------------------------

void SceneList::setCanDelete(bool on)
{
    m_canDelete = on && allowDelete;
    if (!m_canDelete)
        clearDeleteItem();
}

void SceneList::clearDeleteItem()
{
    if (m_deleteCell)
        m_deleteCell->setBgColor(0);
    m_deleteCell = nullptr;
    m_deleteItem = nullptr;
}

BaseCell *SceneList::cellOf(QObject *o) const
{
    for (QObject *p = o; p; p = p->parent()) {
        for (const Entry &e : m_cells)
            if (e.cell == p)
                return e.cell;
        if (p == m_container)
            break;
    }
    return nullptr;
}

SceneListItem *SceneList::itemOf(const BaseCell *c) const
{
    for (const Entry &e : m_cells)
        if (e.cell == c)
            return e.item;
    return nullptr;
}

bool SceneList::eventFilter(QObject *watched, QEvent *e)
{
    // The scroll area watches its own scroll bars too: only the cells' wheel is taken here.
    if (e->type() == QEvent::Wheel && cellOf(watched)) {
        // The wheel scrolls the list wherever the pointer is: a choice box under the pointer
        // would otherwise take it as a new value (and with live preview send it).
        QCoreApplication::sendEvent(viewport(), e);
        return true;
    }
    if (e->type() == QEvent::ChildAdded && cellOf(watched)) {
        // Controls a cell makes later are watched too.
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(e)->child()))
            child->installEventFilter(this);
    }
    if (!m_canDelete)
        return QScrollArea::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (static_cast<QMouseEvent *>(e)->button() != Qt::LeftButton)
            return true;
        BaseCell *cell = cellOf(watched);
        SceneListItem *item = cell ? itemOf(cell) : nullptr;
        // The press marks the part (on a touch panel there is no hovering).
        clearDeleteItem();
        if (item && item->rtype != -1) {
            m_deleteItem = item;
            m_deleteCell = cell;
            cell->setBgColor(kDeleteMark);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        BaseCell *cell = cellOf(watched);
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() == Qt::LeftButton && cell && cell == m_deleteCell &&
            cell->rect().contains(cell->mapFromGlobal(me->globalPosition().toPoint()))) {
            SceneListItem *item = m_deleteItem;
            clearDeleteItem();
            report(&SceneList::onDeleteItem, item);
        }
        return true;
    }
    case QEvent::MouseMove:
        return true;
    default:
        return QScrollArea::eventFilter(watched, e);
    }
}

// ---- Cells ---------------------------------------------------------------------------------------

bool SceneList::shows(const SceneListItem *item) const
{
    return item && m_current.contains(const_cast<SceneListItem *>(item));
}

void SceneList::report(SceneItemCallback SceneList::*handler, SceneListItem *item)
{
    QPointer<SceneList> self(this);
    QTimer::singleShot(0, this, [self, handler, item] {
        if (!self || !self->shows(item))
            return;
        const SceneItemCallback &f = (*self).*handler;
        if (f)
            f(item);
    });
}

QList<BaseCell *> SceneList::cells() const
{
    QList<BaseCell *> out;
    for (const Entry &e : m_cells)
        if (e.cell)
            out << e.cell;
    return out;
}

BaseCell *SceneList::cellFor(const SceneListItem *item) const
{
    for (const Entry &e : m_cells)
        if (e.item == item)
            return e.cell;
    return nullptr;
}

BaseCell *SceneList::backCell() const
{
    return m_backCell;
}

void SceneList::watch(QWidget *w)
{
    w->installEventFilter(this);
    for (QWidget *child : w->findChildren<QWidget *>())
        child->installEventFilter(this);
}

template<class T, class... Args>
T *SceneList::make(Args &&...args)
{
    // A cell of the same kind for the same item is taken over: linking it again shows the
    // item's value, and a rebuild costs little more than refreshing the values.
    if (m_reuse) {
        auto *c = static_cast<T *>(m_reuse);
        c->preview = preview;
        return c;
    }
    T *c = nullptr;
    if constexpr (std::is_same_v<T, PartCell> || std::is_same_v<T, EditTextCell>)
        c = new T(m_container, std::forward<Args>(args)...);
    else
        c = new T(m_container, nullptr);
    // The colours first: a cell applies its options again when they change, which would undo
    // what linking it to its item set up.
    c->setFgColor(fgColor);
    c->preview = preview;
    c->onClickCheck = [this] { return !m_canDelete; };
    return c;
}

QString SceneList::signature(const SceneListItem *i) const
{
    // What decides the kind of cell and how it is set up (not the values it shows).
    return QStringLiteral("%1 %2 %3 %4 %5 %6 ")
               .arg(int(m_partList))
               .arg(int(m_compact))
               .arg(int(i->isCommand))
               .arg(i->rtype)
               .arg(i->options & 2)
               .arg(int(i->readOnly)) +
           QStringLiteral("%1 %2 %3 %4 ").arg(i->ivalMin).arg(i->ivalMax).arg(i->fvalMin).arg(i->fvalMax) + i->svalcvs;
}

BaseCell *SceneList::createPartCell(SceneListItem *item)
{
    if (item->isCommand && item->rtype == 1) {
        // A group of commands: choosing it opens its sub-commands.
        auto *c = make<PageCell>();
        c->setLinkedItem(item);
        c->linkedParent = this;
        QPointer<SceneList> self(this);
        c->onSelectedPageCell = [self, item](PageCell *) {
            if (self)
                self->selectedPageCell(item);
        };
        return c;
    }
    if (!item->isCommand && (item->rtype != -1 || item->id != 0)) {
        auto *c = make<PartCell>();
        c->setLinkedItem(item);
        c->onLinkedClick = [this, item] { report(&SceneList::onPartSelectItem, item); };
        return c;
    }
    auto *c = make<SendValueCell>();
    c->setLinkedItem(item);
    c->onLinkedClick = [this, item] { report(&SceneList::onPartSelectItem, item); };
    return c;
}

BaseCell *SceneList::createSceneCell(SceneListItem *item)
{
    const auto reporting = [this, item](const QString &name) {
        auto *c = make<SendValueCell>();
        c->setLinkedItem(item);
        c->setLeftText(name);
        c->onLinkedClick = [this, item] { report(&SceneList::onPartSelectItem, item); };
        return c;
    };
    if (item->readOnly) {
        // A command the device no longer lists: shown as it was read, and kept.
        auto *c = make<BaseCell>();
        if (!m_reuse)
            c->setFgColor((fgColor & 0x00FFFFFFu) | 0x99000000u);
        c->setLinkedItem(item);
        c->doNotSelectCell = true;
        return c;
    }
    if (item->isCommand) {
        switch (item->rtype) {
        case 2:
        case 3:
            return makeDimmer(item);
        case 4: {
            auto *c = make<EditTextCell>(EditTextCell::Kind::Text);
            c->setCompact(m_compact);
            c->setLinkedItem(item);
            return c;
        }
        case 5: {
            auto *c = make<EditTextCell>(EditTextCell::Kind::Choice);
            c->setCompact(m_compact);
            c->setLinkedItem(item);
            const QStringList choices = EditTextCell::splitChoices(item->svalcvs);
            c->setChoices(choices, int(choices.indexOf(item->sval())));
            return c;
        }
        default:
            return reporting(item->name);
        }
    }
    switch (item->rtype) {
    case -1:
    case -2:
        return reporting(item->name);
    case 0: {
        auto *c = make<SwitchCell>();
        c->setLinkedItem(item);
        return c;
    }
    case 1:
        return makeDimmer(item);
    case 2:
    case 3:
    case 4:
        return reporting(item->name);
    case -5:
    case -6:
    case -7:
    case -8:
        return reporting(actionTypeLabel(item->rtype) + QStringLiteral(" - ") + item->name);
    case 5: {
        auto *c = make<ColorCell>();
        c->setLinkedItem(item);
        return c;
    }
    case 31: {
        auto *c = make<EditTextCell>(EditTextCell::Kind::Choice);
        c->setCompact(m_compact);
        c->setLinkedItem(item);
        QStringList modes;
        for (int i = 0; i <= 4; ++i)
            modes << hvacModeLabel(i);
        // A mode outside the five shows no entry and is kept until the user picks one.
        c->setChoices(modes, item->ival() >= 0 && item->ival() <= 4 ? item->ival() : -1);
        return c;
    }
    case 32: {
        auto *c = make<EditTextCell>(EditTextCell::Kind::Temperature);
        c->setCompact(m_compact);
        c->setLinkedItem(item);
        return c;
    }
    case 36: {
        auto *c = make<SendValueCell>();
        c->setLinkedItem(item);
        c->setRightText(blindText(*item));
        QPointer<SceneList> self(this);
        c->onLinkedClick = [self, item] {
            if (self)
                self->sceneItemSelected(item);
        };
        return c;
    }
    default: {
        auto *c = make<BaseCell>();
        c->setLinkedItem(item);
        return c;
    }
    }
}

BaseCell *SceneList::makeDimmer(SceneListItem *item)
{
    auto *c = make<DimmerCell>();
    // The options before the item: applying them again would undo what linking set up.
    if (m_compact && !m_reuse)
        c->setExtra(QStringLiteral("TextTop"));
    c->setLinkedItem(item);
    return c;
}

BaseCell *SceneList::createCell(SceneListItem *item)
{
    return m_partList ? createPartCell(item) : createSceneCell(item);
}

void SceneList::rebuildNow()
{
    m_rebuildTimer.stop();
    clearDeleteItem();
    std::vector<Entry> old;
    old.swap(m_cells);
    if (m_backCell) {
        // The old cells may be running the handler that asked for this: they go later.
        m_backCell->hide();
        m_backCell->deleteLater();
        m_backCell = nullptr;
    }
    if (addBack && !m_previous.empty()) {
        auto *back = new SendValueCell(m_container, nullptr);
        back->setLeftText(translate(QStringLiteral("Back...")));
        back->setFgColor(fgColor);
        QPointer<SceneList> self(this);
        back->onLinkedClick = [self] {
            if (self)
                QTimer::singleShot(100, self, [self] {
                    if (self)
                        self->goBackList();
                });
        };
        m_backCell = back;
    }
    QHash<const SceneListItem *, size_t> oldByItem;
    for (size_t i = 0; i < old.size(); ++i)
        oldByItem.insert(old[i].item, i);
    for (SceneListItem *item : std::as_const(m_current)) {
        if (!item)
            continue;
        const QString sig = signature(item);
        Entry *reuse = nullptr;
        if (const auto it = oldByItem.constFind(item); it != oldByItem.cend()) {
            Entry &e = old[*it];
            if (e.cell && e.signature == sig)
                reuse = &e;
        }
        m_reuse = reuse ? reuse->cell.data() : nullptr;
        BaseCell *c = createCell(item);
        if (reuse)
            reuse->cell = nullptr;
        else
            watch(c);
        m_reuse = nullptr;
        m_cells.push_back({c, item, sig});
    }
    for (Entry &e : old) {
        if (e.cell) {
            e.cell->hide();
            e.cell->deleteLater();
        }
    }
    // Placed before they show: a new cell lays itself out once, when it first shows.
    layoutCells();
    if (m_backCell)
        m_backCell->show();
    for (const Entry &e : m_cells)
        e.cell->show();
}

void SceneList::layoutCells()
{
    const int w = viewport()->width();
    int y = 0;
    const auto place = [&](BaseCell *c) {
        // A new width lays the cell out again (its resize event).
        c->setGeometry(0, y, w, c->height());
        y += c->outerHeight();
    };
    if (m_backCell)
        place(m_backCell);
    for (const Entry &e : m_cells)
        if (e.cell)
            place(e.cell);
    m_container->resize(w, y);
}

void SceneList::resizeEvent(QResizeEvent *e)
{
    QScrollArea::resizeEvent(e);
    if (const bool compact = viewport()->width() < kCompactWidth; compact != m_compact) {
        // Cells of the other arrangement replace the shown ones.
        m_compact = compact;
        rebuild();
    }
    layoutCells();
}
