#pragma once

// Fixture trees on the real disk, and the GNU tools that judge them: what
// `diff -rq` says of two trees, and whether `cmp -s` finds two files equal.

#include <set>
#include <string>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "plugins/Gannetholm/engine/PairNode.h"
#include "plugins/PluginTestFiles.h"

namespace fixture {

inline bool makeDir(QString const& path)
{
    return QDir().mkpath(path);
}

// Empty folders "left" and "right" of their own for the running test
// function and data row, below `base`.
inline bool makeSides(QTemporaryDir const& base, QString& left, QString& right)
{
    const QString tag = QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-')
                        + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    left = base.filePath(tag + QStringLiteral("/left"));
    right = base.filePath(tag + QStringLiteral("/right"));
    return base.isValid() && makeDir(left) && makeDir(right);
}

// One statement per difference, in the form both sides below produce:
// "differ:<path>", "only-left:<path>", "only-right:<path>".
using Statements = std::set<std::string>;

inline std::string relativeTo(QString const& root, QString const& path)
{
    if (path == root)
        return {};
    return QDir(root).relativeFilePath(path).toStdString();
}

struct DiffRun {
    Statements statements;
    QStringList unparsed; // lines of the output that are not a difference
    int exitCode = -1;
};

// `diff -rq [extra] left right`, its report turned into statements.
inline DiffRun gnuDiff(QString const& left, QString const& right, QStringList const& extra = {})
{
    QProcess diff;
    diff.start(QStringLiteral("diff"), QStringList{QStringLiteral("-rq")} + extra + QStringList{left, right});
    diff.waitForFinished(120000);
    DiffRun run;
    run.exitCode = diff.exitStatus() == QProcess::NormalExit ? diff.exitCode() : -1;
    const QString onlyInLeft = QStringLiteral("Only in ") + left;
    const QString onlyInRight = QStringLiteral("Only in ") + right;
    for (QString const& line :
         QString::fromUtf8(diff.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("Files ")) && line.endsWith(QLatin1String(" differ"))) {
            const QString leftPath = line.mid(6, line.indexOf(QLatin1String(" and ")) - 6);
            run.statements.insert("differ:" + relativeTo(left, leftPath));
        } else if (line.startsWith(QLatin1String("File ")) && line.contains(QLatin1String(" while file "))) {
            // "File L/x is a regular file while file R/x is a directory", or two FIFOs.
            const int is = line.indexOf(QLatin1String(" is a"));
            run.statements.insert("differ:" + relativeTo(left, line.mid(5, is - 5)));
        } else if (line.startsWith(onlyInLeft) || line.startsWith(onlyInRight)) {
            const bool isLeft = line.startsWith(onlyInLeft);
            const int colon = line.indexOf(QLatin1String(": "));
            const QString folder = line.mid(8, colon - 8);
            const QString name = line.mid(colon + 2);
            const std::string under = relativeTo(isLeft ? left : right, folder);
            run.statements.insert((isLeft ? "only-left:" : "only-right:")
                                  + ZOQ::foldercompare::joinPath(under, name.toStdString()));
        } else {
            run.unparsed << line;
        }
    }
    return run;
}

// The same statements read from a comparison tree.
inline void collect(ZOQ::foldercompare::PairNode const& node, Statements& out)
{
    using namespace ZOQ::foldercompare;
    if (!node.relativePath.empty()) {
        if (node.presence == Side::Left) {
            out.insert("only-left:" + node.relativePath);
            return;
        }
        if (node.presence == Side::Right) {
            out.insert("only-right:" + node.relativePath);
            return;
        }
        if (node.kind == NodeKind::File && node.status == PairStatus::Different)
            out.insert("differ:" + node.relativePath);
    }
    for (PairNode const& child : node.children)
        collect(child, out);
}

inline Statements statementsOf(ZOQ::foldercompare::PairNode const& root)
{
    Statements out;
    collect(root, out);
    return out;
}

// True when `cmp -s` finds the two files equal.
inline bool cmpEqual(QString const& left, QString const& right)
{
    QProcess cmp;
    cmp.start(QStringLiteral("cmp"), {QStringLiteral("-s"), left, right});
    cmp.waitForFinished(120000);
    return cmp.exitStatus() == QProcess::NormalExit && cmp.exitCode() == 0;
}

inline QString describe(Statements const& statements)
{
    QStringList lines;
    for (std::string const& s : statements)
        lines << QString::fromStdString(s);
    return lines.join(QLatin1String(", "));
}

} // namespace fixture
