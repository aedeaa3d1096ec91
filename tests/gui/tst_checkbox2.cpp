/*
 * Exercises a form that holds two check boxes, one found under the object name "remote" and one
 * under "wanted". The tests drive it through its setters and read the result twice, from the
 * signals caught by spies and from the child boxes themselves. Every test builds its own form, so
 * signal counts start at zero and no order between the tests matters.
 */
#include "gui/checkbox2.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

class TestCheckBox2 : public QObject
{
    Q_OBJECT

private:
    // Returns null when the form has no check box of that name. builtAsDesigned verifies both
    // pointers; the other tests dereference the result directly.
    static QCheckBox *box(CheckBox2 &form, const char *name)
    {
        return form.findChild<QCheckBox *>(QString::fromLatin1(name));
    }

private slots:
    void builtAsDesigned()
    {
        CheckBox2 form;
        QCOMPARE(form.size(), QSize(116, 23));
        QCOMPARE(form.windowTitle(), QStringLiteral("Form"));
        QCOMPARE(form.sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(form.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCheckBox *remote = box(form, "remote");
        QCheckBox *wanted = box(form, "wanted");
        QVERIFY(remote && wanted);
        QVERIFY(remote->text().isEmpty());
        QCOMPARE(wanted->text(), QStringLiteral("CheckBox2"));
        QVERIFY(!remote->isTristate() && !wanted->isTristate());
        QCOMPARE(remote->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        auto *layout = form.findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"));
        QVERIFY(layout);
        QCOMPARE(layout->spacing(), 1);
        QCOMPARE(layout->contentsMargins(), QMargins());
        QCOMPARE(layout->itemAt(0)->widget(), remote);
        QCOMPARE(layout->itemAt(1)->widget(), wanted);
        QVERIFY(form.text().isEmpty());
    }

    void text()
    {
        CheckBox2 form;
        QSignalSpy changed(&form, &CheckBox2::textChanged);
        // An empty text equals the initial one, so nothing is emitted and the caption from
        // construction stays.
        form.setText(QString());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(box(form, "wanted")->text(), QStringLiteral("CheckBox2"));

        form.setText(QStringLiteral("Rampa otvorena"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("Rampa otvorena"));
        QCOMPARE(form.text(), QStringLiteral("Rampa otvorena"));
        QCOMPARE(box(form, "wanted")->text(), QStringLiteral("Rampa otvorena"));
        // setProperty returns true only for a declared property. The value is unchanged, so the
        // count stays at 1.
        QVERIFY(form.setProperty("text", QStringLiteral("Rampa otvorena")));
        QCOMPARE(changed.count(), 1);
    }

    void states()
    {
        CheckBox2 form;
        QSignalSpy wanted(&form, &CheckBox2::wantedChanged);
        QSignalSpy value(&form, &CheckBox2::valueChanged);

        // The repeated call changes nothing, and the wanted state leaves the value's signal
        // silent.
        form.setWanted(true);
        form.setWanted(true);
        QCOMPARE(wanted.count(), 1);
        QCOMPARE(wanted.at(0).at(0).toBool(), true);
        QCOMPARE(value.count(), 0);
        QVERIFY(box(form, "wanted")->isChecked());

        form.setValue(true);
        form.setValue(false);
        QCOMPARE(value.count(), 2);
        QCOMPARE(value.at(1).at(0).toBool(), false);
        QVERIFY(!box(form, "remote")->isChecked());

        // The user's click reports the wanted state too.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The click toggles the box from the true set above, so the second signal carries false.
        box(form, "wanted")->click();
        QCOMPARE(wanted.count(), 2);
        QCOMPARE(wanted.at(1).at(0).toBool(), false);
    }
};

QTEST_MAIN(TestCheckBox2)
#include "tst_checkbox2.moc"
