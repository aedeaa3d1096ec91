#pragma once

#include "core/prompt.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

// Answers the questions of the prompt layer from a list and keeps every question asked; past the list, and
// after it is gone, every question is cancelled, so that no test ever waits on standard input.
class ScriptedPrompt
{
public:
    ScriptedPrompt()
    {
        Prompt::setHandler([this](const Prompt::Question &question) { return next(question); });
    }
    ~ScriptedPrompt() { Prompt::setHandler(&ScriptedPrompt::cancelAll); }

    ScriptedPrompt &answer(const QString &text)
    {
        QMutexLocker lock(&m_mutex);
        m_answers.append({ true, text });
        return *this;
    }
    // Cancels, leaving the field as the question proposed it.
    ScriptedPrompt &cancel()
    {
        QMutexLocker lock(&m_mutex);
        m_answers.append({ false, QString() });
        return *this;
    }
    // Chooses the button of that index.
    ScriptedPrompt &choose(int choice)
    {
        QMutexLocker lock(&m_mutex);
        m_answers.append({ true, QString(), choice });
        return *this;
    }
    QList<Prompt::Question> questions() const
    {
        QMutexLocker lock(&m_mutex);
        return m_questions;
    }
    int asked() const { return questions().size(); }
    // The thread each question was asked on.
    QList<QThread *> threads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_threads;
    }

    static Prompt::Answer cancelAll(const Prompt::Question &question)
    {
        Prompt::Answer answer;
        answer.text = question.value;
        return answer;
    }

private:
    Prompt::Answer next(const Prompt::Question &question)
    {
        QMutexLocker lock(&m_mutex);
        m_questions.append(question);
        m_threads.append(QThread::currentThread());
        if (m_answers.isEmpty() || !m_answers.first().accepted) {
            if (!m_answers.isEmpty())
                m_answers.removeFirst();
            return cancelAll(question);
        }
        return m_answers.takeFirst();
    }

    mutable QMutex m_mutex;
    QList<Prompt::Answer> m_answers;
    QList<Prompt::Question> m_questions;
    QList<QThread *> m_threads;
};
