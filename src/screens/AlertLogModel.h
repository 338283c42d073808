#pragma once
// The rows of the alert log: first a row that is "Loading..." until the log came and "Clear
// log" afterwards, then the entries newest first (the device lists them oldest first). The
// model points into the document the controller read, so a long log costs no copying, and
// the view asks only for the rows it shows.

#include "DocumentParsers.h"

#include <QAbstractListModel>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <memory>

class AlertLogModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { WhenRole = Qt::UserRole + 1, SnapshotRole };

    using QAbstractListModel::QAbstractListModel;

    // The first row says "Loading..." and there are no entries.
    void setLoading();
    // The entries of a document (none: an empty log); the first row is "Clear log".
    void setLog(std::shared_ptr<const AlertLogDocument> doc);
    bool loading() const { return m_loading; }
    // The log could not be fetched: the first row says so (and fetches again when clicked).
    void setFailed();
    bool failed() const { return m_failed; }
    int entryCount() const;
    // The entry a row shows; none for the first row.
    const AlertLogItem *entry(int row) const;
    // The picture of rows whose entry has a snapshot.
    void setSnapshotIcon(const QPixmap &icon) { m_icon = icon; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::shared_ptr<const AlertLogDocument> m_doc;
    bool m_loading = true;
    bool m_failed = false;
    QPixmap m_icon;
};

// Paints an entry as its message over the time it was raised, with the snapshot picture on
// the left; the first row as a plain centred text. Every row is as high: the view lays out a
// long log without measuring it.
class AlertLogDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
