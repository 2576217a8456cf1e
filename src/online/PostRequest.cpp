/*
 * Runs one ServerExchange synchronously, blocking until it ends and turning a failure into a
 * RequestError that carries the exchange's message.
 */
#include "PostRequest.h"

QString PostRequest(const QString& address, const QStringList& fields, int timeoutMs)
{
    ServerExchange exchange;
    exchange.start(address, fields, timeoutMs);
    exchange.waitForFinished();
    if (!exchange.succeeded())
        throw RequestError(exchange.failure());
    return exchange.reply();
}
