/*
 * Keeps a queue of popup records, shows the current one on a dimmed layer, and answers through
 * each record's button callbacks. showPopupEx adds a record and, when it goes first or nothing is
 * showing, makes it current. showRec then fills the labels, works out the height, restyles and
 * shows the layer, and place lays the panel out from which children are visible. A button press
 * goes through buttonClicked to the record's callback, or closes the record when there is none.
 * ask wraps a question's reply in those callbacks and keeps it in m_replies by id, and closeRecord
 * moves on to the new front of the queue.
 */
#include "MessagePopups.h"

#include "Design.h"
#include "Translator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <algorithm>
#include <cmath>

using Design::px;

namespace {
// A design colour, or the toolkit's own when the design has none (the classic design).
QColor roleColor(Rgba c, const QColor &fallback)
{
    // A zero colour value counts as unset, so the palette role passed as fallback is used instead.
    return c ? QColor::fromRgba(c) : fallback;
}

QString cssColor(const QColor &c)
{
    // All four channels, alpha included, are written as integers from 0 to 255.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString translated(const QString &s)
{
    // Empty texts skip translation and stay empty, because showRec hides any widget whose text is
    // empty.
    return s.isEmpty() ? s : translate(s);
}
} // namespace


// Builds the hidden layer with its panel, three labels and two buttons; the keypad and PIN field
// are only made by keypad() and pinEdit().
MessagePopups::MessagePopups(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("popupbgpanel"));
    hide();
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("popuppanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    auto label = [this](const char *name) {
        auto *l = new QLabel(m_panel);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        return l;
    };
    m_big = label("popupbiglabel");
    m_l1 = label("popuplabel1");
    m_l2 = label("popuplabel2");
    m_b1 = new QPushButton(m_panel);
    m_b1->setObjectName(QStringLiteral("popupbutton1"));
    m_b1->setDefault(true);
    m_b2 = new QPushButton(m_panel);
    m_b2->setObjectName(QStringLiteral("popupbutton2"));
    // Both buttons go through buttonClicked by number, which looks up the current record at click
    // time instead of binding one record here.
    connect(m_b1, &QPushButton::clicked, this, [this] { buttonClicked(1); });
    connect(m_b2, &QPushButton::clicked, this, [this] { buttonClicked(2); });
}

// The keypad too is made when a PIN is first asked for.
QWidget *MessagePopups::keypad()
{
    if (m_keypad)
        return m_keypad;
    m_keypad = new QWidget(m_panel);
    m_keypad->setObjectName(QStringLiteral("pininput"));
    m_keypad->hide();
    // Makes eleven keys: indexes 0 to 9 are digits and index 10 is erase. The keys take no focus,
    // so the PIN field keeps it while they are tapped.
    for (int d = 0; d <= 10; ++d) {
        auto *k = new QPushButton(d == 10 ? QStringLiteral("\u232B") : QString::number(d), m_keypad);
        k->setObjectName(d == 10 ? QStringLiteral("pinerase") : QStringLiteral("pin%1").arg(d));
        k->setFocusPolicy(Qt::NoFocus);
        m_keys[d] = k;
        if (d == 10)
            connect(k, &QPushButton::clicked, this, [this] { pinEdit()->backspace(); });
        else
            connect(k, &QPushButton::clicked, this, [this, d] { pinEdit()->insert(QString::number(d)); });
    }
    return m_keypad;
}

// The PIN field is made when a PIN is first asked for: a text field is costly to make, and most
// starts never ask for one.
QLineEdit *MessagePopups::pinEdit()
{
    if (m_edit)
        return m_edit;
    m_edit = new QLineEdit(m_panel);
    m_edit->setObjectName(QStringLiteral("popupedit1"));
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setAlignment(Qt::AlignCenter);
    // The validator accepts digits only, and also the empty text.
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
    // Enter means the second button ("OK" of the keypad popups).
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { buttonClicked(2); });
    m_edit->hide();
    return m_edit;
}

MessagePopups::~MessagePopups()
{
    // Open questions are dropped, not answered: their askers are being torn down with the window.
    m_replies.clear();
}

QPushButton *MessagePopups::key(int digit)
{
    // Builds the keypad if needed, so the returned keys exist; -1 maps to the erase key, and any
    // other out-of-range value gives nullptr.
    keypad();
    if (digit == -1)
        return m_keys[10];
    return digit >= 0 && digit <= 9 ? m_keys[digit] : nullptr;
}

QList<int> MessagePopups::queuedIds() const
{
    QList<int> ids;
    for (const PopupRecord &r : m_queue)
        ids << r.id;
    return ids;
}

bool MessagePopups::isShowing() const
{
    // Needs both a current id and a visible layer.
    return m_current != 0 && isVisible();
}

const PopupRecord *MessagePopups::current() const
{
    // Finds the current record by id; ids start at 1, so a m_current of 0 never matches and gives
    // nullptr.
    for (const PopupRecord &r : m_queue)
        if (r.id == m_current)
            return &r;
    return nullptr;
}

int MessagePopups::popupHeight(const QString &l2, bool withPin)
{
    if (withPin)
        return 378;
    // A message of 150 characters gives int(150/70)*17+120 = 154; exactly 70 characters is not
    // over 70 and stays at 120.
    return l2.size() > 70 ? int(l2.size() / 70) * 17 + 120 : 120;
}

int MessagePopups::showPopup(const QString &bigl, const QString &l1, const QString &l2, const QString &b1,
                              const QString &b2, Callback b1p, Callback b2p, bool ontop)
{
    return showPopupEx(bigl, l1, l2, b1, b2, std::move(b1p), std::move(b2p), ontop, QString());
}

int MessagePopups::showPopupEx(const QString &bigl, const QString &l1, const QString &l2, const QString &b1,
                                const QString &b2, Callback b1p, Callback b2p, bool ontop, const QString &pin)
{
    // Fires on every new popup, including one that only waits in the queue.
    if (onShowingChanged)
        onShowingChanged(true);
    // ++m_popupc numbers the first popup 1, which keeps 0 free to mean "none".
    PopupRecord rec{bigl, l1, l2, b1, b2, std::move(b1p), std::move(b2p), ++m_popupc, pin};
    const int id = rec.id;
    if (ontop)
        m_queue.insert(m_queue.begin(), std::move(rec));
    else
        m_queue.push_back(std::move(rec));
    // A queued popup returns here while another is current. An ontop popup goes to the front and
    // becomes current at once, and the one it covers waits behind it.
    if (!ontop && m_current != 0)
        return id;
    m_current = id;
    showRec(*current(), true);
    return id;
}

void MessagePopups::showRec(const PopupRecord &rec, bool arrangeKeypad)
{
    // The design is applied again on every show, so colour changes reach the next popup.
    applyDesign();
    const bool withPin = !rec.pin.isEmpty();
    m_height = popupHeight(rec.l2, withPin);
    // A PIN popup coming back from the queue (arrangeKeypad false) shows only its field, in a
    // 150-high panel.
    if (withPin && !arrangeKeypad)
        m_height = 150;
    if (withPin || m_keypad)
        key(-1)->setText(QStringLiteral("\u232B"));
    // The field is emptied on every show so an earlier entry does not carry over. Once the field
    // exists it is hidden again for popups without a PIN.
    if (withPin || m_edit) {
        pinEdit()->clear();
        pinEdit()->setVisible(withPin);
    }
    if (m_keypad)
        m_keypad->setVisible(withPin && arrangeKeypad);
    if (withPin && arrangeKeypad) {
        const int k = px(57);
        for (int d = 1; d <= 9; ++d)
            m_keys[d]->setGeometry(px(((d - 1) % 3) * 60), px(((d - 1) / 3) * 60), k, k);
        m_keys[0]->setGeometry(0, px(180), px(117), k);
        m_keys[10]->setGeometry(px(120), px(180), k, k);
        m_keypad->resize(px(177), px(237));
    }
    const auto setText = [](QWidget *w, const QString &text) {
        if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(translated(text));
        else if (auto *b = qobject_cast<QPushButton *>(w))
            b->setText(translated(text));
        // Visibility follows the text, and place() lays out only the visible parts.
        w->setVisible(!text.isEmpty());
    };
    setText(m_big, rec.lb);
    setText(m_l1, rec.l1);
    setText(m_l2, rec.l2);
    setText(m_b1, rec.b1);
    setText(m_b2, rec.b2);
    if (!withPin && !rec.l2.isEmpty()) {
        // The height rule counts 70 characters a line; a message that wraps into more lines
        // than that at the popup's font makes the popup taller, so no line is cut off.
        m_l2->ensurePolished();
        // For example, at scale 1 with a title but no big title: above is 34. If the text needs
        // 85, pixels = 34+85+4+32 = 155, which beats 120. The sum is divided by the scale factor
        // because place() scales m_height again through px.
        const int textWidth = px(300) - 2 * px(15);
        const int need = QFontMetrics(m_l2->font())
                             .boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap | Qt::AlignCenter,
                                           m_l2->text())
                             .height();
        const int above = (rec.lb.isEmpty() ? px(10) : px(45)) + (rec.l1.isEmpty() ? 0 : px(24));
        const int pixels = above + need + px(4) + px(32);
        m_height = std::max(m_height, int(std::ceil(pixels / Design::scaleFactor())));
    }
    // The answer Enter gives stands out: the first button, or "OK" (the second) of the keypad.
    m_b1->setProperty("primary", !withPin);
    m_b2->setProperty("primary", withPin);
    // The "primary" selector in the style sheet is only re-read after unpolish and polish, so
    // changing the property alone would leave the old look.
    for (QPushButton *b : {m_b1, m_b2}) {
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
    // Showing comes before place(), because place() checks the children's isVisible, which is
    // false while the layer is hidden.
    show();
    raise();
    place();
    if (withPin)
        pinEdit()->setFocus();
}

// Sizes and places the shown popup inside the layer: 300 wide, never larger than the window,
// centred; everything inside follows the popup's size.
void MessagePopups::place()
{
    // A window 250 wide, for example, gives a 250-wide panel instead of 300; the height is limited
    // the same way.
    const int w = std::min(px(300), width());
    const int h = std::min(px(m_height), height());
    m_panel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    const int margin = px(15);
    int y = px(10);
    if (m_big->isVisible()) {
        m_big->setGeometry(margin, margin, w - 2 * margin, px(26));
        y = margin + px(30);
    }
    if (m_l1->isVisible()) {
        m_l1->setGeometry(margin, y, w - 2 * margin, px(22));
        y += px(24);
    }
    // Below the keypad (which ends 37 pixels above the popup's bottom) the buttons stay clear of it.
    const int bw = px(110), bh = px(26), by = h - bh - px(6);
    const PopupRecord *rec = current();
    const int l2len = rec ? int(rec->l2.size()) : 0;
    // With a PIN the message keeps one line, the field sits at the fixed top 68 and the keypad
    // goes at 104 below it.
    if (m_edit && m_edit->isVisible()) {
        m_l2->setGeometry(margin, y, w - 2 * margin, px(22));
        m_edit->setGeometry((w - px(160)) / 2, px(68), px(160), px(28));
    } else {
        // The message fills the room down to the buttons.
        m_l2->setGeometry(margin, y, w - 2 * margin, std::max(px(l2len > 70 ? 20 : 40), by - px(4) - y));
    }
    if (m_keypad && m_keypad->isVisible())
        m_keypad->move((w - m_keypad->width()) / 2, px(104));
    // Two buttons are split about the centre with 10 pixels on each side; a single button is
    // centred.
    if (m_b1->isVisible() && m_b2->isVisible()) {
        m_b1->setGeometry(w / 2 - bw - px(10), by, bw, bh);
        m_b2->setGeometry(w / 2 + px(10), by, bw, bh);
    } else {
        (m_b1->isVisible() ? m_b1 : m_b2)->setGeometry((w - bw) / 2, by, bw, bh);
    }
}

void MessagePopups::applyDesign()
{
    const QPalette pal = palette();
    const QColor bg = roleColor(Design::cellColor(), pal.color(QPalette::Window));
    const QColor text = roleColor(Design::cellTextColor(), pal.color(QPalette::WindowText));
    const QColor accent = roleColor(Design::accentColor(), pal.color(QPalette::Highlight));
    const QColor onAccent = roleColor(Design::selectedTextColor(), pal.color(QPalette::HighlightedText));
    const QColor button = roleColor(Design::buttonColor(), pal.color(QPalette::Button));
    const QColor line = roleColor(Design::separatorColor(), pal.color(QPalette::Mid));
    const QFont cell = Design::cellFont();
    // The two-argument arg calls fill the lowest markers left, in order, so text and family become
    // %3 and %4, and accent and on-accent become %9 and %10.
    m_panel->setStyleSheet(
        QStringLiteral("#popuppanel { background: %1; border-radius: %2px; }"
                       "QLabel { color: %3; background: transparent; font-family: '%4'; font-size: %5px; }"
                       "#popupbiglabel { font-size: %6px; font-weight: 600; }"
                       "#popuplabel1 { font-weight: 600; }"
                       "QPushButton { background: %7; color: %3; border: none; border-radius: %8px;"
                       " font-family: '%4'; font-size: %5px; }"
                       "QPushButton[primary=\"true\"] { background: %9; color: %10; }"
                       "#pininput QPushButton { font-size: %11px; }"
                       "QLineEdit { background: %7; color: %3; border: 1px solid %12; border-radius: %8px;"
                       " font-size: %6px; }")
            .arg(cssColor(bg))
            .arg(px(10))
            .arg(cssColor(text), cell.family())
            .arg(px(14))
            .arg(px(16))
            .arg(cssColor(button))
            .arg(px(6))
            .arg(cssColor(accent), cssColor(onAccent))
            .arg(px(30))
            .arg(cssColor(line)));
}

void MessagePopups::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The layer is re-placed only while a popup is current.
    if (m_current != 0)
        place();
}

void MessagePopups::paintEvent(QPaintEvent *)
{
    // The dim layer over the pages.
    QColor dim = roleColor(Design::photoShadowColor(), QColor(0, 0, 0, 0xC2));
    // The fallback alpha of 0xC2 (194) becomes 97, so the pages show through half as dimmed.
    dim.setAlpha(dim.alpha() / 2);
    QPainter(this).fillRect(rect(), dim);
}

void MessagePopups::buttonClicked(int which)
{
    const PopupRecord *rec = current();
    // Clicks on a hidden button are ignored. This covers Enter in the PIN field, which arrives as
    // button 2, when there is no second button.
    if (!rec || (which == 1 ? !m_b1->isVisible() : !m_b2->isVisible()))
        return;
    // The procedure may show or close popups: run a copy.
    const Callback proc = which == 1 ? rec->bp1 : rec->bp2;
    const int id = rec->id;
    if (proc)
        proc();
    else
        closePopup(id);
}

void MessagePopups::closePopup(int nr)
{
    // A question closed without a button (Escape, the window) is answered "no".
    Reply unanswered;
    if (const auto it = m_replies.find(nr); it != m_replies.end()) {
        // The reply is taken out before closeRecord, so it runs after the next popup is already
        // shown and cannot be answered twice.
        unanswered = std::move(it->second);
        m_replies.erase(it);
    }
    closeRecord(nr);
    if (unanswered)
        unanswered(0, QString());
}

void MessagePopups::closeRecord(int nr)
{
    // The layer hides here and showRec shows it again when another record waits.
    hide();
    if (m_current == nr)
        m_current = 0;
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), [nr](const PopupRecord &r) { return r.id == nr; }),
                  m_queue.end());
    // Closing the loading popup by any route clears m_loadingID, so showLoadingForm can show it
    // again.
    if (nr == m_loadingID)
        m_loadingID = 0;
    if (m_queue.empty()) {
        m_current = 0;
        if (onShowingChanged)
            onShowingChanged(false);
        return;
    }
    // The next one comes back as stored; a keypad popup returns with its edit only.
    m_current = m_queue.front().id;
    showRec(m_queue.front(), false);
}

void MessagePopups::defaultClosePopup()
{
    if (m_current != 0)
        closePopup(m_current);
}

int MessagePopups::showLoadingWithText(const QString &mess)
{
    // The id is shared with the callback, which is made before showPopup has returned the id; the
    // callback reads it later, when OK is pressed.
    auto id = std::make_shared<int>(0);
    *id = showPopup(mess, QString(), QString(), QStringLiteral("OK"), QString(),
                    [this, id] { closePopup(*id); }, nullptr, false);
    return *id;
}

void MessagePopups::showLoadingForm()
{
    // A loading popup still in the queue is not added a second time.
    if (m_loadingID != 0 && queuedIds().contains(m_loadingID))
        return;
    m_loadingID = showPopup(QStringLiteral("Loading . . ."), QString(), QString(), QStringLiteral("OK"), QString(),
                            [this] { hideLoadingForm(); }, nullptr, false);
}

void MessagePopups::showLoadingNoButtons()
{
    // Any earlier loading popup is closed first, so only one is tracked by m_loadingID.
    hideLoadingForm();
    m_loadingID = showPopup(QStringLiteral("Loading . . ."), QString(), QString(), QString(), QString(), nullptr,
                            nullptr, false);
}

void MessagePopups::hideLoadingForm()
{
    if (m_loadingID != 0)
        closePopup(m_loadingID);
    m_loadingID = 0;
}

void MessagePopups::popupOK(const QString &title, const QString &mess)
{
    showPopup(QString(), title, mess, QStringLiteral("OK"), QString(), nullptr, nullptr, true);
}

void MessagePopups::ask(const QString &l1, const QString &l2, const QString &b1, const QString &b2,
                        const QString &pin, Reply reply)
{
    auto id = std::make_shared<int>(0);
    // A missing entry means the question was already answered or cancelled, and the call does
    // nothing.
    const auto answer = [this, id](int which) {
        // Taken out first: the reply may ask the next question, which must not find this one.
        const auto it = m_replies.find(*id);
        if (it == m_replies.end())
            return;
        Reply r = std::move(it->second);
        m_replies.erase(it);
        // The entry is read before closeRecord, because showing the next popup clears the field.
        const QString entry = m_edit ? m_edit->text() : QString();
        closeRecord(*id);
        if (r)
            r(which, entry);
    };
    *id = showPopupEx(QString(), l1, l2, b1, b2, [answer] { answer(1); }, [answer] { answer(2); }, true, pin);
    // The reply is stored after showPopupEx returns, since the id is only known then; no click can
    // come in between.
    m_replies.emplace(*id, std::move(reply));
}

void MessagePopups::cancelAll()
{
    // Every open question is answered "no"; the replies are taken out before any runs, since a
    // reply may ask again.
    std::map<int, Reply> replies;
    // Swapping empties m_replies before any reply runs, so a reply that asks again starts a fresh
    // question.
    replies.swap(m_replies);
    m_queue.clear();
    m_current = 0;
    m_loadingID = 0;
    // Clearing the flag lets a new popupMVC open after cancelling.
    m_mvcpopup = false;
    hide();
    for (auto &[id, reply] : replies)
        if (reply)
            reply(0, QString());
}

void MessagePopups::popupOC(const QString &title, const QString &mess, QuestionAnswer then)
{
    ask(title, mess, QStringLiteral("OK"), QStringLiteral("Cancel"), QString(),
        [then = std::move(then)](int which, const QString &) {
            // Only button 1 gives true; button 2 and a cancel (0) give false.
            if (then)
                then(which == 1);
        });
}

void MessagePopups::popupYN(const QString &title, const QString &mess, QuestionAnswer then)
{
    ask(title, mess, QStringLiteral("Yes"), QStringLiteral("No"), QString(),
        [then = std::move(then)](int which, const QString &) {
            if (then)
                then(which == 1);
        });
}

void MessagePopups::popupOC2(const QString &title, const QString &mess, const QString &but1, const QString &but2,
                             QuestionAnswer then)
{
    ask(title, mess, but1, but2, QString(), [then = std::move(then)](int which, const QString &) {
        if (then)
            then(which == 1);
    });
}

void MessagePopups::popupPIN(const QString &title, std::function<bool(const QString &)> accept, QuestionAnswer then)
{
    // Cancel is button 1 and OK is button 2 here, which matches Enter in the field; the "*" only
    // makes the pin field non-empty so the keypad shows.
    ask(title, QStringLiteral("PIN"), QStringLiteral("Cancel"), QStringLiteral("OK"), QStringLiteral("*"),
        [accept = std::move(accept), then = std::move(then)](int which, const QString &entry) {
            if (then)
                then(which == 2 && accept && accept(entry));
        });
}

void MessagePopups::popupMVC(const QString &title, const QString &mess, int code, QuestionAnswer then)
{
    // One at a time: a second request while one is open is answered "no" at once.
    if (m_mvcpopup) {
        if (then)
            then(false);
        return;
    }
    m_mvcpopup = true;
    ask(title, mess, QStringLiteral("Cancel"), QStringLiteral("OK"), QStringLiteral("*"),
        [this, code, then = std::move(then)](int which, const QString &entry) {
            m_mvcpopup = false;
            QString digits;
            // Only the digits count, so with code 1234 an entry of "01234" also passes. An empty
            // entry fails toInt, and the answer is false.
            for (const QChar c : entry)
                if (c.isDigit())
                    digits += c;
            bool ok = false;
            const int entered = digits.toInt(&ok);
            if (then)
                then(which == 2 && ok && entered == code);
        });
}
