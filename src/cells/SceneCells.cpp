#include "SceneCells.h"

#include "ControlColors.h"
#include "Helpers.h"
#include "Translator.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <cmath>

// ---- PartCell ----------------------------------------------------------------------------------

PartCell::PartCell(QWidget *owner) : BaseCell(owner, nullptr) {}

void PartCell::setLinkedItem(SceneListItem *item)
{
    BaseCell::setLinkedItem(item);
    if (!item)
        return;
    // A switch with the blinds option is a shutter to the user.
    m_kind = actionTypeLabel(item->rtype == 0 && (item->options & 2) ? 36 : item->rtype);
    update();
}

void PartCell::selectCell(QObject *Sender)
{
    if (!selectBase(Sender))
        return;
    if (onLinkedClick)
        onLinkedClick();
}

void PartCell::doLayout(QObject *Sender)
{
    BaseCell::doLayout(Sender);
    // The name takes the upper part, the kind the lower.
    leftLabel.geometry.setHeight(innerHeight * 3 / 5);
}

void PartCell::paintEvent(QPaintEvent *e)
{
    BaseCell::paintEvent(e);
    if (m_kind.isEmpty())
        return;
    QPainter p(this);
    QFont f = leftLabel.font;
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(controlColors::argb(fgColor()));
    const QRect r(leftLabel.geometry.left() + leftLabel.margins.left(), innerHeight * 3 / 5 - 4,
                  qMax(0, leftLabel.geometry.width() - leftLabel.margins.left()), innerHeight * 2 / 5);
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop, p.fontMetrics().elidedText(m_kind, Qt::ElideRight, r.width()));
}

// ---- EditTextCell ------------------------------------------------------------------------------

EditTextCell::EditTextCell(QWidget *owner, Kind kind) : BaseCell(owner, nullptr), m_kind(kind)
{
    if (kind == Kind::Choice) {
        csvSelect = new QComboBox(this);
        csvSelect->resize(150, 30);
        // A value that is not among the choices shows as this mark, not as the first choice.
        csvSelect->setPlaceholderText(QStringLiteral("\u2014"));
        // Only the user's choice writes, and every choice does (also of the entry on show).
        connect(csvSelect, &QComboBox::activated, this, [this](int i) { choiceChanged(i); });
        placeBox(false, csvSelect, QMargins(10, 0, 10, 0));
        return;
    }
    valueEdit = new QLineEdit(this);
    valueEdit->resize(kind == Kind::Temperature ? 70 : 150, 20 + 4);
    if (kind == Kind::Temperature) {
        // Digits, a sign and either decimal separator; whether the whole reads is checked on
        // every change.
        valueEdit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9,.]*")), valueEdit));
        valueEdit->setAlignment(Qt::AlignRight);
    }
    connect(valueEdit, &QLineEdit::textEdited, this, [this](const QString &t) { textEdited(t); });
    connect(valueEdit, &QLineEdit::editingFinished, this, [this] { editingFinished(); });
    placeBox(false, valueEdit, QMargins(10, 0, 10, 0));
}

QStringList EditTextCell::splitChoices(const QString &csv)
{
    return csv.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString EditTextCell::itemText() const
{
    if (!linkedObject)
        return {};
    if (m_kind == Kind::Temperature)
        return floatToStrDot(linkedObject->fval());
    return linkedObject->sval();
}

void EditTextCell::setLinkedItem(SceneListItem *item)
{
    BaseCell::setLinkedItem(item);
    if (!item || !valueEdit)
        return;
    valueEdit->setText(itemText());
    showValid(true);
}

void EditTextCell::setChoices(const QStringList &choices, int current)
{
    if (!csvSelect)
        return;
    m_filling = true;
    csvSelect->clear();
    csvSelect->addItems(choices);
    // Nothing to choose from: the list stays empty and nothing is ever written.
    csvSelect->setEnabled(!choices.isEmpty());
    csvSelect->setCurrentIndex(current >= 0 && current < choices.size() ? current : -1);
    m_filling = false;
}

void EditTextCell::setCompact(bool on)
{
    m_compact = on;
    setFixedHeight(int((on ? 75 : 50) * SF));
    doLayout(this);
}

void EditTextCell::doLayout(QObject *Sender)
{
    BaseCell::doLayout(Sender);
    QWidget *box = csvSelect ? static_cast<QWidget *>(csvSelect) : valueEdit;
    if (m_compact && box) {
        // The name on the upper half across the cell, the field under it from the name's start.
        const int half = innerHeight / 2;
        const QRect body = bodyRect();
        leftLabel.geometry = QRect(body.left(), 0, body.width(), half);
        const int x = body.left() + leftLabel.margins.left();
        const int w = csvSelect ? qMax(0, body.right() + 1 - x - leftLabel.margins.left()) : box->width();
        box->setGeometry(x, half + (innerHeight - half - box->height()) / 2, w, box->height());
        return;
    }
    // The name leaves room for the field.
    const int room = 170;
    const int w = qMax(0, width() - room - leftLabel.geometry.left());
    leftLabel.geometry.setWidth(qMin(leftLabel.geometry.width(), w));
}

void EditTextCell::showValid(bool valid)
{
    m_invalid = !valid;
    if (valueEdit)
        valueEdit->setStyleSheet(valid ? QString() : QStringLiteral("QLineEdit { color: #d00000; }"));
}

void EditTextCell::textEdited(const QString &text)
{
    if (!linkedObject)
        return;
    if (m_kind == Kind::Text) {
        linkedObject->setSval(text);
        linkedChanged();
        return;
    }
    bool ok = false;
    const double v = strToFloatDot(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) {
        // Shown as invalid; the item keeps its value and the field shows it again when left.
        showValid(false);
        return;
    }
    showValid(true);
    linkedObject->setFval(v);
    linkedChanged();
}

void EditTextCell::editingFinished()
{
    if (m_invalid && linkedObject) {
        valueEdit->setText(itemText());
        showValid(true);
    }
}

void EditTextCell::choiceChanged(int index)
{
    if (m_filling || !linkedObject || index < 0)
        return;
    if (linkedObject->isCommand)
        linkedObject->setSval(csvSelect->itemText(index));
    else
        linkedObject->setIval(index);
    linkedChanged();
}
