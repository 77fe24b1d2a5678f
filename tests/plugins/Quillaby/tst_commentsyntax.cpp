// The comment syntax a file name or path gets: whole names first, then the
// extension, else the C tokens.
#include <QtTest>

#include "plugins/Quillaby/engine/CommentSyntaxTable.h"

using namespace zoq::comment;

// Checks syntaxFor, which takes a file name or a path as std::string and returns a Syntax whose
// three tokens are compared as strings.
class TestCommentSyntax : public QObject {
    Q_OBJECT

private slots:
    // An empty expected column means the syntax has no such token.
    void syntaxForName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("blockStart");
        QTest::addColumn<QString>("blockEnd");
        // An empty name falls through to the C tokens.
        QTest::newRow("empty") << ""
                               << "//"
                               << "/*"
                               << "*/";
        // Makefile is known by its whole name and gets only the hash line token.
        QTest::newRow("Makefile") << "Makefile"
                                  << "#"
                                  << ""
                                  << "";
        // Whole-name matching ignores case and looks only at the part after the last "/".
        QTest::newRow("upper-case path") << "src/MAKEFILE"
                                         << "#"
                                         << ""
                                         << "";
        // Backslashes separate path parts too, so this Windows path matches by its last part.
        QTest::newRow("backslash path") << "C:\\work\\Makefile"
                                        << "#"
                                        << ""
                                        << "";
        QTest::newRow("Dockerfile in a path") << "/home/u/Dockerfile"
                                              << "#"
                                              << ""
                                              << "";
        // A path may mix both separators.
        QTest::newRow("mixed separators") << "a\\b\\dockerfile"
                                          << "#"
                                          << ""
                                          << "";
        // A whole name must match the entire last part; ".dev" is not a known extension, so the C
        // tokens apply.
        QTest::newRow("Dockerfile.dev is not a name") << "Dockerfile.dev"
                                                      << "//"
                                                      << "/*"
                                                      << "*/";
        // Jenkinsfile gets the C tokens, the same as the fallback.
        QTest::newRow("Jenkinsfile") << "Jenkinsfile"
                                     << "//"
                                     << "/*"
                                     << "*/";
        // The whole name decides here, once the folder "proj/" is stripped.
        QTest::newRow("CMakeLists.txt") << "proj/CMakeLists.txt"
                                        << "#"
                                        << ""
                                        << "";
        // A name that starts with a dot can be matched as a whole name.
        QTest::newRow(".bashrc is a name") << ".bashrc"
                                           << "#"
                                           << ""
                                           << "";
        // Extensions match whatever their case.
        QTest::newRow("main.CPP") << "main.CPP"
                                  << "//"
                                  << "/*"
                                  << "*/";
        // HTML has no line token, only a block pair.
        QTest::newRow("index.Html") << "index.Html"
                                    << ""
                                    << "<!--"
                                    << "-->";
        QTest::newRow("README.MD") << "README.MD"
                                   << ""
                                   << "<!--"
                                   << "-->";
        // CSS has block tokens but no line token.
        QTest::newRow("css") << "site.css"
                             << ""
                             << "/*"
                             << "*/";
        QTest::newRow("python") << "s.py"
                                << "#"
                                << ""
                                << "";
        // A line token and a block pair together; the block tokens begin or end with the line
        // token's "#".
        QTest::newRow("powershell") << "x.psm1"
                                    << "#"
                                    << "<#"
                                    << "#>";
        QTest::newRow("sql") << "q.sql"
                             << "--"
                             << "/*"
                             << "*/";
        // The block start itself begins with the line token "--".
        QTest::newRow("lua") << "x.lua"
                             << "--"
                             << "--[["
                             << "]]";
        // A token may be a single quote character.
        QTest::newRow("basic") << "m.vbs"
                               << "'"
                               << ""
                               << "";
        QTest::newRow("lisp") << "a.scm"
                              << ";"
                              << "#|"
                              << "|#";
        QTest::newRow("ini") << "a.ini"
                             << ";"
                             << ""
                             << "";
        QTest::newRow("pascal") << "a.pas"
                                << "//"
                                << "(*"
                                << "*)";
        QTest::newRow("fortran") << "a.f90"
                                 << "!"
                                 << ""
                                 << "";
        QTest::newRow("haskell") << "a.lhs"
                                 << "--"
                                 << "{-"
                                 << "-}";
        QTest::newRow("tex") << "a.bib"
                             << "%"
                             << ""
                             << "";
        // The .s extension gets both "#" and the C block tokens.
        QTest::newRow("assembly .s") << "boot.s"
                                     << "#"
                                     << "/*"
                                     << "*/";
        QTest::newRow("vim") << "x.vim"
                             << "\""
                             << ""
                             << "";
        QTest::newRow("julia") << "a.jl"
                               << "#"
                               << "#="
                               << "=#";
        // A token can be a word, "REM", and ".BAT" in capitals still matches.
        QTest::newRow("batch") << "run.BAT"
                               << "REM"
                               << ""
                               << "";
        // Only the last extension, "gz", is looked up; it is not known, so the C tokens apply.
        QTest::newRow("only the last extension") << "archive.tar.gz"
                                                 << "//"
                                                 << "/*"
                                                 << "*/";
        // The last extension, "py", wins over the earlier "txt".
        QTest::newRow("only the last extension counts") << "notes.txt.py"
                                                        << "#"
                                                        << ""
                                                        << "";
        // A leading dot does not start an extension, and ".vimrc" is not a known whole name, so
        // the C tokens apply.
        QTest::newRow(".vimrc has no extension") << ".vimrc"
                                                 << "//"
                                                 << "/*"
                                                 << "*/";
        QTest::newRow(".editorconfig") << ".editorconfig"
                                       << "//"
                                       << "/*"
                                       << "*/";
        QTest::newRow("LICENSE") << "LICENSE"
                                 << "//"
                                 << "/*"
                                 << "*/";
        // A trailing dot gives an empty extension, which matches nothing.
        QTest::newRow("trailing dot") << "file."
                                      << "//"
                                      << "/*"
                                      << "*/";
        // A trailing separator leaves an empty last part, which matches nothing.
        QTest::newRow("trailing separator") << "dir/"
                                            << "//"
                                            << "/*"
                                            << "*/";
        // A dot in a folder name is not the file's extension; "file" has none.
        QTest::newRow("dotted folder") << "dir.d/file"
                                       << "//"
                                       << "/*"
                                       << "*/";
        // The name reaches syntaxFor as UTF-8 bytes; non-ASCII letters before the dot do not stop
        // ".PY" from matching.
        QTest::newRow("non-ASCII name") << QString::fromUtf8("Ünïcode.PY") << "#"
                                        << ""
                                        << "";
    }

    void syntaxForName()
    {
        QFETCH(QString, name);
        // QString::toStdString gives UTF-8 bytes.
        const Syntax syntax = syntaxFor(name.toStdString());
        // Tokens come back as std::string and are compared as QString, so a token the syntax lacks
        // must come back as an empty string.
        QTEST(QString::fromStdString(syntax.line), "line");
        QTEST(QString::fromStdString(syntax.blockStart), "blockStart");
        QTEST(QString::fromStdString(syntax.blockEnd), "blockEnd");
    }
};

// No widgets are needed, so no application object is made.
QTEST_APPLESS_MAIN(TestCommentSyntax)
#include "tst_commentsyntax.moc"
