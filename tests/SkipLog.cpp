// A test program run with TOLM_SKIP_LOG naming a file adds a line there for each test it skips,
// so that CI can refuse a skip it has not agreed to (.ci/allowed-skips). Each line goes out in
// one appending write, as many test programs may run at once.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace {

class SkipLog : public testing::EmptyTestEventListener {
public:
    explicit SkipLog(std::string path) : path_(std::move(path)) {}

    void OnTestEnd(const testing::TestInfo& test) override {
        if (!test.result()->Skipped()) return;
        const std::string line = std::string(test.test_suite_name()) + "." + test.name() + "\n";
        const int file = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (file < 0) return;
        const ssize_t written = ::write(file, line.data(), line.size());
        static_cast<void>(written);
        ::close(file);
    }

private:
    std::string path_;
};

struct SkipLogRegistration {
    SkipLogRegistration() {
        const char* path = std::getenv("TOLM_SKIP_LOG");
        if (path != nullptr && *path != '\0') testing::UnitTest::GetInstance()->listeners().Append(new SkipLog(path));
    }
};

SkipLogRegistration registration;

}  // namespace
