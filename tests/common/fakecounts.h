#pragma once

#include <QFile>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringList>

// The piece counts a fake cash device keeps across starts: one line of numbers in a file, so that the device's
// stocks and the program's booked stocks still agree when the program starts again.
namespace FakeCounts {

// The counts in the file, or the defaults when there is no readable file or it holds another number of counts.
inline QList<int> load(const QString &fileName, const QList<int> &defaults)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return defaults;
    const QStringList words = QString::fromLatin1(file.readLine(256)).simplified().split(QLatin1Char(' '));
    QList<int> counts;
    for (const QString &word : words) {
        bool ok = false;
        const int count = word.toInt(&ok);
        if (!ok || count < 0 || count > 255)
            return defaults;
        counts.append(count);
    }
    return counts.size() == defaults.size() ? counts : defaults;
}

// Written whole or not at all: a fake stopped while writing keeps the counts before.
inline bool save(const QString &fileName, const QList<int> &counts)
{
    if (fileName.isEmpty())
        return true;
    QStringList words;
    for (const int count : counts)
        words.append(QString::number(count));
    QSaveFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(words.join(QLatin1Char(' ')).toLatin1() + '\n') > 0
        && file.commit();
}

} // namespace FakeCounts
