// The convert-case transforms over UTF-16 text.
#include <QtTest>

#include <random>

#include "plugins/Vintercress/engine/ConvertCase.h"

using namespace zoq::convertcase;

// Every transform works on QString, that is UTF-16. Only upper and lower may change the length.
class TestConvertCase : public QObject {
    Q_OBJECT

private slots:
    void transforms_data()
    {
        QTest::addColumn<QString>("transform");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        auto row = [](const char* name, const char* transform, const char* text, const char* expected) {
            QTest::newRow(name) << QString(transform) << QString::fromUtf8(text) << QString::fromUtf8(expected);
        };
        // Each of the seven transforms turns an empty string into an empty string.
        for (const char* transform : {"upper", "lower", "proper", "properBlend", "sentence", "sentenceBlend", "invert"})
            QTest::addRow("%s of nothing", transform) << QString(transform) << QString() << QString();
        row("upper grows sharp s", "upper", "straße", "STRASSE");
        row("lower", "lower", "ÉCOLE Mixed", "école mixed");
        row("proper", "proper", "hello wORLD", "Hello World");
        // Apostrophe, underscore and hyphen all start a new word, so "it's" becomes "It'S". The
        // rest of each word is lowered, as "mORNING" shows.
        row("proper words", "proper", "good mORNING, it's dog_food-bowl", "Good Morning, It'S Dog_Food-Bowl");
        // A letter right after a digit does not start a word, so "3rd" stays as it is and "x2y"
        // becomes "X2y".
        row("proper after digits", "proper", "3rd x2y", "3rd X2y");
        row("proper accents", "proper", "ÉCOLE élève", "École Élève");
        row("proper across a no-break space", "proper", "a\u00a0b", "A\u00a0B");
        row("proper separators", "proper", "x_y-z", "X_Y-Z");
        row("proper keeps sharp s", "proper", "ß", "ß");
        row("proper blend keeps capitals", "properBlend", "a readMe file", "A ReadMe File");
        // The first letter after ".", "!" or "?" is raised even when a digit comes before it, so
        // "2nd" becomes "2Nd". Letters in the middle of a sentence are lowered.
        row("sentence", "sentence", "good. MORNING! 2nd try? yes", "Good. Morning! 2Nd try? Yes");
        row("sentence without a stop", "sentence", "line one\nline two", "Line one\nline two");
        // A stop needs no space after it: the "b" in "a.b" still starts a sentence.
        row("sentence a.b", "sentence", "a.b", "A.B");
        row("sentence blend", "sentenceBlend", "one. twoThree", "One. TwoThree");
        row("invert", "invert", "Good Day 1", "gOOD dAY 1");
        row("invert accents", "invert", "Ébc", "éBC");
        row("an emoji is copied and separates words", "proper", "a😀b", "A😀B");
    }

    void transforms()
    {
        QFETCH(QString, transform);
        QFETCH(QString, text);
        QString result;
        if (transform == "upper")
            result = toUpper(text);
        else if (transform == "lower")
            result = toLower(text);
        else if (transform == "proper")
            result = properCase(text);
        else if (transform == "properBlend")
            result = properCaseBlend(text);
        else if (transform == "sentence")
            result = sentenceCase(text);
        else if (transform == "sentenceBlend")
            result = sentenceCaseBlend(text);
        else
            result = invertCase(text);
        QTEST(result, "expected");
        // Every transform except upper and lower must keep the UTF-16 length.
        if (transform != "upper" && transform != "lower")
            QCOMPARE(result.size(), text.size());
    }

    void randomChangesOnlyTheCaseOfLetters()
    {
        const QString text = QString::fromUtf8("Mixed text, 42 dogs: äöü ÄÖÜ 😀!");
        // Two engines with the same seed give the same draws, so both calls must agree and the
        // result can be reproduced.
        std::mt19937 engine(5);
        std::mt19937 same(5);
        const QString once = randomCase(text, engine);
        QCOMPARE(randomCase(text, same), once);
        QCOMPARE(once.size(), text.size());
        // Lowering both sides shows that only case changed. The loop then checks that every
        // non-letter, including the two halves of the emoji, is left in place.
        QCOMPARE(once.toLower(), text.toLower());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!text[i].isLetter())
                QCOMPARE(once[i], text[i]);
        }
        // The first call already moved the engine forward, so this second call draws differently
        // and must give a different result.
        QVERIFY(randomCase(text, engine) != once);
        QCOMPARE(randomCase(QString(), engine), QString());
    }
};

QTEST_APPLESS_MAIN(TestConvertCase)
#include "tst_convertcase.moc"
