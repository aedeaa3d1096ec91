/*
 * Collects critical messages from the last registered MessageHandler in a MessageList and brings
 * the window up for each one. The list is updated first, then the window is shown.
 */
#include "messagepopupform.h"

#include "registry/objectmodel.h"
#include "ui_messagepopupform.h"

MessagePopupForm::MessagePopupForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MessagePopupForm)
{
    ui->setupUi(this);
    m_list.setup(this, ui->listView, ui->clear, ui->close);
    // Connected after setup(), so on a click the window closes first and the kept messages go
    // next.
    connect(ui->clear, &QPushButton::clicked, this, &MessagePopupForm::clearMessages);
    // Only a handler that exists now is followed.
    const QList<QObject *> handlers = ObjectModel::instance()->findClass(QStringLiteral("MessageHandler"));
    if (!handlers.isEmpty())
        connect(handlers.last(), SIGNAL(onCritical(QString)), this, SLOT(newMessage(QString)));
}

MessagePopupForm::~MessagePopupForm()
{
    delete ui;
}

void MessagePopupForm::newMessage(QString message)
{
    const bool fresh = m_list.add(message);
    // Also reopens a window that was closed, even when the message is a repeated one.
    show();
    // A repeated message leaves a minimised window minimised.
    if (fresh)
        showNormal();
}

void MessagePopupForm::clearMessages()
{
    m_list.clear();
}
