#pragma once

#include <QByteArray>
#include <QList>
#include <QTest>

// Requests that carry a credential in each of the forms a log line could let through, with the secret each
// hides; a table test feeds them to a server and checks its log never shows the secret.
struct CredentialForm
{
    const char *name;
    QByteArray request;
    QByteArray secret;
};

inline QByteArray postWithBody(const QByteArray &body)
{
    return "POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

inline QList<CredentialForm> credentialForms()
{
    return {
        { "folded authorization", "GET / HTTP/1.1\r\nAuthorization: Basic\r\n bWFya286dGFqbmE=\r\nHost: a\r\n\r\n",
          "bWFya286dGFqbmE=" },
        { "folded authorization, tab and colon", "GET / HTTP/1.1\r\nAuthorization:\r\n\tBasic: dGFqbmEy\r\n\r\n",
          "dGFqbmEy" },
        { "bare carriage return in authorization",
          "GET / HTTP/1.1\r\nAuthorization: Basic eA==\rdGFqbmEx\r\nHost: a\r\n\r\n", "dGFqbmEx" },
        { "password in the url", "GET http://marko:tajna42@host/ HTTP/1.1\r\nHost: a\r\n\r\n", "tajna42" },
        { "json password that is an array", postWithBody("{\"user\":\"m\",\"password\":[\"tajna77\"]}"), "tajna77" },
        { "json pin that is an object", postWithBody("{\"pin\":{\"value\":\"4321\"}}"), "4321" },
    };
}

// The table's columns: the request and its secret.
inline void addCredentialRows()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("secret");
    for (const CredentialForm &form : credentialForms())
        QTest::newRow(form.name) << form.request << form.secret;
}
