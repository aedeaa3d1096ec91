#pragma once

#include <QFont>
#include <QHash>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

// A styled item delegate that remembers the cell sizes it has measured. A view that sizes its rows and columns to
// their contents asks again for every cell it shows on each layout; laying out the text is the costly part, and
// the same text in the same space measures the same.
class CachedSizeDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // A view given as parent gets the delegate's event filter: a new font or style forgets the sizes.
    explicit CachedSizeDelegate(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Forgets every size measured.
    void clearSizes();
    int cachedSizes() const { return m_sizes.size(); }

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Everything of a cell's style option that its measured size depends on.
    struct Key
    {
        QString text;
        QFont font;
        const QWidget *widget = nullptr;
        const QStyle *style = nullptr;
        int features = 0;
        int state = 0;
        int width = 0;
        bool validRect = false;
        int lineHeight = 0;
        QSize decorationSize;
        int decorationPosition = 0;
        int decorationAlignment = 0;
        int displayAlignment = 0;
        int elideMode = 0;
        int direction = 0;
        int checkState = 0;
        int viewItemPosition = 0;

        bool operator==(const Key &other) const;
    };

private:
    mutable QHash<Key, QSize> m_sizes;
};

uint qHash(const CachedSizeDelegate::Key &key, uint seed = 0);
