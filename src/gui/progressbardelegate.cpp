#include "progressbardelegate.h"

#include "core/clock.h"

#include <QPainter>
#include <QProgressBar>

ProgressBarDelegate::ProgressBarDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void ProgressBarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QDateTime time = index.data(Qt::DisplayRole).toDateTime();
    const qint64 seconds = time.secsTo(Clock::now());
    // A time in the future counts as a full hour ago; 64 bits keep old times from wrapping to a small bar.
    const int percent = seconds < 0 ? 100 : int(qMin<qint64>(100, seconds * 100 / 3600));

    QProgressBar bar;
    bar.resize(option.rect.size());
    bar.setRange(0, 100);
    bar.setValue(percent);
    bar.setFormat(time.toString(QStringLiteral("HH:mm")));
    painter->save();
    painter->translate(option.rect.topLeft());
    bar.render(painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter->restore();
}
