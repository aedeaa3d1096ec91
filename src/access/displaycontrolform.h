/*
 * Exposes a display's code and its prefix as Qt properties with change signals, and turns clicks
 * into signals that carry that code. The private click slots stand between the buttons and the
 * public signals, so users of the form connect to the signals and need not reach for the buttons.
 */
#pragma once

#include "gui/activeicon.h"

#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;
class QToolButton;

// The control panel of one text display: a copy of what it shows and the buttons that clear, stop, pass or
// call vehicles; each button only announces the display's code.
class DisplayControlForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString display READ display WRITE setDisplay NOTIFY displayChanged)
    Q_PROPERTY(QString prefix READ prefix WRITE setPrefix NOTIFY prefixChanged)

public:
    explicit DisplayControlForm(QWidget *parent = nullptr);

    QString display() const { return m_display; }
    QString prefix() const { return m_prefix; }
    Qt::ToolButtonStyle buttonStyle() const { return m_buttonStyle; }
    void setButtonStyle(Qt::ToolButtonStyle style);

    QGroupBox *group() const { return m_group; }
    QLabel *textLabel() const { return m_text; }
    QToolButton *button(const QString &name) const;
    // The reference points into the form, so it must not outlive it.
    const ActiveIcon &linkIcon() const { return m_linkIcon; }

signals:
    void displayChanged(QString display);
    void prefixChanged(QString prefix);
    void displayPass(QString display);
    void displayStop(QString display);
    void displayClear(QString display);
    void displayPark(QString display);

public slots:
    void setDisplay(QString display);
    void setPrefix(QString prefix);
    void setText(QString text);
    void setConnected(bool connected);
    void enableControls();
    void disableControls();

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    // These names follow the pattern that QMetaObject::connectSlotsByName matches, on, object
    // name, signal; a button renamed without its slot would drop out of such a match.
    void on_displayPass_clicked();
    void on_displayStop_clicked();
    void on_displayClear_clicked();
    void on_displayPark_clicked();
    void on_displayEdit_clicked();

private:
    QToolButton *addButton(const QString &name, const QString &caption, const QString &icon);

    QString m_display;
    QString m_prefix;
    Qt::ToolButtonStyle m_buttonStyle = Qt::ToolButtonTextUnderIcon;
    // Held by value, which is why its full header is included while the widget classes are only
    // declared.
    ActiveIcon m_linkIcon;
    QGroupBox *m_group = nullptr;
    QLabel *m_text = nullptr;
    QList<QToolButton *> m_buttons;
};
