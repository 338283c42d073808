/*
 * Lets the user pick one of seven looks and an interface scale, with a preview of the look and the
 * scale tried out on the pages behind. formShow loads the design and scale in force into the radio
 * group and the slider. A toggled radio goes through showStyle, which checks the button and loads
 * the preview picture. Slider steps update the label at once but reach hooks.onScaleChanged only
 * through takeScale: on release, or when the single-shot timer fires after key steps. applyClicked
 * writes the chosen design through Design and the controller, cancelClicked puts back the opening
 * scale, and both end in finish, which reports to hooks.onDone.
 */
#include "StyleScreen.h"

#include "Controller.h"
#include "Design.h"
#include "InterfaceScale.h"
#include "ResourceImages.h"
#include "ScreenStyle.h"
#include "ScreenTexts.h"
#include "Settings.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QWindow>

#include <array>
#include <cmath>

using Design::px;

namespace {

// A pointer to screenText, so texts are fetched as tr_("key").
constexpr auto tr_ = &screenText;

// Design one's schemes in the order of the styles 2 to 7.
constexpr std::array<int, StyleScreen::kStyles> kSchemeOfStyle{0, 1, 3, 2, 4, 5, 6};
// How long after the last key step on the slider the pages follow.
constexpr int kKeyStepsOverMs = 400;
// The preview pictures are drawn 400 × 260.
constexpr int kPreviewWidth = 200;
constexpr int kPreviewHeight = 130;

// For example, style 3 gives design01preview3.
QString previewName(int style)
{
    return QStringLiteral("design01preview%1").arg(style);
}

} // namespace

StyleScreen::StyleScreen(Controller &controller, QWidget *parent) : QWidget(parent), m_d(controller)
{
    // The screens' style paints the page background behind a widget of this name.
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    // Each restart by scaleStepped pushes the single shot back, so a burst of key steps ends in
    // one takeScale.
    m_keyStepsOver.setSingleShot(true);
    m_keyStepsOver.setInterval(kKeyStepsOverMs);
    connect(&m_keyStepsOver, &QTimer::timeout, this, [this] { takeScale(); });
    buildControls();
}

StyleScreen::~StyleScreen() = default;

// Any type but 1 is the classic style. For design one the scheme is searched at the entries of
// styles 2 to 7: scheme 3 sits at index 2 and gives style 3. A scheme found for no style falls
// back to style 2.
int StyleScreen::styleOfDesign(int type, int scheme)
{
    if (type != 1)
        return 1;
    for (int style = 2; style <= kStyles; ++style)
        if (kSchemeOfStyle[size_t(style - 1)] == scheme)
            return style;
    return 2;
}

// The inverse for styles 2 to 7: style 4 reads index 3, scheme 2, and gives {1, 2}, which
// styleOfDesign maps back to 4. Style 1 and anything outside 1 to kStyles give the classic {0, 0}.
std::pair<int, int> StyleScreen::designOfStyle(int style)
{
    if (style <= 1 || style > kStyles)
        return {0, 0};
    return {1, kSchemeOfStyle[size_t(style - 1)]};
}

void StyleScreen::buildControls()
{
    // A window too small for the screen scrolls it (the popup layer does).
    QWidget *content = this;
    auto *box = new QVBoxLayout(content);
    box->setContentsMargins(px(16), px(16), px(16), px(16));
    box->setSpacing(px(10));
    titleLabel = new QLabel(content);
    titleLabel->setObjectName(QStringLiteral("titlelabel"));
    titleLabel->setWordWrap(true);
    box->addWidget(titleLabel);

    auto *card = new QWidget(content);
    card->setObjectName(QStringLiteral("card"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto *grid = new QGridLayout(card);
    grid->setContentsMargins(px(12), px(12), px(12), px(12));
    grid->setHorizontalSpacing(px(12));
    // Button ids are the style numbers 1 to 7, so styleButton and idToggled speak in styles.
    m_group = new QButtonGroup(this);
    auto *styles = new QVBoxLayout;
    styles->setSpacing(px(6));
    for (int style = 1; style <= kStyles; ++style) {
        auto *b = new QRadioButton(card);
        b->setObjectName(QStringLiteral("RadioButton%1").arg(style));
        m_group->addButton(b, style);
        styles->addWidget(b);
    }
    styles->addStretch(1);
    // idToggled also fires for the button being unchecked; only the newly checked one is shown.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int style, bool on) {
        if (on)
            showStyle(style);
    });
    preview = new QLabel(card);
    preview->setObjectName(QStringLiteral("Image1"));
    preview->setFixedSize(px(kPreviewWidth), px(kPreviewHeight));
    preview->setAlignment(Qt::AlignCenter);
    grid->addLayout(styles, 0, 0);
    grid->addWidget(preview, 1, 0, Qt::AlignHCenter);
    box->addWidget(card);

    scaleLabel = new QLabel(content);
    scaleLabel->setObjectName(QStringLiteral("Label8"));
    box->addWidget(scaleLabel);
    scaleSlider = new QSlider(Qt::Horizontal, content);
    scaleSlider->setObjectName(QStringLiteral("ScalingTB"));
    // One slider position per entry of InterfaceScale::kSteps; chosenScale maps a position back to
    // a factor.
    scaleSlider->setRange(0, int(InterfaceScale::kSteps.size()) - 1);
    scaleSlider->setPageStep(1);
    scaleSlider->setTickPosition(QSlider::TicksBelow);
    scaleSlider->setTickInterval(1);
    scaleLabel->setBuddy(scaleSlider);
    box->addWidget(scaleSlider);
    // valueChanged comes for drags, key steps and clicks alike; scaleStepped decides when the
    // pages follow.
    connect(scaleSlider, &QSlider::valueChanged, this, [this] { scaleStepped(); });
    // The timer is stopped so one still running from earlier key steps does not fire after the
    // drag's scale is taken.
    connect(scaleSlider, &QSlider::sliderReleased, this, [this] {
        m_keyStepsOver.stop();
        takeScale();
    });
    box->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancelButton = new QPushButton(content);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    applyButton = new QPushButton(content);
    applyButton->setObjectName(QStringLiteral("OKButton"));
    applyButton->setProperty("primary", true);
    applyButton->setDefault(true);
    buttons->addWidget(cancelButton);
    buttons->addWidget(applyButton);
    box->addLayout(buttons);
    connect(applyButton, &QPushButton::clicked, this, [this] { applyClicked(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelClicked(); });

}

void StyleScreen::translateTexts()
{
    titleLabel->setText(tr_("DesignStyleT"));
    for (int style = 1; style <= kStyles; ++style)
        styleButton(style)->setText(tr_(qPrintable(QStringLiteral("DesignThemeText%1").arg(style))));
    applyButton->setText(tr_("Apply"));
    cancelButton->setText(tr_("Cancel"));
}

void StyleScreen::formShow()
{
    m_keyStepsOver.stop();
    // The toolkit's round marks hardly show on the dark schemes: drawn in the design's colours.
    const QColor text = ScreenStyle::textColor();
    // The accent where it stands out from the card, else the text colour (the dark schemes' accents are dim).
    QColor mark = Design::accentColor() ? QColor::fromRgba(Design::accentColor()) : QColor(0x14, 0x7E, 0xFB);
    const QColor card = Design::cellColor() ? QColor::fromRgba(Design::cellColor()) : QColor(Qt::white);
    if (ScreenStyle::contrast(mark, card) < 3)
        mark = text;
    const QString rgb = QStringLiteral("rgb(%1,%2,%3)");
    // The design's sheet comes first and these radio rules after it; %6 fills both the checked
    // border and the dot.
    setStyleSheet(ScreenStyle::styleSheet() +
                  QStringLiteral("QRadioButton { spacing: %1px; padding: %2px 0; }"
                                 "QRadioButton::indicator { width: %3px; height: %3px; border-radius: %4px;"
                                 " border: 2px solid %5; background: transparent; }"
                                 "QRadioButton::indicator:checked { border-color: %6; background: qradialgradient("
                                 "cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 %6, stop:0.55 %6,"
                                 " stop:0.6 transparent, stop:1 transparent); }"
                                 "QRadioButton:focus { text-decoration: underline; }")
                      .arg(px(8))
                      .arg(px(2))
                      .arg(px(14))
                      .arg(px(9))
                      .arg(rgb.arg(text.red()).arg(text.green()).arg(text.blue()),
                           rgb.arg(mark.red()).arg(mark.green()).arg(mark.blue())));
    translateTexts();
    m_scaleAtOpen = Design::scaleFactor();
    {
        // Blocked so that setting the slider neither starts the timer nor rebuilds the pages; the
        // label is therefore written just below.
        const QSignalBlocker quiet(scaleSlider);
        scaleSlider->setValue(InterfaceScale::nearestStep(m_scaleAtOpen));
    }
    showScaleLabel();
    // The radios and preview follow the design in force, not a choice left from an earlier
    // showing.
    showStyle(styleOfDesign(Design::getDesignType(), Design::getColorScheme()));
    // As large as the content wants.
    // Measured in the style just set (fonts of the design and scale).
    ensurePolished();
    // Without the invalidate, sizeHint could come from a layout computed before the style sheet's
    // fonts; the width stays at least px(380).
    layout()->invalidate();
    const QSize want = sizeHint();
    resize(std::max(px(380), want.width()), want.height());
}

// The popup layer shows the screen in a panel of its own: the focus is given once it is there.
void StyleScreen::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (QAbstractButton *b = m_group->checkedButton())
        b->setFocus();
}

QRadioButton *StyleScreen::styleButton(int style) const
{
    // Null for an id outside 1 to kStyles, which no button has.
    return qobject_cast<QRadioButton *>(m_group->button(style));
}

void StyleScreen::showStyle(int style)
{
    // m_settingStyle stops re-entry: setChecked below fires idToggled, which calls showStyle
    // again.
    if (m_settingStyle || style < 1 || style > kStyles)
        return;
    m_settingStyle = true;
    m_style = style;
    styleButton(style)->setChecked(true);
    const qreal dpr = preview->devicePixelRatioF();
    preview->setPixmap(QPixmap::fromImage(ResourceImages::instance().image(previewName(style), preview->size(), dpr)));
    m_settingStyle = false;
}

double StyleScreen::chosenScale() const
{
    // The position is clamped to kSteps' range before indexing.
    return InterfaceScale::kSteps[size_t(qBound(0, scaleSlider->value(), int(InterfaceScale::kSteps.size()) - 1))];
}

void StyleScreen::showScaleLabel()
{
    // One decimal in the user's locale, e.g. 1.5 or 1,5.
    scaleLabel->setText(tr_("Page scaling") + QStringLiteral(": ") + QLocale().toString(chosenScale(), 'f', 1));
}

void StyleScreen::scaleStepped()
{
    showScaleLabel();
    // A drag ends with its release; key steps and clicks beside the handle end when no more come.
    if (!scaleSlider->isSliderDown())
        m_keyStepsOver.start();
}

void StyleScreen::takeScale()
{
    const double scale = chosenScale();
    // Within 1e-9 of the scale in force no hook is called, so stepping back to the starting value
    // rebuilds nothing.
    if (std::abs(scale - Design::scaleFactor()) < 1e-9)
        return;
    if (hooks.onScaleChanged)
        hooks.onScaleChanged(scale);
}

void StyleScreen::applyClicked()
{
    // Key steps still waiting on the timer are taken now, so the stored scale includes them.
    m_keyStepsOver.stop();
    takeScale();
    // Stores Design's factor as it stands after takeScale.
    m_d.prefs.GSF = Design::scaleFactor();
    const auto [type, scheme] = designOfStyle(m_style);
    Settings *account = m_d.currentAccount();
    const bool changed = type != Design::getDesignType() || scheme != Design::getColorScheme();
    // Only outside a demonstration and with a current account is the look written through the
    // account branch; otherwise the settings file is saved and a changed look is only set.
    const bool keep = m_d.demo == 0 && account;
    // The account branch also runs when the look in force equals the choice but the account's
    // stored design differs.
    if (keep && (changed || account->designType != type || account->designColorScheme != scheme)) {
        // Kept in the account and the settings file; the pages are built again in the new look.
        Design::setDesign(type, scheme, false, true);
    } else {
        m_d.saveSettingsFile();
        if (changed) {
            Design::setDesign(type, scheme, false, false);
            Design::refreshDesignFonts();
        }
    }
    // The controller's design fields follow the choice in both branches.
    m_d.designType = type;
    m_d.designColorScheme = scheme;
    finish(true);
}

void StyleScreen::cancelClicked()
{
    // Stopped first, so a pending step cannot apply a scale after the opening one is restored.
    m_keyStepsOver.stop();
    // The scale tried out goes back to the one the screen was opened with.
    if (std::abs(Design::scaleFactor() - m_scaleAtOpen) > 1e-9 && hooks.onScaleChanged)
        hooks.onScaleChanged(m_scaleAtOpen);
    finish(false);
}

void StyleScreen::finish(bool applied)
{
    if (hooks.onDone)
        hooks.onDone(applied);
}

void StyleScreen::keyPressEvent(QKeyEvent *e)
{
    // Escape acts as Cancel; other keys go on to QWidget.
    if (e->key() == Qt::Key_Escape) {
        cancelClicked();
        return;
    }
    QWidget::keyPressEvent(e);
}
