/*
 * Keeps the database current by running built-in migration entries that are not recorded yet, and
 * the program's files by installing what a server lists. The constructor does the first through
 * loadMigrations() and updateDbVersion(). update() does the second: it asks the server, gets
 * consent, downloads and checks, then backs up and replaces file by file. Both use
 * patchDatabase(), which runs a script and records its version in the migration table and in
 * m_applied, the map that dbVersion() and the "already applied" tests read. m_updating allows one
 * run at a time, and a run that set it must end through finish().
 */
#include "updater.h"
#include "network/networklog.h"

#include "core/clock.h"
#include "core/jobmonitor.h"
#include "core/prompt.h"
#include "core/secret.h"
#include "core/serviceowner.h"
#include "database/baza.h"
#include "database/migrationlist.h"
#include "database/sqlquery.h"
#include "gui/activeicon.h"
#include "network/webreader.h"
#include "registry/objectmodel.h"

#include <QAction>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSettings>
#include <QSqlError>
#include <QSysInfo>
#include <QToolBar>
#include <QUrl>

// Set by the first instance made and cleared by that instance's destructor; it does not own the
// object.
Updater *Updater::one = nullptr;
const char *const Updater::digestKey = "sha256";

namespace {

// Both names are relative, so the folders lie in the working folder, just as the install paths do.
const QString downloadFolder = QStringLiteral("download");
const QString backupFolder = QStringLiteral("backup");

// Pictures need a GUI application; without one the state icon keeps no base and its states do nothing.
bool hasGui()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// Gives lower-case hexadecimal, or an empty string when the file cannot be opened or read.
// downloadFile() refuses an empty expected digest, so that empty result cannot pass for a match.
QString fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

Updater::Updater(QObject *parent)
    : Object(parent)
    , m_url(setting(QStringLiteral("url"), QStringLiteral("http://localhost/morvant/update.php")))
    , m_icon(new ActiveIcon(this))
{
    // These three calls depend on their order: updateDbVersion() compares the database with the
    // app version and skips the entries that loadMigrations() found recorded.
    setAppVersion(QStringLiteral("20180920121925"));
    loadMigrations();
    updateDbVersion();
    m_monitor = new JobMonitor(this);
    if (hasGui())
        m_icon->setIcon(QIcon(QStringLiteral(":/RES/gear.png")));
    // A further instance is only reported. The pointer stays with the first one, which is why the
    // destructor compares before it clears.
    if (one) {
        qCCritical(lcNetwork) << objectName() << "Vec postoji instanca Updater, zasto je kreirana nova?";
    } else {
        one = this;
    }
}

Updater::~Updater()
{
    if (one == this)
        one = nullptr;
}

Updater *Updater::instance()
{
    // The constructor fills the pointer itself, so it is set by the time add() is called with the
    // new object.
    if (!one)
        ServiceOwner::add(new Updater(), ServiceOwner::Lasting);
    return one;
}

bool Updater::hasInstance()
{
    return one != nullptr;
}

QString Updater::setting(const QString &key, const QString &fallback)
{
    const QString path = qEnvironmentVariable("KASA_CONFIG", QStringLiteral("kasa.conf"));
    return QSettings(path, QSettings::IniFormat).value(QStringLiteral("Updater/") + key, fallback).toString();
}

bool Updater::isInsideWorkingFolder(const QString &file)
{
    if (file.trimmed().isEmpty() || QDir::isAbsolutePath(file) || file.contains(QLatin1Char('\\'))
        || file.contains(QChar(0)))
        return false;
    // Cleaning may make a path that was not absolute one, such as "./:/x", a resource path.
    const QString clean = QDir::cleanPath(file);
    // Cleaning has folded the dots by now: "a/../b" became "b" and passes, "a/../../b" became
    // "../b" and is refused. A name like "..b" is no step upward and passes. The folder itself,
    // ".", is refused because it names no file.
    return clean != QLatin1String(".") && clean != QLatin1String("..") && !clean.startsWith(QLatin1String("../"))
        && !QDir::isAbsolutePath(clean);
}

QString Updater::version() const
{
    const QString db = dbVersion();
    // Versions such as 20180920121925 are compared as text, which gives their order in time as
    // long as they have the same length. The "0" of an empty map sorts before them.
    return m_appVersion < db ? db : m_appVersion;
}

QString Updater::dbVersion() const
{
    // QMap is sorted by key, so this is the highest version and not necessarily the one applied
    // last.
    return m_applied.isEmpty() ? QStringLiteral("0") : m_applied.lastKey();
}

void Updater::setUrl(QString url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged(url);
}

void Updater::setScenario(QString scenario)
{
    if (m_scenario == scenario)
        return;
    m_scenario = scenario;
    emit scenarioChanged(scenario);
}

void Updater::setUuid(QString uuid)
{
    if (m_uuid == uuid)
        return;
    m_uuid = uuid;
    emit uuidChanged(uuid);
}

void Updater::setAppVersion(QString appVersion)
{
    if (m_appVersion == appVersion)
        return;
    m_appVersion = appVersion;
    emit appVersionChanged(appVersion);
}

QJsonObject Updater::jsonObjectInit()
{
    // Ctrl held down asks for the "develop" scenario in this one request; m_scenario is left as it
    // is.
    const bool develop = hasGui() && (QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
    QJsonObject description;
    description.insert(QStringLiteral("qt"), qtVersionNumber);
    description.insert(QStringLiteral("os"), QSysInfo::prettyProductName());
    description.insert(QStringLiteral("platform"), QStringLiteral("linux"));
    description.insert(QStringLiteral("version"), version());
    description.insert(QStringLiteral("scenario"), develop ? QStringLiteral("develop") : m_scenario);
    description.insert(QStringLiteral("uuid"), m_uuid);
    return description;
}

QToolBar *Updater::newToolBar()
{
    auto *bar = new QToolBar();
    bar->setWindowTitle(objectName());
    bar->setToolTip(objectName());
    auto *action = new QAction(m_icon->icon(), tr("Application update"), bar);
    action->setStatusTip(tr("Check for application updates"));
    // The action is the receiver and belongs to the bar, so this connection ends with the bar
    // while m_icon lives on and can serve others.
    connect(m_icon, &ActiveIcon::iconChanged, action, &QAction::setIcon);
    connect(action, &QAction::triggered, this, &Updater::update);
    bar->addAction(action);
    return bar;
}

// --- database version ---

void Updater::loadMigrations()
{
    qCDebug(lcNetwork) << objectName() << "Ucitavanje verzija iz baze";
    SqlQuery query(Baza::instance()->threadConnection());
    if (!query.exec(QStringLiteral("SELECT * from migration")))
        return;
    // Rows are added without clearing the map, and a version already in it just gets its time
    // again. The signal goes out once per row with the highest version so far. If the query fails,
    // the map stays as it was.
    while (query.next()) {
        m_applied.insert(query.value(QStringLiteral("version")).toString(),
                         query.value(QStringLiteral("apply_time")).toLongLong());
        emit dbVersionChanged(dbVersion());
    }
}

bool Updater::isApplied(QString version)
{
    // An empty map is taken for one not loaded yet, so as long as the table has no rows, each call
    // queries it again.
    if (m_applied.isEmpty())
        loadMigrations();
    return m_applied.contains(version);
}

void Updater::resetDbVersion()
{
    // Only the map is emptied; the migration table keeps its rows. The next isApplied() loads them
    // again, whereas patchDatabase() takes the map as it stands.
    m_applied.clear();
    emit dbVersionChanged(QStringLiteral("0"));
}

void Updater::setDbVersion(QString version)
{
    qCWarning(lcNetwork) << objectName() << "Postavljanje db verzije " << version;
    SqlQuery query(Baza::instance()->threadConnection());
    qint64 applied = 0;
    // apply_time is in milliseconds on SQLite and in seconds otherwise, where the database
    // server's clock fills the row and the map gets the local time. The methods here look only at
    // the map's keys, so the two units are never compared.
    if (Baza::dbType == QLatin1String("QSQLITE")) {
        applied = Clock::now().toMSecsSinceEpoch();
        query.prepare(QStringLiteral("INSERT INTO migration (version, apply_time) VALUES (?, ?)"));
        query.addBindValue(version);
        query.addBindValue(applied);
    } else {
        applied = Clock::now().toSecsSinceEpoch();
        query.prepare(QStringLiteral("INSERT INTO migration (version, apply_time) VALUES (?, UNIX_TIMESTAMP())"));
        query.addBindValue(version);
    }
    if (!query.exec())
        qCCritical(lcNetwork) << objectName() << "Greska upisa verzije u tabelu migration" << version
                              << query.lastError().text();
    m_applied.insert(version, applied);
    emit dbVersionChanged(version);
}

bool Updater::patchDatabase(QString version, QString sql, QString delimiter)
{
    // An applied version counts as success, so a caller may pass the same entry again without its
    // script running twice.
    if (m_applied.contains(version)) {
        qCWarning(lcNetwork) << objectName() << "Verzina je vec primijenjena" << version;
        return true;
    }
    // Blank SQL skips the script and just records the version. When a script fails, the version is
    // not recorded and does not count as applied.
    if (!sql.trimmed().isEmpty() && !Baza::instance()->dbExec(sql, delimiter))
        return false;
    setDbVersion(version);
    return true;
}

void Updater::updateDbVersion()
{
    const QString last = MigrationList::lastVersion();
    if (dbVersion() == last) {
        qCDebug(lcNetwork) << objectName() << "Verzija baze azurna" << last;
        return;
    }
    QSqlDatabase db = Baza::instance()->threadConnection();
    bool ok = true;
    for (const MigrationList::Entry &entry : MigrationList::entries()) {
        if (m_applied.contains(entry.version))
            continue;
        QString sql = entry.sql;
        // Steps that need program code run before the entry's script. The && makes
        // moveObjectConfig() run for its own entry only, and it must come first because it reads
        // the column that the script may drop.
        if (entry.version == QLatin1String(MigrationList::reportsVersion)) {
            removeGeneratedReports();
            replaceUpdaterAddress(db);
        } else if (entry.version == QLatin1String(MigrationList::objectConfigVersion) && !moveObjectConfig(db)) {
            // Dropping the column would lose the items that did not move; they stay where they were.
            qCCritical(lcNetwork) << objectName()
                                  << "Polje object.config nije obrisano, neke osobine nisu prenesene u object_property";
            sql = MigrationList::objectConfigScriptKeepingConfig();
        }
        if (Baza::dbType == QLatin1String("QSQLITE"))
            sql = MigrationList::withoutAddedConstraints(sql);
        // patchDatabase() stands left of the && so that it is called even after an earlier entry
        // has failed; ok only remembers the failure.
        ok = patchDatabase(entry.version, sql, entry.delimiter) && ok;
        // Objects the registry created before this ran hold the texts that are property rows now.
        if (entry.version == QLatin1String(MigrationList::objectConfigVersion) && ObjectModel::one)
            ObjectModel::one->reloadConfigTexts();
    }
    // With no failed entry the program's own version is recorded too if it is higher, so that
    // dbVersion() does not lag behind appVersion().
    if (ok && dbVersion() < appVersion())
        setDbVersion(appVersion());
    if (!ok)
        qCCritical(lcNetwork) << objectName() << "Greska zuriranja baze";
}

void Updater::removeGeneratedReports()
{
    qCDebug(lcNetwork) << objectName() << "Brisanje izvjestaja, nove verzije ce se generisati po potrebi...";
    const QString folder = QDir::currentPath() + QStringLiteral("/data/report/");
    // The result is ignored, since a report that was never generated also makes remove() return
    // false.
    for (const char *name : { "invoice.lrxml", "return.lrxml", "invoice-tax-free.lrxml" })
        QFile::remove(folder + QLatin1String(name));
}

bool Updater::replaceUpdaterAddress(QSqlDatabase db)
{
    const QString former = setting(QStringLiteral("formerHost"), QString());
    if (former.isEmpty()) {
        qCDebug(lcNetwork) << objectName() << "Nema stare adrese servera za azuriranje, adresa se ne mijenja";
        return true;
    }
    SqlQuery query(db);
    // With formerHost "old" and currentHost "new", a config of "url=old/morvant/update.php"
    // becomes "url=new/update.php". It edits the config column, so it finds nothing in rows that
    // moveObjectConfig() has already cleared.
    query.prepare(QStringLiteral("UPDATE object SET config = REPLACE(config, ?, ?) WHERE class = 'Updater'"));
    query.addBindValue(former + QStringLiteral("/morvant"));
    query.addBindValue(setting(QStringLiteral("currentHost"), QString()));
    if (query.exec())
        return true;
    qCCritical(lcNetwork) << objectName() << "Greska promjene adrese servera za azuriranje" << query.lastError().text();
    return false;
}

bool Updater::moveObjectConfig(QSqlDatabase db)
{
    qCWarning(lcNetwork) << objectName() << "Od verzije 20181228111643 se ne koristi polje object.config ";
    // All rows are read into memory first, and the block ends the select before the inserts and
    // updates on the same connection begin.
    QList<QPair<int, QString>> rows;
    {
        SqlQuery select(db);
        if (!select.exec(QStringLiteral("select id, config from object")))
            return true;
        while (select.next())
            rows.append(qMakePair(select.value(0).toInt(), select.value(1).toString()));
    }
    SqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO object_property (object_id, name, value) VALUES (?,?,?)"));
    SqlQuery clear(db);
    clear.prepare(QStringLiteral("UPDATE object SET config = NULL WHERE id = ?"));
    bool allMoved = true;
    for (const auto &row : qAsConst(rows)) {
        bool rowMoved = true;
        bool any = false;
        // "a=1;b=x=y;" gives three pieces: a with the value 1, the whole "b=x=y" under an empty
        // name, and an empty one that is skipped below. "a=" is kept as a name with an empty
        // value. A NULL config reads as empty text and yields no property.
        const QStringList pieces = row.second.split(QLatin1Char(';'));
        for (const QString &piece : pieces) {
            // Only "name=value" is a property; any other piece, also one with several "=", stays whole.
            const QStringList parts = piece.split(QLatin1Char('='));
            // Empty, not null: the column takes no NULL.
            QString name = QLatin1String("");
            QString value = piece;
            if (parts.size() == 2) {
                name = parts.at(0);
                value = ObjectModel::percentDecoded(parts.at(1));
            }
            if (name.isEmpty() && value.isEmpty())
                continue;
            insert.addBindValue(row.first);
            insert.addBindValue(name);
            insert.addBindValue(value);
            const bool inserted = insert.exec();
            if (!inserted)
                qCCritical(lcNetwork) << objectName() << "Greska upisa osobine" << name << "za objekat" << row.first
                                      << insert.lastError().text();
            qCDebug(lcNetwork) << objectName() << "Postavljanje osobine " << name
                               << (isSecretName(name) ? maskedSecret(value) : value) << "za objekat " << row.first
                               << " u tabelu object property " << (inserted ? "true" : "false");
            rowMoved = rowMoved && inserted;
            any = true;
        }
        // One failed insert is enough to keep the row's text. The false result then makes
        // updateDbVersion() pick the script that keeps the column.
        if (!rowMoved) {
            allMoved = false;
            continue;
        }
        // Nothing was inserted for this object, so its config is left untouched.
        if (!any)
            continue;
        // The text is in object_property now; kept here too it would be applied twice where the column stays.
        clear.addBindValue(row.first);
        if (!clear.exec())
            qCCritical(lcNetwork) << objectName() << "Greska brisanja konfiguracije objekta" << row.first
                                  << clear.lastError().text();
    }
    return allMoved;
}

// --- application update ---

void Updater::update()
{
    // A request that comes during a run is dropped, not queued.
    if (m_updating) {
        qCWarning(lcNetwork) << objectName() << "Azuriranje je vec u toku, novi zahtjev je odbijen";
        return;
    }
    m_updating = true;
    int errors = 0;
    // Captures by reference, so it sees the value errors has when it is called. A return added
    // below must call it first, or m_updating stays true and later requests are refused.
    auto finish = [&] {
        m_monitor->endProgress(QString(), 0);
        if (errors)
            m_icon->error();
        else
            m_icon->success();
        m_updating = false;
    };

    m_icon->clock();
    m_monitor->setShowForm(false);
    // The five steps are the five startJob() calls of a full run: meta information, parsing,
    // download, backup and copy.
    m_monitor->startProgress(QStringLiteral("Application update"), 5);
    m_monitor->startJob(QStringLiteral("Downloading meta information"), 1);
    // This only warns; the request is sent over http all the same.
    if (QUrl(m_url).scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
        qCWarning(lcNetwork) << objectName() << "Adresa servera za azuriranje nije zasticena (http), koristite https:"
                             << maskedSecrets(m_url);
    qCDebug(lcNetwork) << objectName() << "Qt" << qVersion();

    WebReader reader;
    reader.setObjectName(objectName());
    const QByteArray request
        = QByteArrayLiteral("data=") + QJsonDocument(jsonObjectInit()).toJson(QJsonDocument::Indented);
    QNetworkReply *reply = reader.postSync(m_url, request);
    // A missing reply is treated as an empty body. That is not valid JSON, so the run ends at the
    // parse check below with one error.
    const QByteArray body = reply ? reply->readAll() : QByteArray();
    if (reply)
        reply->deleteLater();
    // The answer may carry credentials (a download address with a password, an SQL statement that sets one).
    qCDebug(lcNetwork) << objectName() << "Update json" << maskedBody(body);
    m_icon->busy();
    m_monitor->startJob(QStringLiteral("Parsing..."), 1);

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCCritical(lcNetwork) << objectName() << "json error" << parseError.errorString();
        errors = 1;
        finish();
        return;
    }
    if (!document.isObject()) {
        qCCritical(lcNetwork) << objectName() << "Error parsing object, array expected" << maskedBody(body);
        errors = 1;
        finish();
        return;
    }
    if (!QDir(downloadFolder).exists()) {
        qCInfo(lcNetwork) << objectName() << "creating download folder";
        QDir().mkpath(downloadFolder);
    }
    const QJsonObject answer = document.object();
    // If "update" is missing or is not an array, toArray() gives an empty one, so such an answer
    // counts as nothing to do and not as an error.
    const QJsonArray items = answer.value(QStringLiteral("update")).toArray();
    if (items.isEmpty()) {
        qCInfo(lcNetwork) << objectName() << "Verzija aplikacije je ažurna";
        finish();
        return;
    }
    qCDebug(lcNetwork) << objectName() << maskedBody(body);

    // Until the user agrees, the run has at most created the download folder; queries, downloads
    // and replacements come after this point. A refusal ends the run without counting an error.
    Prompt::Question consent;
    consent.kind = Prompt::Confirm;
    consent.title = QStringLiteral("Ažuriranje aplikacije ");
    consent.label = QStringLiteral("\r\nPostoji nova verzija aplikacije\r\nda li želite da izvršite ažuriranje?");
    consent.okText = QStringLiteral("Ažuriraj");
    consent.cancelText = QStringLiteral("Odustani");
    if (!Prompt::ask(consent).accepted) {
        qCWarning(lcNetwork) << objectName() << "Korisnik odbio ažuriranje aplikacije";
        finish();
        return;
    }

    m_monitor->startJob(QStringLiteral("Downloading updates..."), items.size());
    // Install path to downloaded file. Files are only collected in the loop, while queries and
    // method calls run at once in list order, hence before a file is replaced. A failed item is
    // counted and the loop goes on with the next one.
    QMap<QString, QString> install;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const QString type = item.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("file")) {
            if (!downloadFile(&reader, item, &install))
                ++errors;
        } else if (type == QLatin1String("query")) {
            // The item's own version is preferred; the one of the whole answer stands in when the
            // item has none.
            const QString version
                = item.value(QStringLiteral("version")).toString(answer.value(QStringLiteral("version")).toString());
            const QString sql = item.value(QStringLiteral("sql")).toString();
            if (version.isEmpty()) {
                // Recorded under an empty version it would pass for applied in every later answer.
                qCWarning(lcNetwork) << objectName() << "Upit bez verzije nije izvrsen" << maskedSecrets(sql);
                ++errors;
            } else if (!patchDatabase(version, sql, item.value(QStringLiteral("delimiter")).toString())) {
                qCWarning(lcNetwork) << objectName() << "Greska izvrsavanja upita " << maskedSecrets(sql);
                ++errors;
            }
        } else if (type == QLatin1String("exec")) {
            ObjectModel::instance()->invokeObjectMethod(item.value(QStringLiteral("object")).toString(),
                                                        item.value(QStringLiteral("method")).toString());
        } else {
            qCWarning(lcNetwork) << objectName() << "Nepoznat update tip " << maskedJson(item);
            ++errors;
        }
    }

    // This job only makes the folder. The old files are moved there in installFiles(), each one
    // directly before its replacement.
    m_monitor->startJob(QStringLiteral("Backup files..."), items.size());
    if (!QDir(backupFolder).exists()) {
        qCInfo(lcNetwork) << objectName() << "creating backup folder";
        QDir().mkpath(backupFolder);
    }
    m_monitor->startJob(QStringLiteral("Copy new files..."), items.size());
    // Items whose download or check failed are not in the map; the others are installed
    // regardless.
    errors += installFiles(install);
    qCDebug(lcNetwork) << objectName() << "Update completed";

    Prompt::Question restart;
    restart.kind = Prompt::Confirm;
    restart.title = QStringLiteral("Restart ");
    restart.label = QStringLiteral("\r\nAplikacija je ažururana \r\npotrebno je ponovo pokrenuti aplikaciju");
    restart.okText = QStringLiteral("Restartuj sada ");
    restart.cancelText = QStringLiteral("Restartuj kasnije");
    // Asked before finish(), so m_updating is still set while the question is open and a second
    // run is refused.
    const bool restartNow = Prompt::ask(restart).accepted;
    finish();
    if (restartNow)
        QCoreApplication::exit(0);
}

// Returns the reason for a refusal, or an empty string when the item is accepted. relative is set
// once the path has passed; address is set before its scheme is checked, so that the caller can
// log a refused one. A full address in the item is taken as it is, while a relative one replaces
// the last part of the server's: app/update.php with f/a.bin gives app/f/a.bin.
QString Updater::checkFileItem(const QString &serverUrl, const QJsonObject &item, QString *relative, QUrl *address)
{
    const QString file = item.value(QStringLiteral("file")).toString();
    if (!isInsideWorkingFolder(file))
        return QStringLiteral("Fajl van radnog foldera je odbijen");
    *relative = QDir::cleanPath(file);
    *address = QUrl(serverUrl).resolved(QUrl(item.value(QStringLiteral("url")).toString()));
    // Only the network: a local file or resource named by the server is no download.
    const QString scheme = address->scheme().toLower();
    if (!address->isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QStringLiteral("Adresa fajla nije http ni https, fajl je odbijen");
    return QString();
}

bool Updater::downloadFile(WebReader *reader, const QJsonObject &item, QMap<QString, QString> *install)
{
    const QString file = item.value(QStringLiteral("file")).toString();
    QString relative;
    QUrl url;
    const QString refused = checkFileItem(m_url, item, &relative, &url);
    if (!refused.isEmpty()) {
        qCWarning(lcNetwork) << objectName() << refused << file << maskedSecrets(url.toString());
        return false;
    }
    const QString address = url.toString();
    // The item's subfolders are kept below the download folder, so "lib/a" and "bin/a" do not
    // collide.
    const QString target = QDir(downloadFolder).absolutePath() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(target).absolutePath());
    m_monitor->nextTask(QStringLiteral("Downloading update: ") + file);
    if (QFile::exists(target)) {
        qCWarning(lcNetwork) << objectName() << "Brišem zaostali fajl kod prethodnog ažuriranja " << target;
        QFile::remove(target);
    }
    m_icon->clock();
    bool ok = reader->download(address, target);
    if (ok) {
        const QString expected = item.value(QLatin1String(digestKey)).toString();
        // The digest is compulsory: an item without one is refused even if its download succeeded.
        // Letter case does not matter, since the hexadecimal text may come in either.
        ok = !expected.isEmpty() && fileDigest(target).compare(expected, Qt::CaseInsensitive) == 0;
        if (!ok)
            qCWarning(lcNetwork) << objectName() << "SHA-256 preuzetog fajla se ne slaze" << file;
    }
    if (ok) {
        // The presence of the key decides, whatever its value. The execute rights are added to
        // those the file already has.
        if (item.contains(QStringLiteral("executable"))) {
            qCDebug(lcNetwork) << objectName() << "add execute permissions" << target;
            QFile::setPermissions(target,
                                  QFile::permissions(target) | QFileDevice::ExeOwner | QFileDevice::ExeUser
                                      | QFileDevice::ExeGroup | QFileDevice::ExeOther);
        }
        // The key is the cleaned path, so "a/./b" and "a/b" share one entry. A file that failed
        // its check is not entered; it stays in the download folder until an item with the same
        // path removes it.
        install->insert(relative, target);
    } else {
        qCWarning(lcNetwork) << objectName() << "error downloading " << maskedSecrets(address);
    }
    m_icon->busy();
    return ok;
}

int Updater::installFiles(const QMap<QString, QString> &install)
{
    int errors = 0;
    const QString backupRoot = QDir(backupFolder).absolutePath();
    for (auto it = install.constBegin(); it != install.constEnd(); ++it) {
        const QString &file = it.key();
        qCDebug(lcNetwork) << objectName() << " upgrading" << file;
        const QString folder = QFileInfo(file).path();
        if (!QDir(folder).exists())
            QDir().mkpath(folder);
        // The time stamp is put before the whole relative path and so joins its first part:
        // "lib/a" goes to backup/181228111643.lib/a, a plain "a" to backup/181228111643.a. It is
        // taken anew for each file, so the files of one run can carry different stamps.
        const QString backup
            = backupRoot + QLatin1Char('/') + Clock::now().toString(QStringLiteral("yyMMddHHmmss.")) + file;
        QDir().mkpath(QFileInfo(backup).absolutePath());
        // QFile::rename() does not overwrite, so the old file has to move away before the new one
        // can take its name. The move also fails when there is no old file, as with a newly added
        // one, so it is logged but not counted as an error.
        const bool backedUp = QFile::rename(file, backup);
        if (!backedUp)
            qCWarning(lcNetwork) << objectName() << "ERROR backing up file" << file;
        // If an old file could not be moved away, it still holds the name; this rename then fails
        // too, and the error is counted here.
        if (!QFile::rename(it.value(), file)) {
            qCWarning(lcNetwork) << objectName() << "ERROR upgrading file" << file;
            ++errors;
            // The old file goes back rather than leaving none.
            if (backedUp && !QFile::rename(backup, file))
                qCCritical(lcNetwork) << objectName() << "Stari fajl nije vracen iz" << backup;
        }
    }
    return errors;
}
