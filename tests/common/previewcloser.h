#pragma once

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QTimer>

// Print previews are modal: each one is counted and closed as soon as it shows.
class PreviewCloser : public QObject
{
public:
    explicit PreviewCloser(QObject *parent = nullptr)
        : QObject(parent)
    {
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            if (auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget())) {
                ++count;
                preview->reject();
            }
        });
        m_timer.start(50);
    }

    int count = 0;

private:
    QTimer m_timer;
};
