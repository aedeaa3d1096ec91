#include "retailclosing.h"

#include "documents/document.h"
#include "documents/documentitemmodel.h"
#include "fiscal/fpreceipt.h"
#include "sale/poscore.h"
#include "screens/retail.h"
#include "screens/retailmessages.h"
#include "screens/screenslog.h"

#include <QList>
#include <QMetaObject>
#include <QStringList>

#include <utility>

RetailClosing::RetailClosing(Retail *screen, RetailMessages *messages, std::function<void()> release)
    : QObject(screen)
    , m_screen(screen)
    , m_messages(messages)
    , m_release(std::move(release))
{
}

void RetailClosing::close()
{
    PosCore *engine = m_screen->pos();
    if (!engine || !m_screen->document() || m_messages->refuseClosed())
        return;
    if (m_screen->userConfirm()
        && !m_messages->confirm(QStringLiteral("Da li zelite da zakljucite dokument?"), QStringLiteral("Zaključi")))
        return;
    // The sale takes its type and is saved once: nothing changes it again before the close, and the screen
    // repaints after the receipt has gone to the printer.
    m_screen->ensureDocumentType();
    const bool saved = engine->saveCurrent();
    if (engine->receipt() && engine->receipt()->isQueued()) {
        qCDebug(lcScreens) << m_screen->objectName() << "Sprijeceno paralelno kreiranje dokumenta (queued)";
        m_screen->repaintDocument();
        return;
    }
    if (!m_lock.tryLock()) {
        qCDebug(lcScreens) << m_screen->objectName() << "Sprijeceno paralelno kreiranje dokumenta (mutex)";
        m_screen->repaintDocument();
        return;
    }
    qCInfo(lcScreens) << m_screen->objectName() << "Zaključi i odštampaj "
                      << (m_screen->document() ? m_screen->document()->id() : 0);
    if (!saved) {
        const QString text = notReadyText();
        qCCritical(lcScreens).noquote() << text;
        m_messages->showClosingRefusal(text);
    } else if (!engine->document() || engine->document()->items->rowCount() == 0) {
        qCCritical(lcScreens) << "Dokument bez stavki se ne moze zakljuciti";
        m_messages->showClosingRefusal(QStringLiteral("Dokument bez stavki se ne moze zakljuciti"));
    } else {
        // The engine's reason of a refused close: what it sets now, or, repeated, what it holds.
        QString reason;
        const QMetaObject::Connection watch
            = connect(engine, &PosCore::lastErrorChanged, this, [&reason](const QString &text) { reason = text; });
        // The engine lets the closed sale go before it shows the next one: a list still showing its lines or
        // payments would be told of rows removed by models half destroyed. The repaint below binds them again.
        m_release();
        const bool closed = engine->completeCurrentDocument();
        disconnect(watch);
        m_screen->defaultFocus();
        if (!closed) {
            if (reason.isEmpty())
                reason = engine->lastError();
            m_messages->showClosingRefusal(reason.isEmpty() ? QStringLiteral("Dokument nije sačuvan, provjerite poruke")
                                                            : reason);
        } else {
            m_messages->clear();
        }
    }
    if (m_screen->document())
        m_screen->repaintDocument();
    m_lock.unlock();
    qCDebug(lcScreens) << m_screen->objectName() << "Zakljuci i odstampaj... mutex unlocked";
}

void RetailClosing::closeKey()
{
    // The button is off while the sale is not ready: its key still says why.
    if (!m_screen->pos() || !m_screen->document() || m_messages->refuseClosed())
        return;
    if (m_screen->saveDocument()) {
        close();
        return;
    }
    const QString text = notReadyText();
    qCCritical(lcScreens).noquote() << text;
    m_messages->showClosingRefusal(text);
}

QString RetailClosing::notReadyText()
{
    if (!m_screen->document())
        return QStringLiteral("Nije postavljen tekuci dokument");
    // The document tells which sections are not ready through its state signals, heard for one check.
    QStringList missing;
    QList<QMetaObject::Connection> heard;
    const auto hear = [&](void (Document::*signal)(), const QString &text) {
        heard << connect(m_screen->document(), signal, this, [&missing, text] { missing << text; });
    };
    const double unpaid = m_screen->document()->unpaid();
    hear(&Document::paymentsError,
         unpaid > 0 ? QStringLiteral("nedostaje plaćanje od %1 (F9 gotovina, F6 kartica, F7 virman)")
                          .arg(RetailMessages::amount(unpaid))
                    : QStringLiteral("plaćanja su veća od iznosa računa za %1: obrišite plaćanje u kartici plaćanja "
                                     "(Ctrl+D)")
                          .arg(RetailMessages::amount(-unpaid)));
    hear(&Document::installmentError, QStringLiteral("plan otplate ne odgovara plaćanju na rate"));
    hear(&Document::customerError, QStringLiteral("nije odabran klijent (Ctrl+F)"));
    hear(&Document::contactError, QStringLiteral("nije unijet kontakt kupca"));
    hear(&Document::deliveryError, QStringLiteral("nije odabrana vrsta dostave"));
    m_screen->document()->validate();
    for (const QMetaObject::Connection &connection : qAsConst(heard))
        disconnect(connection);
    if (missing.isEmpty())
        return QStringLiteral("Dokument nije sačuvan, provjerite poruke");
    return QStringLiteral("Dokument nije zaključen: ") + missing.join(QStringLiteral("; "));
}
