#pragma once
// The bar on top of every page: the page name, a back control when the page was opened from
// another one, and (on the stack that carries it) the connection status icon.

#include "DomusController.h"
#include "hovraRecords.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class ThLabel;
class ThovraPageComponent;
class ThovraPageController;

class ThovraPageHeader : public QWidget, public IhovraStatusHeader
{
    Q_OBJECT
public:
    ThovraPageHeader(ThovraPageController *owner, ThovraPageComponent *pc);
    ~ThovraPageHeader() override;

    TColor fgColor() const { return FfgColor; }
    TColor fgColor2() const { return FfgColor2; }
    TColor bgColor() const { return FbgColor; }
    void SetfgColor(TColor v);
    void SetbgColor(TColor v);

    void rescale();
    void setBackButton(const QString &name);
    void removeBackButton();
    bool hasBackButton() const { return backButtonC != nullptr; }
    QString backButtonText() const { return backbuttontext; }
    QString pageName() const;
    void back();
    void doLayout();

    // The numbered status icon (0: none).
    void setStatusIcon(int iconNumber) override;
    int statusIconNumber() const { return m_statusIconNr; }

    // The main window's handlers for a click on the title and on the status icon.
    static void setClickHandlers(std::function<void()> headerClick, std::function<void()> statusIconClick);
    void HeaderClick();
    void StatusIconClick();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void applyFonts();
    void showStatusPicture();

    TColor FfgColor = 0, FfgColor2 = 0, FbgColor = 0;
    QPointer<ThovraPageController> xOwner;
    QString backbuttontext;
    ThovraPageComponent *pagecomponent = nullptr;
    ThLabel *nameLabel = nullptr;
    QWidget *leftBox = nullptr;
    QWidget *rightBox = nullptr;
    QLabel *statusIcon = nullptr;
    QWidget *backButtonC = nullptr;
    int m_statusIconNr = 0;
};
