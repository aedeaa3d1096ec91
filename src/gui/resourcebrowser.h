#pragma once

#include <QObject>
#include <QString>

// Copies embedded resources out to ordinary files under the working directory.
class ResourceBrowser : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit ResourceBrowser(QObject *parent = nullptr);

    // Makes the resource folder + file available as the same path under the working directory; a file there
    // is never replaced. folder starts and ends with "/"; file is a plain name.
    static void requireFile(const QString &folder, const QString &file);

public slots:
    // Copies the whole resource tree into "resources" under the working directory, keeping files already there.
    void extractAll();
};
