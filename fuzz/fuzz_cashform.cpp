// Cash recycler form: whatever JSON a status reply holds, every amount the form shows reads back as a number, the
// recyclable split is the value less the cash box and the recycler, and the state shows as its text.
#include "cash/cashrecyclerform.h"
#include "harness.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <cmath>

namespace {

CashRecyclerForm *&made()
{
    static CashRecyclerForm *form = nullptr;
    return form;
}

CashRecyclerForm *form()
{
    if (made())
        return made();
    made() = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_cashform";
        static char *argv[] = { name, nullptr };
        new QApplication(argc, argv);
        return new CashRecyclerForm();
    }();
    return made();
}

QString shown(const char *name)
{
    const auto *figure = form()->findChild<QWidget *>(QLatin1String(name));
    require(figure, "a figure of the form is missing");
    return figure->property("text").toString();
}

// A shown amount as a number; a sum past the range of a double shows as "inf".
bool number(const QString &text, double *value = nullptr)
{
    bool ok = false;
    double read = text.toDouble(&ok);
    if (!ok && (text == QLatin1String("inf") || text == QLatin1String("-inf"))) {
        ok = true;
        read = text.startsWith(QLatin1Char('-')) ? -HUGE_VAL : HUGE_VAL;
    }
    if (value)
        *value = read;
    return ok;
}

} // namespace

// The form and the application go before exit: the font configuration they hold is freed only with them.
extern "C" void kasaFuzzCleanup()
{
    delete made();
    made() = nullptr;
    delete qApp;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const QJsonDocument reply = QJsonDocument::fromJson(input);
    if (!reply.isObject())
        return 0;
    QJsonObject status = reply.object();
    if (status.value(QStringLiteral("recycler")).isObject())
        status = status.value(QStringLiteral("recycler")).toObject();
    form()->displayRecycler(status);

    for (const char *name : { "cashBoxValue", "chargeValue", "escrowValue", "changeValue", "returnableValue",
                              "returnedValue", "remainValue" })
        require(number(shown(name)), "an amount shown that is no number");
    const QString split = shown("recycableValue");
    const int open = split.indexOf(QLatin1String(" ("));
    require(open > 0 && split.endsWith(QLatin1Char(')')), "the recyclable split is not shown as amount (rest)");
    double recycle = 0;
    double rest = 0;
    require(number(split.left(open), &recycle) && number(split.mid(open + 2).chopped(1), &rest),
            "a recyclable amount that is no number");
    const auto field = [&status](const char *key) { return status.value(QLatin1String(key)).toDouble(); };
    const double expected = field("value") - field("cashBox") - field("recycler");
    if (std::isfinite(expected))
        require(std::fabs(rest - expected) <= 0.005 + std::fabs(expected) * 1e-12,
                "the recyclable rest is not conserved");
    else
        require(rest == expected, "an overflowing rest shown as another number");
    require(shown("state") == status.value(QStringLiteral("stateLabel")).toString(), "the state label changed");
    return 0;
}
