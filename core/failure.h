#pragma once

#include <QString>

#include <exception>

// What kind of trouble a failure is, for a script to branch on (the batch program's --json);
// given where the failure is raised, so that it never depends on the wording of the text.
enum class FailureKind {
    Other,
    BinaryFormat, // a drawing of the binary format, which is only searched
    Damaged, // the file cannot be read as the drawing it claims to be
    Locked, // another program held the file locked for longer than the wait
    ReadOnly, // the file may not be written
    Limit, // a size or depth beyond what Brimwell handles
    ChangedMeanwhile, // another program changed the file while it was being edited
    Exists, // an output path is taken by a file that is not replaced
    // A step that needs what an earlier failed step did not provide: a consequence of that
    // failure, not one of its own.
    Consequence,
};

// The stable name of a kind: "binary-format", "damaged", ...; "other" for the rest.
inline const char *failureKindName(FailureKind kind)
{
    switch (kind) {
    case FailureKind::BinaryFormat:
        return "binary-format";
    case FailureKind::Damaged:
        return "damaged";
    case FailureKind::Locked:
        return "locked";
    case FailureKind::ReadOnly:
        return "read-only";
    case FailureKind::Limit:
        return "limit";
    case FailureKind::ChangedMeanwhile:
        return "changed-meanwhile";
    case FailureKind::Exists:
        return "exists";
    case FailureKind::Consequence:
    case FailureKind::Other:
        break;
    }
    return "other";
}

// The one exception type for unexpected failures; it carries the text the user reads.
class Failure : public std::exception
{
public:
    explicit Failure(QString description, FailureKind kind = FailureKind::Other)
        : m_description(std::move(description))
        , m_utf8(m_description.toUtf8())
        , m_kind(kind)
    { }

    // The description exactly as the error report shows it.
    const QString &description() const { return m_description; }
    FailureKind kind() const { return m_kind; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
    FailureKind m_kind;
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
        throw Failure(objectNotSetDescription(), FailureKind::Consequence);
    return *object;
}
