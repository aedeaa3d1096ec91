/*
 * Answers size queries from a hash keyed by the cell's filled-in style option, and measures
 * through the base class only when no entry fits. sizeHint fills the hash; it is emptied when it
 * is full, when clearSizes is called, or when the parent view reports a new font or style.
 */
#include "cachedsizedelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QWidget>

namespace {

// Enough for the cells of many screens; past it the sizes are measured anew.
const int maximumSizes = 4096;

} // namespace

CachedSizeDelegate::CachedSizeDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
    // Another kind of parent is not watched, so its stale sizes stay until clearSizes or the
    // limit.
    if (auto *view = qobject_cast<QAbstractItemView *>(parent))
        view->installEventFilter(this);
}

bool CachedSizeDelegate::Key::operator==(const Key &other) const
{
    return width == other.width && text == other.text && features == other.features && state == other.state
        && validRect == other.validRect && lineHeight == other.lineHeight && widget == other.widget
        && style == other.style && decorationSize == other.decorationSize
        && decorationPosition == other.decorationPosition && decorationAlignment == other.decorationAlignment
        && displayAlignment == other.displayAlignment && elideMode == other.elideMode && direction == other.direction
        && checkState == other.checkState && viewItemPosition == other.viewItemPosition && font == other.font;
}

// Hashes only five of the key's fields. Equal keys still hash alike, and keys that differ just in
// the others, such as lineHeight, share a hash and are told apart by operator==.
uint qHash(const CachedSizeDelegate::Key &key, uint seed)
{
    seed = qHash(key.text, seed);
    seed = qHash(key.width, seed) ^ qHash(key.features, seed);
    return qHash(key.font, seed) ^ qHash(key.state, seed);
}

QSize CachedSizeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A size given by the model wins and is not stored, so a change of it counts at once.
    const QVariant given = index.data(Qt::SizeHintRole);
    if (given.isValid())
        return qvariant_cast<QSize>(given);
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    Key key;
    key.text = cell.text;
    key.font = cell.font;
    key.widget = cell.widget;
    key.style = cell.widget ? cell.widget->style() : QApplication::style();
    key.features = int(cell.features);
    key.state = int(cell.state);
    key.width = cell.rect.width();
    key.validRect = cell.rect.isValid();
    key.lineHeight = cell.fontMetrics.height();
    key.decorationSize = cell.decorationSize;
    key.decorationPosition = int(cell.decorationPosition);
    key.decorationAlignment = int(cell.decorationAlignment);
    key.displayAlignment = int(cell.displayAlignment);
    key.elideMode = int(cell.textElideMode);
    key.direction = int(cell.direction);
    key.checkState = int(cell.checkState);
    key.viewItemPosition = int(cell.viewItemPosition);
    const auto found = m_sizes.constFind(key);
    if (found != m_sizes.constEnd())
        return found.value();
    // The base class fills in its own copy of the option, so it gets the original one and not
    // cell.
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    // With 4096 entries held, the next new key empties the hash and is then its only entry.
    if (m_sizes.size() >= maximumSizes)
        m_sizes.clear();
    m_sizes.insert(key, size);
    return size;
}

void CachedSizeDelegate::clearSizes()
{
    m_sizes.clear();
}

bool CachedSizeDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The view itself is no editor: its events only tell when the sizes measured are stale. A style sheet keeps
    // its style object while its rules change.
    if (watched == parent()) {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
            m_sizes.clear();
        // False lets the view handle the event itself.
        return false;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
