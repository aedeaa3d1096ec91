#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/workerthread.h"

#include <atomic>

class FiscalPrinter;
class Receipt;

// Prints the receipt files another program leaves in "./za_fp", newest first, one at a time, and moves each
// into "./od_fp" once the printer has printed or refused it. Its own thread polls the folder, reads the file
// and fills the receipt; the outcome slots run in the owner's thread and move the file.
class MetaLoader : public QObject
{
    Q_OBJECT

public:
    explicit MetaLoader(QObject *parent = nullptr);
    // Ends the poll; a thread still busy past the stop bound (a question on the owner's thread) is waited for
    // while this thread serves its events.
    ~MetaLoader() override;

    // Starts polling in the loader's own thread; false when it polls already or a stopped poll is still busy.
    bool start();
    bool isRunning() const;
    // Ends the poll within ms and takes no new file meanwhile; false when the thread is still busy (logged).
    bool stop(int ms = WorkerThread::defaultStopMs);

    // The printer of the path or id, when it names a fiscal printer; otherwise the printer stays.
    void setPrinter(QString printer);

    // The receipt of the loader's thread; read it only while its file is with the printer.
    Receipt *receipt() const { return m_receipt; }
    // A file is being printed.
    bool printing() const;
    QDir inputFolder() const { return m_input; }
    QDir outputFolder() const { return m_output; }

    // Reads the lines of a receipt file, up to its end or an empty line, into the receipt.
    void readLines(QIODevice &file);

    // The fields of a file line: commas inside double quotes do not split, enclosing quotes are dropped.
    static QStringList fields(const QString &line);

    void readTXT(QFile &file);
    void readDBF(QFile &file);
    void readXML(QFile &file);
    void readCSV(QFile &file);

public slots:
    void onReceiptCompleted();
    void onReceiptFailed();

private:
    // One look into the input folder; runs in the loader's thread.
    void poll();
    void handleLine(const QStringList &line);
    void saleLine(const QStringList &line);
    void paymentLine(const QStringList &line, int kind);
    // Every payment has a payment type.
    bool paymentsTyped() const;
    // Moves the current file into the output folder and closes it; true when it was moved. The lock is held.
    bool moveCurrent();

    QDir m_input;
    QDir m_output;
    // Lives in the loader's thread with the poll timer and the receipt, its child.
    QObject *m_poller = nullptr;
    WorkerThread m_worker;
    // The thread of a stop that did not end in time: it still works on this object's members.
    QPointer<QThread> m_left;
    std::atomic<bool> m_stopping { false };
    Receipt *m_receipt = nullptr;
    // Guards the current file, the printer and the files set aside.
    mutable QMutex m_lock;
    QFile m_current;
    QPointer<FiscalPrinter> m_printer;
    // Files neither printed nor movable: not taken again, so they never hold up the others.
    QSet<QString> m_setAside;
    bool m_toldNoPrinter = false;
};
