/*
 * Turns comma-separated text files from an input folder into fiscal receipts. A timer in the
 * worker thread calls poll, which picks one file, lets readLines split it and pass each line on as
 * a sale, a payment or operator data, and then gives the filled receipt to the printer. The
 * printer's outcome comes back through the receipt's signals to the two outcome slots, which move
 * the file to the output folder. An open m_current marks the loader as busy from the reading until
 * that move, so poll takes no second file meanwhile. m_lock guards this state between the two
 * threads, and no file is taken before setPrinter has found a printer.
 */
#include "metaloader.h"
#include "documents/paymenttypemodel.h"
#include "fiscal/fiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "registry/objectmodel.h"
#include "sale/payment.h"
#include "sale/receipt.h"
#include "sale/receiptitem.h"
#include "sale/receiptpaymentsmodel.h"
#include "sale/salelog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTimer>

#include <cmath>

namespace {

// Text that is no finite number counts as 0. The decimal sign is a point whatever the system's
// locale: "2.50" gives 2.5, while "2,50" gives 0.
double numberOf(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

} // namespace

// m_poller gets no parent because Qt cannot move an object that has one to another thread. The
// folders are relative, so they depend on the working directory of the process.
MetaLoader::MetaLoader(QObject *parent)
    : QObject(parent)
    , m_input(QStringLiteral("./za_fp"))
    , m_output(QStringLiteral("./od_fp"))
    , m_poller(new QObject)
    , m_worker(m_poller)
{
    setObjectName(QStringLiteral("MetaLoader"));
    // The extension only decides whether a file is picked up; poll reads all three kinds with the
    // same line parser.
    m_input.setFilter(QDir::Files | QDir::NoSymLinks);
    m_input.setNameFilters({ QStringLiteral("*.txt"), QStringLiteral("*.xml"), QStringLiteral("*.csv") });
    m_input.setSorting(QDir::Time);
    m_poller->setObjectName(objectName());
    // The receipt is filled and hears the printer in the loader's thread only.
    m_receipt = new Receipt(m_poller);
    // Its models are made now, so that they move with it.
    m_receipt->items();
    // start makes a new timer each time, so the old ones have to go, or a restarted loader would
    // poll from several timers.
    m_worker.setCleanup(
        [this] { qDeleteAll(m_poller->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly)); });
    // An outcome travels from the fiscal receipt to the receipt and from there to the slots here.
    // Qt picks direct or queued delivery when a signal is emitted, by the receiver's thread, so
    // connecting before the receipt changes threads does no harm.
    connect(m_receipt, &Receipt::completed, this, &MetaLoader::onReceiptCompleted);
    connect(m_receipt, &Receipt::failed, this, &MetaLoader::onReceiptFailed);
    connect(m_receipt->fpReceipt(), &FPReceipt::completed, m_receipt, &Receipt::notifyCompleted);
    connect(m_receipt->fpReceipt(), &FPReceipt::failed, m_receipt, &Receipt::notifyFailed);
    qCDebug(lcSale) << "MetaLoader cita iz - " << m_input.absolutePath() << ", upisuje u " << m_output.absolutePath();
}

// stop runs first because it fills m_left when the thread outlasts its bound. m_left also turns
// null when the thread object is deleted, which ends the wait as well.
MetaLoader::~MetaLoader()
{
    stop();
    // It works on this object's members: it cannot be left running. What it waits for may be a question
    // on this thread, so the events are served meanwhile.
    while (m_left && !m_left->wait(50))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Back in this thread once its own has ended; the receipt goes with it.
    delete m_poller;
}

// A thread left over from a stop that timed out still uses the receipt and the current file, so a
// second one must not start beside it.
bool MetaLoader::start()
{
    if (m_worker.isRunning() || (m_left && !m_left->isFinished()))
        return false;
    m_stopping = false;
    if (!m_worker.start())
        return false;
    // The timer is made inside the worker, since a QTimer has to be started in the thread it lives
    // in and its parent m_poller lives there.
    m_worker.call([this] {
        auto *timer = new QTimer(m_poller);
        timer->setInterval(100);
        // With m_poller as the context object poll runs in the worker thread; with this object as
        // context it would run in the owner's thread.
        connect(timer, &QTimer::timeout, m_poller, [this]() { poll(); });
        timer->start();
    });
    return true;
}

bool MetaLoader::isRunning() const
{
    return m_worker.isRunning() || (m_left && !m_left->isFinished());
}

// The flag is raised before the wait, so a timer tick that still arrives takes no new file. The
// thread pointer is fetched before m_worker.stop so that it can be kept in m_left on a timeout.
// Without a current thread the answer depends on one left from an earlier stop.
bool MetaLoader::stop(int ms)
{
    m_stopping = true;
    QThread *thread = m_worker.thread();
    if (!thread)
        return !m_left || m_left->isFinished();
    if (m_worker.stop(ms))
        return true;
    m_left = thread;
    return false;
}

void MetaLoader::setPrinter(QString printer)
{
    auto *found = ObjectModel::instance()->findAs<FiscalPrinter>(
        printer, [&](QObject *) { qCCritical(lcSale) << objectName() << "Nije pronadjen stampac " << printer; });
    if (!found)
        return;
    QMutexLocker lock(&m_lock);
    m_printer = found;
    // Lets poll report a missing printer once more if this one goes away later.
    m_toldNoPrinter = false;
}

// poll holds the lock while it reads a file, so a caller waits for that and sees the file open
// only once it is ready for the printer.
bool MetaLoader::printing() const
{
    QMutexLocker lock(&m_lock);
    return m_current.isOpen();
}

// A file that cannot be opened, holds no receipt data or has an untyped payment falls through to
// the end, where it is moved unprinted. Only a handed-over file returns early and stays open.
void MetaLoader::poll()
{
    if (m_stopping)
        return;
    QMutexLocker lock(&m_lock);
    if (m_current.isOpen())
        return;
    FiscalPrinter *printer = m_printer.data();
    if (!printer) {
        // Logged once, since the timer would otherwise repeat it ten times a second.
        if (!m_toldNoPrinter)
            qCCritical(lcSale) << objectName() << "Nije dodijeljen fiskalni stampac, fajlovi cekaju";
        m_toldNoPrinter = true;
        return;
    }
    // QDir keeps the list it has read; without the refresh new files would not show up.
    m_input.refresh();
    QString path;
    for (const QFileInfo &info : m_input.entryInfoList()) {
        if (!m_setAside.contains(info.absoluteFilePath())) {
            path = info.absoluteFilePath();
            break;
        }
    }
    if (path.isEmpty())
        return;

    // The lines only add to the receipt, so what the previous file left must go first.
    m_receipt->clear();
    m_current.setFileName(path);
    // Asking for write access makes a write-protected file fail here, before anything is printed
    // from it.
    if (!m_current.open(QIODevice::ReadWrite | QIODevice::Text)) {
        qCCritical(lcSale) << objectName() << "Fajl se ne moze otvoriti" << path << m_current.errorString();
    } else {
        readLines(m_current);
        if (!m_receipt->hasData()) {
            qCCritical(lcSale) << objectName() << "Fajl nema podataka racuna" << path;
        } else if (!paymentsTyped()) {
            // It would be printed as cash.
            qCCritical(lcSale) << objectName() << "Nepoznata vrsta placanja" << path;
        } else {
            // Only after the last line has been read: the printer is given the fiscal receipt, not
            // the receipt that the lines fill.
            m_receipt->fpReceiptLoad();
            // The file stays open until the outcome; the outcome slots take the lock.
            lock.unlock();
            printer->printReceipt(m_receipt->fpReceipt());
            return;
        }
    }
    // Left in place, the file would be picked again at the next tick and hold up the others.
    if (moveCurrent()) {
        qCCritical(lcSale) << objectName() << "Fajl nije odstampan, premjesten" << path;
    } else {
        qCCritical(lcSale) << objectName() << "Fajl nije odstampan, NIJE premjesten" << path;
        m_setAside.insert(path);
    }
}

void MetaLoader::readLines(QIODevice &file)
{
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        // The '\n' goes first because in "\r\n" it hides the '\r'.
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        // A line that begins with a zero byte becomes empty here and so ends the reading.
        const int zero = bytes.indexOf('\0');
        if (zero >= 0)
            bytes.truncate(zero);
        if (bytes.isEmpty())
            break;
        handleLine(fields(QString::fromUtf8(bytes)));
    }
}

// For 5,3,"a,b",2.50 the count starts at 2. The first two commas split, the one between the quotes
// sees 1 left and is kept, and the last sees 0 and splits, giving 5 | 3 | a,b | 2.50. With a
// single stray quote in the line the commas before it do not split. The result has at least one
// field, even for an empty line.
QStringList MetaLoader::fields(const QString &line)
{
    const QChar quote = QLatin1Char('"');
    int quotesLeft = line.count(quote);
    QStringList found;
    QString field;
    for (const QChar c : line) {
        if (c == quote)
            --quotesLeft;
        // A comma splits when an even number of quotes follows it.
        if (c == QLatin1Char(',') && quotesLeft % 2 == 0) {
            found.append(field);
            field.clear();
        } else {
            field.append(c);
        }
    }
    found.append(field);
    for (QString &each : found) {
        if (each.startsWith(quote) && each.endsWith(quote))
            each = each.mid(1, each.size() - 2);
    }
    return found;
}

void MetaLoader::handleLine(const QStringList &line)
{
    const QString kind = line.value(0).toUpper();
    // The needed count includes the command itself, so 3 makes line.at(2) valid.
    const auto tooShort = [&line](int needed) {
        if (line.size() >= needed)
            return false;
        qCDebug(lcSale) << "nedovljno parametara " << line;
        return true;
    };
    bool isNumber = false;
    const qlonglong item = kind.toLongLong(&isNumber);
    if (kind == QLatin1String("END_OF_SALE")) {
        qCDebug(lcSale) << "END_OF_SALE ne obradjujem";
    } else if (kind == QLatin1String("XQX-FREETXT")) {
        if (tooShort(3))
            return;
        ReceiptItem text;
        // Id 0 marks a plain text line; it cannot clash with a sale, whose id must be above 0.
        text.itemId = 0;
        text.setName(line.at(2));
        m_receipt->append(text);
    } else if (kind == QLatin1String("PAY_CASH")) {
        paymentLine(line, PaymentType::CASH);
    } else if (kind == QLatin1String("PAY_DEBIT")) {
        paymentLine(line, PaymentType::CARD);
    } else if (kind == QLatin1String("PAY_CHEQUE")) {
        paymentLine(line, PaymentType::CHEQUE);
    } else if (kind == QLatin1String("PAY_CREDIT")) {
        paymentLine(line, PaymentType::CREDIT);
    } else if (kind == QLatin1String("END_OF_PAY")) {
        qCDebug(lcSale) << "END_OF_PAY ne obradjujem";
    } else if (kind == QLatin1String("USER_ID")) {
        if (!tooShort(3))
            m_receipt->operatorId = line.at(2).trimmed().toInt();
    } else if (kind == QLatin1String("USER_NAME")) {
        if (!tooShort(3))
            m_receipt->operatorText1 = line.at(2);
    } else if (kind.startsWith(QLatin1String("FOOTER_"))) {
        qCDebug(lcSale) << "za sada footer ne stampam";
    } else if (isNumber && item > 0 && item <= 0xFFFFFFFFLL) {
        saleLine(line);
    } else {
        qCDebug(lcSale) << "nepoznata komada" << kind << line;
    }
}

// The fields are id, tax group, name, price, quantity, discount percent and discount amount; those
// missing at the end keep the defaults of ReceiptItem. So 17,2,Kafa,1.50,2,10 is two pieces of
// item 17 at 1.50 in tax group 2 with 10 percent off.
void MetaLoader::saleLine(const QStringList &line)
{
    ReceiptItem sale;
    sale.itemId = quint32(line.at(0).toLongLong());
    if (line.size() > 1)
        sale.taxGroup = qint8(line.at(1).trimmed().toInt());
    if (line.size() > 2)
        sale.setName(line.at(2));
    if (line.size() > 3)
        sale.setPrice(numberOf(line.at(3)));
    if (line.size() > 4)
        sale.setQuantity(numberOf(line.at(4)));
    // After price and quantity, which recompute the discounts.
    if (line.size() > 5)
        sale.discountPercent = numberOf(line.at(5));
    if (line.size() > 6)
        sale.discountAmount = numberOf(line.at(6));
    if (line.size() > 7)
        qCDebug(lcSale) << "parametar 8 " << line.at(7) << "nije obradjen";
    if (line.size() > 8)
        qCDebug(lcSale) << "parametar 9 " << line.at(8) << "nije obradjen";
    // The sign selects sale or cancellation. A quantity that does not parse is 0, so its line is
    // dropped.
    if (sale.quantity() > 0)
        m_receipt->append(sale);
    else if (sale.quantity() < 0)
        m_receipt->cancel(sale);
    else
        qCDebug(lcSale) << "kolicina artikla mora biti != 0";
}

// Payments with an amount end up in reverse file order and zero ones at the end: cash 5, card 10,
// cheque 0 becomes card 10, cash 5, cheque 0.
void MetaLoader::paymentLine(const QStringList &line, int kind)
{
    if (line.size() < 4) {
        qCDebug(lcSale) << "nedovljno parametara " << line;
        return;
    }
    Payment payment;
    payment.paymentType = PaymentTypeModel::instance()->defaultPayment(PaymentType::FiscalType(kind));
    payment.setAmount(numberOf(line.at(3)));
    ReceiptPaymentsModel *payments = m_receipt->payments();
    if (payment.amount() == 0) {
        payments->appendSeparate(payment);
        return;
    }
    // Before the payments already there, in one step: laying the list out again behind it costs a check of the
    // whole receipt for every payment moved.
    payments->prependSeparate(payment);
}

// A receipt without payments passes as well.
bool MetaLoader::paymentsTyped() const
{
    for (const Payment &payment : m_receipt->payments()->payments()) {
        if (!payment.paymentType)
            return false;
    }
    return true;
}

// The file keeps its name. QFile::rename does not overwrite, so a file of that name already in the
// output folder makes the move fail and both files stay.
bool MetaLoader::moveCurrent()
{
    const QString target = m_output.absolutePath() + QLatin1Char('/') + QFileInfo(m_current.fileName()).fileName();
    // rename closes the file first.
    const bool moved = m_current.rename(target);
    // Closed whether or not the move worked, since an open m_current would stop all further
    // polling.
    m_current.close();
    return moved;
}

void MetaLoader::onReceiptCompleted()
{
    QMutexLocker lock(&m_lock);
    // With no file open there is nothing left to settle, so a repeated outcome signal has no
    // effect.
    if (!m_current.isOpen())
        return;
    const QString path = m_current.fileName();
    if (moveCurrent()) {
        qCDebug(lcSale) << "Racun odstampan, fajl premjesten";
    } else {
        qCDebug(lcSale) << "Racun odstampan, fajl NIJE premjesten";
        // Read again it would be a second fiscal receipt of the same sale.
        qCCritical(lcSale) << objectName() << "Odstampan fajl ostaje u ulaznom folderu i ne stampa se ponovo" << path;
        m_setAside.insert(QFileInfo(path).absoluteFilePath());
    }
}

// A refused file goes to the same folder as a printed one; only the log tells them apart.
void MetaLoader::onReceiptFailed()
{
    QMutexLocker lock(&m_lock);
    if (!m_current.isOpen())
        return;
    if (moveCurrent())
        qCCritical(lcSale) << "Racun NIJE odstampan, fajl premjesten";
    else
        qCCritical(lcSale) << "Racun NIJE odstampan, fajl NIJE premjesten";
}

void MetaLoader::readTXT(QFile &) { }

void MetaLoader::readDBF(QFile &) { }

void MetaLoader::readXML(QFile &) { }

void MetaLoader::readCSV(QFile &) { }
