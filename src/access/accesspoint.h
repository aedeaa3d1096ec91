#pragma once

#include "io/stock.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class Access;
class Document;
class DocumentModel;
class Subject;

// One gate: lets a subject in or out when the rules and the free places allow it, and books every pass on the
// subject's presence document.
class AccessPoint : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int enterAreaId MEMBER m_enterAreaId WRITE setEnterAreaId NOTIFY enterAreaIdChanged)
    Q_PROPERTY(int leaveAreaId MEMBER m_leaveAreaId WRITE setLeaveAreaId NOTIFY leaveAreaIdChanged)
    Q_PROPERTY(bool repeatUsage READ getRepeatUsage WRITE setRepeatUsage NOTIFY repeatUsageChanged)
    Q_PROPERTY(QString enterLotId READ getEnterLotId WRITE setEnterLotId NOTIFY enterLotIdChanged)
    Q_PROPERTY(QString leaveLotId READ getLeaveLotId WRITE setLeaveLotId NOTIFY leaveLotIdChanged)
    Q_PROPERTY(int maxDuration READ maxDuration WRITE setMaxDuration NOTIFY maxDurationChanged)
    Q_PROPERTY(int retention MEMBER m_retention WRITE setRetention NOTIFY retentionChanged)

public:
    Q_INVOKABLE explicit AccessPoint(QObject *parent = nullptr);
    ~AccessPoint() override;

    int maxDuration() const { return m_maxDuration; }
    Stock *enterStock() const { return m_enterStock; }
    Stock *leaveStock() const { return m_leaveStock; }

signals:
    void enterAreaIdChanged(int enterAreaId);
    void leaveAreaIdChanged(int leaveAreaId);
    void accessGranted(Subject *subject);
    void accessDenied(Subject *subject);
    void repeatUsageChanged(bool repeatUsage);
    void enterLotIdChanged(QString enterLotId);
    void leaveLotIdChanged(QString leaveLotId);
    void maxDurationChanged(int maxDuration);
    void retentionChanged(int retention);

public slots:
    bool getRepeatUsage() const { return m_repeatUsage; }
    QString getEnterLotId() const { return m_enterLotId; }
    QString getLeaveLotId() const { return m_leaveLotId; }
    void setEnterAreaId(int enterAreaId);
    void setLeaveAreaId(int leaveAreaId);
    void setRepeatUsage(bool repeatUsage);
    void setEnterLotId(QString enterLotId);
    void setLeaveLotId(QString leaveLotId);
    void setMaxDuration(int maxDuration);
    void setRetention(int retention);

    void accessRequest(Subject *subject);
    void accessRequest(int subjectId);
    void grant(Subject *subject);
    void deny(Subject *subject);

private:
    // The subject's open document of the model, or a new one saved at once; null when that save failed.
    Document *findOrOpen(DocumentModel *model, Subject *subject, bool *made);
    // Undoes the stock changes of a pass that was refused later.
    void giveBack(bool occupied, bool vacated);

    int m_enterAreaId = 0;
    int m_leaveAreaId = 0;
    bool m_repeatUsage = true;
    QString m_enterLotId = QStringLiteral("0");
    QString m_leaveLotId = QStringLiteral("0");
    int m_maxDuration = 0;
    int m_retention = 10000;
    QPointer<Stock> m_enterStock;
    QPointer<Stock> m_leaveStock;
    QMap<int, QDateTime> m_blockedUntil;
    bool m_columnsChecked = false;
};
