// Plans a generated folder of many small files (the walk, the metadata reads, the name
// order and the archive size) and prints the best time of several rounds. bench/plan.sh
// sets it beside `find -type f -printf '%s\n'` over the same tree.
//
//   plan_bench FOLDER [file count]

#include "transfer/upload/send_plan.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// 64,000 files in 40 folders of 40 subfolders, names that collation must really order
// (mixed case, numbers, accents).
void makeTree(const std::filesystem::path& root, int count) {
    if (std::filesystem::exists(root / ".complete")) return;
    std::filesystem::remove_all(root);
    for (int i = 0; i < count; ++i) {
        const auto folder = root / ("Folder " + std::to_string(i % 40)) / ("sub" + std::to_string((i / 40) % 40));
        if (i < 1600) std::filesystem::create_directories(folder);
        const std::string name = (i % 3 == 0 ? "Photo " : i % 3 == 1 ? "photo-é " : "IMG_") + std::to_string(i) + ".jpg";
        std::ofstream(folder / name) << i;
    }
    std::ofstream(root / ".complete") << "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [file count]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = std::filesystem::path(argv[1]) / "plan-tree";
    const int count = argc > 2 ? std::atoi(argv[2]) : 64000;
    makeTree(root, count);
    std::filesystem::remove(root / ".complete");

    double best = 1e100;
    size_t items = 0;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const fw::SendPlan plan = fw::SendPlan::build({root});
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        items = plan.items.size();
    }
    std::ofstream(root / ".complete") << "";
    std::printf("%.3f %zu\n", best, items);
    return 0;
}
