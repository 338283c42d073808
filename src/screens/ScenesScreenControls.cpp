// The scenes editor's controls and where they go: side by side on a wide window, the scenes
// list and the scene's parts one after the other on a narrow one.
#include "ScenesScreen.h"

#include "AddPanel.h"
#include "SceneList.h"
#include "ScreenStyle.h"
#include "Translator.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>

namespace {

// The size the screen opens at, set by buildControls. It is wider than kNarrowWidth, so the list
// and the parts start side by side.
constexpr int kScreenWidth = 780;
constexpr int kScreenHeight = 550;
// Below this the screen does not shrink: the window's popup layer scrolls it instead.
constexpr int kMinimumWidth = 340;
constexpr int kMinimumHeight = 420;
// Narrower than this, the scenes list and the parts take turns.
constexpr int kNarrowWidth = 600;
constexpr int kMargin = 10;
constexpr int kGap = 6;
// The OK and Cancel buttons are at least this wide, even when their text would make them narrower.
constexpr int kLeastButtonWidth = 90;

// Places the widgets left to right at their natural widths, starting a new row where the next
// one does not fit. With stretch, the widgets of a row share the room left in it. Returns the
// bottom of the last row.
int flow(const QList<QWidget *> &widgets, const QRect &area, bool stretch)
{
    // Every widget gets the height of the tallest one, so each row has one height.
    int height = 0;
    for (const QWidget *w : widgets)
        height = std::max(height, w->sizeHint().height());
    // The first row starts empty, and a widget starts a new row only when the current row already
    // holds one. A widget wider than the area therefore still gets a row of its own, clamped to
    // the area's width.
    QList<QList<QWidget *>> rows(1);
    int used = 0;
    for (QWidget *w : widgets) {
        const int width = std::min(area.width(), w->sizeHint().width());
        // For example, in a 300 wide area a 100 wide button is followed by a 120 wide one on the
        // same row, because 100 + 6 + 120 = 226 fits.
        if (!rows.last().isEmpty() && used + kGap + width > area.width()) {
            rows.append(QList<QWidget *>());
            used = 0;
        }
        used += (rows.last().isEmpty() ? 0 : kGap) + width;
        rows.last().append(w);
    }
    int y = area.top();
    for (const QList<QWidget *> &row : std::as_const(rows)) {
        // A row can only be empty when no widgets were given. In that case nothing is placed and
        // the result is area.top() - kGap.
        if (row.isEmpty())
            continue;
        int natural = 0;
        for (const QWidget *w : row)
            natural += std::min(area.width(), w->sizeHint().width());
        // The room is what the row leaves over after its widths and gaps. In the example above,
        // 300 - 220 - 6 = 74.
        const int room = area.width() - natural - kGap * int(row.size() - 1);
        int x = area.left();
        for (int i = 0; i < row.size(); ++i) {
            QWidget *w = row[i];
            int width = std::min(area.width(), w->sizeHint().width());
            if (stretch && room > 0)
                width += room / int(row.size()) + (i < room % int(row.size()) ? 1 : 0);
            w->setGeometry(x, y, width, height);
            x += width + kGap;
        }
        y += height + kGap;
    }
    // The loop added a gap after the last row; taking it off gives that row's bottom. With
    // area.top() at 0, this is the rows' total height.
    return y - kGap;
}

} // namespace

void ScenesScreen::buildControls()
{
    scenesList = new QListWidget(this);
    scenesList->setSelectionMode(QAbstractItemView::SingleSelection);
    // A long name wraps onto a second line rather than being cut.
    scenesList->setWordWrap(true);
    scenesList->setTextElideMode(Qt::ElideNone);
    scenesList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Right-clicks on the list reach eventFilter through its viewport.
    scenesList->viewport()->installEventFilter(this);
    // A selection change goes to rowChanged, a click to rowClicked, and a double-click opens the
    // rename popup for that row.
    connect(scenesList, &QListWidget::itemSelectionChanged, this, [this] { rowChanged(); });
    connect(scenesList, &QListWidget::itemClicked, this, [this](QListWidgetItem *row) { rowClicked(row); });
    connect(scenesList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *row) { openRename(row); });

    addButton = new QPushButton(this);
    deleteButton = new QPushButton(this);
    currentButton = new QPushButton(this);
    livePreview = new QCheckBox(this);
    deletePartsButton = new QPushButton(this);
    // Checkable buttons carry their new checked state in clicked(bool). That state is what
    // setDeleteParts and showAddPanel receive.
    deletePartsButton->setCheckable(true);
    addActionButton = new QPushButton(this);
    addActionButton->setCheckable(true);
    okButton = new QPushButton(this);
    okButton->setProperty("primary", true);
    cancelButton = new QPushButton(this);
    backButton = new QPushButton(this);
    m_sceneTitle = new QLabel(this);
    m_sceneTitle->setObjectName(QStringLiteral("titlelabel"));
    connect(addButton, &QPushButton::clicked, this, [this] { addClicked(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteClicked(); });
    connect(currentButton, &QPushButton::clicked, this, [this] { getCurrentSettings(); });
    connect(livePreview, &QCheckBox::clicked, this, [this](bool on) { setLivePreview(on); });
    connect(deletePartsButton, &QPushButton::clicked, this, [this](bool on) { setDeleteParts(on); });
    connect(addActionButton, &QPushButton::clicked, this, [this](bool on) { showAddPanel(on); });
    connect(okButton, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelClicked(); });
    connect(backButton, &QPushButton::clicked, this, [this] { showScenes(); });

    m_detail = new QWidget(this);
    m_detail->setObjectName(QStringLiteral("scenedetail"));
    // A plain QWidget paints the style sheet's background only with this attribute.
    m_detail->setAttribute(Qt::WA_StyledBackground);
    m_detail->setStyleSheet(QStringLiteral("#scenedetail { background: white; border: 1px solid #d6d6dc; }"));

    m_addPanel = new AddPanel(m_detail);
    // A click on the closed add panel opens it, as the add button does; a click on an open panel
    // does nothing here.
    m_addPanel->onClicked = [this] {
        if (!m_addPanel->isOpen())
            showAddPanel(true);
    };

    // The rename popup is hidden until openRename shows it, and layoutPanels centres it on the
    // screen.
    m_renamePopup = new QFrame(this);
    m_renamePopup->setObjectName(QStringLiteral("layerpanel"));
    m_renamePopup->setFrameShape(QFrame::StyledPanel);
    m_renamePopup->setAutoFillBackground(true);
    m_renamePopup->setAttribute(Qt::WA_StyledBackground);
    m_renamePopup->setStyleSheet(QStringLiteral("#layerpanel { border: 1px solid #a8a8b0; }"));
    m_renameLabel = new QLabel(m_renamePopup);
    renameEdit = new QLineEdit(m_renamePopup);
    renameEdit->setMaxLength(64);
    renameOk = new QPushButton(m_renamePopup);
    renameOk->setProperty("primary", true);
    renameCancel = new QPushButton(m_renamePopup);
    connect(renameOk, &QPushButton::clicked, this, [this] { renameConfirmed(); });
    connect(renameCancel, &QPushButton::clicked, this, [this] { m_renamePopup->hide(); });
    // OK is enabled only for a name that is not blank after trimming. Enter checks the same, so it
    // cannot confirm a blank name either.
    connect(renameEdit, &QLineEdit::textChanged, this,
            [this](const QString &t) { renameOk->setEnabled(!t.trimmed().isEmpty()); });
    connect(renameEdit, &QLineEdit::returnPressed, this, [this] {
        if (renameOk->isEnabled())
            renameConfirmed();
    });
    m_renamePopup->hide();

    ScreenStyle::apply(this);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kScreenWidth, kScreenHeight);
}

bool ScenesScreen::narrow() const
{
    // At 599 pixels wide the list and the parts take turns; at 600 they are shown side by side.
    return width() < kNarrowWidth;
}

void ScenesScreen::showScenes()
{
    m_partsShown = false;
    layoutPanels();
}

void ScenesScreen::showParts()
{
    // Without a scene being edited there are no parts to show, so a narrow window stays on the
    // list.
    if (m_currentSceneEdit == -1)
        return;
    m_partsShown = true;
    layoutPanels();
}

void ScenesScreen::setBusy(bool busy)
{
    scenesList->setEnabled(!busy);
    m_detail->setEnabled(!busy);
    for (QWidget *w : {static_cast<QWidget *>(currentButton), static_cast<QWidget *>(livePreview),
                       static_cast<QWidget *>(deletePartsButton), static_cast<QWidget *>(addActionButton)})
        w->setEnabled(!busy);
    // Adding also needs m_canAddScene. The delete button follows updateDeleteButton's own rules.
    addButton->setEnabled(!busy && m_canAddScene);
    updateDeleteButton();
}

void ScenesScreen::updateTitle()
{
    const QListWidgetItem *row = rowOf(m_currentSceneEdit);
    const QString name = row ? row->text() : QString();
    m_sceneTitle->setToolTip(name);
    // The name is elided to the label's current width, so this only gives the right result once
    // the label has its geometry. The full name stays in the tooltip.
    m_sceneTitle->setText(m_sceneTitle->fontMetrics().elidedText(name, Qt::ElideRight, m_sceneTitle->width()));
}

void ScenesScreen::resizeEvent(QResizeEvent *)
{
    layoutPanels();
}

void ScenesScreen::layoutPanels()
{
    const int w = width(), h = height();
    // Every button placed here, including those in the heading and the rename popup, takes the OK
    // button's height.
    const int buttonHeight = okButton->sizeHint().height();
    const int okWidth = std::max(kLeastButtonWidth, okButton->sizeHint().width());
    const int cancelWidth = std::max(kLeastButtonWidth, cancelButton->sizeHint().width());
    // OK sits at the bottom right, and Cancel to its left. With a width of 780 and an okWidth of
    // 90, OK starts at x = 680.
    const int barTop = h - kMargin - buttonHeight;
    okButton->setGeometry(w - kMargin - okWidth, barTop, okWidth, buttonHeight);
    cancelButton->setGeometry(w - kMargin - okWidth - kGap - cancelWidth, barTop, cancelWidth, buttonHeight);
    const int bottom = barTop - kMargin;

    const bool oneAtATime = narrow();
    const bool listShown = !oneAtATime || !m_partsShown;
    const bool partsOnShow = !oneAtATime || m_partsShown;
    // The list takes 30% of the width, kept between 180 and 300. For example, 780 gives 234 and
    // 1200 gives 300. On a narrow window it takes the full width between the margins.
    const int listWidth = oneAtATime ? w - 2 * kMargin : std::clamp(w * 3 / 10, 180, 300);

    scenesList->setVisible(listShown);
    addButton->setVisible(listShown);
    deleteButton->setVisible(listShown);
    if (listShown) {
        const QRect area(kMargin, kMargin, listWidth, bottom - kMargin);
        // The buttons under the list (placed once to learn their height, then where they go);
        // the list takes the room above them.
        const int rowsHeight = flow({addButton, deleteButton}, QRect(area.left(), 0, area.width(), 0), true);
        // The first flow only measures, with its top at 0. Since area.bottom() is top + height -
        // 1, adding 1 puts the buttons flush with the bottom of the list's area.
        const int buttonsTop = area.bottom() + 1 - rowsHeight;
        flow({addButton, deleteButton}, QRect(area.left(), buttonsTop, area.width(), rowsHeight), true);
        // The list keeps the room above the buttons less one gap, and never a negative height.
        scenesList->setGeometry(area.left(), area.top(), area.width(), std::max(0, buttonsTop - kGap - area.top()));
    }

    const QList<QWidget *> tools{currentButton, livePreview, deletePartsButton, addActionButton};
    for (QWidget *t : tools)
        t->setVisible(partsOnShow);
    m_detail->setVisible(partsOnShow);
    backButton->setVisible(oneAtATime && partsOnShow);
    m_sceneTitle->setVisible(oneAtATime && partsOnShow);
    if (partsOnShow) {
        // Side by side, the parts start right of the list, with a margin before and after the
        // list.
        const int left = oneAtATime ? kMargin : 2 * kMargin + listWidth;
        const QRect area(left, kMargin, w - kMargin - left, bottom - kMargin);
        int top = area.top();
        if (oneAtATime) {
            // A heading: back to the list, and the name of the scene on show.
            const int backWidth = backButton->sizeHint().width();
            backButton->setGeometry(area.left(), top, backWidth, buttonHeight);
            m_sceneTitle->setGeometry(area.left() + backWidth + kGap, top,
                                      std::max(0, area.width() - backWidth - kGap), buttonHeight);
            updateTitle();
            top += buttonHeight + kGap;
        }
        // The tools flow under the heading, if there is one. Their widths stretch only on a narrow
        // window, and flow ignores the area's zero height.
        top = flow(tools, QRect(area.left(), top, area.width(), 0), oneAtATime) + kGap;
        placeDetail(QRect(area.left(), top, area.width(), std::max(0, area.bottom() + 1 - top)));
    }
    // The popup is 320 by 130 and centred, and narrower when the window is. Its children sit at
    // fixed offsets inside it.
    const QSize popup(std::min(320, w - 2 * kMargin), 130);
    m_renamePopup->setGeometry((w - popup.width()) / 2, (h - popup.height()) / 2, popup.width(), popup.height());
    m_renameLabel->setGeometry(15, 12, popup.width() - 30, 22);
    renameEdit->setGeometry(15, 40, popup.width() - 30, 28);
    // The two popup buttons share the inner width, which is the popup width less 30 of padding and
    // one gap.
    const int renameButton = (popup.width() - 30 - kGap) / 2;
    renameCancel->setGeometry(15, 85, renameButton, buttonHeight);
    renameOk->setGeometry(15 + renameButton + kGap, 85, renameButton, buttonHeight);
}

void ScenesScreen::placeDetail(const QRect &area)
{
    m_detail->setGeometry(area);
    const int dw = area.width(), dh = area.height();
    // The add panel is placed first, because its resulting width sets the width of the add list.
    m_addPanel->place(m_detail->size());
    const int pw = m_addPanel->width();
    // Either list may not exist yet; then it is skipped. The parts list leaves
    // AddPanel::kClosedWidth free on the right for the closed panel and keeps 5 pixels clear at
    // the top and bottom.
    if (m_scon)
        m_scon->setGeometry(0, 5, std::max(0, dw - AddPanel::kClosedWidth), std::max(0, dh - 10));
    if (m_scdi) {
        m_scdi->setGeometry(20, 5, std::max(0, pw - 25), std::max(0, dh - 10));
        // The add list takes the panel's width less 25 and shows only while the panel is open.
        m_scdi->setVisible(m_addPanel->isOpen());
    }
}

bool ScenesScreen::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == scenesList->viewport() && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(e)->button() == Qt::RightButton) {
        // itemAt gives null when the pointer is not over a row, and that null is passed on to
        // openRename. The release is consumed either way.
        openRename(scenesList->itemAt(static_cast<QMouseEvent *>(e)->position().toPoint()));
        return true;
    }
    return QWidget::eventFilter(watched, e);
}
