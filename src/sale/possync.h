#pragma once

#include "sale/poscore.h"

#include <QAtomicInteger>
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <functional>

class ActiveIcon;
class Document;
class JobMonitor;
class QThread;
class WebReader;
class Shift;

// The point-of-sale engine that exchanges its records with the synchronisation server: one JSON request per
// HTTP POST, jobs that send shifts and documents or fetch snapshots in the global thread pool, one at a time.
class PosSync : public PosCore
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)

public:
    Q_INVOKABLE explicit PosSync(QObject *parent = nullptr);
    // Waits for a background job still running, so that it never outlives the object.
    ~PosSync() override;

    // The address used when nothing configures one: setting "PosSync/url" of the settings file (KASA_CONFIG,
    // default "kasa.conf"), else the local server's endpoint.
    static QString defaultUrl();

    QString url() const;

    // The request body: the form field "json" holding the request as indented JSON text.
    static QByteArray requestBody(const QJsonObject &request);
    // The query pairs of an address that go into every request, as JSON strings.
    static QJsonObject queryMembers(const QString &url);

    // Ids in the pending maps, ascending.
    QList<int> pendingShiftIds() const;
    QList<int> pendingDocumentIds() const;
    int autoPrintId() const;
    // True from the start of a background job until it returns.
    bool jobRunning() const { return m_jobRunning.loadAcquire() != 0; }
    // Asks the background job to end: its exchange in flight is aborted and it sends nothing more. What it has
    // not sent stays pending.
    void cancelJob();
    // Waits, serving what the job hands to this thread, until no job runs or ms have passed; true when none runs.
    bool waitForJob(int ms);
    // The bound the destructor waits with before it says so.
    static constexpr int jobStopMs = 5000;

    JobMonitor *monitor = nullptr;
    ActiveIcon *pushIcon = nullptr;
    ActiveIcon *pullIcon = nullptr;
    // Milliseconds a reply may stay silent before the exchange fails; 0 keeps the web client's own bound.
    int replyTimeout = 0;

signals:
    void urlChanged(QString url);

public slots:
    void setUrl(QString url);
    void push(bool all);
    void push();
    void pushJob(bool all);
    void pushJob();
    void pull();
    void cloneJob();
    void pullDocumentJob(QString id, QString type);
    void pullDocumentJob(QString id);
    bool insertSubject(Subject *s) override;
    void findCard(QString code, QString type) override;
    void findCard(QString code);
    QJsonObject jsonObjectInit();
    void pullStockJob();
    void refreshStock() override;
    int sync(QJsonObject request);
    bool pushSubjectJob(Subject *s);
    int pullCardJob(QString code, QString type);
    int pullCardJob(QString code);
    int readResponse(QJsonObject jo, QString command);
    bool checkoutDiscountJob(Discount *discount) override;
    void loadDocumentFromJson(QJsonObject e, bool localPrices);
    void loadDocumentFromJson(QJsonObject e);
    int simulateResponse(QByteArray data, QString command);
    void timepull(int from, int to);
    bool completeCurrentDocument() override;
    bool insertItemBarcode(ItemBarcode *ibc) override;
    void autoPrintDocument(Document *d) override;
    bool pushItemBarcodeJob(ItemBarcode *ibc);

private:
    // What of the envelope comes from the main thread: the shift's user row and the updater's description.
    struct Handed
    {
        bool hasLogin = false;
        QJsonObject login;
        QString loginError;
        bool hasDevice = false;
        QJsonObject device;
        int stockItemId = 0;
    };

    bool onOwnThread() const;
    Handed handOver();
    // Starts the job in the global thread pool with what the main thread hands it; false when one runs.
    bool startJob(const QString &monitorName, std::function<void()> job);
    void refuseStart();
    void nameMonitor(const QString &name);
    // The address as it may be shown and logged: secret query values masked.
    QString shownUrl() const;
    // Calls a slot of an icon in the icon's own thread.
    static void callIcon(ActiveIcon *icon, const char *slot);
    // Files a record under its id, replacing (and deleting) one filed before.
    void fileShift(Shift *shift);
    void fileDocument(Document *document);
    int applyShiftConfirmations(const QJsonArray &confirmations);
    int applyDocumentConfirmations(const QJsonArray &confirmations);
    // Parts of a reply (possyncreply.cpp).
    void applyStore(const QJsonObject &store);
    int applyClone(const QJsonObject &jo);
    int applyPushedSubject(const QJsonObject &subject);
    int applyPushedBarcode(const QJsonObject &barcode);
    int applyPull(const QJsonObject &jo);
    void applyPulledStock(const QJsonArray &rows);
    void applyPulledCard(const QJsonObject &object);
    // The text of the reply member's error object.
    static QString errorText(const QJsonObject &object);

    mutable QMutex m_urlLock;
    QString m_url;

    mutable QMutex m_pendingLock;
    QMap<int, Shift *> m_pendingShifts;
    QMap<int, Document *> m_pendingDocuments;
    int m_autoPrintId = 0;

    QAtomicInteger<int> m_jobRunning { 0 };
    QAtomicInteger<int> m_cancelled { 0 };
    // The web client of the exchange in flight, in the job's thread; guarded by m_handedLock.
    WebReader *m_reader = nullptr;
    mutable QMutex m_handedLock;
    QThread *m_jobThread = nullptr;
    Handed m_handed;
};
