#pragma once

#include <QFile>
#include <QString>
#include <QThread>

// The machine's load averages over 1, 5 and 15 minutes and its processors, to print beside a figure.
inline QString benchLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    QString averages = QStringLiteral("?");
    if (file.open(QIODevice::ReadOnly))
        averages = QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2);
    return QStringLiteral("load %1 on %2 processors").arg(averages).arg(QThread::idealThreadCount());
}
