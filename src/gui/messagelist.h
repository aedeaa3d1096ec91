#pragma once

#include <QStringList>

class QListView;
class QPushButton;
class QStringListModel;
class QWidget;

// The kept messages of a list window, newest first and without duplicates, shown by its list view.
class MessageList
{
public:
    // Wires the window's buttons (clearing closes it too), keeps it on top and gives the view its model.
    void setup(QWidget *form, QListView *view, QPushButton *clear, QPushButton *close);

    // Puts the message at the front and shows the list; true when the message was not kept before.
    bool add(const QString &message);
    // Empties the list; the view shows the change from the next message on.
    void clear() { m_messages.clear(); }

private:
    QStringList m_messages;
    QStringListModel *m_model = nullptr;
};
