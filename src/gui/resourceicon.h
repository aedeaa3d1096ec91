#pragma once

#include <QIcon>
#include <QString>

namespace Gui {

// The icon of a picture compiled into the program, made once per path on the application's thread and read when
// it is first drawn or measured: an icon made from a file decodes the whole picture at once, and a list asks for
// the icons of its rows at every size hint. Made afresh on any other thread. The icons are let go of when the
// application object goes.
QIcon resourceIcon(const QString &path);

} // namespace Gui
