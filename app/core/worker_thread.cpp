#include "core/worker_thread.h"

WorkerThread::WorkerThread(const QString& name)
{
    _thread.setObjectName(name);
    _worker = new QObject;
    _worker->moveToThread(&_thread);
    QObject::connect(&_thread, &QThread::finished, _worker, &QObject::deleteLater);
    _thread.start();
}

WorkerThread::~WorkerThread()
{
    // The last job ends the thread's loop, so every job posted before it runs.
    post([thread = &_thread] { thread->quit(); });
    _thread.wait();
}

void WorkerThread::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(_worker, std::move(work), Qt::QueuedConnection);
}
