/*
 * Composes state pictures from a base icon and a half-size symbol, and shows them by emitting
 * iconChanged. setIcon must come first, since the state slots draw on the base and return early
 * without one. A blinking state builds two pictures, with the symbol at the right and at the left,
 * and onTimer then alternates them on the shared timer until success, clear or gray stops it.
 */
#include "activeicon.h"

#include "guilog.h"
#include "resourceicon.h"

#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

QTimer *ActiveIcon::timer = nullptr;

namespace {

QMutex s_timerMutex;

} // namespace

ActiveIcon::ActiveIcon(QObject *parent)
    : Object(parent)
{
    {
        // The check and the creation form one step under the lock, so two constructors running at
        // once cannot make two timers.
        QMutexLocker lock(&s_timerMutex);
        if (!timer) {
            timer = new QTimer;
            timer->setInterval(300);
            timer->setSingleShot(false);
            timer->start();
        }
    }
    connect(timer, &QTimer::timeout, this, &ActiveIcon::onTimer);
}

bool ActiveIcon::hasBase() const
{
    return !m_base.availableSizes().isEmpty();
}

void ActiveIcon::setOverIcon(QIcon aIcon)
{
    // Without a base picture there is nothing to draw on.
    if (!hasBase()) {
        qCDebug(lcGui) << objectName() << "state icon without a base icon";
        return;
    }
    const QSize size = m_base.availableSizes().first();
    const int w = size.width();
    const int h = size.height();
    const QPixmap symbol = aIcon.pixmap(QSize(qRound(w * 0.5), qRound(h * 0.5)));

    QPixmap first = m_base.pixmap(size);
    {
        QPainter painter(&first);
        // The right corner starts at w - w / 2, so the symbol ends at the edge for odd widths too:
        // 33 gives x = 17 and a width of 16.
        painter.drawPixmap(QRect(w - w / 2, 0, w / 2, h / 2), symbol);
    }
    QPixmap second = m_base.pixmap(size);
    {
        QPainter painter(&second);
        painter.drawPixmap(QRect(0, 0, w / 2, h / 2), symbol);
    }
    m_icon = QIcon(first);
    m_alternate = QIcon(second);
    emit iconChanged(m_icon);
}

void ActiveIcon::moving(const QString &symbol)
{
    if (!hasBase()) {
        qCDebug(lcGui) << objectName() << "state icon without a base icon";
        return;
    }
    setOverIcon(Gui::resourceIcon(symbol));
    // setOverIcon has just emitted the right-corner picture, so the phase is set for the first
    // tick to send the left one.
    m_phase = false;
    m_blinking = true;
}

void ActiveIcon::success()
{
    if (!hasBase()) {
        qCDebug(lcGui) << objectName() << "state icon without a base icon";
        return;
    }
    m_blinking = false;
    setOverIcon(Gui::resourceIcon(QStringLiteral(":/RES/Apply.png")));
}

void ActiveIcon::clock()
{
    moving(QStringLiteral(":/RES/Time.png"));
}

void ActiveIcon::busy()
{
    moving(QStringLiteral(":/RES/Calculator.png"));
}

void ActiveIcon::db()
{
    moving(QStringLiteral(":/RES/db.png"));
}

void ActiveIcon::alarm()
{
    moving(QStringLiteral(":/RES/alarm.png"));
}

void ActiveIcon::warning()
{
    moving(QStringLiteral(":/RES/asterisk.png"));
}

void ActiveIcon::error()
{
    moving(QStringLiteral(":/RES/Error.png"));
}

void ActiveIcon::onTimer()
{
    if (!m_blinking)
        return;
    emit iconChanged(m_phase ? m_icon : m_alternate);
    m_phase = !m_phase;
}

void ActiveIcon::clear()
{
    m_blinking = false;
    m_icon = m_base;
    emit iconChanged(m_icon);
}

void ActiveIcon::setIcon(QIcon icon)
{
    m_base = icon;
    clear();
}

void ActiveIcon::gray()
{
    if (!hasBase())
        return;
    m_icon = QIcon(m_base.pixmap(m_base.availableSizes().first(), QIcon::Disabled, QIcon::Off));
    m_phase = false;
    m_blinking = false;
}
