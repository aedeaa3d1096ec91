/*
 * Opens a NumpadForm when the field is pressed, waits for it and takes over the number it
 * accepted. The keypad works on its own copy of the text, so the field changes only after Enter.
 * intValue() and doubleValue() read the text and give 0 when it is not a number of their kind.
 */
#include "numpadlineedit.h"

#include "numpadform.h"
#include "resourceicon.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QPointer>

#include <memory>

NumpadLineEdit::NumpadLineEdit(QWidget *parent)
    : LineEdit(parent)
{
    setTitle(QStringLiteral("Unesite vrijednost"));
    // After Enter the whole text is selected, ready to be typed over.
    connect(this, &QLineEdit::returnPressed, this, &QLineEdit::selectAll);
    QAction *calculator
        = addAction(Gui::resourceIcon(QStringLiteral(":/RES/Calculator.png")), QLineEdit::TrailingPosition);
    connect(calculator, &QAction::triggered, this, &NumpadLineEdit::showNumpad);
    setAlignment(Qt::AlignRight);
}

bool NumpadLineEdit::event(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        showNumpad();
        // The press ends here, so the base class neither moves the cursor nor starts a selection.
        return true;
    }
    return LineEdit::event(event);
}

void NumpadLineEdit::showNumpad()
{
    if (isReadOnly())
        return;
    // The keypad runs its own event loop; the field may go while it is open.
    QPointer<NumpadLineEdit> self(this);
    std::unique_ptr<NumpadForm> numpad(new NumpadForm);
    numpad->setWindowTitle(m_title);
    numpad->setNumber(text());
    numpad->exec();
    // The dialog has no parent and is owned here, so it is freed on this way out too.
    if (!self)
        return;
    // Empty means the keypad was left without Enter, and the field keeps its text.
    if (!numpad->value.isEmpty())
        setText(numpad->value);
    // Destroyed before the signal, so its receivers run with no keypad left open. The signal goes
    // out after a cancelled run as well.
    numpad.reset();
    emit editingFinished();
}

int NumpadLineEdit::intValue()
{
    bool ok = false;
    // Whole numbers only: "12.5" gives 0 here but 12.5 from doubleValue().
    const int value = text().trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

double NumpadLineEdit::doubleValue()
{
    bool ok = false;
    const double value = NumpadForm::toNumber(text(), &ok);
    return ok ? value : 0;
}

void NumpadLineEdit::setTitle(QString title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged(m_title);
}
