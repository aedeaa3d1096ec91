#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPair>
#include <QPixmap>
#include <QStringList>
#include <QTabBar>
#include <QToolButton>

// Whether a window's controls show whole: the checks of the fit tests of the installations' windows and forms.
namespace ControlFit {

// What part of the control shows: its rectangle less what its parents clip away.
inline QSize shownSize(QWidget *control)
{
    return control->visibleRegion().boundingRect().size();
}

inline QString describe(QWidget *control)
{
    const QString name = control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                                         : control->objectName();
    const QSize shown = shownSize(control);
    return QStringLiteral("%1 %2x%3 of %4x%5")
        .arg(name)
        .arg(shown.width())
        .arg(shown.height())
        .arg(control->width())
        .arg(control->height());
}

// The rectangle in which two pictures of the same size differ.
inline QRect difference(const QImage &a, const QImage &b)
{
    QRect found;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                found |= QRect(x, y, 1, 1);
    return found;
}

// Where a key with its caption under the icon draws the icon and where the caption, in the key's own pixels: the
// key is drawn with and without each of them. A blank icon of the same size keeps the caption where it was.
inline QPair<QRect, QRect> iconAndCaption(QToolButton *key)
{
    const QString text = key->text();
    const QIcon icon = key->icon();
    QPixmap blank(key->iconSize());
    blank.fill(Qt::transparent);
    key->setText(QString());
    const QImage iconOnly = key->grab().toImage();
    key->setIcon(QIcon(blank));
    const QImage empty = key->grab().toImage();
    key->setText(text);
    const QImage captionOnly = key->grab().toImage();
    key->setIcon(icon);
    return { difference(iconOnly, empty), difference(captionOnly, empty) };
}

// A key with its caption under the icon: lower than it needs, or its caption drawn over the icon or cut.
inline QStringList cutCaption(QToolButton *key)
{
    QStringList cut;
    if (key->toolButtonStyle() != Qt::ToolButtonTextUnderIcon)
        return cut;
    if (key->height() < key->sizeHint().height())
        cut << QStringLiteral("%1 %2 high of the %3 it needs")
                   .arg(key->objectName())
                   .arg(key->height())
                   .arg(key->sizeHint().height());
    if (key->text().isEmpty() || key->icon().isNull())
        return cut;
    const QPair<QRect, QRect> parts = iconAndCaption(key);
    const QRect &icon = parts.first;
    const QRect &caption = parts.second;
    const int lines = key->text().count(QLatin1Char('\n')) + 1;
    const bool whole
        = caption.height() >= (lines - 1) * key->fontMetrics().lineSpacing() && caption.bottom() < key->height() - 1;
    if (icon.isEmpty() || caption.isEmpty() || caption.top() <= icon.bottom() || !whole)
        cut << QStringLiteral("caption of %1 at %2..%3 under the icon at %4..%5")
                   .arg(key->objectName())
                   .arg(caption.top())
                   .arg(caption.bottom())
                   .arg(icon.top())
                   .arg(icon.bottom());
    return cut;
}

// The controls under root that show in the window now, and which of them are cut: keys, fields, lists, labels
// with a text, tabs, the captions of keys and of table headers.
inline QStringList cutControls(QWidget *root, QWidget *window)
{
    QStringList cut;
    const QList<QWidget *> children = root->findChildren<QWidget *>();
    for (QWidget *control : children) {
        // The buttons of a field's actions are Qt's own; the field draws their icons inside itself.
        if (!control->isVisibleTo(window) || control->inherits("QLineEditIconButton"))
            continue;
        const auto *label = qobject_cast<QLabel *>(control);
        const bool isControl = qobject_cast<QAbstractButton *>(control) || qobject_cast<QLineEdit *>(control)
            || qobject_cast<QComboBox *>(control) || qobject_cast<QTabBar *>(control)
            || (label && !label->text().isEmpty());
        if (isControl && shownSize(control) != control->size())
            cut << describe(control);
        if (auto *key = qobject_cast<QToolButton *>(control))
            cut << cutCaption(key);
        // A header lower than its captions cuts off their lines.
        const auto *header = qobject_cast<QHeaderView *>(control);
        if (header && header->model() && header->orientation() == Qt::Horizontal) {
            for (int section = 0; section < header->count(); ++section) {
                const QString caption = header->model()->headerData(section, Qt::Horizontal).toString();
                const int needed = header->fontMetrics().size(0, caption).height();
                if (!header->isSectionHidden(section) && header->height() < needed)
                    cut << QStringLiteral("caption \"%1\" of %2 %3 high of the %4 it needs")
                               .arg(QString(caption).replace(QLatin1Char('\n'), QLatin1Char('/')),
                                    header->parentWidget()->objectName())
                               .arg(header->height())
                               .arg(needed);
            }
        }
        // The tabs of a tab bar that runs out of room go behind its scroll buttons.
        if (auto *tabs = qobject_cast<QTabBar *>(control)) {
            for (int tab = 0; tab < tabs->count(); ++tab) {
                if (!tabs->rect().contains(tabs->tabRect(tab)))
                    cut << QStringLiteral("tab %1 of %2").arg(tab).arg(describe(control));
            }
        }
    }
    return cut;
}

// True when the window has that size; asks for it otherwise.
inline bool sized(QWidget *window, const QSize &size)
{
    if (window->size() == size)
        return true;
    window->resize(size);
    return false;
}

} // namespace ControlFit
