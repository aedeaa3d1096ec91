// Configuration text: any text applied to an object sets only values that convert whole to the property's type,
// and a number property read from any value is set exactly when the value is a whole number.
#include "harness.h"
#include "registry/objectmodel.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// Properties and slots of the kinds configured objects have.
class Target : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count MEMBER m_count)
    Q_PROPERTY(uint mask MEMBER m_mask)
    Q_PROPERTY(double ratio MEMBER m_ratio)
    Q_PROPERTY(bool enabled MEMBER m_enabled)
    Q_PROPERTY(QString label MEMBER m_label)
    Q_PROPERTY(QByteArray bytes MEMBER m_bytes)

public:
    int m_count = 7;
    uint m_mask = 3;
    double m_ratio = 0.5;
    bool m_enabled = false;
    QString m_label;
    QByteArray m_bytes;
    int calls = 0;

public slots:
    void start() { ++calls; }
    void setPort(int port) { m_count = port; }
    void pair(QString text, int number) { m_label = text + QString::number(number); }
    void setSize(quint16 size) { m_mask = size; }
    void send(QByteArray data) { m_bytes = data; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_configtext";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    const QByteArray input = fuzzInput(data, size);
    const QString text = QString::fromUtf8(input);

    Target target;
    ObjectModel::instance()->init(&target, text);

    // The whole text as the value of a number property.
    Target numbers;
    bool whole = false;
    const int expected = text.trimmed().toInt(&whole);
    ObjectModel::instance()->loadProperty(&numbers, QStringLiteral("count"), text);
    require(numbers.m_count == (whole ? expected : 7), "a value that is no whole number set an int property");
    bool unsignedWhole = false;
    const uint expectedMask = text.trimmed().toUInt(&unsignedWhole);
    ObjectModel::instance()->loadProperty(&numbers, QStringLiteral("mask"), text);
    require(numbers.m_mask == (unsignedWhole ? expectedMask : 3u), "a value that is no unsigned number set a uint");

    // The whole text as the argument of a call that takes a number.
    Target called;
    const QString call = QStringLiteral("setPort(") + text + QLatin1Char(')');
    const bool invoked = ObjectModel::instance()->invokeObjectMethod(&called, call);
    static const QRegularExpression plain(QStringLiteral("^[^(),%:\\s]*$"));
    if (plain.match(text).hasMatch()) {
        const int argument = text.toInt(&whole);
        require(invoked == whole, "a call ran with an argument that is no whole number, or refused a good one");
        require(called.m_count == (whole ? argument : 7), "a call set another value than its argument");
    }
    return 0;
}

#include "fuzz_configtext.moc"
