/*
 * Keeps the source of a QSoundEffect in step with a local file path; setting the same path again
 * does nothing.
 */
#include "soundeffect.h"

#include "guilog.h"

#include <QUrl>

SoundEffect::SoundEffect(QObject *parent)
    : QSoundEffect(parent)
{
}

void SoundEffect::success() { }

void SoundEffect::error()
{
    qCDebug(lcGui) << "Play error sound...";
}

void SoundEffect::setFile(QString file)
{
    if (file == m_file)
        return;
    m_file = file;
    setSource(QUrl::fromLocalFile(file));
    emit fileChanged(m_file);
}
