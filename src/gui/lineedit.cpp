/*
 * A line edit that turns typed values into text, lets chosen key presses pass by and reports focus
 * changes. Key presses are checked in event(), before the base class hands them to its own key
 * handling.
 */
#include "lineedit.h"

#include "guilog.h"

#include <QFocusEvent>
#include <QKeyEvent>

LineEdit::LineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

void LineEdit::setDouble(double value)
{
    // Six significant digits, trailing zeros dropped: 12.50 becomes "12.5", 1234.567 becomes
    // "1234.57" and 1234567 becomes "1.23457e+06".
    setText(QString::number(value, 'g', 6));
}

void LineEdit::setInt(int value)
{
    setText(QString::number(value));
}

void LineEdit::setVariant(QVariant value)
{
    // A value that has no string form gives an empty text.
    setText(value.toString());
}

void LineEdit::setBool(bool value)
{
    setText(value ? QStringLiteral("true") : QStringLiteral("false"));
}

void LineEdit::addIgnoreKey(Qt::Key key)
{
    if (!m_ignoredKeys.contains(key))
        m_ignoredKeys.append(key);
}

bool LineEdit::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (m_ignoredKeys.contains(keyEvent->key())) {
            qCDebug(lcGui).noquote() << "LineEdit event ignored " << keyEvent->text();
            // Not handled: the press travels on to the parent widgets.
            event->ignore();
            return false;
        }
    }
    return QLineEdit::event(event);
}

void LineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    emit focusIn();
    if (event->reason() == Qt::MouseFocusReason)
        emit mouseFocusIn();
    // Selected after the signals, so a text that a directly connected slot puts in is selected as
    // well.
    selectAll();
}

void LineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    emit focusOut();
}
