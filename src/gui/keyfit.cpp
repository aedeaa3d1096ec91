/*
 * Holds the minimum size of captioned tool buttons at their size hint by filtering the events of
 * the form and of its keys. Events of the form itself lead to a pass at once, while restyling
 * events queue one for later. Dynamic properties on the keys record which are already watched and
 * which minimum was set here, so passes can repeat freely.
 */
#include "keyfit.h"

#include <QEvent>
#include <QMetaObject>
#include <QToolButton>
#include <QVariant>

KeyFit::KeyFit(QWidget *form)
    : QObject(form)
    , m_form(form)
{
    setObjectName(QStringLiteral("keyFit"));
}

void KeyFit::keepWhole(QWidget *form)
{
    // The named direct child marks a form that is already served, so a second call adds no second
    // filter.
    if (!form || form->findChild<KeyFit *>(QStringLiteral("keyFit"), Qt::FindDirectChildrenOnly))
        return;
    auto *keys = new KeyFit(form);
    form->installEventFilter(keys);
    keys->fitAll();
}

bool KeyFit::captionUnderIcon(const QToolButton *key)
{
    return key->toolButtonStyle() == Qt::ToolButtonTextUnderIcon && !key->text().isEmpty();
}

bool KeyFit::fit(QToolButton *key)
{
    const QSize needed = key->sizeHint();
    // An unchanged size ends the matter here, so the layout request that a new minimum raises
    // leads to a pass that changes nothing.
    if (key->minimumSize() == needed)
        return false;
    key->setMinimumSize(needed);
    return true;
}

void KeyFit::fitAll()
{
    // Cleared before the work, so that an event arriving during the pass can still queue another.
    m_fitPending = false;
    const QList<QToolButton *> keys = m_form->findChildren<QToolButton *>();
    for (QToolButton *key : keys) {
        // The mark keeps the filter to one installation per key, while keys made since the last
        // pass are picked up here.
        if (!key->property("_kasa_keyfit").toBool()) {
            key->setProperty("_kasa_keyfit", true);
            key->installEventFilter(this);
        }
        if (captionUnderIcon(key)) {
            // The size is noted only when it was changed here. A minimum that something else sets
            // later no longer matches the note and is left alone. A key without a note reads as an
            // invalid size, which matches no minimum.
            if (fit(key))
                key->setProperty("_kasa_keyfit_size", key->minimumSize());
        } else if (key->property("_kasa_keyfit_size").toSize() == key->minimumSize()) {
            // A key that lost its caption (a compact layout) gives back the room it was held at.
            key->setProperty("_kasa_keyfit_size", QVariant());
            key->setMinimumSize(0, 0);
        }
    }
}

void KeyFit::fitLater()
{
    // A burst of style, font and language events over many keys ends in one queued pass.
    if (m_fitPending)
        return;
    m_fitPending = true;
    QMetaObject::invokeMethod(this, &KeyFit::fitAll, Qt::QueuedConnection);
}

bool KeyFit::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildPolished:
    case QEvent::LayoutRequest:
    case QEvent::Show:
        if (watched == m_form)
            fitAll();
        break;
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LanguageChange:
        fitLater();
        break;
    case QEvent::Polish:
        // The style sheet sets its minimum while the key handles this event, after the filters.
        fitLater();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
