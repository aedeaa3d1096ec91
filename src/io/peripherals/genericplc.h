#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Mirrors the input and output lines a simple controller reports as "u..." and "i..." messages.
class GenericPLC : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString digitalInput READ digitalInput WRITE setDigitalInput NOTIFY digitalInputChanged)
    Q_PROPERTY(QString digitalOutput READ digitalOutput WRITE setDigitalOutput NOTIFY digitalOutputChanged)

public:
    // Most inputs or outputs a model may name; a larger count is refused.
    static constexpr int MaxLines = 4096;

    Q_INVOKABLE explicit GenericPLC(QObject *parent = nullptr);

    QString model() const { return m_model; }
    QString digitalInput() const { return m_digitalInput; }
    QString digitalOutput() const { return m_digitalOutput; }

signals:
    void sent(QByteArray data);
    void received(QByteArray data);
    void modelChanged(QString arg);
    void digitalInputChanged(QString arg);
    void digitalOutputChanged(QString arg);

public slots:
    void read(QByteArray data);
    void write(QByteArray data);
    void setModel(QString arg);
    void setDigitalInput(QString arg);
    void setDigitalOutput(QString arg);
    void processData(QByteArray data);

private:
    QString m_model;
    QString m_digitalInput;
    QString m_digitalOutput;
};
