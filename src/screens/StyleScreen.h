#pragma once
// StyleScreen: the user picks one of seven looks (the classic design or one of the six colour
// schemes of design one) and the interface scale.
//
// The scale is tried out on the pages behind the screen: they are built again when the slider
// is let go (or a moment after the last key step), never at every step on the way. "Cancel"
// puts back the scale the screen was opened with; "Apply" keeps the scale in the settings and
// applies the chosen look, which is kept in the current account (in a demonstration it is only
// shown: the demonstration's look is not the account's).

#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

class Controller;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

struct StyleHooks
{
    // The pages are to be built again at this scale.
    std::function<void(double scale)> onScaleChanged;
    // The screen closed with "Apply" (true) or "Cancel" (false).
    std::function<void(bool applied)> onDone;
};

class StyleScreen : public QWidget
{
    Q_OBJECT
public:
    // Key steps wait for the last before the pages are built again.
    bool rebuildWaiting() const { return m_keyStepsOver.isActive(); }
    static constexpr int kStyles = 7;

    explicit StyleScreen(Controller &controller, QWidget *parent = nullptr);
    ~StyleScreen() override;

    // Every show starts from the look and scale in force.
    void formShow();
    StyleHooks hooks;

    // The style (1 classic, 2-7 design one) of a design, and the design of a style.
    static int styleOfDesign(int type, int scheme);
    static std::pair<int, int> designOfStyle(int style);

    // ---- State (tests) ----
    int style() const { return m_style; }
    // The scale the slider shows.
    double chosenScale() const;
    QRadioButton *styleButton(int style) const;

    // ---- Controls ----
    QLabel *titleLabel = nullptr;
    QLabel *preview = nullptr;
    QLabel *scaleLabel = nullptr;
    QSlider *scaleSlider = nullptr;
    QPushButton *applyButton = nullptr;
    QPushButton *cancelButton = nullptr;

    // ---- Actions (buttons; tests call them too) ----
    void showStyle(int style);
    void applyClicked();
    void cancelClicked();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void buildControls();
    void translateTexts();
    void showScaleLabel();
    void scaleStepped();
    // The slider's scale on the pages (when it differs from the one in force).
    void takeScale();
    void finish(bool applied);

    Controller &m_d;
    QButtonGroup *m_group = nullptr;
    int m_style = 1;
    bool m_settingStyle = false;
    double m_scaleAtOpen = 1.0;
    // Key steps on the slider come in bursts: the pages follow once the burst is over.
    QTimer m_keyStepsOver;
};
