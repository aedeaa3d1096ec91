// The Qt Test headers every test includes, precompiled once per test folder.
#include <QSignalSpy>
#include <QtTest>
