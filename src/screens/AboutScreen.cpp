/*
 * Builds the about screen as a column of logo, version line, notice and a default OK button, and
 * fills in texts, scaled sizes and the logo only when formShow is called. OK and Escape both run
 * onDone when it is set; the screen does not close itself.
 */
#include "AboutScreen.h"

#include "Clock.h"
#include "Design.h"
#include "Helpers.h"
#include "ResourceImages.h"
#include "ScreenStyle.h"
#include "ScreenTexts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using Design::px;

namespace {
constexpr int kHeight = 255;
constexpr int kWidth = 340;
constexpr int kLogo = 72;
} // namespace

AboutScreen::AboutScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    auto *box = new QVBoxLayout(this);
    logo = new QLabel(this);
    logo->setAlignment(Qt::AlignCenter);
    versionLabel = new QLabel(this);
    versionLabel->setObjectName(QStringLiteral("titlelabel"));
    versionLabel->setAlignment(Qt::AlignCenter);
    versionLabel->setWordWrap(true);
    noticeLabel = new QLabel(this);
    noticeLabel->setAlignment(Qt::AlignCenter);
    noticeLabel->setWordWrap(true);
    okButton = new QPushButton(this);
    okButton->setProperty("primary", true);
    okButton->setDefault(true);
    // The button does nothing while no onDone is set.
    connect(okButton, &QPushButton::clicked, this, [this] {
        if (onDone)
            onDone();
    });
    box->addWidget(logo);
    box->addWidget(versionLabel);
    box->addWidget(noticeLabel);
    box->addStretch(1);
    box->addWidget(okButton, 0, Qt::AlignHCenter);
}

AboutScreen::~AboutScreen() = default;

void AboutScreen::formShow()
{
    // Style, margins and logo size are set on each formShow through px scaling, not in the
    // constructor.
    ScreenStyle::apply(this);
    const int margin = px(16);
    layout()->setContentsMargins(margin, margin, margin, margin);
    logo->setPixmap(QPixmap::fromImage(
        ResourceImages::instance().image(QStringLiteral("aboutlogo"), QSize(px(kLogo), px(kLogo)), devicePixelRatioF())));
    // The three numbers are joined with dots, so major 3, minor 1 and release 7 give "3.1.7".
    const FileVersion v = getFileVersion();
    versionLabel->setText(screenText("hovra application for Windows (32bit) version ") +
                          QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.release));
    // The current year fills the notice text's lowest-numbered placeholder.
    noticeLabel->setText(screenText("AboutNotice").arg(Clock::now().date().year()));
    okButton->setText(screenText("OK"));
    // The width stays at the scaled 340; the height is the scaled 255 or the layout's need,
    // whichever is larger, so a long wrapped notice makes the screen taller.
    resize(px(kWidth), std::max(px(kHeight), sizeHint().height()));
}

// The popup layer shows the screen in a panel of its own: the focus is given once it is there.
void AboutScreen::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    okButton->setFocus();
}

void AboutScreen::keyPressEvent(QKeyEvent *e)
{
    // Escape is taken here only when onDone is set; otherwise it goes on to QWidget like any other
    // key.
    if (e->key() == Qt::Key_Escape && onDone) {
        onDone();
        return;
    }
    QWidget::keyPressEvent(e);
}
