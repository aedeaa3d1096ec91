/*
 * Shows the latest decision of one access point as a name, a time and a mark. The constructor
 * builds the labels with placeholder texts; setViewee then finds the point in the registry and
 * connects its two decision signals, which both end in showDecision. Until setViewee succeeds, the
 * form reacts to no point.
 */
#include "accesspointform.h"

#include "access/accesslog.h"
#include "access/accesspoint.h"
#include "core/clock.h"
#include "database/subject.h"
#include "registry/objectmodel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// The fixed size together with scaled contents makes an image of any size fill the same 32 by 32
// square.
QLabel *markLabel(const QString &name, const QString &image, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFixedSize(32, 32);
    label->setPixmap(QPixmap(image));
    label->setScaledContents(true);
    return label;
}

} // namespace

AccessPointForm::AccessPointForm(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("AccessPointForm"));
    resize(282, 86);
    setWindowTitle(QStringLiteral("Access Control"));

    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_group = new QGroupBox(tr("Form is not configured!"), this);
    m_group->setObjectName(QStringLiteral("group"));
    QFont font = m_group->font();
    font.setWeight(QFont::Normal);
    m_group->setFont(font);
    layout->addWidget(m_group);

    auto *inner = new QHBoxLayout(m_group);
    inner->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_icon = markLabel(QStringLiteral("icon"), QStringLiteral(":/RES/Lock.png"), m_group);
    // The search picture stands until the first decision replaces it.
    m_action = markLabel(QStringLiteral("action"), QStringLiteral(":/RES/Search.png"), m_group);
    inner->addWidget(m_icon);
    inner->addWidget(m_action);

    auto *texts = new QVBoxLayout();
    texts->setObjectName(QStringLiteral("verticalLayout"));
    m_time = new QLabel(m_group);
    m_time->setObjectName(QStringLiteral("time"));
    m_subject = new QLabel(tr("Object is not asigned"), m_group);
    m_subject->setObjectName(QStringLiteral("subject"));
    texts->addWidget(m_time);
    texts->addWidget(m_subject);
    inner->addLayout(texts);
}

// A path that is not found, or an object of another class, is logged and leaves the title, texts
// and connections untouched. Qt drops the connections when either the point or the form is
// destroyed.
void AccessPointForm::setViewee(QString viewee)
{
    QObject *found = ObjectModel::instance()->findObject(viewee);
    if (!found) {
        qCCritical(lcAccess).noquote() << tr("%1: object id = %2 not found").arg(objectName(), viewee);
        return;
    }
    auto *point = qobject_cast<AccessPoint *>(found);
    if (!point) {
        qCCritical(lcAccess).noquote() << tr("%1: object of class %2 doesn't extend %3")
                                              .arg(objectName(), QString::fromLatin1(found->metaObject()->className()),
                                                   QStringLiteral("AccessPoint"));
        return;
    }
    // Removes the placeholder, so the name stays blank until the first decision arrives.
    m_subject->clear();
    m_group->setTitle(point->objectName());
    connect(point, &AccessPoint::accessGranted, this, &AccessPointForm::accessGranted);
    connect(point, &AccessPoint::accessDenied, this, &AccessPointForm::accessDenied);
}

// The subject may be null, as when an access point denies an unknown id; the name is then blanked
// so that the previous subject is not shown beside the new mark.
void AccessPointForm::showDecision(Subject *subject, const QString &mark)
{
    m_subject->setText(subject ? subject->name() : QString());
    // This is the moment the form handles the signal, not the access time stored with the pass.
    m_time->setText(Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    m_action->setPixmap(QPixmap(mark));
    // A QPixmap does not remember the file it came from, so the path is kept as a property that
    // tells which mark is shown.
    m_action->setProperty("image", mark);
}

void AccessPointForm::accessGranted(Subject *s)
{
    showDecision(s, QStringLiteral("://RES/Apply.png"));
}

void AccessPointForm::accessDenied(Subject *s)
{
    showDecision(s, QStringLiteral("://RES/Cancel.png"));
}
