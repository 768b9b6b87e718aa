#include "disk_queue.h"

DiskQueue::DiskQueue()
{
    _thread.setObjectName(QStringLiteral("transfer disk"));
    _worker = new QObject;
    _worker->moveToThread(&_thread);
    QObject::connect(&_thread, &QThread::finished, _worker, &QObject::deleteLater);
    _thread.start();
}

DiskQueue::~DiskQueue()
{
    // The last job ends the thread's loop, so every job posted before it runs.
    post([thread = &_thread] { thread->quit(); });
    _thread.wait();
}

void DiskQueue::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(_worker, std::move(work), Qt::QueuedConnection);
}
