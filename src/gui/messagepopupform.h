#pragma once

#include "gui/messagelist.h"

#include <QWidget>

namespace Ui {
class MessagePopupForm;
}

// An always-on-top window that pops up with the critical messages, newest first.
class MessagePopupForm : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit MessagePopupForm(QWidget *parent = nullptr);
    ~MessagePopupForm() override;

public slots:
    void newMessage(QString message);
    void clearMessages();

private:
    Ui::MessagePopupForm *ui;
    MessageList m_list;
};
