#pragma once
// AboutScreen: the program's name and version and the maker's notice, closed with "OK".

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

class AboutScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AboutScreen(QWidget *parent = nullptr);
    ~AboutScreen() override;

    // Texts in the current language, the year from the clock.
    void formShow();
    // "OK" or Escape.
    std::function<void()> onDone;

    QLabel *logo = nullptr;
    QLabel *versionLabel = nullptr;
    QLabel *noticeLabel = nullptr;
    QPushButton *okButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
};
