#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>

namespace tavik {

// Runs `work` on the shared thread pool and hands its result to `done` on the main thread, only
// while `context` still exists. The context is looked at on the main thread alone.
template <class T> void inBackground(QObject* context, std::function<T()> work, std::function<void(T)> done)
{
    QPointer<QObject> receiver(context);
    QThreadPool::globalInstance()->start([receiver, work = std::move(work), done = std::move(done)] {
        T result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, done, result = std::move(result)] {
                if (receiver)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

} // namespace tavik
