/*
 * Builds a main window with a styled welcome panel and an application menu, sized and placed from
 * the stored settings. buildMenu creates the menu and its actions with empty text, and retranslate
 * then fills in every visible string, so it must run after buildMenu. The settings are held by
 * reference and must outlive the window.
 */
#include "StartWindow.h"

#include "SettingsFile.h"
#include "hovraBase.h"
#include "hovraLang.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QVBoxLayout>

StartWindow::StartWindow(ThovraAppSettings &settings, QWidget *parent) : QMainWindow(parent), m_settings(settings)
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("startPanel"));
    panel->setStyleSheet(QStringLiteral("#startPanel { background: #f4f6f8; }"
                                        "QLabel#title { color: #1f2d3d; font-size: 28px; font-weight: 600; }"
                                        "QLabel#text { color: #52606d; font-size: 15px; }"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(32, 48, 32, 48);
    m_title = new QLabel(panel);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_text = new QLabel(panel);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    // Plain text, so an account name is never read as markup.
    m_text->setTextFormat(Qt::PlainText);
    layout->addStretch(2);
    layout->addWidget(m_title);
    layout->addSpacing(16);
    layout->addWidget(m_text);
    layout->addStretch(3);
    setCentralWidget(panel);
    buildMenu();
    retranslate();
    // Zero or negative stored sizes fall back to 400×650 each; for example, width 0 and height 700
    // give 400×700.
    resize(m_settings.windowWidth > 0 ? m_settings.windowWidth : 400,
           m_settings.windowHeight > 0 ? m_settings.windowHeight : 650);
    // The stored position is used only when both coordinates are zero or more; otherwise the
    // window system places the window.
    if (m_settings.windowLeft >= 0 && m_settings.windowTop >= 0)
        move(m_settings.windowLeft, m_settings.windowTop);
}

void StartWindow::buildMenu()
{
    m_appMenu = menuBar()->addMenu(QString());
    m_about = m_appMenu->addAction(QString(), this, [this] {
        // The version is read each time the dialog opens.
        const FileVersion v = getFileVersion();
        QMessageBox::about(this, Translate(QStringLiteral("About")),
                           Translate(QStringLiteral("hovra application for Windows (32bit) version ")) +
                               QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.release));
    });
    m_appMenu->addSeparator();
    // Closes the main window; Qt maps the Ctrl modifier to Command on macOS.
    m_quit = m_appMenu->addAction(QString(), this, &QWidget::close);
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void StartWindow::retranslate()
{
    setWindowTitle(QStringLiteral("hovra"));
    m_appMenu->setTitle(QStringLiteral("hovra"));
    m_about->setText(Translate(QStringLiteral("About")));
    m_quit->setText(Translate(QStringLiteral("Quit")));
    m_title->setText(Translate(QStringLiteral("intro_text001")));
    const ThovraSettings *account = m_settings.currentAccount();
    // With no current account the text is left empty.
    m_text->setText(account ? account->Accountname : QString());
}
