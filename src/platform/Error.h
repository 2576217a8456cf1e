#pragma once

#include <QString>
#include <stdexcept>

// The program's errors travel as exceptions up to the nearest event boundary, which shows
// message() in an error box; typeName() is what the uptime label shows for a failed refresh.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
    virtual QString typeName() const { return QStringLiteral("Error"); }
};

// A failure reported by the operating system, with its error number.
class SystemError : public Error
{
public:
    explicit SystemError(int code);
    int code() const { return m_code; }
    QString typeName() const override { return QStringLiteral("SystemError"); }

private:
    int m_code;
};

// Stored text that should hold a number or a colour and does not.
class ConvertError : public Error
{
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("ConvertError"); }
};
