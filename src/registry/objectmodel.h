#pragma once

#include "database/subject.h"
#include "database/synctabletemplate.h"
#include "registry/propertyrows.h"
#include "registry/rowprefetch.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QRecursiveMutex>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

// The process-wide registry: creatable classes by name, configured objects by path and id; its rows are
// the rows of table object that the loader read.
class ObjectModel : public SyncTableTemplate<Subject>
{
    Q_OBJECT

public:
    static ObjectModel *instance();
    ~ObjectModel() override;

    void registerMetaObject(const QMetaObject *metaObject);
    static QObject *newObject(const QString &className);
    // Files the object under the path and, unless it is a widget, its children below it.
    void registerObject(const QString &path, QObject *object);
    QObject *findObject(const QString &pathOrId, const QString &className = QString()) const;
    // The configured object at pathOrId cast to T, found as findObject finds it (className tested there).
    // When there is none, or it is not a T, failed (when given) is told which: the object of another class,
    // or null; the caller logs its own text.
    template<class T>
    T *findAs(const QString &pathOrId, const std::function<void(QObject *found)> &failed = nullptr,
              const QString &className = QString()) const
    {
        QObject *found = findObject(pathOrId, className);
        T *object = qobject_cast<T *>(found);
        if (!object && failed)
            failed(found);
        return object;
    }
    QList<QObject *> findClass(const QString &className) const;
    // The path the object is filed under; empty when it is not filed.
    QString pathOf(const QObject *object) const;

    // Creates, names and files the objects of table `object` whose `active` shares a bit with the mask.
    void loadTable();
    // The database's text for the last loadTable() that could not read table `object`; empty when it could.
    QString loadError() const { return m_loadError; }
    // Connects the signals and slots that table `object_connection` lists.
    void loadConnections();
    // Runs init() on every registered object, in path order, with its configuration text.
    void configureObjects();
    // Takes the configuration texts of the objects created so far from table object again: after they moved to
    // object_property during the load, what the rows read before still hold would be applied twice.
    // Asked while the table is being read, it runs once the last row is read.
    void reloadConfigTexts();
    // Deletes the objects the loader created, the last created first, so each stops its threads in its
    // destructor while the objects it uses still exist. Objects already gone are skipped.
    void shutdown();
    // The objects the loader created and that are still alive, in order of creation.
    QList<QObject *> ownedObjects() const;

    // Applies a configuration text (";"-separated assignments key=percent-encoded value, and method
    // calls), then the object's rows of table `object_property`.
    void init(QObject *object, const QString &config);
    bool loadProperty(QObject *object, const QString &key, const QVariant &value);
    bool invokeObjectMethod(QObject *object, const QString &call);
    bool invokeObjectMethod(const QString &pathOrId, const QString &call);

    static QString percentDecoded(const QString &text);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Changed only by the registry's own operations, under its lock; those operations and the lookups
    // may be used from any thread. Direct use of the maps belongs to the main thread.
    QMap<QString, QObject *> pathMap;
    QMap<QString, const QMetaObject *> classMap;

    static ObjectModel *one;
    static QString active;

public slots:
    bool saveProperty(QObject *object, QString property, QVariant value);

private slots:
    void forgetObject(QObject *object);

private:
    ObjectModel();
    // As newObject(className); *created (when given) is the class a registered name created an object of.
    static QObject *newObject(const QString &className, const QMetaObject **created);
    // config: the configuration text just set as the object's property "configString", kept for configureObjects().
    void fileObject(const QString &path, QObject *object, const QVariant &id, const QString *config = nullptr);
    QObject *findLocked(const QString &pathOrId, const QString &className) const;
    void loadPropertyRows(QObject *object);
    // Rows read ahead on a connection of their own for a later step, with the loader's connection (by its driver)
    // and what it had written when the reading began: they count only while nothing has been written since.
    struct ReadAhead
    {
        std::unique_ptr<RowPrefetch> rows;
        const void *driver = nullptr;
        RowPrefetch::WriteMark mark;
        // Where the reader has the connection rows and the property rows; -1 when it does not read them.
        int connections = -1;
        int properties = -1;
    };
    // Starts reading the statements on db, when a second connection reads what db reads; else gives nothing.
    ReadAhead readAhead(QSqlDatabase db, const QVector<RowPrefetch::Statement> &statements) const;
    // The rows that the statement read ahead, waiting for its end, or null (and the reader gone) when it was not
    // read whole or something was written since.
    RowPrefetch *aheadRows(ReadAhead &ahead, int statement);
    // Keeps the reader for the next steps of the load; it is gone once the last step returns, or else when the
    // thread's events are next handled.
    void keepReadAhead(ReadAhead ahead);
    void endReadAhead();
    // The ids and paths of the rows of table object that the mask leaves out.
    QSet<QString> maskedRows() const;

    // Started by loadTable() (or by loadConnections() for the property rows), ended by configureObjects().
    ReadAhead m_ahead;
    quint64 m_aheadGeneration = 0;

    // While configureObjects() runs: the rows of `object_property`, read in one query.
    PropertyRows m_propertyRows;
    // Set while loadTable() reads its rows: rows not yet read may still carry texts that moved.
    bool m_loadingRows = false;
    bool m_reloadConfigTexts = false;
    QString m_loadError;

    mutable QRecursiveMutex m_lock;
    // What the loader created, in order of creation; the registry deletes it at shutdown.
    QVector<QPointer<QObject>> m_owned;
    // The paths and objects filed with each id, for lookups by id; an entry counts while the path still holds it.
    QMultiHash<int, QPair<QString, QObject *>> m_ids;
    // Where each filed object is entered, so that a deleted one leaves the maps without a scan of them. Most
    // objects are filed once: that entry needs no list of its own.
    struct FiledEntry
    {
        QString path;
        int id;
        bool hasId;
        bool operator==(const FiledEntry &other) const
        {
            return hasId == other.hasId && id == other.id && path == other.path;
        }
    };
    struct Filed
    {
        FiledEntry first;
        QVector<FiledEntry> more;
        // The "configString" the registry gave the object, while hasConfig.
        QString config;
        bool hasConfig;
    };
    QHash<QObject *, Filed> m_filed;
    // Counts the registry's own insertions into and removals from pathMap: a walk that saw no change goes on
    // from where it stands.
    quint64 m_pathChanges = 0;
    // The entries of pathMap that the registry made and still holds, and whether a filing took a path that was
    // held already: while neither shows a change, every id entry's path holds its object.
    int m_filedPaths = 0;
    bool m_pathTakenOver = false;
};
