#pragma once

#include "core/object.h"

#include <QString>

class QSocketNotifier;
class QTimer;

// A keyboard-like scanner read straight from its Linux input event device, grabbed from the desktop;
// each line ended by Enter comes out as lineInput. While closed it retries the device every 5 s.
class HIDKeyboard : public Object
{
    Q_OBJECT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(bool isOpen READ isOpen WRITE setIsOpen NOTIFY isOpenChanged)

public:
    Q_INVOKABLE explicit HIDKeyboard(QObject *parent = nullptr);
    ~HIDKeyboard() override;

    static constexpr int reopenInterval = 5000;
    // Longest line kept; a longer one is dropped up to its Enter.
    static constexpr int maxLine = 4096;

    QString address() const { return m_address; }
    bool isOpen() const { return m_openState == '1'; }

    // The character a key release appends; an empty text for keys that append nothing.
    static QString keyText(int code, bool shift);

signals:
    void addressChanged(QString arg);
    void returnPressed();
    void lineInput(QString line);
    void isOpenChanged(bool arg);
    void closed();
    void opened();

public slots:
    void setAddress(QString arg);
    void readEvents();
    void open();
    void close();
    void setIsOpen(bool arg);

private:
    void closeDescriptor();
    void keyReleased(int code);

    QString m_address;
    int m_descriptor = -1;
    QSocketNotifier *m_notifier = nullptr;
    QString m_line;
    bool m_overflow = false;
    bool m_shift = false;
    char m_openState = '?';
    QTimer *m_reopenTimer = nullptr;
};
