/*
 * Runs one ccTalk peripheral as a request and reply loop on a single shared command. The poll
 * timer calls poll, which lets nextCommand issue a request once the previous one is finished;
 * request fills the command and write hands its bytes on through the sent signal. The reply enters
 * through read, and proccessAck decodes it by the header of the request, stores the value and
 * emits a signal. During initialisation these signals move the state machine from one
 * identification step to the next, and the active state decides which request nextCommand sends.
 * The small recycler at the end only stores the name of its acceptor.
 */
#include "cctalkdevice.h"

#include "cash/cashlog.h"
#include "core/notifyingset.h"
#include "io/command.h"

#include <QDebug>
#include <QState>
#include <QTimer>

namespace {

// The bytes up to the first zero byte, as UTF-8.
QString asText(const QByteArray &data)
{
    // Without a zero byte indexOf gives -1 and the whole array is text; the bytes "AB", 0, 0 give
    // "AB".
    const int end = data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? data : data.left(end));
}

// The bytes as one unsigned number, the first byte least significant, in decimal.
QString littleEndianDecimal(const QByteArray &data)
{
    // Reversed so that the division below can run from the most significant byte.
    QByteArray number;
    for (int i = data.size() - 1; i >= 0; --i)
        number.append(data.at(i));
    QString digits;
    // Long division by ten of the big-endian bytes until nothing but zeros is left.
    while (true) {
        // Each pass divides the whole number by ten in place and yields one digit, the lowest
        // first, hence the prepend. Bytes 39 30 00 (hex) are 12345: reversed to 00 30 39, the
        // first pass leaves 00 04 D2, which is 1234, with remainder 5. The passes after it yield
        // 4, 3, 2 and 1.
        uint remainder = 0;
        bool nonZero = false;
        for (char &byte : number) {
            const uint value = remainder * 256 + uchar(byte);
            // The remainder is at most 9, so value is at most 9 * 256 + 255 = 2559 and the
            // quotient of 255 still fits a byte.
            byte = char(value / 10);
            remainder = value % 10;
            nonZero = nonZero || byte != 0;
        }
        // The digit is added before the test for the end, so an empty or all-zero input gives "0"
        // and not an empty string.
        digits.prepend(QChar(char('0' + remainder)));
        if (!nonZero)
            break;
    }
    return digits;
}

// Gives 0 for an empty array, which looks the same as a real zero byte; where the difference
// matters, test isEmpty first, as the reply to header 215 does.
uchar firstByte(const QByteArray &data)
{
    return data.isEmpty() ? 0 : uchar(data.at(0));
}

QString hex(const QByteArray &data)
{
    return QString::fromLatin1(data.toHex());
}

} // namespace

// Builds the identification chain under the Init state: one child state per label, each left when
// the signal of its reply arrives. The labels are keys as well as display text, because
// nextCommand finds the states by the same strings.
CCTalkDevice::CCTalkDevice(QObject *parent)
    : CashRecycler(parent)
    , m_command(new Command(this))
    , m_pollTimer(new QTimer(this))
{
    m_pollTimer->setInterval(75);
    connect(m_pollTimer, &QTimer::timeout, this, &CCTalkDevice::poll);
    connect(m_command, &Command::nameChanged, this, &CashRecycler::setCommandLabel);

    const QStringList labels = { QStringLiteral("Reading comm stats"),       QStringLiteral("Reseting comm stats"),
                                 QStringLiteral("Reading device category"),  QStringLiteral("Reading build code"),
                                 QStringLiteral("Reading manufacturer"),     QStringLiteral("Reading product code"),
                                 QStringLiteral("Reading protocol version"), QStringLiteral("Reading serial number"),
                                 QStringLiteral("Reading software version") };
    QList<QState *> s;
    for (const QString &label : labels) {
        auto *state = new QState(m_initState);
        state->setObjectName(label);
        // Entering the state shows its label; the name of the request sent afterwards also reaches
        // commandLabel, through the nameChanged connection above.
        state->assignProperty(this, "commandLabel", label);
        m_identification.insert(label, state);
        s.append(state);
    }
    // The first step has two exits: reported errors lead through the clearing step, while clean
    // counters skip it and go straight to the category. After clearing, the counters are not read
    // again.
    s[0]->addTransition(this, &CCTalkDevice::commErrorsReceived, s[1]);
    s[0]->addTransition(this, &CCTalkDevice::commClearAck, s[2]);
    s[1]->addTransition(this, &CCTalkDevice::commClearAck, s[2]);
    s[2]->addTransition(this, &CCTalkDevice::categoryReceived, s[3]);
    s[3]->addTransition(this, &CCTalkDevice::buildCodeReceived, s[4]);
    s[4]->addTransition(this, &CCTalkDevice::manufacturerReceived, s[5]);
    s[5]->addTransition(this, &CCTalkDevice::productCodeReceived, s[6]);
    s[6]->addTransition(this, &CCTalkDevice::protocolVersionReceived, s[7]);
    s[7]->addTransition(this, &CCTalkDevice::serialNumberReceived, s[8]);
    s[8]->addTransition(this, &CCTalkDevice::softwareVersionReceived, m_initFinalState);
    m_readingSoftwareVersion = s[8];
    m_initState->setInitialState(s[0]);
    // Polling starts only with the state machine, so the first tick already finds nextCommand able
    // to look at the identification states.
    connect(&m_machine, &QStateMachine::started, this, &CCTalkDevice::startPoll);
}

int CCTalkDevice::pollTime() const
{
    return m_pollTimer->interval();
}

// Built once on first use and shared by all devices. The first character is data and not
// decoration: isCoinRejected tests it and acceptorError cuts it off together with the blank.
const QMap<uchar, QString> &CCTalkDevice::coinAcceptorErrorMap()
{
    static const QMap<uchar, QString> map = [] {
        QMap<uchar, QString> m;
        const char *const texts[] = { "0 Null event ( no error )",
                                      "1 Reject coin",
                                      "1 Inhibited coin",
                                      "1 Multiple window",
                                      "? Wake-up timeout",
                                      "? Validation timeout",
                                      "? Credit sensor timeout",
                                      "0 Sorter opto timeout",
                                      "1 second close coin error",
                                      "1 Accept gate not ready",
                                      "1 Credit sensor not ready",
                                      "1 Sorter not ready",
                                      "1 Reject coin not cleared",
                                      "1 Validation sensor not ready",
                                      "1 Credit sensor blocked",
                                      "1 Sorter opto blocked",
                                      "0 Credit sequence error",
                                      "0 Coin going backwards",
                                      "0 Coin too fast ( over credit sensor )",
                                      "0 Coin too slow ( over credit sensor )",
                                      "0 C.O.S. mechanism activated (coin-on-string )",
                                      "? DCE opto timeout",
                                      "1 DCE opto not seen",
                                      "0 Credit sensor reached too early",
                                      "1 Reject coin ( repeated sequential trip )",
                                      "1 Reject slug",
                                      "0 Reject sensor blocked",
                                      "0 Games overload",
                                      "0 Max. coin meter pulses exceeded",
                                      "0 Accept gate open not closed",
                                      "1 Accept gate closed not open",
                                      "0 Manifold opto timeout",
                                      "1 Manifold opto blocked",
                                      "1 Manifold not ready",
                                      "? Security status changed",
                                      "? Motor exception",
                                      "0 Swallowed coin",
                                      "1 Coin too fast ( over validation sensor )",
                                      "1 Coin too slow ( over validation sensor )",
                                      "0 Coin incorrectly sorted",
                                      "0 External light attack" };
        // The position in the table is the event code, running from 0 to 40, so a text added or
        // removed in the middle shifts every code after it.
        uchar code = 0;
        for (const char *text : texts)
            m.insert(code++, QString::fromUtf8(text));
        // Codes 128 to 159 stand for coin types 1 to 32: 128 gives Type 1 and 159 gives Type 32.
        for (int c = 128; c <= 159; ++c)
            m.insert(uchar(c), QStringLiteral("1 Inhibited coin ( Type %1 )").arg(c - 127));
        m.insert(253, QString::fromUtf8("0 Data block request ( note α )"));
        m.insert(254, QStringLiteral("0 Coin return mechanism activated (flight deck open)"));
        m.insert(255, QStringLiteral("0 Unspecified alarm code"));
        return m;
    }();
    return map;
}

QString CCTalkDevice::acceptorError(uchar code)
{
    const auto it = coinAcceptorErrorMap().constFind(code);
    // Skips the flag and the blank, so code 2 gives "Inhibited coin".
    return it == coinAcceptorErrorMap().cend() ? QStringLiteral("Unknown error") : it->mid(2);
}

// Only the flag "1" counts as a rejection. A "?" entry gives false, and so does a code outside the
// map, whose default value is an empty string.
bool CCTalkDevice::isCoinRejected(uchar code)
{
    return coinAcceptorErrorMap().value(code).startsWith(QLatin1Char('1'));
}

// Expects an emptied command, as request leaves it: the header is appended, while proccessAck
// looks at the first header byte only. State changes stay blocked from here until nextCommand has
// nothing left to send.
void CCTalkDevice::writeCommand(uchar header, QByteArray data)
{
    setCanChangeState(false);
    m_command->requestHeader.append(char(header));
    m_command->requestBody = data;
    // Marked before the write, because a reply delivered from within the sent signal sets
    // Finished, and setting Ready after that would leave the device busy.
    m_command->setState(Command::Ready);
    write(m_command->request());
}

void CCTalkDevice::request(const QString &name, uchar header, const QByteArray &data)
{
    m_command->clear();
    m_command->setName(name);
    writeCommand(header, data);
}

// Takes one reply as the header byte followed by its data; an empty one is dropped and leaves the
// command waiting.
void CCTalkDevice::read(QByteArray data)
{
    if (data.isEmpty())
        return;
    countRead(data);
    emit received(data);
    m_command->responseHeader = data.left(1);
    m_command->responseBody = data.mid(1);
    // Reply header 5 is a refusal: it is logged and not decoded, so no signal of a received value
    // is emitted. During identification the state therefore stays active and a later poll sends
    // the same request again.
    if (uchar(data.at(0)) == 5) {
        qCCritical(lcCash).noquote() << objectName() << "komanda odbijena" << int(firstByte(m_command->requestHeader))
                                     << "na nepoznatu komandu " << hex(m_command->responseBody);
    } else {
        proccessAck();
    }
    // Comes last so that the device still counts as busy while the reply is decoded; a refused
    // command is finished too, otherwise polling would stop at it.
    m_command->setState(Command::Finished);
}

void CCTalkDevice::write(QByteArray data)
{
    countWrite(data);
    emit sent(data);
}

// Sends at most one request per call. While an identification state is active its request goes
// first; otherwise the command is emptied and state changes are allowed again. Being virtual, it
// is the place where a derived device can add its own polling.
void CCTalkDevice::nextCommand()
{
    if (m_machine.isRunning()) {
        using Builder = void (CCTalkDevice::*)();
        // Each label must match one given to a state in the constructor: the lookup returns null
        // for an unknown label, and active is called on the result.
        static const QList<QPair<QString, Builder>> steps = {
            { QStringLiteral("Reading comm stats"), &CCTalkDevice::getCommStatus },
            { QStringLiteral("Reseting comm stats"), &CCTalkDevice::clearCommStatus },
            { QStringLiteral("Reading device category"), &CCTalkDevice::getCategory },
            { QStringLiteral("Reading build code"), &CCTalkDevice::getBuildCode },
            { QStringLiteral("Reading manufacturer"), &CCTalkDevice::getManufacturer },
            { QStringLiteral("Reading product code"), &CCTalkDevice::getProductCode },
            { QStringLiteral("Reading protocol version"), &CCTalkDevice::getProtocolVersion },
            { QStringLiteral("Reading serial number"), &CCTalkDevice::getSerialNumber },
            { QStringLiteral("Reading software version"), &CCTalkDevice::getSoftwareVersion },
        };
        for (const auto &step : steps) {
            if (m_identification.value(step.first)->active()) {
                (this->*step.second)();
                return;
            }
        }
    }
    m_command->clear();
    setCanChangeState(true);
}

// Chooses the decoder by the header of the request, since the reply does not repeat what was
// asked. Values are stored before their signal goes out, so a receiver already reads the new one.
// The received signals are emitted even when the value equals the stored one, which keeps
// identification moving.
void CCTalkDevice::proccessAck()
{
    const uchar header = firstByte(m_command->requestHeader);
    const uchar replyHeader = firstByte(m_command->responseHeader);
    const QByteArray data = m_command->responseBody;
    switch (header) {
    case 1:
        if (replyHeader == 0)
            qCWarning(lcCash).noquote() << objectName() << "device RESET";
        // Set for whatever reply gets here, not only for header 0.
        m_resetMarker = true;
        emit resetAck();
        break;
    case 2: {
        // A short reply emits neither signal, so the identification step stays active and the
        // counters are requested again.
        if (data.size() < 3) {
            qCCritical(lcCash).noquote() << objectName() << "Nema dovoljno podataka za komandu 2";
            break;
        }
        const uint t = uchar(data.at(0));
        const uint i = uchar(data.at(1));
        const uint c = uchar(data.at(2));
        // Ignored bytes alone do not count as an error: counters 0, 7, 0 lead to commClearAck,
        // while 2, 0, 1 lead to commErrorsReceived and the clearing step.
        if (t + c != 0) {
            qCCritical(lcCash).noquote() << objectName()
                                         << QStringLiteral("Comm status: rx timeouts: %1, rx bytes ignoredtimeouts: "
                                                           "%2, bad checksums: %3")
                                                .arg(t)
                                                .arg(i)
                                                .arg(c);
            emit commErrorsReceived();
        } else {
            emit commClearAck();
        }
        break;
    }
    case 3:
        qCDebug(lcCash).noquote() << objectName() << "Comm status cleared";
        emit commClearAck();
        break;
    case 4: {
        // Bytes 1, 4, 6 become "1.4.6".
        QStringList parts;
        for (const char c : data)
            parts << QString::number(uchar(c));
        setProtocolVersion(parts.join(QLatin1Char('.')));
        emit protocolVersionReceived();
        break;
    }
    case 192:
        setBuildCode(asText(data));
        emit buildCodeReceived();
        break;
    case 236: {
        // True as soon as one byte is not zero; an empty reply has no such byte and raises no
        // alarm.
        const bool alarm = data.count('\0') != data.size();
        if (alarm)
            qCWarning(lcCash).noquote() << objectName() << "Opto status:" << hex(data);
        else
            qCDebug(lcCash).noquote() << objectName() << "Opto status:" << hex(data);
        break;
    }
    case 241:
        setSoftwareVersion(asText(data));
        emit softwareVersionReceived();
        break;
    case 242:
        setSerialNumber(littleEndianDecimal(data));
        emit serialNumberReceived();
        break;
    case 244:
        setProductCode(asText(data));
        emit productCodeReceived();
        break;
    case 245:
        setCategory(asText(data));
        emit categoryReceived();
        break;
    case 246:
        setManufacturer(asText(data));
        emit manufacturerReceived();
        break;
    // For a simple poll the arrival of the reply is the whole answer.
    case 254:
        break;
    case 214: {
        // The first byte sent is the block number and the rest is its content, as
        // setMemoryBlock(id) put them together.
        const QByteArray sentBody = m_command->requestBody;
        qCDebug(lcCash).noquote() << objectName() << "Writen memory block " << int(firstByte(sentBody))
                                  << hex(sentBody.mid(1)) << asText(sentBody.mid(1));
        break;
    }
    case 215: {
        if (m_command->requestBody.isEmpty())
            break;
        // The reply carries only the content, so the block number is taken from the request that
        // is still held in the command.
        const uchar id = uchar(m_command->requestBody.at(0));
        setMemoryBlock(id, data);
        qCDebug(lcCash).noquote() << objectName() << "Read memory block " << int(id) << hex(data) << asText(data);
        break;
    }
    case 216:
        decodeMemoryCapacity(data);
        break;
    case 247:
        decodeVariables(data);
        break;
    default:
        qCCritical(lcCash).noquote() << objectName() << "Stigao odgovor " << int(replyHeader) << hex(data)
                                     << "na nepoznatu komandu " << int(header);
        break;
    }
}

void CCTalkDevice::proccessNak()
{
    qCDebug(lcCash).noquote() << objectName() << "//TODO nak";
}

// The base class only logs the raw bytes; a derived device overrides this to give them a meaning.
void CCTalkDevice::decodeVariables(QByteArray data)
{
    qCDebug(lcCash).noquote() << objectName() << "Variables: " << hex(data);
}

// Reads type, blocks and bytes per block for reading, then the same pair for writing, and lays out
// the local copy to match. Bytes 2, 0, 8, 4, 8 mean permanent EEPROM, 256 blocks of 8 bytes to
// read and 4 blocks of 8 bytes to write. A type above 3 leaves the name empty.
void CCTalkDevice::decodeMemoryCapacity(QByteArray data)
{
    if (data.size() < 5) {
        qCCritical(lcCash).noquote() << objectName() << "Nema dovoljno podataka za komandu 216" << hex(data);
        return;
    }
    static const QStringList types = { QStringLiteral("lost on reset"), QStringLiteral("lost on power down"),
                                       QStringLiteral("permanent EEPROM"), QStringLiteral("permanent FRAM") };
    const int type = uchar(data.at(0));
    // A count of zero stands for 256, which does not fit in one byte.
    const int readBlocks = uchar(data.at(1)) == 0 ? 256 : uchar(data.at(1));
    const int readBytes = uchar(data.at(2));
    const int writeBlocks = uchar(data.at(3)) == 0 ? 256 : uchar(data.at(3));
    const int writeBytes = uchar(data.at(4));
    const QString text = objectName() + QStringLiteral(" Memory type: ") + types.value(type) + QStringLiteral(" Read: ")
        + QString::number(readBlocks) + QLatin1Char('x') + QString::number(readBytes) + QStringLiteral("B ")
        + QStringLiteral(" Write: ") + QString::number(writeBlocks) + QLatin1Char('x') + QString::number(writeBytes)
        + QStringLiteral("B ");
    qCDebug(lcCash).noquote() << text;
    // Replaces the content held for these blocks with zeros. The length set here is what
    // setMemoryBlock later checks new data against.
    for (int block = 0; block < readBlocks; ++block)
        m_memory.insert(block, QByteArray(readBytes, '\0'));
}

// A tick during an open request does nothing, which keeps the single command from being
// overwritten before its reply.
void CCTalkDevice::poll()
{
    if (!isBusy())
        nextCommand();
}

void CCTalkDevice::pollSoon()
{
    // Several calls within one event lead to a single extra step.
    if (!m_pollTimer->isActive() || m_pollSoon)
        return;
    m_pollSoon = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before poll so that the step itself may ask for another one. The timer is
            // tested again because stopPoll may have run since the call was queued.
            m_pollSoon = false;
            if (m_pollTimer->isActive())
                poll();
        },
        Qt::QueuedConnection);
}

bool CCTalkDevice::isBusy() const
{
    return m_command->state() != Command::Init && m_command->state() != Command::Finished;
}

// The first request goes out one full interval after this call, not at once.
void CCTalkDevice::startPoll()
{
    m_pollTimer->start();
}

// Stops new requests only; a reply to the one already sent is still handled by read.
void CCTalkDevice::stopPoll()
{
    m_pollTimer->stop();
}

// This and the request methods below send at once without asking isBusy, and request empties the
// shared command. Call them when no reply is awaited, as nextCommand does by way of poll.
void CCTalkDevice::simplePoll()
{
    request(QStringLiteral("Simple Poll"), 254);
}

void CCTalkDevice::setReset()
{
    request(QStringLiteral("Reset device"), 1);
}

void CCTalkDevice::getCommStatus()
{
    request(QStringLiteral("Get com status"), 2);
}

void CCTalkDevice::clearCommStatus()
{
    request(QStringLiteral("Clear comm status"), 3);
}

void CCTalkDevice::getProtocolVersion()
{
    request(QStringLiteral("Get protocol version"), 4);
}

void CCTalkDevice::getBuildCode()
{
    request(QStringLiteral("Get build code"), 192);
}

void CCTalkDevice::getOptoStatus()
{
    request(QStringLiteral("Get opto status"), 236);
}

void CCTalkDevice::getSoftwareVersion()
{
    request(QStringLiteral("Get software version"), 241);
}

void CCTalkDevice::getSerialNumber()
{
    request(QStringLiteral("Get serial number"), 242);
}

void CCTalkDevice::getProductCode()
{
    request(QStringLiteral("Get product code"), 244);
}

void CCTalkDevice::getCategory()
{
    request(QStringLiteral("Get Category"), 245);
}

void CCTalkDevice::getManufacturer()
{
    request(QStringLiteral("Get Manufacturer"), 246);
}

void CCTalkDevice::getMemoryCapacity()
{
    request(QStringLiteral("Get memory capacity"), 216);
}

// The block number travels as the only data byte, and the handling of the reply reads it back from
// there.
void CCTalkDevice::getMemoryBlock(uchar id)
{
    request(QStringLiteral("Get memory block %1").arg(id), 215, QByteArray(1, char(id)));
}

// Writes the local copy of a block to the device; a block that is unknown or empty is not sent.
// The body is the block number followed by the content.
void CCTalkDevice::setMemoryBlock(uchar id)
{
    const QByteArray block = m_memory.value(id);
    if (block.isEmpty()) {
        qCCritical(lcCash).noquote() << objectName() << "Ne mogu da upisujem prazan blok";
        return;
    }
    request(QStringLiteral("Write memory block %1").arg(id), 214, QByteArray(1, char(id)) + block);
}

// Changes only the local copy and sends nothing. The first data for a block fixes its length, and
// later data must match it, either as raw bytes or as hex text of twice that length.
void CCTalkDevice::setMemoryBlock(uchar id, QByteArray data)
{
    const auto stored = m_memory.constFind(id);
    if (stored == m_memory.cend()) {
        m_memory.insert(id, data);
        return;
    }
    // For a stored block of 8 bytes, 16 characters are taken as hex and become 8 bytes, while 10
    // bytes are refused below and the old content stays.
    if (data.size() == stored->size() * 2)
        data = QByteArray::fromHex(data);
    // Checked after the conversion, because fromHex skips characters that are not hex digits and
    // may return fewer bytes than expected.
    if (data.size() != stored->size()) {
        qCCritical(lcCash).noquote() << objectName() << "Memory size mismatch" << data.size() << stored->size();
        return;
    }
    qCDebug(lcCash).noquote() << objectName() << "Memory block updated";
    m_memory.insert(id, data);
}

void CCTalkDevice::getVariables()
{
    request(QStringLiteral("Get variables"), 247);
}

// Sends the stored variables, while the overload with a value only stores them. The name shows the
// text up to the first zero byte; the body carries all bytes.
void CCTalkDevice::setVariables()
{
    request(QStringLiteral("Set variables ") + asText(m_variables), 165, m_variables);
}

void CCTalkDevice::dumpMemory()
{
    for (auto it = m_memory.cbegin(); it != m_memory.cend(); ++it)
        qCDebug(lcCash).noquote() << objectName() << "Memory dump: " << it.key() << hex(it.value());
}

// The timer holds the only copy of the interval, so it is also what a new value is compared with.
void CCTalkDevice::setPollTime(int pollTime)
{
    if (pollTime == m_pollTimer->interval())
        return;
    m_pollTimer->setInterval(pollTime);
    emit pollTimeChanged(pollTime);
}

void CCTalkDevice::setAddress(uchar value)
{
    setNotifying(this, m_address, value, &CCTalkDevice::addressChanged);
}

// Like the setters below, changes the local value only; proccessAck calls it with what the device
// reported.
void CCTalkDevice::setCategory(QString value)
{
    setNotifying(this, m_category, value, &CCTalkDevice::categoryChanged);
}

void CCTalkDevice::setBuildCode(QString value)
{
    setNotifying(this, m_buildCode, value, &CCTalkDevice::buildCodeChanged);
}

void CCTalkDevice::setManufacturer(QString value)
{
    setNotifying(this, m_manufacturer, value, &CCTalkDevice::manufacturerChanged);
}

void CCTalkDevice::setProductCode(QString value)
{
    setNotifying(this, m_productCode, value, &CCTalkDevice::productCodeChanged);
}

void CCTalkDevice::setProtocolVersion(QString value)
{
    setNotifying(this, m_protocolVersion, value, &CCTalkDevice::protocolVersionChanged);
}

void CCTalkDevice::setSerialNumber(QString value)
{
    setNotifying(this, m_serialNumber, value, &CCTalkDevice::serialNumberChanged);
}

void CCTalkDevice::setSoftwareVersion(QString value)
{
    setNotifying(this, m_softwareVersion, value, &CCTalkDevice::softwareVersionChanged);
}

void CCTalkDevice::setVariables(QByteArray value)
{
    setNotifying(this, m_variables, value, &CCTalkDevice::variablesChanged);
}

CCTalkRecycler::CCTalkRecycler(QObject *parent)
    : CashRecycler(parent)
{
}

void CCTalkRecycler::demo()
{
    CashRecycler::demo();
}

// An equal name returns early, so acceptorChanged is emitted for real changes only, which also
// ends a loop between two bound properties.
void CCTalkRecycler::setAcceptor(QString acceptor)
{
    if (acceptor == m_acceptor)
        return;
    m_acceptor = acceptor;
    emit acceptorChanged(acceptor);
}
