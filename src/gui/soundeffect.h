#pragma once

#include <QSoundEffect>
#include <QString>

// A configured sound: the file to play, played by wiring a signal to play().
class SoundEffect : public QSoundEffect
{
    Q_OBJECT
    Q_PROPERTY(QString file READ file WRITE setFile NOTIFY fileChanged)

public:
    Q_INVOKABLE explicit SoundEffect(QObject *parent = nullptr);

    QString file() const { return m_file; }

    static void success();
    static void error();

signals:
    void fileChanged(QString file);

public slots:
    void setFile(QString file);

private:
    QString m_file;
};
