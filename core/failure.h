#pragma once

#include <QString>

#include <exception>

// The one exception type for unexpected failures; it carries the text the user reads.
class Failure : public std::exception
{
public:
    explicit Failure(QString description)
        : m_description(std::move(description))
        , m_utf8(m_description.toUtf8())
    { }

    // The description exactly as the error report shows it.
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};

// The description of a step that needs an object an earlier step failed to provide.
inline QString objectNotSetDescription()
{
    return QStringLiteral("Object variable or With block variable not set");
}

// Throws the "not set" failure when the object is missing; returns it otherwise.
template<typename T> T &required(T *object)
{
    if (!object)
        throw Failure(objectNotSetDescription());
    return *object;
}
