#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

Q_DECLARE_METATYPE(QtMsgType)

// The process's Qt message handler: one log line per message on standard output, re-emitted as signals.
class CoreMessageHandler : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit CoreMessageHandler(QObject *parent = nullptr);
    ~CoreMessageHandler() override;

    static CoreMessageHandler *instance();
    static void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);

    void processMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);

    // The log line of one message, without the trailing line feed.
    static QString formatLine(QtMsgType type, const QString &text);
    // The message text as it stands in the line: cut at its first NUL character.
    static QString lineText(const QString &message);

signals:
    void onMessage(QString line);
    void onInfo(QString text);
    void onDebug(QString text);
    void onWarning(QString text);
    void onCritical(QString text);
    void messageReceived(QtMsgType type, QString message);
};
