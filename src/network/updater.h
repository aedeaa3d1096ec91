#pragma once

#include "core/object.h"
#include "gui/toolbarinterface.h"

#include <QJsonObject>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QUrl>

class ActiveIcon;
class JobMonitor;
class QToolBar;
class WebReader;

// Keeps the program's files and its database in step: applies the built-in migrations when it is made, and
// on update() fetches, checks and installs what the update server lists.
class Updater : public Object, public ToolBarInterface
{
    Q_OBJECT
    Q_INTERFACES(ToolBarInterface)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    Q_PROPERTY(QString dbVersion READ dbVersion WRITE setDbVersion NOTIFY dbVersionChanged)
    Q_PROPERTY(QString appVersion READ appVersion WRITE setAppVersion NOTIFY appVersionChanged)
    Q_PROPERTY(QString scenario READ scenario WRITE setScenario NOTIFY scenarioChanged)
    Q_PROPERTY(QString uuid READ uuid WRITE setUuid NOTIFY uuidChanged)

public:
    Q_INVOKABLE explicit Updater(QObject *parent = nullptr);
    ~Updater() override;

    static Updater *instance();
    static bool hasInstance();
    static Updater *one;

    // The Qt version the update and synchronisation servers know this program by (5.7.1 as one number).
    static constexpr int qtVersionNumber = 329473;
    // The key of a file item that carries the SHA-256 of the file's content in hexadecimal.
    static const char *const digestKey;

    // An installation setting: key in group "Updater" of the settings file (KASA_CONFIG, default "kasa.conf").
    static QString setting(const QString &key, const QString &fallback);
    // True for a path that stays inside the working folder: relative, not empty, never above it.
    static bool isInsideWorkingFolder(const QString &file);
    // The install path (relative to the working folder) and the download address of a file item of the
    // server's list, the address resolved against the server's; the reason when the item is refused.
    static QString checkFileItem(const QString &serverUrl, const QJsonObject &item, QString *relative, QUrl *address);

    QString url() const { return m_url; }
    QString version() const;
    QString dbVersion() const;
    QString appVersion() const { return m_appVersion; }
    QString scenario() const { return m_scenario; }
    QString uuid() const { return m_uuid; }

    ActiveIcon *stateIcon() const { return m_icon; }
    JobMonitor *monitor() const { return m_monitor; }
    bool isUpdating() const { return m_updating; }

signals:
    void urlChanged(QString url);
    void versionChanged(QString version);
    void dbVersionChanged(QString dbVersion);
    void appVersionChanged(QString appVersion);
    void scenarioChanged(QString scenario);
    void uuidChanged(QString uuid);

public slots:
    void update();
    QJsonObject jsonObjectInit();

    void setUrl(QString url);
    void setScenario(QString scenario);
    void setUuid(QString uuid);
    void setAppVersion(QString appVersion);

    void updateDbVersion();
    bool isApplied(QString version);
    void loadMigrations();
    bool patchDatabase(QString version, QString sql = QString(), QString delimiter = QString());
    void setDbVersion(QString version);
    void resetDbVersion();

protected:
    QToolBar *newToolBar() override;

private:
    // Steps of the built-in entries that the program runs before their script.
    void removeGeneratedReports();
    bool replaceUpdaterAddress(QSqlDatabase db);
    // Moves each object's configuration text into object_property; false when some row could not move.
    bool moveObjectConfig(QSqlDatabase db);
    // Downloads and checks one file item; true when it is ready to install.
    bool downloadFile(WebReader *reader, const QJsonObject &item, QMap<QString, QString> *install);
    // Installs the checked files, keeping the old ones in the backup folder; returns how many failed.
    int installFiles(const QMap<QString, QString> &install);

    QString m_url;
    JobMonitor *m_monitor = nullptr;
    ActiveIcon *m_icon = nullptr;
    QString m_scenario;
    QString m_uuid;
    QString m_appVersion;
    QMap<QString, qint64> m_applied;
    bool m_updating = false;
};
