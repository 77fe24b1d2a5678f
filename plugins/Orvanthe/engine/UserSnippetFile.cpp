/*
 * Saves the user's own snippet file. saveUserFile makes the folder, first copies aside an existing
 * user.json that does not parse as a snippet document, then writes the serialized snippets through
 * QSaveFile so the old file is replaced only by a complete new one. The outcome, the system's
 * error text and the path of any kept copy go back in UserFileSave.
 */
#include "plugins/Orvanthe/engine/UserSnippetFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "plugins/Orvanthe/engine/SnippetStore.h"

namespace ZOQ::snippets {

namespace {

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// A copy of an unreadable user file under a name not yet taken.
std::string keepUnreadable(const QDir& folder, const QString& path)
{
    QFile existing(path);
    // A missing or unopenable file needs no copy, so an empty path comes back.
    if (!existing.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    std::string error;
    parseSnippetFile(existing.readAll().toStdString(), &error);
    // A file that parses, even one with no entries, is overwritten without a copy.
    if (error.empty())
        return {};
    const QString base = folder.filePath(QLatin1String(kUserFileName) + QStringLiteral(".bak"));
    QString copy = base;
    // Tries user.json.bak, then user.json.bak2, user.json.bak3 and so on until a name is free, so
    // earlier copies are never overwritten.
    for (int n = 2; QFile::exists(copy); ++n)
        copy = base + QString::number(n);
    // An empty result means no copy exists, also when the copy itself failed; the save goes ahead
    // either way.
    return QFile::copy(path, copy) ? utf8(copy) : std::string();
}

} // namespace

UserFileSave saveUserFile(const std::string& dir, const std::vector<Snippet>& snippets)
{
    UserFileSave result;
    const QDir folder(QString::fromStdString(dir));
    QDir().mkpath(folder.path());
    const QString path = folder.filePath(QLatin1String(kUserFileName));
    result.keptCopy = keepUnreadable(folder, path);

    QSaveFile file(path);
    // An open failure returns at once with the system's reason; keptCopy may already be set.
    if (!file.open(QIODevice::WriteOnly)) {
        result.outcome = UserFileSave::Outcome::OpenFailed;
        result.reason = utf8(file.errorString());
        return result;
    }
    const std::string text = serializeSnippetFile(snippets);
    file.write(text.data(), static_cast<qint64>(text.size()));
    // commit is the step that replaces the old file; with QSaveFile a failed write makes commit
    // fail, leaving the old user.json in place.
    if (!file.commit()) {
        result.outcome = UserFileSave::Outcome::WriteFailed;
        result.reason = utf8(file.errorString());
    }
    return result;
}

} // namespace ZOQ::snippets
