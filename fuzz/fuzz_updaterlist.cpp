// The update server's file list: whatever the answer names, an accepted file stays inside the working folder
// (so its download lies inside the download folder) and is fetched over http or https only.
#include "harness.h"
#include "network/updater.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString server = QStringLiteral("https://127.0.0.1/kasa/update.php");

void check(const QJsonObject &item)
{
    QString relative;
    QUrl address;
    if (!Updater::checkFileItem(server, item, &relative, &address).isEmpty())
        return;
    require(!relative.isEmpty() && !QDir::isAbsolutePath(relative), "an accepted file is not relative");
    require(relative != QLatin1String("..") && !relative.startsWith(QLatin1String("../")), "a file above the folder");
    require(!relative.contains(QChar(0)), "a file name with a zero character");
    const QString download = QDir::cleanPath(QStringLiteral("/work/download/") + relative);
    require(download.startsWith(QLatin1String("/work/download/")), "a download outside the download folder");
    const QString scheme = address.scheme().toLower();
    require(scheme == QLatin1String("http") || scheme == QLatin1String("https"), "a file fetched from no network");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const QJsonDocument document = QJsonDocument::fromJson(input);
    if (document.isObject()) {
        for (const QJsonValue &value : document.object().value(QStringLiteral("update")).toArray())
            check(value.toObject());
        return 0;
    }
    // Anything else: one item per line, the file and its address separated by a tab.
    for (const QByteArray &line : input.split('\n')) {
        const int tab = line.indexOf('\t');
        check({ { "type", "file" },
                { "file", QString::fromUtf8(tab < 0 ? line : line.left(tab)) },
                { "url", QString::fromUtf8(tab < 0 ? QByteArray() : line.mid(tab + 1)) } });
    }
    return 0;
}
