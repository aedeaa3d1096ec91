/*
 * Declares a widget that follows the access point given to setViewee and shows each decision
 * through a pair of slots sharing one private method.
 */
#pragma once

#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;
class Subject;

// The last decision of one access point: who, when, granted or refused.
class AccessPointForm : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit AccessPointForm(QWidget *parent = nullptr);

    QGroupBox *group() const { return m_group; }
    QLabel *subjectLabel() const { return m_subject; }
    QLabel *timeLabel() const { return m_time; }
    QLabel *actionLabel() const { return m_action; }
    QLabel *iconLabel() const { return m_icon; }

public slots:
    void setViewee(QString viewee);
    void accessGranted(Subject *s);
    void accessDenied(Subject *s);

private:
    void showDecision(Subject *subject, const QString &mark);

    // Created in the constructor and owned by Qt's parent tree, so the form does not delete them
    // itself.
    QGroupBox *m_group = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_action = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_subject = nullptr;
};
