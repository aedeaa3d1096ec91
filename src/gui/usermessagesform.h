#pragma once

#include "gui/messagelist.h"

#include <QWidget>

namespace Ui {
class UserMessagesForm;
}

// A list window of error messages for the operator, fed through newMessage.
class UserMessagesForm : public QWidget
{
    Q_OBJECT

public:
    explicit UserMessagesForm(QWidget *parent = nullptr);
    ~UserMessagesForm() override;

public slots:
    void newMessage(QString message);
    void clearMessages();

private:
    Ui::UserMessagesForm *ui;
    MessageList m_list;
};
