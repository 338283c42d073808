/*
 * Shows a fixed-size introduction of kPages pages, each with a heading, a text and a picture taken
 * by key from kPageTexts. formShow works out from the accounts whether the app is already set up,
 * then opens page 1. showPage fills the labels and restyles them: the first page has dark text on
 * white, the others white text on teal. paintEvent draws the matching panel and one circle per
 * page. The button moves forward one page at a time and, on the last page, reports through
 * hooks.onDone.
 */
#include "IntroScreen.h"

#include "BundledFonts.h"
#include "Controller.h"
#include "ResourceImages.h"
#include "ScreenTexts.h"
#include "Settings.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 500;
constexpr int kPicture = 240;
constexpr int kButtonWidth = 200;
constexpr int kButtonHeight = 40;
constexpr int kButtonRadius = 11;
constexpr int kDot = 8;
constexpr int kPanelRadius = 14;

constexpr QRgb kTeal = 0xFF2DBECD;
constexpr QRgb kFirstPageText = 0xFF4A4A4A;
constexpr QRgb kFirstPagePanel = 0xFFFFFFFF;
constexpr QRgb kOtherText = 0xD9FFFFFF;
// The page circles: the current page's colour and the others', on the first page and on the rest.
constexpr QRgb kDotCurrentFirst = 0xFF96D6DE, kDotOtherFirst = 0xFFECF8F9;
constexpr QRgb kDotCurrent = 0xFF96D6DE, kDotOther = 0xFF41C5D2;

struct Page
{
    const char *heading;
    const char *text;
    const char *picture;
};
// Indexed by page minus one; the array size is tied to kPages, so each added page needs an entry
// here.
constexpr std::array<Page, IntroScreen::kPages> kPageTexts{{{"intro_text001", "intro_text002", "intro1"},
                                                            {"intro_text003", "intro_text004", "intro2"},
                                                            {"intro_text005", "intro_text006", "intro3"},
                                                            {"intro_text007", "intro_text008", "intro4"}}};

// Writes a colour as a style sheet rgba() with alpha in 0..255, so 0x80FF0000 becomes
// rgba(255,0,0,128).
QString css(QRgb c)
{
    const QColor q = QColor::fromRgba(c);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(q.alpha());
}

// The family name goes through drawingFamily, and the size is set in pixels, not points.
QFont introFont(QFont::Weight weight, int pixels)
{
    QFont f(drawingFamily(QStringLiteral("SF Pro Display")));
    f.setWeight(weight);
    f.setPixelSize(pixels);
    return f;
}

} // namespace

IntroScreen::IntroScreen(Controller &controller, QWidget *parent) : QWidget(parent), m_d(controller)
{
    setObjectName(QStringLiteral("IntroForm"));
    buildControls();
}

IntroScreen::~IntroScreen() = default;

void IntroScreen::buildControls()
{
    // The introduction's faces are design one's.
    loadBundledFontsFor(1);
    // The layout is fixed at 300 by 500 pixels, and the picture below is 240 by 160.
    setFixedSize(kWidth, kHeight);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(20, 24, 20, 20);
    box->setSpacing(10);
    headingLabel = new QLabel(this);
    headingLabel->setObjectName(QStringLiteral("text1"));
    headingLabel->setFont(introFont(QFont::DemiBold, 20));
    headingLabel->setAlignment(Qt::AlignHCenter);
    headingLabel->setWordWrap(true);
    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setFixedSize(kPicture, kPicture * 2 / 3);
    picture->setAlignment(Qt::AlignCenter);
    textLabel = new QLabel(this);
    textLabel->setObjectName(QStringLiteral("text2"));
    textLabel->setFont(introFont(QFont::Normal, 14));
    textLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    textLabel->setWordWrap(true);
    button = new QPushButton(this);
    button->setObjectName(QStringLiteral("buttonRect"));
    button->setFont(introFont(QFont::DemiBold, 14));
    button->setFixedSize(kButtonWidth, kButtonHeight);
    button->setDefault(true);
    connect(button, &QPushButton::clicked, this, [this] { buttonClicked(); });
    box->addWidget(headingLabel);
    box->addWidget(picture, 0, Qt::AlignHCenter);
    box->addWidget(textLabel, 1);
    box->addWidget(button, 0, Qt::AlignHCenter);
    // Room for the page circles under the button.
    box->addSpacing(kDot * 3);
}

void IntroScreen::formShow()
{
    const auto &accounts = m_d.prefs.accounts;
    // Set up means more than one account, or a first account with a user name; a single account
    // with an empty name counts as not set up.
    m_hasBeenSetUp = accounts.size() > 1 || (!accounts.empty() && !accounts.front()->Username.isEmpty());
    showPage(1);
}

// The popup layer shows the screen in a panel of its own: the focus is given once it is there.
void IntroScreen::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The button takes focus on every show.
    button->setFocus();
}

void IntroScreen::showPage(int page)
{
    // Out-of-range pages are clamped: 0 shows page 1 and 7 shows page 4.
    m_page = qBound(1, page, kPages);
    const Page &p = kPageTexts[size_t(m_page - 1)];
    headingLabel->setText(screenText(p.heading));
    textLabel->setText(screenText(p.text));
    picture->setPixmap(QPixmap::fromImage(
        ResourceImages::instance().image(QString::fromLatin1(p.picture), picture->size(), devicePixelRatioF())));
    // Pages before the last share one button text; the last page's text depends on whether the app
    // is set up.
    const char *buttonKey = m_page < kPages ? "intro_text009" : m_hasBeenSetUp ? "intro_text010" : "intro_text011";
    button->setText(QLocale().toUpper(screenText(buttonKey)));
    const bool first = m_page == 1;
    // The text, button and focus-frame colours switch between the first page and all the others.
    headingLabel->setStyleSheet(QStringLiteral("color: %1;").arg(css(first ? kFirstPageText : 0xFFFFFFFF)));
    textLabel->setStyleSheet(QStringLiteral("color: %1;").arg(css(first ? kFirstPageText : kOtherText)));
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; }"
                                         "QPushButton:focus { border: 2px solid %4; }")
                              .arg(css(first ? kTeal : 0xFFFFFFFF), css(first ? 0xFFFFFFFF : kTeal))
                              .arg(kButtonRadius)
                              .arg(css(first ? 0xFF1A8F9B : 0xFF96D6DE)));
    // Repaints the panel and circles for the new page.
    update();
}

void IntroScreen::buttonClicked()
{
    // Before the last page the button only moves forward.
    if (m_page < kPages)
        return showPage(m_page + 1);
    if (hooks.onDone)
        hooks.onDone(m_hasBeenSetUp);
}

void IntroScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool first = m_page == 1;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(first ? kFirstPagePanel : kTeal));
    p.drawRoundedRect(QRectF(rect()), kPanelRadius, kPanelRadius);
    // At 300 wide with 4 pages, seven circle widths of 8 span 56 pixels, so x0 is 122 and the
    // circles start at 122, 138, 154 and 170, at y 484.
    const int y = height() - 2 * kDot;
    const int x0 = (width() - (kPages * 2 - 1) * kDot) / 2;
    for (int n = 1; n <= kPages; ++n) {
        const bool current = n == m_page;
        p.setBrush(QColor::fromRgba(first ? (current ? kDotCurrentFirst : kDotOtherFirst)
                                          : (current ? kDotCurrent : kDotOther)));
        p.drawEllipse(QRect(x0 + (n - 1) * 2 * kDot, y, kDot, kDot));
    }
}

void IntroScreen::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // Escape leaves from any page and always reports false, so no style screen follows.
        if (hooks.onDone)
            hooks.onDone(false);
        return;
    }
    QWidget::keyPressEvent(e);
}
