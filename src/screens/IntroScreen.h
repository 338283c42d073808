#pragma once
// IntroScreen: the four pages shown at the first start. Its button goes to the next page; on
// the last it closes the introduction and, when an account is already set up, offers the
// style screen.

#include <QWidget>
#include <functional>

class Controller;
class QLabel;
class QPushButton;

struct IntroHooks
{
    // The last page's button was pressed (or the introduction was left with Escape: false).
    std::function<void(bool openStyle)> onDone;
};

class IntroScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPages = 4;

    explicit IntroScreen(Controller &controller, QWidget *parent = nullptr);
    ~IntroScreen() override;

    // Starts at page 1.
    void formShow();
    IntroHooks hooks;

    int page() const { return m_page; }
    // More than one account, or the first one has a user name.
    bool hasBeenSetUp() const { return m_hasBeenSetUp; }

    QLabel *headingLabel = nullptr;
    QLabel *picture = nullptr;
    QLabel *textLabel = nullptr;
    QPushButton *button = nullptr;

    void buttonClicked();
    void showPage(int page);

protected:
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void buildControls();

    Controller &m_d;
    int m_page = 1;
    bool m_hasBeenSetUp = false;
};
