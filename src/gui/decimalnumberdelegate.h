#pragma once

#include <QColor>
#include <QMap>
#include <QStyledItemDelegate>

// Shows a number right-aligned with fixed decimals, optionally bold, coloured when at or below a threshold.
class DecimalNumberDelegate : public QStyledItemDelegate
{
    Q_OBJECT
    Q_PROPERTY(int decimalPlaces READ decimalPlaces WRITE setDecimalPlaces NOTIFY decimalPlacesChanged)
    Q_PROPERTY(bool bold READ bold WRITE setBold NOTIFY boldChanged)

public:
    explicit DecimalNumberDelegate(QObject *parent = nullptr);

    int decimalPlaces() const { return m_decimalPlaces; }
    bool bold() const { return m_bold; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QString displayText(const QVariant &value, const QLocale &locale) const override;

public slots:
    void setDecimalPlaces(int decimalPlaces);
    void setBold(bool bold);
    // A value at or below the threshold gets the colour; of several thresholds the lowest that applies wins.
    void setValueColor(double value, QColor color);

signals:
    void decimalPlacesChanged(int decimalPlaces);
    void boldChanged(bool bold);

private:
    int m_decimalPlaces = 2;
    bool m_bold = false;
    QMap<double, QColor> m_colors;
};
