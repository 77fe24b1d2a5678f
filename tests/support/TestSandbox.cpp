// Linked into every test binary: a test started by hand, outside CTest, runs
// in a private HOME and XDG folders of its own, so that it never reads, writes
// or clears the developer's settings, logs, caches or instance sockets.
// cmake/run-test.sh makes the same folders for CTest; a binary started inside
// a sandbox (also a child a test starts) keeps the one it was given.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class TestSandbox {
public:
    TestSandbox()
    {
        if (std::getenv("ZOQ_TEST_SANDBOX"))
            return;
        std::error_code error;
        std::string root = (std::filesystem::temp_directory_path(error) / "zoq-test.XXXXXX").string();
        if (error || ::mkdtemp(root.data()) == nullptr) {
            std::perror("test sandbox: mkdtemp");
            std::abort();
        }
        m_root = root;
        m_owner = ::getpid();
        const struct {
            const char* variable;
            const char* folder;
        } folders[] = {{"HOME", "home"},
                       {"XDG_CONFIG_HOME", "config"},
                       {"XDG_DATA_HOME", "data"},
                       {"XDG_CACHE_HOME", "cache"},
                       {"XDG_RUNTIME_DIR", "runtime"},
                       {"TMPDIR", "tmp"}};
        for (const auto& [variable, folder] : folders) {
            const std::string path = root + "/" + folder;
            if (!std::filesystem::create_directories(path, error) || ::setenv(variable, path.c_str(), 1) != 0) {
                std::perror("test sandbox: folder");
                std::abort();
            }
        }
        ::chmod((root + "/runtime").c_str(), 0700);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        for (const char* variable : {"ZOQ_PLUGIN_DIR", "ZOQ_PLUGIN_PATH", "ZOQ_PLUGIN_DATA_DIR", "ZOQ_USER_DATA_DIR",
                                     "ZOQ_LOG_FILE", "ZOQ_LOG_LEVEL", "ZOQ_LOG_NO_FILE"})
            ::unsetenv(variable);
        ::setenv("ZOQ_TEST_SANDBOX", root.c_str(), 1);
    }

    ~TestSandbox()
    {
        // A forked child that ends normally must not take the folders away.
        if (!m_root.empty() && ::getpid() == m_owner) {
            std::error_code ignored;
            std::filesystem::remove_all(m_root, ignored);
        }
    }

    TestSandbox(const TestSandbox&) = delete;
    TestSandbox& operator=(const TestSandbox&) = delete;

private:
    std::string m_root;
    pid_t m_owner = 0;
};

const TestSandbox sandbox;

} // namespace
