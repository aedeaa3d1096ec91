/*
 * Formats numbers in displayText and adjusts a copy of the style option in paint before the base
 * class draws it. The setters request no repaint, so a view already on screen keeps its old look
 * until it next paints.
 */
#include "decimalnumberdelegate.h"

DecimalNumberDelegate::DecimalNumberDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void DecimalNumberDelegate::setDecimalPlaces(int decimalPlaces)
{
    if (m_decimalPlaces == decimalPlaces)
        return;
    m_decimalPlaces = decimalPlaces;
    emit decimalPlacesChanged(m_decimalPlaces);
}

void DecimalNumberDelegate::setBold(bool bold)
{
    if (m_bold == bold)
        return;
    m_bold = bold;
    emit boldChanged(m_bold);
}

// A second call with the same threshold replaces its colour.
void DecimalNumberDelegate::setValueColor(double value, QColor color)
{
    m_colors.insert(value, color);
}

QString DecimalNumberDelegate::displayText(const QVariant &value, const QLocale &) const
{
    bool ok = false;
    double number = value.toDouble(&ok);
    if (!ok)
        number = 0;
    // QString::number writes a point whatever the locale.
    return QString::number(number, 'f', m_decimalPlaces);
}

void DecimalNumberDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem styled(option);
    styled.displayAlignment = (styled.displayAlignment & ~Qt::AlignLeft) | Qt::AlignRight;
    // With thresholds 10 and 20, a value of 10 takes the colour of 10, 15 that of 20, and 25 keeps
    // the option's colour.
    if (!m_colors.isEmpty()) {
        // A text reads as 0, as it is shown.
        const double value = index.data(Qt::DisplayRole).toDouble();
        // The first threshold not below the value is the lowest one that applies.
        const auto threshold = m_colors.lowerBound(value);
        if (threshold != m_colors.constEnd())
            styled.palette.setColor(QPalette::Text, threshold.value());
    }
    styled.font.setWeight(m_bold ? QFont::Bold : QFont::Normal);
    // The base class applies the model's alignment and foreground roles after this, so they
    // override what is set here.
    QStyledItemDelegate::paint(painter, styled, index);
}
