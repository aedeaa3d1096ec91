/*
 * Turns comma-separated text into pane sizes and announces the change.
 */
#include "splitter.h"
#include "gui/guilog.h"

#include <QDebug>

Splitter::Splitter(QWidget *parent)
    : QSplitter(parent)
{
}

void Splitter::setSizes(QString arg)
{
    // The text is compared as written, so "600,300" and "600, 300" count as different.
    if (m_sizes == arg)
        return;
    QList<int> list;
    const QStringList parts = arg.split(QLatin1Char(','));
    for (const QString &part : parts)
        list.append(part.toInt(nullptr, 10));
    QSplitter::setSizes(list);
    qCDebug(lcGui) << objectName() << "Postavljene proporcije " << list;
    m_sizes = arg;
    emit sizesChanged(m_sizes);
}
