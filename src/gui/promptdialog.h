#pragma once

#include <QObject>
#include <QVariantMap>

// Asks the questions of the prompt layer in modal dialogs that stay on top.
class PromptDialog : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit PromptDialog(QObject *parent = nullptr);

    // The question and answer in the map form of Prompt.
    Q_INVOKABLE QVariantMap ask(const QVariantMap &question);
};
