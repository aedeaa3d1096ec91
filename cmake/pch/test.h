// Qt's headers and Qt Test, precompiled once for all test programs.
#include <QSignalSpy>
#include <QTest>
#include <QtCore>
#include <QtGui>
#include <QtNetwork>
#include <QtSql>
#include <QtWidgets>
