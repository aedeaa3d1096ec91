// Qt headers most library sources include, precompiled once per folder library.
#include <QByteArray>
#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#ifdef QT_WIDGETS_LIB
#include <QWidget>
#endif
#ifdef QT_SQL_LIB
#include <QSqlDatabase>
#include <QSqlQuery>
#endif
