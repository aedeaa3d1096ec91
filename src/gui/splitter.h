#pragma once

#include <QSplitter>
#include <QString>

// A splitter whose pane sizes are configured as a comma-separated text.
class Splitter : public QSplitter
{
    Q_OBJECT
    Q_PROPERTY(QString sizes READ sizes WRITE setSizes NOTIFY sizesChanged)

public:
    Q_INVOKABLE explicit Splitter(QWidget *parent = nullptr);

    QString sizes() const { return m_sizes; }
    using QSplitter::setSizes;

public slots:
    // "600,300": pane sizes in pixels; a part that is not a number counts as 0.
    void setSizes(QString arg);

signals:
    void sizesChanged(QString arg);

private:
    QString m_sizes;
};
