/*
 * Builds a small window by hand and links its two buttons to a web reader that is looked up by
 * name. A click emits get or post with the typed texts, the connected reader sends the request,
 * and its replyFinished brings the result to renderReply. Without a reader the clicks have no
 * effect here.
 */
#include "webreaderform.h"
#include "network/networklog.h"
#include "network/webreader.h"

#include "registry/objectmodel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QVBoxLayout>

WebReaderForm::WebReaderForm(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("WebReaderForm"));
    resize(654, 372);
    setWindowTitle(QStringLiteral("Form"));

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("address"));
    auto *getButton = new QPushButton(QStringLiteral("get"), this);
    getButton->setObjectName(QStringLiteral("get"));
    m_data = new QLineEdit(this);
    m_data->setObjectName(QStringLiteral("data"));
    auto *postButton = new QPushButton(QStringLiteral("post"), this);
    postButton->setObjectName(QStringLiteral("post"));
    horizontalLayout->addWidget(m_address);
    horizontalLayout->addWidget(getButton);
    horizontalLayout->addWidget(m_data);
    horizontalLayout->addWidget(postButton);
    verticalLayout->addLayout(horizontalLayout);

    m_location = new QLabel(QStringLiteral("-"), this);
    m_location->setObjectName(QStringLiteral("location"));
    verticalLayout->addWidget(m_location);
    m_html = new QLabel(QStringLiteral("response"), this);
    m_html->setObjectName(QStringLiteral("html"));
    verticalLayout->addWidget(m_html, 1);

    // Connects on_get_clicked and on_post_clicked by the object names "get" and "post". It must
    // run after the buttons exist and are named; renaming one cuts its slot off without a compile
    // error.
    QMetaObject::connectSlotsByName(this);
}

void WebReaderForm::setWebreader(QString arg)
{
    if (arg == m_webreader)
        return;
    // Only one reader is driven at a time.
    if (m_reader) {
        // Both directions have to be cut: the form's signals, or the old reader would go on
        // sending, and the reader's, or its replies would still be shown.
        disconnect(this, nullptr, m_reader, nullptr);
        disconnect(m_reader, nullptr, this, nullptr);
        m_reader = nullptr;
    }
    auto *reader = ObjectModel::instance()->findAs<WebReader>(arg);
    if (reader) {
        m_reader = reader;
        connect(this, &WebReaderForm::get, reader, &WebReader::get);
        connect(this, &WebReaderForm::post, reader, &WebReader::post);
        connect(reader, &WebReader::replyFinished, this, &WebReaderForm::renderReply);
    } else {
        qCCritical(lcNetwork) << objectName() << " nije pronadjen objekat " << arg;
    }
    // The name is kept even if no reader was found, so setting the same name again returns early
    // without a new search.
    m_webreader = arg;
    emit webreaderChanged(arg);
}

// Shows the replies of the connected reader, including those this form did not ask for, and takes
// over deleting them. The address is that of the last hop after redirects.
void WebReaderForm::renderReply(QNetworkReply *rpl)
{
    const QByteArray body = rpl->readAll();
    const QString url = rpl->url().toString();
    rpl->deleteLater();
    // Passed as a C string, so the shown text ends at the first zero byte.
    m_html->setText(QString::fromUtf8(body.constData()));
    m_location->setText(url);
}

void WebReaderForm::on_get_clicked()
{
    emit get(m_address->text());
}

void WebReaderForm::on_post_clicked()
{
    // Goes out exactly as typed, in UTF-8, so the user has to enter form-encoded data.
    emit post(m_address->text(), m_data->text().toUtf8());
}
