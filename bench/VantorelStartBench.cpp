// Cold start of the game program: the real vantorel, offscreen, from exec to
// its first drawn frame (as the program reports it), and the peak resident
// memory of a short run. Each iteration is a fresh process with a fresh user
// folder. Targets: first frame under 300 ms, peak RSS under 120 MB.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string programPath() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "vantorel";
    self[length] = '\0';
    std::string path(self);
    return path.substr(0, path.rfind('/') + 1) + "vantorel";
}

struct Run {
    bool ok = false;
    double firstFrameMs = 0;
    double peakRssMb = 0;
};

Run startOnce(const std::string& program, int frames) {
    Run run;
    char home[] = "/tmp/vantorel-bench-XXXXXX";
    if (!mkdtemp(home)) return run;
    const std::string out = std::string(home) + "/out.txt";
    std::vector<std::string> env = {"HOME=" + std::string(home), "XDG_DATA_HOME=" + std::string(home) + "/data",
                                    "XDG_CONFIG_HOME=" + std::string(home) + "/config",
                                    "XDG_CACHE_HOME=" + std::string(home) + "/cache",
                                    "XDG_RUNTIME_DIR=" + std::string(home), "SDL_VIDEODRIVER=offscreen",
                                    "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null", "LP_NUM_THREADS=2"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string framesText = std::to_string(frames);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--frames"), framesText.data(),
                               nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            run.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
            if (FILE* file = std::fopen(out.c_str(), "r")) {
                char line[512];
                while (std::fgets(line, sizeof line, file)) {
                    if (std::sscanf(line, "vantorel: first frame after %lf ms", &run.firstFrameMs) == 1) run.ok = true;
                }
                std::fclose(file);
            }
        }
    }
    std::system(("rm -rf '" + std::string(home) + "'").c_str());
    return run;
}

void BM_ColdStartToFirstFrame(benchmark::State& state) {
    const std::string program = programPath();
    double rss = 0;
    for (auto _ : state) {
        const Run run = startOnce(program, 30);
        if (!run.ok) {
            state.SkipWithError("vantorel did not report its first frame");
            return;
        }
        state.SetIterationTime(run.firstFrameMs / 1000.0);
        if (run.peakRssMb > rss) rss = run.peakRssMb;
    }
    state.counters["peak_rss_MB"] = rss;
}
BENCHMARK(BM_ColdStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
