/*
 * Builds a tool button from a name, caption, icon path, icon size and style. A button made without
 * a parent belongs to the caller, who must delete it or give it one.
 */
#include "commandbutton.h"

#include <QIcon>
#include <QSize>
#include <QString>
#include <QToolButton>
#include <QWidget>

namespace Gui {

QToolButton *commandButton(const QString &name, const QString &text, const QString &icon, const QSize &iconSize,
                           Qt::ToolButtonStyle style, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setIcon(QIcon(icon));
    button->setIconSize(iconSize);
    button->setToolButtonStyle(style);
    return button;
}

} // namespace Gui
