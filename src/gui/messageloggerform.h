#pragma once

#include <QString>
#include <QWidget>
#include <QtGlobal>

class QGraphicsOpacityEffect;

namespace Ui {
class MessageLoggerForm;
}

// The system messages window: a running log coloured by level, filtered by three check boxes.
class MessageLoggerForm : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit MessageLoggerForm(QWidget *parent = nullptr);
    ~MessageLoggerForm() override;

    static constexpr int maximumBlocks = 1000;

public slots:
    void newMessage(QtMsgType type, QString message);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeActions();

    Ui::MessageLoggerForm *ui;
    QGraphicsOpacityEffect *m_opacity = nullptr;
};
