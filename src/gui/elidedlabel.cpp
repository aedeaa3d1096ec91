/*
 * Draws the label's text itself, cut to the current width, while text() keeps the whole. Painting
 * and the tool tip both go through shownText, so the tip judges a text by what is really drawn.
 */
#include "elidedlabel.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QSize ElidedLabel::sizeHint() const
{
    return minimumSizeHint();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // One line of text high (as a plain label while it is empty); the width is the layout's.
    const QMargins margins = contentsMargins();
    // Room for the ellipsis is the least width, so a squeezed label can still show that text is
    // missing.
    const int ellipsis = fontMetrics().horizontalAdvance(QStringLiteral("…"));
    const int height = text().isEmpty() ? QLabel::minimumSizeHint().height()
                                        : fontMetrics().height() + margins.top() + margins.bottom() + 2 * margin();
    return QSize(ellipsis + margins.left() + margins.right() + 2 * margin(), height);
}

QString ElidedLabel::oneLine() const
{
    // A line break alone does not count as shortening, because isElided compares with this form
    // and not with text().
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

QString ElidedLabel::shownText() const
{
    // A contents width of 100 with a margin of 4 leaves 92; a label narrower than its margins
    // gives a negative number, taken as 0.
    const int room = contentsRect().width() - 2 * margin();
    return fontMetrics().elidedText(oneLine(), Qt::ElideRight, qMax(room, 0));
}

bool ElidedLabel::event(QEvent *event)
{
    // A tool tip of its own wins; otherwise a shortened text shows whole in it.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (isElided())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}
