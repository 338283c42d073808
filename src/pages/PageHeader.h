#pragma once
// The bar on top of every page: the page name, a back control when the page was opened from
// another one, and (on the stack that carries it) the connection status icon.

#include "Controller.h"
#include "Records.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class TextLabel;
class PageComponent;
class PageController;

class PageHeader : public QWidget, public IStatusHeader
{
    Q_OBJECT
public:
    PageHeader(PageController *owner, PageComponent *pc);
    ~PageHeader() override;

    Rgba fgColor() const { return m_fgColor; }
    Rgba fgColor2() const { return m_fgColor2; }
    Rgba bgColor() const { return m_bgColor; }
    void setFgColor(Rgba v);
    void setBgColor(Rgba v);

    void rescale();
    void setBackButton(const QString &name);
    void removeBackButton();
    bool hasBackButton() const { return m_classicBackButton != nullptr; }
    QString backButtonText() const { return m_backButtonText; }
    QString pageName() const;
    void back();
    void doLayout();

    // The numbered status icon (0: none).
    void setStatusIcon(int iconNumber) override;
    int statusIconNumber() const { return m_statusIconNr; }

    // The main window's handlers for a click on the title and on the status icon.
    static void setClickHandlers(std::function<void()> headerClick, std::function<void()> statusIconClick);
    void headerClick();
    void statusIconClick();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void applyFonts();
    void showStatusPicture();

    Rgba m_fgColor = 0, m_fgColor2 = 0, m_bgColor = 0;
    QPointer<PageController> m_owner;
    QString m_backButtonText;
    PageComponent *m_pageComponent = nullptr;
    TextLabel *m_nameLabel = nullptr;
    QWidget *m_leftBox = nullptr;
    QWidget *m_rightBox = nullptr;
    QLabel *m_statusIcon = nullptr;
    QWidget *m_classicBackButton = nullptr;
    int m_statusIconNr = 0;
};
