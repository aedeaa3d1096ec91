/*
 * Keeps messages in a string list and copies the whole list into the view's model on each
 * addition. setup() must run before the first add(), which uses the model made there.
 */
#include "messagelist.h"

#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QWidget>

void MessageList::setup(QWidget *form, QListView *view, QPushButton *clear, QPushButton *close)
{
    QObject::connect(close, &QPushButton::clicked, form, &QWidget::close);
    QObject::connect(clear, &QPushButton::clicked, close, &QPushButton::click);
    form->setWindowFlags(form->windowFlags() | Qt::WindowStaysOnTopHint);
    m_model = new QStringListModel(form);
    view->setModel(m_model);
}

bool MessageList::add(const QString &message)
{
    const int index = m_messages.indexOf(message);
    if (index >= 0)
        m_messages.removeAt(index);
    // A repeated message moves to the front: with B, A kept, adding A gives A, B and returns
    // false.
    m_messages.prepend(message);
    m_model->setStringList(m_messages);
    return index < 0;
}
