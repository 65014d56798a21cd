#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

// Runs `block` one main-loop turn later, and not at all when `context` is gone by then.
template <class Block>
void onNextTurn(QObject* context, Block&& block)
{
    QMetaObject::invokeMethod(context, std::forward<Block>(block), Qt::QueuedConnection);
}
