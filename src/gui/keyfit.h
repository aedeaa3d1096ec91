#pragma once

#include <QObject>

class QToolButton;
class QWidget;

// Keeps a form's keys at the size their icon and caption need. The touch style sheet's min-height replaces a
// form's own minimum of a key, and a layout short of room then squeezes the key until its caption under the icon
// is cut or drawn over the icon; held at its size hint, the key keeps its caption and the layout gives up other room.
class KeyFit : public QObject
{
    Q_OBJECT

public:
    // Every key of the form with its caption under the icon, those made later included: fitted now and again
    // whenever the form or a key is polished, restyled, shown or laid out.
    static void keepWhole(QWidget *form);
    // The key's minimum becomes its size hint; true when that changed it.
    static bool fit(QToolButton *key);
    static bool captionUnderIcon(const QToolButton *key);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KeyFit(QWidget *form);
    void fitAll();
    // Once more after the event that asked for it is handled: a restyled key knows its size only then.
    void fitLater();

    QWidget *m_form;
    bool m_fitPending = false;
};
