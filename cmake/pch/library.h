// Qt's headers, precompiled once for all folder libraries.
// Whole modules cost little more to load than a few classes and spare most of the parsing.
#include <QtCore>
#include <QtGui>
#include <QtNetwork>
#include <QtSql>
#include <QtWidgets>
