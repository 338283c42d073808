#pragma once
// A square picture (an album cover) whose web address arrives as the component's text value.
// The controller fetches it through the device; only http and https addresses are asked for,
// and only answers up to kMaxImageBytes are decoded.

#include "BaseCell.h"

class ImageCell : public BaseCell, public IAnswerReceiver
{
    Q_OBJECT
public:
    static constexpr int kMaxImageBytes = 8 * 1024 * 1024;

    ImageCell(QWidget *owner, PageComponent *pc);

    void doLayout(QObject *Sender) override;
    void setExtra(const QString &e) override;
    void refreshValues() override;
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;
    void answerReceived(int toDo, bool ok, int statusCode, const QString &text, const QByteArray &data, int nid,
                        const QString &snid) override;
    // Shows the picture in the bytes (none when they are empty, too large or no picture).
    void parseImage(const QByteArray &data);
    // True for the addresses the cell asks the controller to fetch.
    static bool isFetchable(const QString &url);

    QString url;
    double xy = 1.0;
    QImage metaBitmap;
    QRect imageRect;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    bool m_inDoLayout = false;
};
