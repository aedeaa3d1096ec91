/*
 * Hands messages to a MessageList tied to the form's widgets and shows the window at each new one.
 */
#include "usermessagesform.h"

#include "ui_usermessagesform.h"

UserMessagesForm::UserMessagesForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::UserMessagesForm)
{
    ui->setupUi(this);
    // Needs setupUi first, which creates the widgets passed here.
    m_list.setup(this, ui->listView, ui->clear, ui->close);
    connect(ui->clear, &QPushButton::clicked, this, &UserMessagesForm::clearMessages);
}

UserMessagesForm::~UserMessagesForm()
{
    delete ui;
}

void UserMessagesForm::newMessage(QString message)
{
    m_list.add(message);
    show();
}

void UserMessagesForm::clearMessages()
{
    m_list.clear();
}
