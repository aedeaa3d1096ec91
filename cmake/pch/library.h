// Qt's headers, precompiled once per folder library: every module the library's include path reaches.
// Whole modules cost little more to load than a few classes and spare most of the parsing.
#include <QtCore>
#if __has_include(<QtGui>)
#include <QtGui>
#endif
#if __has_include(<QtWidgets>)
#include <QtWidgets>
#endif
#if __has_include(<QtSql>)
#include <QtSql>
#endif
#if __has_include(<QtNetwork>)
#include <QtNetwork>
#endif
