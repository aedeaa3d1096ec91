#pragma once

#include "network/webreader.h"

#include <QByteArray>
#include <QString>

// Posts stored documents, each with its payments and lines, as JSON to the document-parsing service.
class DocumentUploader : public WebReader
{
    Q_OBJECT

public:
    explicit DocumentUploader(QObject *parent = nullptr);

    static constexpr int firstBatchId = 7100;
    static constexpr int lastBatchId = 8099;
    static const char *const path;

    // Host (with an optional port) of the service: setting "host" of group "DocumentUploader" in kasa.conf.
    static QString host();
    static QString endpoint();

public slots:
    void uploadDocument(int id);
    void postJson(QByteArray data);
};
