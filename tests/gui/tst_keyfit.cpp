#include "gui/keyfit.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A key with a caption of two lines under a large icon, as the touch forms make them.
QToolButton *captionKey(QWidget *parent, const QString &name)
{
    auto *key = new QToolButton(parent);
    key->setObjectName(name);
    key->setText(QStringLiteral("[F5]\nOsvježi"));
    QPixmap icon(48, 48);
    icon.fill(Qt::darkGreen);
    key->setIcon(QIcon(icon));
    key->setIconSize(QSize(48, 48));
    key->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return key;
}

// A form as small as its layout lets it be, under a style sheet whose min-height replaces the keys' own minimum.
struct Form
{
    QWidget widget;
    QVBoxLayout *layout = new QVBoxLayout(&widget);
    Form()
    {
        widget.setStyleSheet(QStringLiteral("QToolButton { min-height: 32px; padding: 4px 10px; }"));
        layout->addWidget(new QLabel(QStringLiteral("Korisnici"), &widget));
    }
    void squeeze()
    {
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.resize(widget.width(), 10);
        QApplication::processEvents();
    }
};

} // namespace

// Keys with a caption under the icon keep the size their icon and caption need, whatever the style sheet's minimum.
class TestKeyFit : public QObject
{
    Q_OBJECT

private slots:
    void styleSheetMinimumSqueezesAKey()
    {
        Form form;
        QToolButton *key = captionKey(&form.widget, QStringLiteral("plain"));
        form.layout->addWidget(key);
        form.squeeze();
        // The fault the helper is for: the layout takes the style sheet's minimum and cuts the caption.
        QVERIFY(key->height() < key->sizeHint().height());
    }
    void keysKeepTheirSize()
    {
        Form form;
        KeyFit::keepWhole(&form.widget);
        KeyFit::keepWhole(&form.widget); // once per form
        QCOMPARE(form.widget.findChildren<KeyFit *>().size(), 1);
        QToolButton *key = captionKey(&form.widget, QStringLiteral("early"));
        form.layout->addWidget(key);
        form.squeeze();
        QCOMPARE(key->minimumSize(), key->sizeHint());
        QVERIFY(key->height() >= key->sizeHint().height());

        // One made after the form shows, and a longer caption given later.
        QToolButton *late = captionKey(&form.widget, QStringLiteral("late"));
        form.layout->addWidget(late);
        late->show();
        QTRY_COMPARE(late->minimumSize(), late->sizeHint());
        late->setText(QStringLiteral("[Ctrl+F2]\nPopust\nna stavku"));
        QTRY_COMPARE(late->minimumSize(), late->sizeHint());
        form.squeeze();
        QVERIFY(late->height() >= late->sizeHint().height());
    }
    void keyWithoutCaptionGivesBackItsRoom()
    {
        Form form;
        KeyFit::keepWhole(&form.widget);
        QToolButton *key = captionKey(&form.widget, QStringLiteral("compact"));
        form.layout->addWidget(key);
        form.squeeze();
        const QSize withCaption = key->minimumSize();
        key->setToolButtonStyle(Qt::ToolButtonIconOnly);
        QTRY_VERIFY(key->minimumSize() != withCaption);
        QVERIFY(key->minimumHeight() < withCaption.height());
        // Keys beside an icon, or without a caption, are the layout's.
        QVERIFY(!KeyFit::captionUnderIcon(key));
        key->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        QVERIFY(KeyFit::captionUnderIcon(key));
        key->setText(QString());
        QVERIFY(!KeyFit::captionUnderIcon(key));
    }
};

QTEST_MAIN(TestKeyFit)
#include "tst_keyfit.moc"
