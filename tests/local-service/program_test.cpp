// The ferrywell-local-service program: prints its URL, serves, stops on SIGTERM.
#include <httplib.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// FERRYWELL_BINARY_DIR names the build directory and wins when it is set. Otherwise the path comes
// from the running executable: the two parent_path() calls turn <build>/tests/name into <build>.
std::filesystem::path programPath() {
    if (const char *dir = std::getenv("FERRYWELL_BINARY_DIR"))
        return std::filesystem::path(dir) / "tools/local-service/ferrywell-local-service";
    // Run directly: the test executable lives in <build>/tests.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
           "tools/local-service/ferrywell-local-service";
}

TEST(LocalServiceProgram, PrintsItsURLServesAndStopsOnSigterm) {
    const auto program = programPath();
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The program's standard output becomes the write end of the pipe; after that the child
        // needs neither of the original descriptors.
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(program.c_str(), program.c_str(), "--part-size", "7", static_cast<char *>(nullptr));
        // Reached only when execl failed. _exit skips the exit handlers and buffered output that
        // the child copied from the test process.
        _exit(127);
    }
    // While the parent kept this end open, fgets would never see the end of the file if the child
    // died without printing.
    close(out[1]);
    FILE *lines = fdopen(out[0], "r");
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, lines), nullptr);
    std::string url(line);
    // Cuts the line end. If nothing else were in the line, npos + 1 wraps to 0 and the whole
    // string is erased.
    url.erase(url.find_last_not_of("\r\n") + 1);
    EXPECT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;

    httplib::Client client(url);
    auto created = client.Post("/api/transfers",
                               R"({"name":"a","size":10,"files":[],"expiresIn":3600,)"
                               R"("maxDownloads":0,"partSize":4,"source":"mac"})",
                               "application/json");
    ASSERT_TRUE(created);
    // The request asks for parts of 4, so a 7 in the answer can only come from the command line.
    EXPECT_NE(created->body.find(R"("partSize":7)"), std::string::npos) << created->body;

    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // True only for a process that ended by itself; one killed outright by SIGTERM would fail
    // here.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fclose(lines);
}

}  // namespace
