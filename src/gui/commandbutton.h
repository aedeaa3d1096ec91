#pragma once

#include <Qt>

class QSize;
class QString;
class QToolButton;
class QWidget;

namespace Gui {

// A form's command button: a tool button named for connectSlotsByName, with its icon at the size given and the
// text under or beside it.
QToolButton *commandButton(const QString &name, const QString &text, const QString &icon, const QSize &iconSize,
                           Qt::ToolButtonStyle style = Qt::ToolButtonTextUnderIcon, QWidget *parent = nullptr);

} // namespace Gui
