// Every test process runs offscreen in a private HOME, so no test reads or
// writes the user's settings, logs or documents.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

std::string MakePrivateHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pennyroll-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        return {};
    }
    return pattern;
}

void SetUpEnvironment(const std::string& home) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/.runtime").c_str(), 1);
    // Nor the system-wide settings of the machine.
    setenv("XDG_CONFIG_DIRS", (home + "/.system-config").c_str(), 1);
    std::filesystem::create_directories(home + "/.runtime");
    // Temporary files of one test process never meet another's.
    std::filesystem::create_directories(home + "/tmp");
    setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    std::filesystem::permissions(home + "/.runtime", std::filesystem::perms::owner_all);
    if (!getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (!getenv("TZ")) {
        setenv("TZ", "UTC", 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const std::string home = MakePrivateHome();
    if (home.empty()) {
        return 2;
    }
    SetUpEnvironment(home);
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
