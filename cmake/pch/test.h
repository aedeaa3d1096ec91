// Qt's headers, precompiled once per test folder: Qt Test and every module the folder's include path reaches.
#include <QSignalSpy>
#include <QTest>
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
