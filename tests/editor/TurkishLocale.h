#pragma once

// The C library's character classes switched to Turkish (ISO-8859-9), where
// tolower('I') is the dotless i (0xFD), for code that must fold ASCII names
// whatever the user's locale. The locale is compiled with localedef into a
// folder of its own and found through LOCPATH; it is made this thread's
// locale too, since the test library may have given the thread one of its own.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cctype>
#include <clocale>
#include <locale.h>
#include <string>

namespace ZOQ::test {

class TurkishLocale {
public:
    TurkishLocale()
    {
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        m_previous = current ? current : "C";
        m_previousPath = qgetenv("LOCPATH");
        if (!m_folder.isValid())
            return;
        const char* name = "tr_TR.ISO-8859-9";
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("tr_TR"), QStringLiteral("-f"),
                         QStringLiteral("ISO-8859-9"), m_folder.filePath(QString::fromLatin1(name))});
        if (!localedef.waitForFinished(60000) || localedef.exitCode() != 0)
            return;
        qputenv("LOCPATH", QFile::encodeName(m_folder.path()));
        if (std::setlocale(LC_CTYPE, name) == nullptr)
            return;
        m_locale = ::newlocale(LC_CTYPE_MASK, name, locale_t(nullptr));
        if (m_locale != locale_t(nullptr))
            m_previousThreadLocale = ::uselocale(m_locale);
        // Not a constant: the compiler would fold tolower('I') as in the C locale.
        volatile int capitalI = 'I';
        m_active = std::tolower(capitalI) == 0xFD;
    }
    ~TurkishLocale()
    {
        if (m_locale != locale_t(nullptr)) {
            ::uselocale(m_previousThreadLocale);
            ::freelocale(m_locale);
        }
        std::setlocale(LC_CTYPE, m_previous.c_str());
        if (m_previousPath.isNull())
            qunsetenv("LOCPATH");
        else
            qputenv("LOCPATH", m_previousPath);
    }
    TurkishLocale(const TurkishLocale&) = delete;
    TurkishLocale& operator=(const TurkishLocale&) = delete;

    // True when the locale is in force (tolower('I') is not 'i').
    bool active() const { return m_active; }

private:
    QTemporaryDir m_folder;
    std::string m_previous;
    QByteArray m_previousPath;
    locale_t m_locale = locale_t(nullptr);
    locale_t m_previousThreadLocale = LC_GLOBAL_LOCALE;
    bool m_active = false;
};

} // namespace ZOQ::test
