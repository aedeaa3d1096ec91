#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QNetworkReply;
class WebReader;

// Test window for a configured web reader: sends a GET or a POST and shows the final address and body.
class WebReaderForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString webreader READ webreader WRITE setWebreader NOTIFY webreaderChanged)

public:
    Q_INVOKABLE explicit WebReaderForm(QWidget *parent = nullptr);

    QString webreader() const { return m_webreader; }

signals:
    void get(QString url);
    void post(QString url, QByteArray data);
    void webreaderChanged(QString arg);

public slots:
    void setWebreader(QString arg);
    void renderReply(QNetworkReply *rpl);

private slots:
    void on_get_clicked();
    void on_post_clicked();

private:
    QLineEdit *m_address = nullptr;
    QLineEdit *m_data = nullptr;
    QLabel *m_location = nullptr;
    QLabel *m_html = nullptr;
    QPointer<WebReader> m_reader;
    QString m_webreader;
};
